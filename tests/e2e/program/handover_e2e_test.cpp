// Interruptions on the real program: a torrent handed over by a second start
// while a menu, a tap-and-hold menu or a question is open, or while a key is
// held down; and the program killed right after a settings page was confirmed.
// What counts is what the user meets: the window that takes the keys, that no
// question is answered or skipped for them, and what is stored afterwards.
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvx::test::CentreOf;
using qvx::test::Eventually;
using qvx::test::Program;
using qvx::test::TopCaption;
using qvx::test::TreeLine;

const char kAdd[] = "Add Torrent Download";

void Act(Program& app, const std::string& command)
{
    ASSERT_EQ(app.Do(command), "") << command;
    app.Do("wait-idle");
}

// The .torrent copies the program keeps (one per listed download).
int StoredCount(const Program& app)
{
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(app.DataFolder() / "Torrents", ec))
        n += e.path().extension() == ".torrent" ? 1 : 0;
    return n;
}

// Torrents of one small file each, inside the device root.
std::vector<fs::path> MakeTorrents(Program& app, int count)
{
    std::vector<fs::path> out;
    const fs::path in = app.DeviceRoot() / "incoming";
    for (int i = 0; i < count; ++i) {
        const std::string file = "handed" + std::to_string(i) + ".bin";
        const fs::path payload = in / ("payload" + std::to_string(i));
        qvx::test::MakePayload(payload, {{file, 5000u + static_cast<unsigned>(i)}}, 70u + static_cast<unsigned>(i));
        out.push_back(in / ("handed" + std::to_string(i) + ".torrent"));
        qvx::test::MakeTorrent(payload / file, out.back(), qvx::test::TorrentOptions{});
    }
    return out;
}

// The message box's button `text`, tapped as a finger would.
void TapButton(Program& app, const std::string& text)
{
    const std::string line = TreeLine(app.Tree(), "class=\"BUTTON\" id=\\d+ text=\"" + text + "\"");
    ASSERT_NE(line, "") << app.Tree();
    Act(app, "tap " + CentreOf(line));
}

std::string MessageText(Program& app)
{
    std::smatch m;
    const std::string box = app.Do("msgbox");
    return std::regex_search(box, m, std::regex("text=\"([^\"]*)\"")) ? m[1].str() : "";
}

// A hand-over while the soft-key menu, a row's tap-and-hold menu, the Remove
// questions or a held Enter are there. A menu closes for the add dialog, which
// then takes the keys; a question keeps the front, and the add dialog waits
// until the last question of the command has been answered by the user; the
// release of a key pressed before the dialog came presses nothing in it. After
// every dialog has closed the list holds exactly what was confirmed.
TEST(HandOverInterruptsE2E, MenusGiveWayQuestionsAndHeldKeysDoNot)
{
    Program app("handover-interrupts");
    const std::vector<fs::path> torrents = MakeTorrents(app, 5);
    ASSERT_TRUE(app.Start({"--screen=240x320@96"}));
    app.Pick({"Views", "Torrents"});

    // A first download, so that the list has a row.
    ASSERT_EQ(app.RunSecond({torrents[0].string()}), 255);
    ASSERT_TRUE(Eventually([&] { return TopCaption(app) == kAdd; })) << app.Tree();
    app.Pick({"OK"});
    ASSERT_TRUE(Eventually([&] { return StoredCount(app) == 1 && TopCaption(app).empty(); })) << app.Tree();

    // The soft-key menu, then the row's tap-and-hold menu.
    const std::string view = TreeLine(app.Tree(), "id=59648 ");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(view, m, std::regex("rect=(-?\\d+),(-?\\d+),")));
    const std::string row = std::to_string(std::stoi(m[1]) + 40) + " " + std::to_string(std::stoi(m[2]) + 46);
    for (const std::string& open : {std::string("softkey right"), "hold " + row}) {
        SCOPED_TRACE(open);
        Act(app, open);
        ASSERT_NE(app.Do("menu").rfind("error", 0), 0u) << "no menu opened";
        ASSERT_EQ(app.RunSecond({torrents[1].string()}), 255);
        ASSERT_TRUE(Eventually([&] { return TopCaption(app) == kAdd; })) << app.Tree();
        app.Do("wait-idle");
        EXPECT_EQ(app.Do("menu").rfind("error", 0), 0u) << "a menu is still open";
        Act(app, "softkey left");  // Cancel
        ASSERT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
        EXPECT_EQ(StoredCount(app), 1);
    }

    // The Remove questions, each answered with a tap.
    Act(app, "tap " + row);
    app.Pick({"Remove"});
    ASSERT_EQ(TopCaption(app), "Quorvelix");
    ASSERT_EQ(app.RunSecond({torrents[2].string()}), 255);
    app.Do("wait-idle");
    EXPECT_EQ(TopCaption(app), "Quorvelix") << app.Tree();
    TapButton(app, "Yes");
    // The second question of the command comes before the hand-over's dialog.
    ASSERT_TRUE(Eventually([&] { return TopCaption(app) == "Quorvelix"; })) << app.Tree();
    EXPECT_NE(MessageText(app).find("file"), std::string::npos) << app.Do("msgbox");
    TapButton(app, "Yes");
    ASSERT_TRUE(Eventually([&] { return TopCaption(app) == kAdd; })) << app.Tree();
    app.Pick({"OK"});
    ASSERT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    // The removed download's copy goes, the new one's comes.
    EXPECT_TRUE(Eventually([&] { return StoredCount(app) == 1; })) << StoredCount(app);
    EXPECT_FALSE(fs::exists(app.DataFolder() / "Torrents" / "handed0.bin.torrent"));
    EXPECT_TRUE(fs::exists(app.DataFolder() / "Torrents" / "handed2.bin.torrent"));

    // Enter down on the list, the dialog comes, Enter up: nothing pressed.
    Act(app, "key DOWN");
    ASSERT_EQ(app.Do("key RETURN down"), "");
    ASSERT_EQ(app.RunSecond({torrents[3].string()}), 255);
    ASSERT_TRUE(Eventually([&] { return TopCaption(app) == kAdd; })) << app.Tree();
    Act(app, "key RETURN up");
    EXPECT_EQ(TopCaption(app), kAdd) << "the release pressed the dialog's OK";
    Act(app, "softkey left");
    ASSERT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();

    EXPECT_EQ(app.Exit(), 0);
    EXPECT_EQ(StoredCount(app), 1);
}

