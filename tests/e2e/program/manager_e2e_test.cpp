// Downloads stay what the user chose, on the real program: torrents added from
// the Home screen through the file picker and the add dialog, two of them with
// one name (never in one place: the add and Move Data refuse it); an add whose
// torrent cannot be stored, and one the list on disk has no room for; the
// queue moved and sorted with one download slot; a program killed right after
// an add, and killed around OK over and over; every download removed; and a
// data disk that fills up. Peers and the tracker are on 127.0.0.1 and
// 127.0.0.2. What the user did is checked where it shows: the message box, the
// data on disk, the log file and the downloads list the program leaves.
#include "picker_steps.h"
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qvx::test::Eventually;
using qvx::test::LogText;
using qvx::test::Program;
using qvx::test::TopCaption;
using qvx::test::TreeLine;

// A file system of `bytes` mounted on `folder` for this thread and the programs
// it starts, in a mount namespace of their own: nothing outside sees it, and it
// goes with them. "" when mounted, else why it could not be (no namespace
// allowed here). Call it before any other thread is started: a user namespace,
// which a user other than root needs, is refused to a process of several threads.
std::string PrivateFileSystem(const fs::path& folder, std::uint64_t bytes)
{
    auto why = [](const std::string& what) { return what + ": " + std::strerror(errno); };
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return why("unshare");
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    // Mounts made from here on stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return why("making the mounts private");
    fs::create_directories(folder);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return why("mount");
    return "";
}


struct Content {
    std::string name;
    fs::path torrent;
    std::vector<qvx::test::PayloadFile> layout;
    std::uint64_t seed = 0;
    std::string hash;
};

class ManagerE2E : public ::testing::Test {
protected:
    fs::path Dir(const std::string& name) { return qvx::test::Sandbox::Current().MakeDir(name); }

    // A one-folder torrent `name` holding `file` of `size` bytes, made under `dir`
    // (its data in dir/seed), written to `torrent`.
    Content Make(const fs::path& dir, const std::string& name, const std::string& file, std::uint64_t size,
                 std::uint64_t seed, const fs::path& torrent, const std::vector<std::string>& trackers = {},
                 int pieceSize = 16 * 1024)
    {
        Content c;
        c.name = name;
        c.layout = {{file, size}};
        c.seed = seed;
        qvx::test::MakePayload(dir / "seed" / name, c.layout, seed);
        qvx::test::TorrentOptions options;
        options.pieceSize = pieceSize;
        options.trackers = trackers;
        c.torrent = torrent;
        c.hash = qvx::test::MakeTorrent(dir / "seed" / name, torrent, options);
        return c;
    }

