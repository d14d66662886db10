// Modal windows on the real program, used as people use them: a torrent handed
// over by a second start while the list, a detail pane or a settings page is
// open, and Enter held a moment (a real key press: down, the dialog comes up,
// then up) on the rows that open dialogs, in an open drop-down and on a
// dialog's default button. What counts is what the user meets: which window is
// on top and takes the keys, whether the soft keys answer, what is stored.
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvx::test::CentreOf;
using qvx::test::Eventually;
using qvx::test::Program;
using qvx::test::TreeLine;

// The lines of the top-level window that is on top (the first visible one of
// the tree, which lists them in z-order), with its children.
std::vector<std::string> TopWindow(const std::string& tree)
{
    std::vector<std::string> out;
    std::istringstream in(tree);
    for (std::string line; std::getline(in, line);) {
        const bool topLevel = !line.empty() && line[0] != ' ';
        if (topLevel && !out.empty())
            break;
        if (topLevel && line.find(" visible=1") == std::string::npos)
            continue;
        if (topLevel || !out.empty())
            out.push_back(line);
    }
    return out;
}

// The caption of the dialog on top, "" when the top window is no dialog.
std::string TopDialog(Program& app)
{
    const std::vector<std::string> top = TopWindow(app.Tree());
    std::smatch m;
    if (top.empty() || !std::regex_search(top[0], m, std::regex("class=\"#32770\" id=0 text=\"([^\"]*)\"")))
        return "";
    return m[1].str();
}

// The dialog on top is `caption`, enabled, and no window outside it has the
// key focus (a dialog without controls that take the focus gets the keys as
// the active window).
::testing::AssertionResult TakesTheKeys(Program& app, const std::string& caption)
{
    const std::string tree = app.Tree();
    const std::vector<std::string> top = TopWindow(tree);
    if (top.empty() || top[0].find("text=\"" + caption + "\"") == std::string::npos)
        return ::testing::AssertionFailure() << "not on top: " << caption << "\n" << tree;
    if (top[0].find("enabled=1") == std::string::npos)
        return ::testing::AssertionFailure() << "disabled: " << top[0];
    int inside = 0, all = 0;
    for (const std::string& line : top)
        inside += line.find("focused=1") != std::string::npos ? 1 : 0;
    for (size_t at = 0; (at = tree.find("focused=1", at)) != std::string::npos; ++at)
        ++all;
    if (all != inside)
        return ::testing::AssertionFailure() << "the focus is elsewhere\n" << tree;
    return ::testing::AssertionSuccess();
}

void Act(Program& app, const std::string& command)
{
    ASSERT_EQ(app.Do(command), "") << command;
    app.Do("wait-idle");
}

// Enter pressed as a hand does: down, held while what it opens comes up
// (`opens` true once it is there), then up 80-150 ms after the press or, on a
// loaded machine, as soon as the dialog is there. The release is what used
// to press the new dialog's default button.
void HoldEnter(Program& app, const std::function<bool()>& opens)
{
    const auto down = std::chrono::steady_clock::now();
    ASSERT_EQ(app.Do("key RETURN down"), "");
    EXPECT_TRUE(Eventually(opens)) << app.Tree();
    std::this_thread::sleep_until(down + 100ms);
    ASSERT_EQ(app.Do("key RETURN up"), "");
    app.Do("wait-idle");
}

void Shot(Program& app, const std::string& name)
{
    const char* dir = std::getenv("QVX_MODAL_SHOTS");
    if (dir && *dir)
        app.Do("screenshot " + (fs::path(dir) / (name + ".png")).string());
    else
        app.Shot(name);
}

struct ScreenClass {
    const char* mode;
    const char* name;
    int dpi;
};

class HandOverE2E : public ::testing::TestWithParam<ScreenClass> {};

