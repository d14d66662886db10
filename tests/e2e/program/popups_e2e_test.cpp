// Popups on a turning screen, on the real program at both screen classes: a
// message box, the Torrents list's tap-and-hold menu and the soft-key menu
// open while the screen turns are placed again on the turned screen, whole
// and answering taps where they now show; the Options list turned and turned
// back keeps its first row within range. Driven as a user would: taps, holds,
// keys, the soft keys and the host's rotation.
//
// Screenshots go to the folder QVX_POPUPS_SHOTS names, when it is set.
#include "eventually.h"
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvx::test::Program;
using qvx::test::TreeLine;

struct ScreenClass {
    const char* arg;  // --screen=
    int width, height, dpi;
};

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Inside(const Box& o) const
    {
        return left >= o.left && top >= o.top && right <= o.right && bottom <= o.bottom;
    }
    std::string Centre() const { return std::to_string((left + right) / 2) + " " + std::to_string((top + bottom) / 2); }
};

std::ostream& operator<<(std::ostream& os, const Box& b)
{
    return os << b.left << ',' << b.top << ',' << b.right << ',' << b.bottom;
}

// The rectangle of a tree or menu line ("rect=l,t,r,b"); empty when none.
Box RectOf(const std::string& line)
{
    std::smatch m;
    Box b;
    if (std::regex_search(line, m, std::regex("rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)")))
        b = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
    return b;
}

class PopupsE2E : public ::testing::TestWithParam<ScreenClass> {
protected:
    int S(int px96) const { return px96 * GetParam().dpi / 96; }
    std::string Tag() const { return std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height); }

    // The screen as it is now (turned or not), and its work area between the
    // title band and the soft-key bar (26 px each at 96 DPI).
    Box Screen(Program& app)
    {
        std::smatch m;
        const std::string mode = app.Do("mode");
        Box b;
        if (std::regex_search(mode, m, std::regex("(\\d+)x(\\d+)@")))
            b = {0, 0, std::stoi(m[1]), std::stoi(m[2])};
        return b;
    }
    Box WorkArea(Program& app)
    {
        Box s = Screen(app);
        return {s.left, s.top + S(26), s.right, s.bottom - S(26)};
    }

    void Act(Program& app, const std::string& command)
    {
        ASSERT_EQ(app.Do(command), "") << command;
        ASSERT_EQ(app.Do("wait-idle"), "");
    }

    void Shot(Program& app, const std::string& name)
    {
        const std::string path = app.Shot(name + "-" + Tag());
        ASSERT_NE(path, "");
        if (const char* dir = std::getenv("QVX_POPUPS_SHOTS"))
            fs::copy_file(path, fs::path(dir) / fs::path(path).filename(), fs::copy_options::overwrite_existing);
    }

    // The open popup menu's item line for `text` ("" when there is none).
    std::string MenuItem(Program& app, const std::string& text)
    {
        std::istringstream in(app.Do("menu"));
        for (std::string l; std::getline(in, l);)
            if (l.find(" text=\"" + text + "\" ") != std::string::npos)
                return l;
        return "";
    }
    // Every item of the open popup menu that shows lies inside `area`; the
    // items' lines.
    std::string ExpectItemsInside(Program& app, const Box& area)
    {
        const std::string items = app.Do("menu");
        std::istringstream in(items);
        int shown = 0;
        for (std::string l; std::getline(in, l);) {
            const Box r = RectOf(l);
            if (r.Empty())
                continue;
            ++shown;
            EXPECT_TRUE(r.Inside(area)) << l << " outside " << area;
        }
        EXPECT_GT(shown, 0) << items;
        return items;
    }
    // Taps the open menu's item `text` where it shows, first tapping the
    // menu's lower arrow while the item is scrolled out of view.
    void TapItem(Program& app, const std::string& text)
    {
        std::string line = MenuItem(app, text);
        ASSERT_NE(line, "") << text << "\n" << app.Do("menu");
        for (int taps = 0; RectOf(line).Empty() && taps < 30; ++taps) {
            const Box popup = RectOf(TreeLine(app.Tree(), "class=\"#32768\"[^\\n]*visible=1"));
            ASSERT_FALSE(popup.Empty()) << app.Tree();
            Act(app, "tap " + std::to_string((popup.left + popup.right) / 2) + " " + std::to_string(popup.bottom - 2));
            line = MenuItem(app, text);
        }
        ASSERT_FALSE(RectOf(line).Empty()) << line;
        Act(app, "tap " + RectOf(line).Centre());
    }

    // A home whose Torrents screen lists `names` (stopped downloads of small
    // torrents), started at the screen class.
    void StartWithDownloads(Program& app, const std::vector<std::string>& names)
    {
        const fs::path dir = qvx::test::Sandbox::Current().MakeDir("content-" + Tag());
        std::vector<std::string> args = {"--stopped", std::to_string(qvx::test::FreeLoopbackPort(true)), "4"};
        for (const std::string& n : names) {
            qvx::test::MakePayload(dir / "seed" / n, {{"part1.bin", 40000}, {"part2.bin", 40000}}, 3);
            qvx::test::TorrentOptions options;
            options.pieceSize = 16 * 1024;
            qvx::test::MakeTorrent(dir / "seed" / n, dir / (n + ".torrent"), options);
            args.insert(args.end(), {n, (dir / (n + ".torrent")).string(), "\\dl\\"});
        }
        int status = -1;
        qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, args, &status);
        ASSERT_EQ(status, 0);
        fs::create_directories(app.DeviceRoot() / "dl");
        ASSERT_TRUE(app.Start({std::string("--screen=") + GetParam().arg}));
    }
    // The centre of row `row` of the Torrents list (below its 24-px header,
    // rows 44 px at 96 DPI).
    std::string RowPoint(Program& app, int row)
    {
        const Box view = RectOf(TreeLine(app.Tree(), "id=59648 "));
        return std::to_string(view.left + S(100)) + " " + std::to_string(view.top + S(24) + S(44) * row + S(22));
    }

    // The message box on show: fitted to the screen as it is now (as wide as
    // the screen less 8 px each side, centred on the work area, no taller
    // than it), its text and buttons inside it. Its tree lines.
    std::string ExpectBoxFits(Program& app)
    {
        const std::string tree = app.Tree();
        const std::string boxLine = TreeLine(tree, "class=\"#32770\" id=0 text=\"Quorvelix\"[^\\n]*visible=1");
        const Box box = RectOf(boxLine), screen = Screen(app), area = WorkArea(app);
        EXPECT_EQ(box.left, S(8)) << boxLine;
        EXPECT_EQ(box.right, screen.right - S(8)) << boxLine;
        EXPECT_TRUE(box.Inside(area)) << boxLine << " outside " << area;
        EXPECT_LE(std::abs((box.top - area.top) - (area.bottom - box.bottom)), 1) << boxLine << " not centred in " << area;
        for (const char* part : {" id=65535 ", " id=6 text=\"Yes\"", " id=7 text=\"No\""}) {
            const Box r = RectOf(TreeLine(tree, part));
            EXPECT_FALSE(r.Empty()) << part << "\n" << tree;
            EXPECT_TRUE(r.Inside(box)) << part << " " << r << " outside " << box;
        }
        return boxLine;
    }
};