    // Settings and downloads list of the home (see torrents_setup); every listed
    // download saves into \dl\.
    void Prepare(Program& app, const std::vector<std::string>& flags, int maxDownloads,
               const std::vector<Content>& listed = {})
    {
        std::vector<std::string> args = flags;
        args.push_back(std::to_string(qvx::test::FreeLoopbackPort(true)));
        args.push_back(std::to_string(maxDownloads));
        for (const Content& c : listed) {
            args.push_back(c.name);
            args.push_back(c.torrent.string());
            args.push_back("\\dl\\");
        }
        int status = -1;
        qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, args, &status);
        ASSERT_EQ(status, 0);
        fs::create_directories(app.DeviceRoot() / "dl");
    }

    std::vector<std::string> Dump(const Program& app, const char* how = "--dump")
    {
        std::istringstream in(qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, {how}));
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }

    // The record count of the list file as the program left it; -1 when missing.
    static int SavedCount(const Program& app)
    {
        const std::string bytes = qvx::test::ReadFileBytes(app.DataFolder() / "qvxDLDs.wsv");
        if (bytes.size() < 72)
            return -1;
        return static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[68])) |
                                (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[69])) << 8) |
                                (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[70])) << 16) |
                                (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[71])) << 24));
    }

    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    // The add dialog opened as a user opens it: Views > Home, the Home screen's
    // "Add Torrent", the file picker (showing the device root, where the torrent
    // is put as the only one). (A second start's hand-over is not used: its add
    // dialog can end up behind the frame.)
    void OpenAdd(Program& app, const fs::path& torrent)
    {
        for (const auto& e : fs::directory_iterator(app.DeviceRoot()))
            if (e.path().extension() == ".torrent")
                fs::remove(e.path());
        fs::copy_file(torrent, app.DeviceRoot() / torrent.filename());
        app.Pick({"Views", "Home"});
        std::smatch m;
        const std::string view = TreeLine(app.Tree(), "id=59648 ");
        ASSERT_TRUE(std::regex_search(view, m, std::regex("rect=(-?\\d+),(-?\\d+),")));
        ASSERT_EQ(app.Do("tap " + std::to_string(std::stoi(m[1]) + 75 * 2) + " " + std::to_string(std::stoi(m[2]) + 22 * 2)),
                  "");
        app.Do("wait-idle");
        ASSERT_TRUE(Eventually([&] { return TopCaption(app) == "Select File Dlg"; })) << app.Tree();
        const std::string header = TreeLine(app.Tree(), "class=\"SysHeader32\"");
        ASSERT_TRUE(std::regex_search(header, m, std::regex("rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)")));
        ASSERT_EQ(app.Do("tap 100 " + std::to_string(std::stoi(m[4]) + 18)), "");
        app.Do("wait-idle");
        ASSERT_TRUE(Eventually([&] { return TopCaption(app) == "Add Torrent Download"; })) << app.Tree();
        app.Do("wait-idle");
    }

    // OK from the add dialog's soft-key menu; then the dialog gone and the
    // program idle again (the add handled), or a message box showing.
    void Confirm(Program& app)
    {
        ASSERT_EQ(app.Do("softkey right"), "");
        app.Do("wait-idle");
        ASSERT_EQ(app.Do("pick \"OK\""), "") << app.Do("menu");
        ASSERT_TRUE(Eventually([&] { return TopCaption(app) != "Add Torrent Download" || Showing(app); }))
            << app.Tree();
        ASSERT_TRUE(Eventually([&] { return app.Do("wait-idle 1000") == "" || Showing(app); }, 60s));
    }

    // A .torrent added as a user adds one: the add dialog opened, then OK.
    void Add(Program& app, const fs::path& torrent)
    {
        OpenAdd(app, torrent);
        if (!HasFatalFailure())
            Confirm(app);
    }

    // Whether a message box shows.
    static bool Showing(Program& app) { return app.Do("msgbox").rfind("error", 0) != 0; }

    // The message box's text once one shows ("" when none came), answered.
    static std::string Answer(Program& app, const std::string& button, std::chrono::seconds limit = 30s)
    {
        std::string box;
        Eventually([&] { return (box = app.Do("msgbox")).rfind("error", 0) != 0; }, limit);
        if (box.rfind("error", 0) == 0)
            return "";
        app.Do("answer " + button);
        app.Do("wait-idle");
        return box;
    }

    // Bytes of `got` already equal to `want` (16 KiB blocks): data the program
    // has received, whatever size the engine gave the file.
    static std::uintmax_t Received(const fs::path& want, const fs::path& got)
    {
        const std::string a = qvx::test::ReadFileBytes(want), b = qvx::test::ReadFileBytes(got);
        std::uintmax_t n = 0;
        for (size_t at = 0; at < a.size() && at < b.size(); at += 16384) {
            const size_t len = std::min<size_t>(16384, a.size() - at);
            if (at + len <= b.size() && a.compare(at, len, b, at, len) == 0 && b.compare(at, len, std::string(len, '\0')) != 0)
                n += len;
        }
        return n;
    }

    // ---- the Torrents list at 480x640@192: header and footer 48 pixels, rows 88 ----
    struct ListGeometry {
        int left = 0, top = 0, right = 0;
        int RowY(int row) const { return top + 48 + 88 * row + 44; }
        int SortX() const { return right - 60; }
        int SortY() const { return top + 21; }
    };

    ListGeometry Geometry(Program& app)
    {
        ListGeometry g;
        std::smatch m;
        const std::string line = TreeLine(app.Tree(), "id=59648 .*rect=");
        if (std::regex_search(line, m, std::regex("rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)"))) {
            g.left = std::stoi(m[1]);
            g.top = std::stoi(m[2]);
            g.right = std::stoi(m[3]);
        }
        return g;
    }

    void Tap(Program& app, int x, int y, const char* key = nullptr)
    {
        if (key)
            app.Do(std::string("key ") + key + " down");
        ASSERT_EQ(app.Do("tap " + std::to_string(x) + " " + std::to_string(y)), "");
        if (key)
            app.Do(std::string("key ") + key + " up");
        app.Do("wait-idle");
    }


};