// Twenty second starts in a row, each with a new .torrent, while the list, a
// detail pane or a settings page is open in turn. With the list or a pane the
// add dialog comes up on top at once; over a settings page the page keeps the
// front (the second start brings it forward) and the add dialog opens once
// the page is closed. Each time the dialog takes the keys, its soft keys
// answer and OK adds the download.
TEST_P(HandOverE2E, TheAddDialogComesOnTopAndAnswersWhateverIsOpen)
{
    const ScreenClass sc = GetParam();
    Program app(std::string("handover-") + sc.name);
    const int kStarts = 20;
    const fs::path in = app.DeviceRoot() / "incoming";
    std::vector<fs::path> torrents;
    for (int i = 0; i < kStarts; ++i) {
        const std::string file = "handed" + std::to_string(i) + ".bin";
        const fs::path payload = in / ("payload" + std::to_string(i));
        qvx::test::MakePayload(payload, {{file, 3000u + static_cast<unsigned>(i)}}, 40u + static_cast<unsigned>(i));
        torrents.push_back(in / ("handed " + std::to_string(i) + ".torrent"));
        qvx::test::MakeTorrent(payload / file, torrents.back(), qvx::test::TorrentOptions{});
    }
    ASSERT_TRUE(app.Start({std::string("--screen=") + sc.mode}));
    const fs::path stored = app.DataFolder() / "Torrents";
    auto storedCount = [&] {
        int n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(stored, ec))
            n += e.path().extension() == ".torrent" ? 1 : 0;
        return n;
    };
    // The list first: the Torrents screen.
    app.Pick({"Views", "Torrents"});
    bool detail = false;
    for (int i = 0; i < kStarts; ++i) {
        SCOPED_TRACE("start " + std::to_string(i));
        const int open = i % 3;  // 0 the list, 1 a detail pane, 2 a settings page
        if (open == 0 && detail) {
            app.Pick({"Close Detail"});
            detail = false;
        } else if (open == 1 && !detail) {
            // The first row chosen (the panes are offered for a selection).
            std::smatch m;
            const std::string view = TreeLine(app.Tree(), "id=59648 ");
            ASSERT_TRUE(std::regex_search(view, m, std::regex("rect=(-?\\d+),(-?\\d+),")));
            const int y = std::stoi(m[2]) + (24 + 22) * sc.dpi / 96;
            Act(app, "tap " + std::to_string(std::stoi(m[1]) + 40 * sc.dpi / 96) + " " + std::to_string(y));
            app.Pick({"Details", "Files"});
            detail = true;
        } else if (open == 2) {
            app.Pick({"Views", "Options"});
            Act(app, "key DOWN");
            Act(app, "key RETURN");
            ASSERT_TRUE(Eventually([&] { return TopDialog(app) == "General Settings"; })) << app.Tree();
        }
        ASSERT_EQ(app.RunSecond({torrents[size_t(i)].string()}), 255);
        app.Do("wait-idle");
        if (open == 2) {
            // The page stays in front and answers; the add dialog waits for it.
            EXPECT_TRUE(TakesTheKeys(app, "General Settings"));
            if (i == 2)
                Shot(app, std::string("handover-over-settings-") + sc.name);
            Act(app, "softkey left");  // Cancel
        }
        ASSERT_TRUE(Eventually([&] { return TopDialog(app) == "Add Torrent Download"; })) << app.Tree();
        app.Do("wait-idle");
        EXPECT_TRUE(TakesTheKeys(app, "Add Torrent Download"));
        if (i < 3) {
            Shot(app, std::string("handover-") + sc.name + "-" + std::to_string(i));
            if (i == 0) {
                Act(app, "rotate");
                EXPECT_TRUE(TakesTheKeys(app, "Add Torrent Download"));
                Shot(app, std::string("handover-") + sc.name + "-turned");
                Act(app, "rotate");
            }
        }
        // Its soft keys answer: the menu key opens the dialog's menu, whose OK adds.
        app.Pick({"OK"});
        EXPECT_TRUE(Eventually([&] { return storedCount() == i + 1; })) << storedCount();
        EXPECT_TRUE(Eventually([&] { return TopDialog(app).empty(); })) << app.Tree();
    }
    EXPECT_EQ(app.Exit(), 0);
    EXPECT_EQ(storedCount(), kStarts);
}

INSTANTIATE_TEST_SUITE_P(ScreenClasses, HandOverE2E,
                         ::testing::Values(ScreenClass{"480x640@192", "480x640", 192},
                                           ScreenClass{"240x320@96", "240x320", 96}),
                         [](const ::testing::TestParamInfo<ScreenClass>& info) {
                             return std::string(info.param.name).replace(3, 1, "by");
                         });