// The remove question, open while the screen turns and turns back, is
// centred and fitted each time and its No button answers a tap where it shows.
TEST_P(PopupsE2E, AMessageBoxIsFittedAgainWhenTheScreenTurns)
{
    Program app("box-" + Tag());
    ASSERT_NO_FATAL_FAILURE(StartWithDownloads(app, {"alpha", "beta"}));
    Act(app, "tap " + RowPoint(app, 0));
    Act(app, "softkey right");
    ASSERT_NO_FATAL_FAILURE(TapItem(app, "Remove"));
    ASSERT_TRUE(qvx::test::Eventually([&] { return app.Do("msgbox").find("delete the selected") != std::string::npos; }))
        << app.Do("msgbox");
    ExpectBoxFits(app);
    Shot(app, "box-upright");

    Act(app, "rotate");
    ASSERT_GT(Screen(app).Width(), Screen(app).Height());
    const std::string turned = ExpectBoxFits(app);
    Shot(app, "box-turned");
    Act(app, "rotate");
    ExpectBoxFits(app);

    // Turned once more, No is tapped where the turned box shows it.
    Act(app, "rotate");
    ExpectBoxFits(app);
    Act(app, "tap " + RectOf(TreeLine(app.Tree(), " id=7 text=\"No\"")).Centre());
    EXPECT_TRUE(qvx::test::Eventually([&] { return app.Do("msgbox").rfind("error", 0) == 0; }));
    EXPECT_NE(app.SoftKeyMenu().find("Remove"), std::string::npos);  // still there, still selected
    Act(app, "rotate");
    EXPECT_EQ(app.Exit(), 0);
}