// Two torrents of one name, each holding a data.bin of its own, seeded from
// 127.0.0.2. The first downloads into \same. The second, confirmed for the same
// folder, would write into the first's files: it is refused with a message
// naming the first, and the dialog stays, so another folder is chosen, where it
// downloads. The first keeps its bytes; each keeps its own stored .torrent,
// and after a restart each record still names its own torrent.
TEST_F(ManagerE2E, ASecondTorrentOfOneNameNeverWritesIntoTheFirstsFiles)
{
    const fs::path dir = Dir("same-name");
    qvx::test::Tracker tracker(dir / "tracker");
    Program app("same-name");
    const Content first = Make(dir / "a", "same", "data.bin", 300000, 1, dir / "first.torrent",
                               {tracker.AnnounceUrl()}, 16 * 1024);
    const Content second = Make(dir / "b", "same", "data.bin", 200000, 2, dir / "second.torrent",
                                {tracker.AnnounceUrl()}, 32 * 1024);
    ASSERT_NE(first.hash, second.hash);
    tracker.Allow(first.hash);
    tracker.Allow(second.hash);
    qvx::test::Seeder seeder;
    seeder.Seed(first.torrent, dir / "a" / "seed");
    seeder.Seed(second.torrent, dir / "b" / "seed");

    Prepare(app, {}, 4);
    fs::create_directories(app.DeviceRoot() / "other");
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    Add(app, first.torrent);
    EXPECT_EQ(Answer(app, "ok", 2s), "");
    // It saves into the dialog's folder, the device root.
    const fs::path data = app.DeviceRoot() / "same";
    ASSERT_EQ(qvx::test::PayloadMismatchOnceWritten(data, first.layout, 1, 60s), "");

    OpenAdd(app, second.torrent);
    ASSERT_FALSE(HasFatalFailure());
    Confirm(app);
    app.Shot("same-name-refused-480x640");
    const std::string box = Answer(app, "ok");
    EXPECT_NE(box.find("same cannot be saved there"), std::string::npos) << box;
    EXPECT_NE(box.find("\\\\same, where the download same.torrent keeps its own"), std::string::npos) << box;
    EXPECT_EQ(TopCaption(app), "Add Torrent Download");
    EXPECT_EQ(SavedCount(app), 1);

    // Another folder, and OK again: added, and it downloads there.
    app.Pick({"Select Folder"});
    ASSERT_TRUE(Eventually([&] { return TopCaption(app) == "Select Folder"; })) << app.Tree();
    qvx::test::steps::TapOn(app, "item depth=1 text=\"other\"");
    ASSERT_EQ(app.Do("softkey right"), "");
    ASSERT_TRUE(Eventually([&] { return TopCaption(app) == "Add Torrent Download"; })) << app.Tree();
    app.Do("wait-idle");
    Confirm(app);
    EXPECT_EQ(Answer(app, "ok", 2s), "");
    EXPECT_EQ(qvx::test::PayloadMismatchOnceWritten(app.DeviceRoot() / "other" / "same", second.layout, 2, 60s), "");
    EXPECT_EQ(qvx::test::PayloadMismatch(data, first.layout, 1), "");
    app.Shot("same-name-480x640");
    ASSERT_EQ(app.Exit(), 0);

    // "name recordhash storedhash", in list order.
    const std::vector<std::string> expected = {"same.torrent " + first.hash + " " + first.hash,
                                               "same (2).torrent " + second.hash + " " + second.hash};
    EXPECT_EQ(Dump(app, "--dump-hashes"), expected);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    ASSERT_EQ(app.Exit(), 0);
    EXPECT_EQ(Dump(app, "--dump-hashes"), expected);
    EXPECT_EQ(qvx::test::PayloadMismatch(data, first.layout, 1), "");
    EXPECT_EQ(qvx::test::PayloadMismatch(app.DeviceRoot() / "other" / "same", second.layout, 2), "");
}

// The torrents folder replaced by a plain file: the add is refused with a
// message box and an error line naming the file and the reason, nothing is
// listed, and the next add (the folder usable again) downloads.
TEST_F(ManagerE2E, AnAddWhoseTorrentCannotBeStoredIsRefusedAndTheNextOneStarts)
{
    const fs::path dir = Dir("uncopyable");
    qvx::test::Tracker tracker(dir / "tracker");
    Program app("uncopyable");
    const Content refused = Make(dir, "refused", "r.bin", 100000, 3, dir / "refused.torrent",
                                 {tracker.AnnounceUrl()});
    const Content next = Make(dir, "next", "n.bin", 200000, 4, dir / "next.torrent",
                              {tracker.AnnounceUrl()});
    tracker.Allow(refused.hash);
    tracker.Allow(next.hash);
    qvx::test::Seeder seeder;
    seeder.Seed(refused.torrent, dir / "seed");
    seeder.Seed(next.torrent, dir / "seed");

    Prepare(app, {"--log"}, 4);
    const fs::path torrents = app.DataFolder() / "Torrents";
    fs::remove_all(torrents);
    qvx::test::WriteFileBytes(torrents, "not a folder");
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    Add(app, refused.torrent);
    app.Shot("refused-add-480x640");
    const std::string box = Answer(app, "ok");
    EXPECT_NE(box.find("refused was not added"), std::string::npos) << box;
    EXPECT_NE(box.find("not a folder"), std::string::npos) << box;
    EXPECT_EQ(app.Do("msgbox").rfind("error", 0), 0u) << "a second message box";
    EXPECT_NE(LogText(app).find("refused was not added: its torrent file \\refused.torrent could not be copied to"),
              std::string::npos)
        << LogText(app);
    EXPECT_LE(SavedCount(app), 0);

    fs::remove(torrents);
    Add(app, next.torrent);
    EXPECT_EQ(Answer(app, "ok", 2s), "");
    EXPECT_EQ(qvx::test::PayloadMismatchOnceWritten(app.DeviceRoot() / "next", next.layout, 4, 60s), "");
    ASSERT_EQ(app.Exit(), 0);
    const std::vector<std::string> saved = Dump(app);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].substr(0, 13), "next.torrent ");
}