// A settings page confirmed with OK is stored as it closes: killed right
// after, the next start has the value typed. A page closed with Cancel stores
// nothing typed in it, and the kill still reads as a run that did not end
// cleanly (the mark a clean exit clears is not cleared by the saves between).
// The Home screen's speed guide is stored as it closes too.
TEST(KilledE2E, ASettingsPageConfirmedSurvivesAKill)
{
    Program app("killed-settings");
    auto openLimits = [&] {
        app.Pick({"Views", "Options"});
        for (int row = 0; row <= 7; ++row)
            Act(app, "key DOWN");
        Act(app, "key RETURN");
        ASSERT_TRUE(Eventually([&] { return TopCaption(app) == "Limits"; })) << app.Tree();
    };
    auto type = [&](const std::string& text) {
        const std::string line = TreeLine(app.Tree(), " id=1025 ");
        ASSERT_NE(line, "") << app.Tree();
        Act(app, "tap " + CentreOf(line));
        Act(app, "key END");
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(app.Do("key BACK"), "");
        Act(app, "text " + text);
    };
    struct Round {
        const char* typed;
        bool ok;
        const char* stored;  // the connections limit after the kill
    };
    // 40 confirmed, then 60 cancelled: 40 stays.
    for (const Round& r : {Round{"40", true, "dword:00000028"}, Round{"60", false, "dword:00000028"}}) {
        SCOPED_TRACE(r.typed);
        ASSERT_TRUE(app.Start({"--screen=240x320@96"}));
        openLimits();
        type(r.typed);
        Act(app, r.ok ? "softkey right" : "softkey left");
        ASSERT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
        app.Signal(SIGKILL);
        ASSERT_EQ(app.Wait(), 128 + SIGKILL);
        EXPECT_EQ(app.Setting("Torrents", "dwMaxConns"), r.stored);
        EXPECT_NE(app.Setting("General", "bCrash"), "dword:00000000");
    }

    // The Home screen's speed guide: one row up from the stored one, OK.
    ASSERT_TRUE(app.Start({"--screen=240x320@96"}));
    app.Pick({"Views", "Home"});
    Act(app, "key UP");
    Act(app, "key RETURN");
    ASSERT_TRUE(Eventually([&] { return TopCaption(app) == "Speed Guide"; })) << app.Tree();
    const std::string before = app.Setting("Torrents", "dwSG");
    Act(app, "key UP");
    Act(app, "softkey right");
    ASSERT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    app.Signal(SIGKILL);
    ASSERT_EQ(app.Wait(), 128 + SIGKILL);
    EXPECT_NE(app.Setting("Torrents", "dwSG"), before);
    EXPECT_NE(app.Setting("Torrents", "dwSG"), "");
}

}  // namespace