// The tap-and-hold menu of the lowest row, open while the screen turns, lies
// within the turned work area with every item reachable, and a tap on its last
// item ("Select All") picks it; the same turning back. The soft-key menu keeps
// to its key: right-aligned just above the bar.
TEST_P(PopupsE2E, MenusStayWithinTheTurnedScreenAndAnswerTaps)
{
    Program app("menu-" + Tag());
    ASSERT_NO_FATAL_FAILURE(StartWithDownloads(app, {"alpha", "beta", "gamma"}));

    // Upright: held on the lowest row; turned; Select All tapped.
    Act(app, "hold " + RowPoint(app, 2));
    ASSERT_NE(MenuItem(app, "Select All"), "") << app.Do("menu");
    Act(app, "rotate");
    ASSERT_GT(Screen(app).Width(), Screen(app).Height());
    ExpectItemsInside(app, WorkArea(app));
    Shot(app, "context-menu-turned");
    ASSERT_NO_FATAL_FAILURE(TapItem(app, "Select All"));
    EXPECT_EQ(app.Do("menu").rfind("error", 0), 0u) << "the menu did not close";
    std::string keys = app.SoftKeyMenu();
    EXPECT_NE(keys.find("Stop"), std::string::npos) << keys;
    EXPECT_EQ(keys.find("Details"), std::string::npos) << "not every row selected: " << keys;

    // Turned: the first row alone chosen and held; turned back; the last
    // item picked by a tap.
    Act(app, "tap " + RowPoint(app, 0));
    keys = app.SoftKeyMenu();
    ASSERT_NE(keys.find("Details"), std::string::npos) << "not one row chosen: " << keys;
    Act(app, "hold " + RowPoint(app, 0));
    ASSERT_NE(MenuItem(app, "Deselect All"), "") << app.Do("menu");
    Act(app, "rotate");
    ASSERT_LT(Screen(app).Width(), Screen(app).Height());
    ExpectItemsInside(app, WorkArea(app));
    Shot(app, "context-menu-turned-back");
    ASSERT_NO_FATAL_FAILURE(TapItem(app, "Select All"));
    EXPECT_EQ(app.Do("msgbox").rfind("error", 0), 0u);
    keys = app.SoftKeyMenu();
    EXPECT_NE(keys.find("Stop"), std::string::npos) << keys;
    EXPECT_EQ(keys.find("Details"), std::string::npos) << "not every row selected: " << keys;

    // The soft-key menu, open while the screen turns, stays on its key's side
    // just above the bar, whole; Deselect All tapped.
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        Act(app, "softkey right");
        Act(app, "rotate");
        const Box area = WorkArea(app);
        const Box popup = RectOf(TreeLine(app.Tree(), "class=\"#32768\"[^\\n]*visible=1"));
        EXPECT_EQ(popup.bottom, area.bottom) << popup;
        EXPECT_EQ(popup.right, area.right) << popup;
        ExpectItemsInside(app, area);
        if (turn == 0)
            Shot(app, "softkey-menu-turned");
        Act(app, "cancel-menu");
    }
    Act(app, "softkey right");
    Act(app, "rotate");
    ASSERT_NO_FATAL_FAILURE(TapItem(app, "Deselect All"));
    keys = app.SoftKeyMenu();
    EXPECT_EQ(keys.find("Stop"), std::string::npos) << "still selected: " << keys;
    Act(app, "rotate");
    EXPECT_EQ(app.Exit(), 0);
}

// The Options list focused on Encryption, turned and turned back: its first
// row stays within range (the last row at the bottom, no empty slot), and the
// first rows come back with the focus.
TEST_P(PopupsE2E, OptionsListTurnedAndTurnedBackKeepsItsRowsInRange)
{
    Program app("options-" + Tag());
    ASSERT_TRUE(app.Start({std::string("--screen=") + GetParam().arg}));
    Act(app, "softkey right");
    Act(app, "pick Views");
    ASSERT_NO_FATAL_FAILURE(TapItem(app, "Options"));
    for (int i = 0; i < 5; ++i)
        Act(app, "key down");  // from the tab bar's icon: General, ..., Encryption
    // Enter opens the focused row's page: Encryption it is.
    Act(app, "key enter");
    ASSERT_TRUE(qvx::test::Eventually([&] { return qvx::test::TopCaption(app) == "Protocol Encryption"; }))
        << app.Tree();
    Act(app, "softkey left");  // Cancel
    ASSERT_TRUE(qvx::test::Eventually([&] { return qvx::test::TopCaption(app).empty(); }));
    Shot(app, "options-upright");

    // The page a tap on slot `slot` of the list opens ("" when none opens),
    // cancelled again.
    auto pageAt = [&](int slot) {
        const Box view = RectOf(TreeLine(app.Tree(), "id=59648 "));
        const int y = view.top + S(44) * slot + S(22);
        Act(app, "tap " + std::to_string(view.left + S(100)) + " " + std::to_string(y));
        std::string caption = qvx::test::TopCaption(app);
        if (!caption.empty())
            Act(app, "softkey left");  // Cancel
        EXPECT_TRUE(qvx::test::Eventually([&] { return qvx::test::TopCaption(app).empty(); }));
        return caption;
    };

    Act(app, "rotate");
    Shot(app, "options-turned");
    Act(app, "rotate");
    Shot(app, "options-turned-back");
    // Five rows show upright at both classes: Advanced at the top, Limits in the last slot.
    EXPECT_EQ(pageAt(4), "Limits");
    EXPECT_EQ(pageAt(0), "Advanced Settings");
    // Up to General: it comes into view at the top.
    for (int i = 0; i < 3; ++i)
        Act(app, "key up");
    EXPECT_EQ(pageAt(0), "General Settings");
    EXPECT_EQ(app.Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(ScreenClasses, PopupsE2E,
                         ::testing::Values(ScreenClass{"480x640@192", 480, 640, 192},
                                           ScreenClass{"240x320@96", 240, 320, 96}),
                         [](const ::testing::TestParamInfo<ScreenClass>& info) {
                             return std::to_string(info.param.width) + "by" + std::to_string(info.param.height);
                         });

}  // namespace