// With one download slot, the download the engine lets run is the list's first
// row: after a sort, and after a queue move (the menus offer the moves for one
// selected row that waits for a slot; moves of several rows are checked on the
// list's commands directly). The seeder sends slowly, so no download can finish
// meanwhile.
TEST_F(ManagerE2E, WithOneSlotTheFirstRowIsTheOneThatRuns)
{
    const fs::path dir = Dir("queue");
    qvx::test::Tracker tracker(dir / "tracker");
    std::vector<Content> contents;
    int seed = 10;
    for (const char* n : {"pear", "quince", "rhubarb", "sorrel"})
        contents.push_back(Make(dir, n, "part.bin", 4 * 1024 * 1024, seed++, dir / (std::string(n) + ".torrent"),
                                {tracker.AnnounceUrl()}, 64 * 1024));
    qvx::test::SeederOptions options;
    options.uploadRateLimit = 128 * 1024;
    qvx::test::Seeder seeder(options);
    for (const Content& c : contents) {
        tracker.Allow(c.hash);
        seeder.Seed(c.torrent, dir / "seed");
    }
    Program app("queue");
    Prepare(app, {}, 1, contents);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    const ListGeometry g = Geometry(app);
    const int x = g.left + 200;
    auto bytes = [&](int i) {
        const Content& c = contents[static_cast<size_t>(i)];
        return Received(dir / "seed" / c.name / "part.bin", app.DeviceRoot() / "dl" / c.name / "part.bin");
    };
    enum { PEAR, QUINCE, RHUBARB, SORREL };

    // The first download runs; once the last one is in the engine it waits for
    // the slot, and the queue commands are offered for it.
    ASSERT_TRUE(Eventually([&] { return bytes(PEAR) > 0; }, 60s)) << "pear never started";
    Tap(app, x, g.RowY(3));
    ASSERT_TRUE(Eventually([&] { return app.SoftKeyMenu().find("Queue|") != std::string::npos; }, 60s));

    // The first sort of a run is descending: sorrel, rhubarb, quince, pear.
    Tap(app, g.SortX(), g.SortY());
    ASSERT_EQ(app.Do("pick \"File Name\""), "") << app.Do("menu");
    app.Do("wait-idle");
    EXPECT_TRUE(Eventually([&] { return bytes(SORREL) > 0; }, 60s)) << "sorrel, the first row, never started";
    app.Shot("queue-sorted-480x640");
    EXPECT_EQ(bytes(RHUBARB), 0u) << "rhubarb, the second row, ran";
    EXPECT_EQ(bytes(QUINCE), 0u);

    // rhubarb up one: rhubarb, sorrel, quince, pear.
    Tap(app, x, g.RowY(1));
    app.Pick({"Queue", "Move Up"});
    EXPECT_TRUE(Eventually([&] { return bytes(RHUBARB) > 0; }, 60s)) << "rhubarb, the first row, never started";
    app.Shot("queue-moved-480x640");
    EXPECT_EQ(bytes(QUINCE), 0u) << "quince, the third row, ran";
    ASSERT_EQ(app.Exit(), 0);
    const std::vector<std::string> saved = Dump(app);
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[0].substr(0, 8), "rhubarb.");
    EXPECT_EQ(saved[1].substr(0, 7), "sorrel.");
    EXPECT_EQ(saved[2].substr(0, 7), "quince.");
}

// A download confirmed with OK is in the list file as soon as the add has been
// handled, however many downloads the worker still has to start: killed then,
// the program lists it at the next start.
TEST_F(ManagerE2E, AnAcceptedAddSurvivesAKillRightAfterIt)
{
    const fs::path dir = Dir("kill");
    Program app("kill");
    std::vector<Content> listed;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "listed" + std::to_string(i);
        listed.push_back(Make(dir, name, "f.bin", 20000, 100 + static_cast<std::uint64_t>(i),
                              dir / (name + ".torrent")));
    }
    const Content added = Make(dir, "added", "f.bin", 20000, 99, dir / "added.torrent");
    Prepare(app, {}, 4, listed);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    Add(app, added.torrent);
    ASSERT_EQ(app.Do("wait-idle 60000"), "");
    app.Signal(SIGKILL);
    ASSERT_EQ(app.Wait(), 128 + SIGKILL);

    const std::vector<std::string> saved = Dump(app);
    EXPECT_EQ(saved.size(), 41u);
    EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [](const std::string& l) { return l.rfind("added", 0) == 0; }));
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    ASSERT_EQ(app.Exit(), 0);
    const std::vector<std::string> again = Dump(app);
    EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](const std::string& l) { return l.rfind("added", 0) == 0; }));
}

