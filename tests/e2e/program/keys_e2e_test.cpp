// Keys, soft keys and pens on the real program's dialogs and lists, as people
// use them: real key presses (a press, other steps, the release later),
// fields typed into and the screen turned under them, every dialog left with
// Escape or the soft keys.
#include "picker_steps.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvx::test::Eventually;
using qvx::test::Program;
using qvx::test::TopCaption;
using qvx::test::TreeLine;
using namespace qvx::test::steps;

::testing::AssertionResult Showing(Program& app, const std::string& caption)
{
    if (Eventually([&] { return TopCaption(app) == caption; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not on top: \"" << caption << "\"\n" << app.Tree();
}

// A small torrent in the device root, opened by the program at its start: the
// add dialog is the first thing shown.
bool StartWithATorrent(Program& app, const std::vector<std::string>& args)
{
    qvx::test::MakePayload(app.DeviceRoot() / "src" / "Notes", {{"n.bin", 5000}}, 12);
    qvx::test::TorrentOptions options;
    options.trackers = {"http://127.0.0.1:1/announce"};
    qvx::test::MakeTorrent(app.DeviceRoot() / "src" / "Notes", app.DeviceRoot() / "notes.torrent", options);
    std::vector<std::string> all = args;
    all.push_back((app.DeviceRoot() / "notes.torrent").string());
    return app.Start(all);
}

const char* const kScreenClasses[] = {"--screen=240x320@96", "--screen=480x640@192"};

// The comment's field takes Enter for a new line; Escape still cancels the
// page (what was typed is dropped), at each screen class and turned while
// typing.
TEST(KeysE2E, EscapeCancelsTheCommentPageWhoseFieldTakesEnter)
{
    for (const char* screen : kScreenClasses) {
        SCOPED_TRACE(screen);
        Program app(std::string("comment-escape-") + (screen + 9));
        ASSERT_TRUE(StartWithATorrent(app, {screen}));
        ASSERT_TRUE(Showing(app, "Add Torrent Download"));

        app.Pick({"Comment"});
        ASSERT_TRUE(Showing(app, "Edit Input Dlg"));
        Act(app, "text first");
        Act(app, "key RETURN");
        Act(app, "text second");
        ASSERT_TRUE(Showing(app, "Edit Input Dlg")) << "Enter in the field closed the page";
        Act(app, "rotate");
        EXPECT_EQ(ControlText(app, 1009), "first\r\\nsecond");
        Act(app, "key ESCAPE");
        ASSERT_TRUE(Showing(app, "Add Torrent Download"));
        app.Pick({"Comment"});
        ASSERT_TRUE(Showing(app, "Edit Input Dlg"));
        EXPECT_EQ(ControlText(app, 1009), "") << "Escape kept what it cancelled";

        // Kept with OK, then Escape on the page again keeps what OK kept.
        Act(app, "text kept");
        Act(app, "softkey right");
        ASSERT_TRUE(Showing(app, "Add Torrent Download"));
        app.Pick({"Comment"});
        ASSERT_TRUE(Showing(app, "Edit Input Dlg"));
        Act(app, "text  and dropped");
        Act(app, "key ESCAPE down");
        ASSERT_TRUE(Showing(app, "Add Torrent Download"));
        // The same key held: its repeat and release do not cancel the add.
        Act(app, "key ESCAPE down");
        Act(app, "key ESCAPE up");
        ASSERT_TRUE(Showing(app, "Add Torrent Download"));
        app.Pick({"Comment"});
        ASSERT_TRUE(Showing(app, "Edit Input Dlg"));
        EXPECT_EQ(ControlText(app, 1009), "kept");
        Act(app, "key ESCAPE");
        ASSERT_TRUE(Showing(app, "Add Torrent Download"));
        Act(app, "key ESCAPE");
        EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
        EXPECT_EQ(app.Exit(), 0);
    }
}

// The Torrents screen shown (its soft-key menu has the list's filter), Home
// otherwise (the program's own screens are told apart by the menu).
bool TorrentsShown(Program& app)
{
    return app.SoftKeyMenu().find("Filter") != std::string::npos;
}

// A key held down (its press, repeats, its release) on a screen icon switches
// the screen once: the repeats belong to the screen the press was on, not to
// the one it brought up, where Enter would act on a row the user has not
// chosen (Home opened its file picker; the list switched back to Home).
TEST(KeysE2E, AHeldKeyThatSwitchedTheScreenDoesNotActOnTheNextOne)
{
    for (const char* screen : kScreenClasses) {
        SCOPED_TRACE(screen);
        Program app(std::string("held-switch-") + (screen + 9));
        std::vector<std::string> args = {"--stopped", "6881", "3"};
        for (const char* name : {"one", "two"}) {
            const fs::path content = app.DeviceRoot() / "src" / name;
            qvx::test::MakePayload(content, {{"f.bin", 4000}}, 7);
            const fs::path torrent = app.Home() / (std::string(name) + ".torrent");
            qvx::test::MakeTorrent(content, torrent, qvx::test::TorrentOptions{});
            args.insert(args.end(), {name, torrent.string(), "\\src"});
        }
        int status = -1;
        qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, args, &status);
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(app.Start({screen}));
        ASSERT_TRUE(TorrentsShown(app));

        // The first row, the header, then the footer's Home icon.
        Act(app, "key DOWN");
        Act(app, "key UP");
        Act(app, "key UP");
        Act(app, "key RETURN down");
        Act(app, "key RETURN down");
        Act(app, "key RETURN down");
        Act(app, "key RETURN up");
        EXPECT_EQ(TopCaption(app), "") << "the held key opened a dialog on Home";
        if (!TopCaption(app).empty())
            Act(app, "key ESCAPE");
        EXPECT_FALSE(TorrentsShown(app));
        // A new press on Home's first row opens its file picker as ever.
        Act(app, "key RETURN");
        EXPECT_EQ(TopCaption(app), "Select File Dlg");
        Act(app, "key ESCAPE");
        EXPECT_EQ(TopCaption(app), "");

        // Home's second row, its Torrents icon: the list again.
        Act(app, "key DOWN");
        Act(app, "key RETURN down");
        Act(app, "key RETURN down");
        Act(app, "key RETURN up");
        EXPECT_EQ(TopCaption(app), "");
        EXPECT_TRUE(TorrentsShown(app));
        EXPECT_EQ(app.Exit(), 0);
    }
}

// Enter held down acts once, as a tap does: on Home's Help row the page is
// opened once, not once more for every repeat; on a row of the list the
// selection is toggled once (with one repeat it was toggled back).
TEST(KeysE2E, EnterHeldOnARowActsOnce)
{
    for (const char* screen : kScreenClasses) {
        SCOPED_TRACE(screen);
        Program app(std::string("held-enter-") + (screen + 9));
        const fs::path content = app.DeviceRoot() / "src" / "one";
        qvx::test::MakePayload(content, {{"f.bin", 4000}}, 7);
        const fs::path torrent = app.Home() / "one.torrent";
        qvx::test::MakeTorrent(content, torrent, qvx::test::TorrentOptions{});
        int status = -1;
        qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP,
                                    {"--stopped", "6881", "3", "one", torrent.string(), "\\src"}, &status);
        ASSERT_EQ(status, 0);
        const fs::path launches = app.Home() / "launches.txt";
        ::setenv("QVX_SHELL_LAUNCH_LOG", launches.c_str(), 1);
        const bool started = app.Start({screen});
        ::unsetenv("QVX_SHELL_LAUNCH_LOG");
        ASSERT_TRUE(started);
        ASSERT_TRUE(TorrentsShown(app));

        // The list's first row: Enter held with one repeat.
        Act(app, "key DOWN");
        Act(app, "key RETURN down");
        Act(app, "key RETURN down");
        Act(app, "key RETURN up");
        EXPECT_NE(app.SoftKeyMenu().find("Remove"), std::string::npos) << "the row is not selected";

        // Home's Help row: Enter held with two repeats.
        app.Pick({"Views", "Home"});
        ASSERT_FALSE(TorrentsShown(app));
        Act(app, "key DOWN");
        Act(app, "key DOWN");
        Act(app, "key RETURN down");
        Act(app, "key RETURN down");
        Act(app, "key RETURN down");
        Act(app, "key RETURN up");
        EXPECT_EQ(LinesOf(launches).size(), 1u);
        // A new press opens it again.
        Act(app, "key RETURN");
        EXPECT_EQ(LinesOf(launches).size(), 2u);
        EXPECT_EQ(app.Exit(), 0);
    }
}

}  // namespace