// The settings pages in the order of the Options screen.
const char* const kPages[] = {"General Settings", "Connection Settings", "Bandwidth Settings",
                              "Advanced Settings", "Protocol Encryption", "Proxy Settings",
                              "Logs Settings",      "Limits"};

// Enter held on each row that opens a dialog: the dialog opens and stays open
// (its default button is not pressed by the release), and nothing is stored.
// Stored first: the speed guide's "Dial up" row and a cache size the General
// page's OK would round (300 becomes 256 or 512).
TEST(HeldEnterE2E, OpensTheDialogAndLeavesItOpenWithNothingStored)
{
    Program app("held-enter");
    qvx::test::StoreSettings(app.ConfigDir(), "[Software\\Tessavar\\Quorvelix\\3.0\\Torrents]\n"
                                              "\"dwSG\"=dword:00000000\n\"dwC\"=dword:0000012c\n");
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));

    // Home: the action row (the carousel's first action, the file picker).
    HoldEnter(app, [&] { return TopDialog(app) == "Select File Dlg"; });
    EXPECT_TRUE(TakesTheKeys(app, "Select File Dlg"));
    Act(app, "softkey left");
    EXPECT_EQ(TopDialog(app), "");
    // Home: the Speed Guide row.
    Act(app, "key UP");
    HoldEnter(app, [&] { return TopDialog(app) == "Speed Guide"; });
    EXPECT_TRUE(TakesTheKeys(app, "Speed Guide"));
    Act(app, "softkey left");
    EXPECT_EQ(TopDialog(app), "");

    // Every row of the Options screen.
    app.Pick({"Views", "Options"});
    for (const char* page : kPages) {
        SCOPED_TRACE(page);
        Act(app, "key DOWN");
        HoldEnter(app, [&] { return TopDialog(app) == page; });
        EXPECT_TRUE(TakesTheKeys(app, page));
        Act(app, "softkey left");  // Cancel
        EXPECT_EQ(TopDialog(app), "");
    }
    EXPECT_EQ(app.Exit(), 0);
    EXPECT_EQ(app.Setting("Torrents", "dwC"), "dword:0000012c");
    EXPECT_EQ(app.Setting("Torrents", "dwSG"), "dword:00000000");
    // The speed guide's OK would have applied the stored row (3 KB/s, 30 connections).
    EXPECT_NE(app.Setting("Torrents", "dwUploadRateLimit"), "dword:00000c00");
    EXPECT_NE(app.Setting("Torrents", "dwMaxConns"), "dword:0000001e");
}

// In an open drop-down Enter picks the item and the page stays open; Enter on
// the page then presses its default button, OK, which stores the choice.
TEST(HeldEnterE2E, InADropDownItPicksAndOnThePageItPressesOK)
{
    Program app("held-enter-drop-down");
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    app.Pick({"Views", "Options"});
    for (int row = 0; row <= 4; ++row)
        Act(app, "key DOWN");
    HoldEnter(app, [&] { return TopDialog(app) == "Protocol Encryption"; });
    ASSERT_TRUE(TakesTheKeys(app, "Protocol Encryption"));

    // The "Encoding" drop-down (default: Both, the last item): opened by a
    // tap, one item up, Enter.
    const std::string field = TreeLine(app.Tree(), " id=1029 ");
    ASSERT_NE(field, "") << app.Tree();
    Act(app, "tap " + CentreOf(field));
    Act(app, "key UP");
    HoldEnter(app, [] { return true; });
    EXPECT_TRUE(TakesTheKeys(app, "Protocol Encryption"));
    Shot(app, "drop-down-picked");
    // Enter on the page: OK, when the key comes up.
    HoldEnter(app, [] { return true; });
    EXPECT_TRUE(Eventually([&] { return TopDialog(app).empty(); })) << app.Tree();
    EXPECT_EQ(app.Exit(), 0);
    EXPECT_EQ(app.Setting("Torrents", "dwOutEncMethod"), "dword:00000001");
}

}  // namespace