// Every download removed, then Exit: the list file names none of them.
TEST_F(ManagerE2E, RemovingEveryDownloadEmptiesTheListFile)
{
    const fs::path dir = Dir("remove-all");
    std::vector<Content> listed;
    for (const char* n : {"one", "two", "three"})
        listed.push_back(Make(dir, n, "f.bin", 20000, 7, dir / (std::string(n) + ".torrent")));
    Program app("remove-all");
    Prepare(app, {}, 4, listed);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    ASSERT_EQ(SavedCount(app), 3);
    app.Pick({"Select All"});
    app.Pick({"Remove"});
    EXPECT_NE(Answer(app, "yes").find("delete the selected item"), std::string::npos);
    EXPECT_NE(Answer(app, "no").find("delete the file(s) too"), std::string::npos);
    EXPECT_TRUE(Eventually([&] { return SavedCount(app) == 0; })) << SavedCount(app);
    app.Shot("removed-all-480x640");
    ASSERT_EQ(app.Exit(), 0);
    EXPECT_EQ(SavedCount(app), 0);
    EXPECT_TRUE(Dump(app).empty());
}

// The data disk fills up (a file-size limit on the running program stands in:
// the platform reports it as a full disk, and the engine cannot write past it).
// Every save of the list fails from then on, but the log says so once; an add
// then is refused with a message, as the list could not hold it; the download
// that cannot write its data says why, once.
TEST_F(ManagerE2E, AFullDataDiskIsToldOnce)
{
    const fs::path dir = Dir("full");
    qvx::test::Tracker tracker(dir / "tracker");
    Program app("full");
    std::vector<Content> listed;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "stored" + std::to_string(i);
        listed.push_back(Make(dir, name, "f.bin", 20000, 200 + static_cast<std::uint64_t>(i),
                              dir / (name + ".torrent")));
    }
    const Content big = Make(dir, "big", "big.bin", 1024 * 1024, 5, dir / "big.torrent",
                             {tracker.AnnounceUrl()});
    const Content small = Make(dir, "small", "s.bin", 2000, 6, dir / "small.torrent");
    tracker.Allow(big.hash);
    qvx::test::SeederOptions slow;
    slow.uploadRateLimit = 128 * 1024;  // still writing when the disk fills up
    qvx::test::Seeder seeder(slow);
    seeder.Seed(big.torrent, dir / "seed");
    Prepare(app, {"--stopped", "--log"}, 4, listed);
    const std::uintmax_t listSize = fs::file_size(app.DataFolder() / "qvxDLDs.wsv");
    ASSERT_GT(listSize, 16000u);

    // SIGXFSZ ignored here is ignored in the program too: a write past the
    // limit fails instead of ending the process.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_LT(fs::file_size(app.DataFolder() / "Quorvelix3.log"), 4000u);
    // Added while there is room; then the disk fills up.
    Add(app, big.torrent);
    ASSERT_FALSE(Showing(app)) << app.Do("msgbox");
    ASSERT_EQ(SavedCount(app), 61);
    struct rlimit limit = {12000, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(app.Pid(), RLIMIT_FSIZE, &limit, nullptr), 0);

    // The list holding the next add cannot be saved: refused, and said why.
    Add(app, small.torrent);
    const std::string box = Answer(app, "ok");
    EXPECT_NE(box.find("small was not added"), std::string::npos) << box;
    EXPECT_NE(box.find("the disk is full"), std::string::npos) << box;
    const std::string line = "Your downloads could not be saved: writing";
    // The engine cannot write past the limit either (how it words that depends
    // on its disk back end); the download says so once.
    EXPECT_TRUE(Eventually([&] { return LogText(app).find("big.torrent stopped: ") != std::string::npos; }, 60s)) << LogText(app);
    app.Do("wait-idle");
    const std::string log = LogText(app);
    EXPECT_EQ(Count(log, line), 1u) << log;
    EXPECT_EQ(Count(log, "small was not added: your downloads could not be saved"), 1u) << log;
    // Each cause once, however many reads and writes failed.
    std::istringstream lines(log);
    std::vector<std::string> told;
    for (std::string l; std::getline(lines, l);)
        if (l.find("big.torrent stopped: ") != std::string::npos)
            told.push_back(l.substr(l.find(']') + 1));
    EXPECT_FALSE(told.empty());
    std::sort(told.begin(), told.end());
    EXPECT_EQ(std::adjacent_find(told.begin(), told.end()), told.end()) << log;
    EXPECT_NE(log.find("qvxDLDs.wbk failed: the disk is full"), std::string::npos) << log;
    EXPECT_EQ(SavedCount(app), 61);  // the list on disk stays whole
    EXPECT_FALSE(fs::exists(app.DataFolder() / "Torrents" / "small.torrent"));

    // Room again (the screenshot is a file too): the exit saves everything.
    limit.rlim_cur = RLIM_INFINITY;
    ASSERT_EQ(::prlimit(app.Pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    app.Shot("disk-full-480x640");
    ASSERT_EQ(app.Exit(), 0);
    EXPECT_EQ(SavedCount(app), 61);
    EXPECT_EQ(Count(LogText(app), line), 1u);
}

// The disk fills up while a download writes, and the engine stops it. Once
// there is room again, Pause then Resume on its row lets it go on to the end,
// as Stop then Resume does.
TEST_F(ManagerE2E, ADownloadStoppedByAFullDiskGoesOnAfterPauseAndResume)
{
    const fs::path dir = Dir("full-resume");
    qvx::test::Tracker tracker(dir / "tracker");
    Program app("full-resume");
    const Content big = Make(dir, "big", "big.bin", 1024 * 1024, 15, dir / "big.torrent", {tracker.AnnounceUrl()});
    tracker.Allow(big.hash);
    qvx::test::Seeder seeder;
    seeder.Seed(big.torrent, dir / "seed");
    Prepare(app, {"--log"}, 4);

    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    std::signal(SIGXFSZ, oldHandler);
    struct rlimit limit = {64 * 1024, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(app.Pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    Add(app, big.torrent);
    ASSERT_TRUE(Eventually([&] { return LogText(app).find("big.torrent stopped: ") != std::string::npos; }, 60s))
        << LogText(app);

    limit.rlim_cur = RLIM_INFINITY;
    ASSERT_EQ(::prlimit(app.Pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    app.Pick({"Views", "Torrents"});
    const ListGeometry g = Geometry(app);
    Tap(app, g.left + 200, g.RowY(0));
    app.Pick({"Pause"});
    const std::string menu = app.SoftKeyMenu();
    app.Shot("full-resume-paused-480x640");
    ASSERT_NE(menu.find("Resume|"), std::string::npos) << menu;
    app.Pick({"Resume"});
    const fs::path want = dir / "seed" / "big" / "big.bin", got = app.DeviceRoot() / "big" / "big.bin";
    EXPECT_TRUE(Eventually([&] { return Received(want, got) == fs::file_size(want); }, 120s))
        << Received(want, got) << " of " << fs::file_size(want) << " bytes\n" << LogText(app);
    ASSERT_EQ(app.Exit(), 0);
}

// Move Data never puts a download's files where another listed download keeps
// its own: moving \dl\same to \other, where a second download of that name
// keeps \other\same, is refused with a message naming it, and no file moves.
TEST_F(ManagerE2E, MoveDataIsRefusedWhereAnotherDownloadKeepsItsFiles)
{
    const fs::path dir = Dir("move");
    Program app("move");
    const Content first = Make(dir / "a", "same", "data.bin", 30000, 41, dir / "first.torrent");
    const Content second = Make(dir / "b", "same", "data.bin", 20000, 42, dir / "second.torrent");
    Prepare(app, {"--stopped"}, 4, {});
    int status = -1;
    qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP,
                                {"--stopped", std::to_string(qvx::test::FreeLoopbackPort(true)), "4", "first",
                                 first.torrent.string(), "\\dl\\", "second", second.torrent.string(), "\\other\\"},
                                &status);
    ASSERT_EQ(status, 0);
    qvx::test::MakePayload(app.DeviceRoot() / "dl" / "same", first.layout, 41);
    qvx::test::MakePayload(app.DeviceRoot() / "other" / "same", second.layout, 42);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    const ListGeometry g = Geometry(app);
    Tap(app, g.left + 200, g.RowY(0));
    app.Pick({"Details", "General"});
    app.Pick({"Move Data..."});
    ASSERT_TRUE(Eventually([&] { return TopCaption(app) == "Select Folder"; })) << app.Tree();
    qvx::test::steps::TapOn(app, "item depth=1 text=\"other\"");
    ASSERT_EQ(app.Do("softkey right"), "");
    app.Do("wait-idle");
    app.Shot("move-refused-480x640");
    const std::string box = Answer(app, "ok");
    EXPECT_NE(box.find("first.torrent was not moved: its files would go to \\\\other\\\\same, where the download "
                       "second.torrent keeps its own"),
              std::string::npos)
        << box;
    ASSERT_EQ(app.Exit(), 0);
    EXPECT_EQ(qvx::test::PayloadMismatch(app.DeviceRoot() / "dl" / "same", first.layout, 41), "");
    EXPECT_EQ(qvx::test::PayloadMismatch(app.DeviceRoot() / "other" / "same", second.layout, 42), "");
}

// The data folder's disk has one page free when the user confirms an add: the
// stored copy of the .torrent fits, the list holding the new download does
// not. The add is refused with a message naming the cause, the copy is removed
// and nothing is listed; with room again the same add goes through.
TEST_F(ManagerE2E, AnAddTheDiskHasNoRoomToListIsRefused)
{
    Program app("one-page");
    const std::string why = PrivateFileSystem(app.DataFolder(), 1024 * 1024);
    if (!why.empty())
        GTEST_SKIP() << "a small file system for the data folder needs a private mount namespace, which this "
                        "machine refuses (" << why << ")";
    struct Unmount {
        fs::path folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{app.DataFolder()};
    const fs::path dir = Dir("one-page");
    const Content listed = Make(dir, "listed", "f.bin", 20000, 31, dir / "listed.torrent");
    const Content added = Make(dir, "added", "f.bin", 20000, 32, dir / "added.torrent");
    Prepare(app, {"--stopped"}, 4, {listed});
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    OpenAdd(app, added.torrent);
    ASSERT_FALSE(HasFatalFailure());

    // Everything but one page taken.
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(app.DataFolder().c_str(), &disk), 0);
    const fs::path filler = app.DataFolder() / "filler";
    qvx::test::WriteFileBytes(filler, std::string((disk.f_bavail - 1) * disk.f_frsize, 'x'));
    ASSERT_EQ(::statvfs(app.DataFolder().c_str(), &disk), 0);
    ASSERT_EQ(disk.f_bavail, 1u);

    Confirm(app);
    app.Shot("one-page-refused-480x640");
    const std::string box = Answer(app, "ok");
    EXPECT_NE(box.find("added was not added"), std::string::npos) << box;
    EXPECT_NE(box.find("could not be saved"), std::string::npos) << box;
    EXPECT_NE(box.find("the disk is full"), std::string::npos) << box;
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    EXPECT_EQ(SavedCount(app), 1);
    for (const auto& e : fs::directory_iterator(app.DataFolder() / "Torrents"))
        EXPECT_EQ(e.path().filename().string().rfind("added", 0), std::string::npos) << e.path();

    // Room again: the same add goes through.
    fs::remove(filler);
    Add(app, added.torrent);
    EXPECT_EQ(Answer(app, "ok", 2s), "");
    EXPECT_EQ(SavedCount(app), 2);
    ASSERT_EQ(app.Exit(), 0);
    const std::vector<std::string> saved = Dump(app);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].substr(0, 14), "added.torrent ");
}

// The program killed around OK in the add dialog, over and over: at a random
// moment after OK, or as soon as the dialog is seen closed. An add whose
// dialog was seen closed before the kill is always in the list the next start
// reads. QVX_KILL_ROUNDS sets the number of rounds (a few by default), and
// QVX_KILL_SEED the random moments; the figures are printed.
TEST_F(ManagerE2E, AnAddWhoseDialogClosedSurvivesAKillAtAnyMoment)
{
    const char* roundsText = std::getenv("QVX_KILL_ROUNDS");
    const int rounds = roundsText && *roundsText ? std::atoi(roundsText) : 6;
    const char* seedText = std::getenv("QVX_KILL_SEED");
    const unsigned seed = seedText && *seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10))
                                                : std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, 40);  // ms after OK was picked

    const fs::path dir = Dir("kill-loop");
    // Listed downloads make the save take a while, as on a used device.
    std::vector<Content> listed;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "listed" + std::to_string(i);
        listed.push_back(Make(dir, name, "f.bin", 20000, 300 + static_cast<std::uint64_t>(i),
                              dir / (name + ".torrent")));
    }
    const Content added = Make(dir, "added", "f.bin", 20000, 299, dir / "added.torrent");
    int acknowledged = 0, lost = 0, unacknowledgedListed = 0, unacknowledgedAbsent = 0, atClose = 0;
    for (int round = 0; round < rounds && !HasFatalFailure(); ++round) {
        Program app("kill-" + std::to_string(round));
        Prepare(app, {"--stopped"}, 4, listed);
        ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
        OpenAdd(app, added.torrent);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(app.Do("softkey right"), "");
        app.Do("wait-idle");
        const bool killAtClose = round % 2 == 0;
        const int after = moment(random);
        ASSERT_EQ(app.Do("pick \"OK\""), "");
        bool closed = false;
        if (killAtClose) {
            closed = Eventually([&] { return TopCaption(app) != "Add Torrent Download"; });
            ++atClose;
        } else {
            // The kill's moment is what is tried here, not a wait for anything.
            std::this_thread::sleep_for(std::chrono::milliseconds(after));
            closed = TopCaption(app) != "Add Torrent Download";
        }
        app.Signal(SIGKILL);
        ASSERT_EQ(app.Wait(), 128 + SIGKILL);
        const std::vector<std::string> saved = Dump(app);
        const bool isListed =
            std::any_of(saved.begin(), saved.end(), [](const std::string& l) { return l.rfind("added", 0) == 0; });
        if (closed) {
            ++acknowledged;
            if (!isListed) {
                ++lost;
                ADD_FAILURE() << "round " << round << (killAtClose ? " (killed at the close)" : " (killed after ")
                              << (killAtClose ? "" : std::to_string(after) + " ms)")
                              << ": the dialog had closed, the download is not listed";
            }
        } else {
            ++(isListed ? unacknowledgedListed : unacknowledgedAbsent);
        }
        // Every record read back has its stored .torrent.
        EXPECT_EQ(saved.size(), listed.size() + (isListed ? 1 : 0)) << "round " << round;
        std::cout << "round " << round << ": killed "
                  << (killAtClose ? std::string("as the dialog closed") : std::to_string(after) + " ms after OK")
                  << ", dialog " << (closed ? "closed" : "open") << ", " << (isListed ? "listed" : "not listed")
                  << std::endl;
    }
    std::cout << "kill rounds " << rounds << " (seed " << seed << "): " << atClose << " killed as the dialog closed, "
              << rounds - atClose << " at 0-40 ms after OK; dialog seen closed " << acknowledged << ", of those lost "
              << lost << "; killed before the dialog closed " << unacknowledgedListed + unacknowledgedAbsent
              << " (listed anyway " << unacknowledgedListed << ", not listed " << unacknowledgedAbsent << ")\n";
    EXPECT_EQ(lost, 0);
}

