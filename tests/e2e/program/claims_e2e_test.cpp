// One download's files are its own, on the real program: a torrent added (or
// seeded, or moved with Move Data) where another listed download keeps its
// files is refused with a message naming that download, whether the two places
// are one, one lies in the other, one is reached through a link inside the
// device, or the other download is complete; and two folders whose names differ
// in character width only are two, so both adds go through. Each refusal leaves
// the other download's bytes and the list as they were. The message box is read
// and closed with its keys on the small and the large screen, upright and turned.
//
// Screenshots also go to the folder QVX_CLAIMS_SHOTS names, when it is set.
#include "picker_steps.h"
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <cctype>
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
using qvx::test::CentreOf;
using qvx::test::Eventually;
using qvx::test::Program;
using qvx::test::TopCaption;
using qvx::test::TreeLine;
using qvx::test::steps::Act;

class ClaimsE2E : public ::testing::Test {
protected:
    // A torrent of `layout` under `folder` (made there with `seed`): a one-file
    // torrent when `single`, else one of the folder. Written to the sandbox.
    fs::path Make(const fs::path& folder, const std::vector<qvx::test::PayloadFile>& layout, std::uint64_t seed,
                  const std::string& torrentName, bool single = false)
    {
        qvx::test::MakePayload(folder, layout, seed);
        const fs::path torrent = qvx::test::Sandbox::Current().MakeDir("torrents-" + torrentName) / torrentName;
        qvx::test::TorrentOptions options;
        options.trackers = {"http://127.0.0.1:1/announce"};  // nobody answers
        qvx::test::MakeTorrent(single ? folder / layout.front().path : folder, torrent, options);
        return torrent;
    }

    // The home's settings and its list: each of `listed` (name, torrent, save
    // folder) complete, the add and seeding dialogs offering `lastSave`.
    void Prepare(Program& app, const std::string& lastSave, const std::vector<std::string>& listed)
    {
        std::vector<std::string> args = {"--done", "--last-save=" + lastSave,
                                         std::to_string(qvx::test::FreeLoopbackPort(true)), "4"};
        args.insert(args.end(), listed.begin(), listed.end());
        int status = -1;
        qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, args, &status);
        ASSERT_EQ(status, 0);
    }

    // "name paused stopped completed uploadLimit downloadLimit" per listed download.
    static std::vector<std::string> Saved(const Program& app)
    {
        std::istringstream in(qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, {"--dump"}));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    static void Shot(Program& app, const std::string& name)
    {
        app.Shot(name);
        const char* dir = std::getenv("QVX_CLAIMS_SHOTS");
        if (dir && *dir)
            app.Do("screenshot " + (fs::path(dir) / (name + ".png")).string());
    }

    // The Home screen's action row turned `presses` to the right (0 adds a
    // torrent, 2 seeds one), tapped, and `torrent` picked in the file picker,
    // where it is the device root's only .torrent; then its dialog shows.
    static void Open(Program& app, const fs::path& torrent, int presses, int dpi)
    {
        for (const auto& e : fs::directory_iterator(app.DeviceRoot()))
            if (e.path().extension() == ".torrent")
                fs::remove(e.path());
        fs::copy_file(torrent, app.DeviceRoot() / torrent.filename());
        app.Pick({"Views", "Home"});
        for (int i = 0; i < presses; ++i)
            Act(app, "key RIGHT");
        std::smatch m;
        const std::string view = TreeLine(app.Tree(), "id=59648 ");
        ASSERT_TRUE(std::regex_search(view, m, std::regex("rect=(-?\\d+),(-?\\d+),")));
        Act(app, "tap " + std::to_string(std::stoi(m[1]) + 75 * dpi / 96) + " " +
                     std::to_string(std::stoi(m[2]) + 22 * dpi / 96));
        ASSERT_TRUE(Eventually([&] { return TopCaption(app) == "Select File Dlg"; })) << app.Tree();
        qvx::test::steps::TapOn(app, "row=\\d+ text=\"" + torrent.filename().string() + "\"");
        ASSERT_TRUE(Eventually([&] { return TopCaption(app) == "Add Torrent Download"; })) << app.Tree();
        app.Do("wait-idle");
    }

    static bool BoxShowing(Program& app) { return app.Do("msgbox").rfind("error", 0) != 0; }

    // OK from the dialog's soft-key menu; then the dialog gone and the program
    // idle (the add taken), or a message box showing.
    static void Confirm(Program& app)
    {
        app.Pick({"OK"});
        ASSERT_TRUE(Eventually([&] { return TopCaption(app) != "Add Torrent Download" || BoxShowing(app); }))
            << app.Tree();
        ASSERT_TRUE(Eventually([&] { return BoxShowing(app) || app.Do("wait-idle 1000") == ""; }, 60s));
    }

    // The message box's text ("" when none shows), closed with `button`.
    static std::string Answer(Program& app, const std::string& button = "ok")
    {
        if (!BoxShowing(app))
            return "";
        const std::string box = app.Do("msgbox");
        app.Do("answer " + button);
        app.Do("wait-idle");
        return box;
    }

    // The dialog left with Cancel.
    static void Cancel(Program& app)
    {
        Act(app, "softkey left");
        EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    }

    // The folder picker of the dialog (or of Move Data) shows: a folder at the
    // top of the device chosen, and OK.
    static void ChooseTopFolder(Program& app, const std::string& name)
    {
        ASSERT_TRUE(Eventually([&] { return TopCaption(app) == "Select Folder"; })) << app.Tree();
        qvx::test::steps::TapOn(app, "item depth=1 text=\"" + name + "\"");
        ASSERT_EQ(app.Do("softkey right"), "");
        app.Do("wait-idle");
    }
};

