// Dialogs and drop-down lists that fit the screen, on the real program at the
// screen classes it runs on: every control of the speed guide can be brought
// above the soft-key bar with the pen (the dialog scrolls where it is taller
// than the screen), and a long drop-down list is scrolled by its scroll bar
// to an entry below its last shown row, which the pen then chooses.
#include "picker_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvx::test::CentreOf;
using qvx::test::Program;
using qvx::test::TreeLine;
using namespace qvx::test::steps;

struct ScreenClass {
    const char* name;
    std::vector<std::string> args;
    int width, height, dpi;  // as the program shows it
};

const ScreenClass kScreens[] = {
    {"480x640", {"--screen=480x640@192"}, 480, 640, 192},
    {"640x480", {"--screen=480x640@192", "--landscape"}, 640, 480, 192},
    {"240x320", {"--screen=240x320@96"}, 240, 320, 96},
    {"320x240", {"--screen=240x320@96", "--landscape"}, 320, 240, 96},
};

// The lines of a dialog's controls in a window tree: the lines indented under
// the dialog's own line, up to the next top-level window.
std::map<int, Rect> ControlsOf(const std::string& tree, const std::string& title)
{
    std::map<int, Rect> out;
    std::istringstream in(tree);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("hwnd=", 0) == 0) {
            inside = line.find("class=\"#32770\" id=0 text=\"" + title + "\"") != std::string::npos;
            continue;
        }
        std::smatch m;
        Rect r;
        if (inside && line.rfind("  hwnd=", 0) == 0 && line.find("visible=1") != std::string::npos &&
            std::regex_search(line, m, std::regex(" id=(\\d+) ")) && RectOf(line, r))
            out[std::stoi(m[1])] = r;
    }
    return out;
}

Rect DialogRect(const std::string& tree, const std::string& title)
{
    Rect r;
    RectOf(TreeLine(tree, "class=\"#32770\" id=0 text=\"" + title + "\""), r);
    return r;
}

TEST(DialogsFit, EverySpeedGuideControlCanBeBroughtAboveTheSoftKeyBar)
{
    for (const ScreenClass& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        Program app(std::string("speed-guide-") + screen.name);
        ASSERT_TRUE(app.Start(screen.args));
        ASSERT_EQ(app.Do("mode"), std::to_string(screen.width) + "x" + std::to_string(screen.height) + "@" +
                                      std::to_string(screen.dpi) + "\n");
        // Home's fourth row (rows are 44 pixels high at 96 DPI).
        Rect view;
        ASSERT_TRUE(RectOf(TreeLine(app.Tree(), " id=59648 "), view));
        const int row = 44 * screen.dpi / 96;
        Act(app, "tap " + std::to_string(view.left + (view.right - view.left) / 3) + " " +
                     std::to_string(view.top + 3 * row + row / 2));
        std::string tree = Until(app, "class=\"#32770\" id=0 text=\"Speed Guide\"");

        const int softKeyTop = screen.height - 26 * screen.dpi / 96;
        const Rect dialog = DialogRect(tree, "Speed Guide");
        ASSERT_LE(dialog.bottom, softKeyTop);
        const std::map<int, Rect> controls = ControlsOf(tree, "Speed Guide");
        ASSERT_EQ(controls.size(), 14u) << tree;
        // What lies wholly inside the dialog's window, above the bar and on the screen.
        std::set<int> seen;
        auto look = [&](const std::string& now) {
            for (const auto& [id, r] : ControlsOf(now, "Speed Guide"))
                if (r.top >= dialog.top && r.bottom <= dialog.bottom && r.left >= 0 && r.right <= screen.width)
                    seen.insert(id);
        };
        look(tree);
        // The pen scrolls the rest into view: the down arrow of the dialog's
        // scroll bar, at its bottom right corner, until nothing moves.
        for (int i = 0; i < 40 && seen.size() < controls.size(); ++i) {
            Act(app, "tap " + std::to_string(dialog.right - 3) + " " + std::to_string(dialog.bottom - 3));
            const std::string now = app.Tree();
            look(now);
            if (now == tree)
                break;
            tree = now;
        }
        std::set<int> all;
        for (const auto& [id, r] : controls)
            all.insert(id);
        EXPECT_EQ(seen, all) << tree << app.Shot(std::string("speed-guide-") + screen.name);
        Act(app, "softkey left");
        EXPECT_EQ(app.Exit(), 0);
    }
}

TEST(DialogsFit, APieceSizeBelowTheDropDownsLastShownRowIsChosenByPen)
{
    Program app("piece-size-by-pen");
    const fs::path source = app.DeviceRoot() / "Src" / "data.bin";
    fs::create_directories(source.parent_path());
    {
        std::ofstream out(source, std::ios::binary);
        std::string block(1 << 16, '\0');
        for (int i = 0; i < 160; ++i) {  // 10 MiB of varied bytes
            for (size_t k = 0; k < block.size(); k += 997)
                block[k] = static_cast<char>(i + k);
            out << block;
        }
    }
    ASSERT_TRUE(app.Start({"--screen=240x320@96"}));
    OpenHomeAction(app, 3);
    Until(app, "class=\"#32770\" id=0 text=\"Create Torrent\"");
    TapOn(app, " id=1061 ");
    Act(app, "text http://127.0.0.1:9/announce");
    TapOn(app, " id=1064 ");
    Act(app, "text made");
    SoftMenu(app, "Select Source Folder");
    TapOn(app, "item depth=1 text=\"Src\"");
    Act(app, "softkey right");
    Until(app, "id=1060 text=\"\\\\\\\\Src\"");

    SoftMenu(app, "Others");
    Until(app, "class=\"#32770\" id=0 text=\"Others\"");
    TapOn(app, " id=1066 ");
    std::string tree = Until(app, "class=\"QvxComboList\"");
    EXPECT_EQ(TreeLine(tree, "row=9 text=\"4096KB\""), "") << "the whole list fits: nothing to scroll";
    // The list's scroll bar: its down arrow, at the list's bottom right corner.
    Rect list;
    ASSERT_TRUE(RectOf(TreeLine(tree, "class=\"QvxComboList\""), list));
    for (int i = 0; i < 20 && TreeLine(tree, "row=9 text=\"4096KB\"").empty(); ++i) {
        Act(app, "tap " + std::to_string(list.right - 3) + " " + std::to_string(list.bottom - 3));
        tree = app.Do("tree items");
        ASSERT_NE(TreeLine(tree, "class=\"QvxComboList\""), "") << "the scroll bar closed the list";
    }
    TapOn(app, "row=9 text=\"4096KB\"");
    UntilGone(app, "class=\"QvxComboList\"");
    Act(app, "softkey right");  // OK
    UntilGone(app, "class=\"#32770\" id=0 text=\"Others\"");

    SoftMenu(app, "Run");
    UntilGone(app, "class=\"#32770\" id=0 text=\"Create Torrent\"");
    const fs::path made = app.DeviceRoot() / "made.torrent";
    ASSERT_TRUE(fs::exists(made));
    std::ifstream in(made, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("12:piece lengthi4194304e"), std::string::npos);
    // The seeding question that follows a creation is not this test's.
    if (!TreeLine(app.Tree(), "class=\"#32770\"").empty())
        Act(app, "softkey left");
    EXPECT_EQ(app.Exit(), 0);
}

}  // namespace