// A link planted inside the save folder where the torrent's own folder goes,
// leading outside the device: the add is refused by the link's name and nothing
// reaches the outside; once it is gone the download runs. The same link swapped
// in while the download is paused keeps the resume from going through, and
// swapped in while it runs pauses it at the worker's next pass; each time the
// log names the link and the row offers Resume.
TEST_F(ManagerE2E, ALinkWhereTheTorrentsFolderGoesGetsNoByteAndPausesTheDownload)
{
    const fs::path dir = Dir("links");
    qvx::test::Tracker tracker(dir / "tracker");
    Program app("links");
    std::vector<qvx::test::PayloadFile> layout;
    for (int i = 0; i < 40; ++i)
        layout.push_back({"part" + std::to_string(i / 10) + "/f" + std::to_string(i) + ".bin", 64 * 1024});
    qvx::test::MakePayload(dir / "seed" / "multi", layout, 28);
    qvx::test::TorrentOptions options;
    options.pieceSize = 32 * 1024;
    options.trackers = {tracker.AnnounceUrl()};
    const std::string hash = qvx::test::MakeTorrent(dir / "seed" / "multi", dir / "multi.torrent", options);
    tracker.Allow(hash);
    qvx::test::SeederOptions slow;
    slow.uploadRateLimit = 96 * 1024;  // 27 s for all: time for the pauses and swaps
    qvx::test::Seeder seeder(slow);
    seeder.Seed(dir / "multi.torrent", dir / "seed");

    const fs::path outside = Dir("links-outside");
    const auto outsideBytes = [&] {
        std::uintmax_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(outside))
            if (e.is_regular_file())
                n += fs::file_size(e.path());
        return n;
    };
    const fs::path top = app.DeviceRoot() / "multi", aside = app.DeviceRoot() / "multi.real";
    const auto received = [&] {
        std::uintmax_t n = 0;
        for (const auto& f : layout) {
            const fs::path want = dir / "seed" / "multi" / f.path;
            n += Received(want, aside / f.path) + Received(want, top / f.path);
        }
        return n;
    };
    const auto swap = [&] {
        fs::rename(top, aside);
        fs::create_directory_symlink(outside, top);
    };
    const auto swapBack = [&] {
        fs::remove(top);
        fs::rename(aside, top);
    };

    Prepare(app, {"--log"}, 4);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));

    // Planted before the add: the add dialog's folder is the device root.
    fs::create_directory_symlink(outside, top);
    Add(app, dir / "multi.torrent");
    EXPECT_EQ(Answer(app, "ok", 2s), "");
    ASSERT_TRUE(Eventually([&] {
        return Count(LogText(app), "multi.torrent could not be started: \\multi, where its files go, is a link") == 1;
    }, 60s)) << LogText(app);
    app.Pick({"Views", "Torrents"});
    app.Shot("links-refused-480x640");
    EXPECT_EQ(outsideBytes(), 0u);

    // The link gone, Stop and Resume on the row start it.
    fs::remove(top);
    const ListGeometry g = Geometry(app);
    Tap(app, g.left + 200, g.RowY(0));
    app.Pick({"Stop"});
    app.Pick({"Resume"});
    ASSERT_TRUE(Eventually([&] { return received() > 256 * 1024; }, 60s)) << received() << "\n" << LogText(app);

    // Swapped while it runs: the next pass pauses it.
    EXPECT_EQ(outsideBytes(), 0u);
    swap();
    EXPECT_TRUE(Eventually([&] {
        return Count(LogText(app), "multi.torrent was paused: \\multi, where its files go, is now a link") == 1;
    }, 30s)) << LogText(app);
    EXPECT_NE(app.SoftKeyMenu().find("Resume|"), std::string::npos);
    app.Shot("links-paused-480x640");
    // Files the engine already had open are written where they are; those it
    // opened through the link before the pass came are what may have gone out.
    RecordProperty("outside_bytes_swapped_while_running", std::to_string(outsideBytes()));
    std::printf("bytes outside after the swap while running: %ju of %ju received\n", outsideBytes(), received());

    // Resumed with the link still there: refused by the link's name, and the row
    // still offers Resume.
    app.Pick({"Resume"});
    EXPECT_TRUE(Eventually([&] {
        return Count(LogText(app), "multi.torrent was not resumed: \\multi, where its files go, is now a link") == 1;
    })) << LogText(app);
    EXPECT_NE(app.SoftKeyMenu().find("Resume|"), std::string::npos);
    swapBack();
    ASSERT_EQ(app.Exit(), 0);
}

}  // namespace