// A folder torrent "thing" (x.bin, sub/y.bin) complete in \dl\ and a one-file
// torrent "x.bin" complete in \box\thing\. Another one-file "x.bin" added into
// \dl\thing\ would write into the first's folder; a folder torrent "thing"
// added into \box\ would hold the second's file; "thing" moved to \box\ would
// too. Each is refused with a message naming the download already there, and
// both keep their bytes.
TEST_F(ClaimsE2E, NestedDataPathsAreRefusedBothWaysAtAddAndMoveData)
{
    Program app("nested");
    const fs::path root = app.DeviceRoot();
    const std::vector<qvx::test::PayloadFile> thingLayout = {{"x.bin", 40000}, {"sub/y.bin", 30000}};
    const std::vector<qvx::test::PayloadFile> xLayout = {{"x.bin", 50000}};
    const fs::path thing = Make(root / "dl" / "thing", thingLayout, 1, "thing.torrent");
    const fs::path x = Make(root / "box" / "thing", xLayout, 2, "x.torrent", true);
    const fs::path otherX =
        Make(qvx::test::Sandbox::Current().MakeDir("other-x"), {{"x.bin", 60000}}, 3, "other-x.torrent", true);
    const fs::path otherThing = Make(qvx::test::Sandbox::Current().MakeDir("other-thing") / "thing",
                                     {{"x.bin", 70000}}, 4, "other-thing.torrent");
    Prepare(app, "\\dl\\thing\\", {"thing", thing.string(), "\\dl\\", "x.bin", x.string(), "\\box\\thing\\"});
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));

    // Beneath: into the complete folder download's own folder.
    Open(app, otherX, 0, 192);
    ASSERT_FALSE(HasFatalFailure());
    Confirm(app);
    Shot(app, "nested-beneath-480x640");
    std::string box = Answer(app);
    EXPECT_TRUE(std::regex_search(box, std::regex("x\\.bin cannot be saved there: its files would go to "
                                                  "\\\\\\\\dl\\\\\\\\thing\\\\\\\\x\\.bin, where the download "
                                                  "thing(\\.torrent)? keeps its own")))
        << box;
    EXPECT_EQ(TopCaption(app), "Add Torrent Download");
    Cancel(app);

    // Holding: a folder of that name around the one-file download's file.
    Open(app, otherThing, 0, 192);
    ASSERT_FALSE(HasFatalFailure());
    app.Pick({"Select Folder"});
    ChooseTopFolder(app, "box");
    ASSERT_TRUE(Eventually([&] { return TopCaption(app) == "Add Torrent Download"; })) << app.Tree();
    Confirm(app);
    box = Answer(app);
    EXPECT_TRUE(std::regex_search(box, std::regex("thing cannot be saved there: its files would go to "
                                                  "\\\\\\\\box\\\\\\\\thing, where the download "
                                                  "x\\.bin(\\.torrent)? keeps its own")))
        << box;
    EXPECT_EQ(TopCaption(app), "Add Torrent Download");
    Cancel(app);

    // Move Data of "thing" (the list's first row) to \box\: it would hold x.bin.
    app.Pick({"Views", "Torrents"});
    std::smatch m;
    const std::string list = TreeLine(app.Tree(), "id=59648 ");
    ASSERT_TRUE(std::regex_search(list, m, std::regex("rect=(-?\\d+),(-?\\d+),")));
    Act(app, "tap " + std::to_string(std::stoi(m[1]) + 200) + " " + std::to_string(std::stoi(m[2]) + 48 + 44));
    app.Pick({"Details", "General"});
    app.Pick({"Move Data..."});
    ChooseTopFolder(app, "box");
    box = Answer(app);
    EXPECT_TRUE(std::regex_search(box, std::regex("thing(\\.torrent)? was not moved: its files would go to "
                                                  "\\\\\\\\box\\\\\\\\thing, where the download "
                                                  "x\\.bin(\\.torrent)? keeps its own")))
        << box;

    ASSERT_EQ(app.Exit(), 0);
    EXPECT_EQ(Saved(app).size(), 2u);
    EXPECT_EQ(qvx::test::PayloadMismatch(root / "dl" / "thing", thingLayout, 1), "");
    EXPECT_EQ(qvx::test::PayloadMismatch(root / "box" / "thing", xLayout, 2), "");
    EXPECT_FALSE(fs::exists(root / "box" / "thing" / "thing"));
}

