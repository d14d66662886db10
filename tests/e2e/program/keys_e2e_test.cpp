// Keys, soft keys and pens on the real program's dialogs and lists, as people
// use them: real key presses (a press, other steps, the release later),
// fields typed into and the screen turned under them, every dialog left with
// Escape or the soft keys.
#include "picker_steps.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using qvx::test::Eventually;
using qvx::test::Program;
using qvx::test::TopCaption;
using qvx::test::TreeLine;
using namespace qvx::test::steps;

// The text of control `id` as the window tree shows it (a line break as "\n").
std::string Text(Program& app, int id)
{
    const std::string line = TreeLine(app.Tree(), " id=" + std::to_string(id) + " ");
    const size_t at = line.find("text=\"");
    return at == std::string::npos ? "" : line.substr(at + 6, line.find("\" rect=", at) - at - 6);
}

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
        EXPECT_EQ(Text(app, 1009), "first\r\\nsecond");
        Act(app, "key ESCAPE");
        ASSERT_TRUE(Showing(app, "Add Torrent Download"));
        app.Pick({"Comment"});
        ASSERT_TRUE(Showing(app, "Edit Input Dlg"));
        EXPECT_EQ(Text(app, 1009), "") << "Escape kept what it cancelled";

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
        EXPECT_EQ(Text(app, 1009), "kept");
        Act(app, "key ESCAPE");
        ASSERT_TRUE(Showing(app, "Add Torrent Download"));
        Act(app, "key ESCAPE");
        EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
        EXPECT_EQ(app.Exit(), 0);
    }
}

}  // namespace