// "same.bin" complete in \dl\, and a different torrent of that name offered
// for seeding from \dl\: the seed is refused as an add would be (a piece that
// failed its check would send it to downloading into the complete one's file),
// and the complete one keeps its bytes.
TEST_F(ClaimsE2E, ASeedBesideACompleteDownloadOfTheSameFolderIsRefused)
{
    Program app("seed-beside");
    const fs::path root = app.DeviceRoot();
    const std::vector<qvx::test::PayloadFile> layout = {{"same.bin", 50000}};
    const fs::path same = Make(root / "dl", layout, 1, "same.torrent", true);
    const fs::path other =
        Make(qvx::test::Sandbox::Current().MakeDir("other-same"), {{"same.bin", 60000}}, 3, "seed-same.torrent", true);
    Prepare(app, "\\dl\\", {"same.bin", same.string(), "\\dl\\"});
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));

    Open(app, other, 2, 192);
    ASSERT_FALSE(HasFatalFailure());
    Confirm(app);
    Shot(app, "seed-refused-480x640");
    const std::string box = Answer(app);
    EXPECT_TRUE(std::regex_search(box, std::regex("same\\.bin cannot be seeded from there: its files would be read "
                                                  "from \\\\\\\\dl\\\\\\\\same\\.bin, where the download "
                                                  "same\\.bin(\\.torrent)? keeps its own")))
        << box;
    EXPECT_EQ(TopCaption(app), "Add Torrent Download");
    Cancel(app);

    ASSERT_EQ(app.Exit(), 0);
    EXPECT_EQ(Saved(app).size(), 1u);
    EXPECT_EQ(qvx::test::PayloadMismatch(root / "dl", layout, 1), "");
}

// "ABC" complete in \dl\ and a torrent "ＡＢＣ" (full width) added into \dl\:
// another folder on this device's file system, so it is added beside it.
TEST_F(ClaimsE2E, AFullWidthNameIsAnotherFolder)
{
    Program app("width");
    const fs::path root = app.DeviceRoot();
    const std::vector<qvx::test::PayloadFile> layout = {{"f.bin", 40000}};
    const fs::path abc = Make(root / "dl" / "ABC", layout, 2, "abc.torrent");
    const fs::path wide =
        Make(qvx::test::Sandbox::Current().MakeDir("wide") / "ＡＢＣ", {{"f.bin", 30000}}, 4, "wide.torrent");
    Prepare(app, "\\dl\\", {"ABC", abc.string(), "\\dl\\"});
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));

    Open(app, wide, 0, 192);
    ASSERT_FALSE(HasFatalFailure());
    Confirm(app);
    EXPECT_EQ(Answer(app), "");
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();

    ASSERT_EQ(app.Exit(), 0);
    const std::vector<std::string> saved = Saved(app);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].rfind("ＡＢＣ ", 0), 0u) << saved[1];
    EXPECT_EQ(qvx::test::PayloadMismatch(root / "dl" / "ABC", layout, 2), "");
}

// A link \lnk inside the device naming the folder \a, where "Same" is complete:
// a different torrent "Same" added into \lnk\ would write into \a\Same, and is
// refused with the message naming the download there. The message box reads on
// the screen and closes with Enter, and once turned, with Escape; the dialog
// stays for another folder each time.
class ClaimsScreensE2E : public ClaimsE2E, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClaimsScreensE2E, ALinkNamingAnotherFolderCountsAsThatFolder)
{
    const std::string screen = GetParam();
    const int dpi = screen.find("@96") != std::string::npos ? 96 : 192;
    Program app("link-" + std::to_string(dpi));
    const fs::path root = app.DeviceRoot();
    const std::vector<qvx::test::PayloadFile> layout = {{"f.bin", 40000}};
    const fs::path listed = Make(root / "a" / "Same", layout, 1, "same.torrent");
    fs::create_directory_symlink("a", root / "lnk");
    const fs::path other =
        Make(qvx::test::Sandbox::Current().MakeDir("other") / "Same", {{"f.bin", 50000}}, 2, "other-same.torrent");
    Prepare(app, "\\lnk\\", {"Same", listed.string(), "\\a\\"});
    ASSERT_TRUE(app.Start({"--screen=" + screen}));

    Open(app, other, 0, dpi);
    ASSERT_FALSE(HasFatalFailure());
    const std::regex told("Same cannot be saved there: its files would go to \\\\\\\\lnk\\\\\\\\Same, where the "
                          "download Same(\\.torrent)? keeps its own");
    for (const char* key : {"RETURN", "ESCAPE"}) {
        SCOPED_TRACE(key);
        Confirm(app);
        ASSERT_TRUE(BoxShowing(app)) << app.Tree();
        const std::string box = app.Do("msgbox");
        EXPECT_TRUE(std::regex_search(box, told)) << box;
        Shot(app, std::string("link-refused-") + screen.substr(0, screen.find('@')) + "-" + std::to_string(dpi) +
                      (std::string(key) == "RETURN" ? "" : "-turned"));
        Act(app, std::string("key ") + key);
        EXPECT_TRUE(Eventually([&] { return !BoxShowing(app); })) << app.Do("msgbox");
        EXPECT_EQ(TopCaption(app), "Add Torrent Download");
        if (std::string(key) == "RETURN")
            Act(app, "rotate");
    }
    Cancel(app);

    ASSERT_EQ(app.Exit(), 0);
    EXPECT_EQ(Saved(app).size(), 1u);
    EXPECT_EQ(qvx::test::PayloadMismatch(root / "a" / "Same", layout, 1), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, ClaimsScreensE2E, ::testing::Values("480x640@192", "240x320@96"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

}  // namespace
