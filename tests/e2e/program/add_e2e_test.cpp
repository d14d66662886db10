// Adding, creating and fetching torrents on the real program, headless, driven
// through the automation channel as a user would: the Home screen's action
// row, the file and folder pickers, the add dialog and its pages, the create
// and seeding dialogs and the add-by-URL dialog. Every peer, tracker and
// server is on 127.0.0.1; what the user did is checked where it shows: the
// windows on the screen, the files on disk, the log and an independent client.
//
// Screenshots go to the folder QVX_ADD_SHOTS names, when it is set.
#include "http_test_server.h"
#include "picker_steps.h"
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <libtorrent/torrent_info.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using qvx::test::CentreOf;
using qvx::test::Eventually;
using qvx::test::LogText;
using qvx::test::Program;
using qvx::test::TopCaption;
using qvx::test::TreeLine;

class AddE2E : public ::testing::Test {
protected:
    // A home whose engine listens on a port of its own, with the log file on.
    void Prepare(Program& app)
    {
        m_port = qvx::test::FreeLoopbackPort(true);
        char port[16];
        std::snprintf(port, sizeof port, "%08x", m_port);
        std::ofstream(app.ConfigDir() / "hkcu.reg", std::ios::app)
            << "\"dwLP\"=dword:" << port << "\n\n"
            << "[Software\\Tessavar\\Quorvelix\\3.0\\General]\n\"bDebugLog\"=dword:00000001\n"
               "\"bDebug\"=dword:00000001\n";
    }

    void Shot(Program& app, const std::string& name)
    {
        const char* dir = std::getenv("QVX_ADD_SHOTS");
        if (dir && *dir)
            app.Do("screenshot " + (fs::path(dir) / (name + ".png")).string());
    }

    // A command, then the program idle again: a tap is taken before the next
    // step (a soft key would otherwise overtake it).
    void Act(Program& app, const std::string& command)
    {
        ASSERT_EQ(app.Do(command), "") << command;
        app.Do("wait-idle");
    }

    // Waits until the top dialog has this caption.
    bool Showing(Program& app, const std::string& caption, std::chrono::seconds limit = 30s)
    {
        return Eventually([&] { return TopCaption(app) == caption; }, limit);
    }

    // The soft-key menu's items, one text per line; the menu closed again.
    std::string MenuItems(Program& app)
    {
        Act(app, "softkey right");
        std::string items;
        std::istringstream in(app.Do("menu"));
        std::smatch m;
        for (std::string l; std::getline(in, l);)
            if (std::regex_search(l, m, std::regex("text=\"([^\"]*)\"")) && !m[1].str().empty())
                items += m[1].str() + "\n";
        Act(app, "cancel-menu");
        return items;
    }

    std::string Text(Program& app, int id) { return qvx::test::steps::ControlText(app, id); }

    void Tap(Program& app, int id)
    {
        const std::string line = TreeLine(app.Tree(), " id=" + std::to_string(id) + " ");
        ASSERT_NE(line, "") << id << "\n" << app.Tree();
        Act(app, "tap " + CentreOf(line));
    }

    void Type(Program& app, int id, const std::string& text)
    {
        Tap(app, id);
        Act(app, "key END");
        for (size_t i = Text(app, id).size(); i > 0; --i)
            ASSERT_EQ(app.Do("key BACK"), "");
        Act(app, "text " + text);
        ASSERT_EQ(Text(app, id), text);
    }

    // The action row of the Home screen turned (Left/Right keys) to the
    // action, then tapped.
    void Launch(Program& app, const std::string& key, int presses, int dpi = 192)
    {
        for (int i = 0; i < presses; ++i)
            Act(app, "key " + key);
        std::smatch m;
        const std::string view = TreeLine(app.Tree(), "id=59648 ");
        ASSERT_TRUE(std::regex_search(view, m, std::regex("rect=(-?\\d+),(-?\\d+),")));
        Act(app, "tap " + std::to_string(std::stoi(m[1]) + 75 * dpi / 96) + " " +
                     std::to_string(std::stoi(m[2]) + 22 * dpi / 96));
    }

    // In the folder picker: a folder below the device root by its name path,
    // walked with the keys from the top (the tree lists folders sorted by
    // name; the picker may open with the program's folder chosen, so the
    // folders walked past must sort before "Program Files").
    void ChooseFolder(Program& app, const fs::path& root, const std::vector<std::string>& names)
    {
        Act(app, "key HOME");
        fs::path at = root;
        for (const std::string& name : names) {
            std::vector<std::string> folders;
            for (const auto& e : fs::directory_iterator(at))
                if (e.is_directory())
                    folders.push_back(e.path().filename().string());
            auto lower = [](std::string s) {
                for (char& c : s)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                return s;
            };
            std::sort(folders.begin(), folders.end(), [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
            const auto it = std::find(folders.begin(), folders.end(), name);
            ASSERT_NE(it, folders.end()) << name;
            if (at != root)
                Act(app, "key RIGHT");  // open the folder chosen before
            for (long i = 0; i <= it - folders.begin(); ++i)
                Act(app, "key DOWN");
            at /= name;
        }
    }

    // In the Create Torrent dialog: its source folder (below the device root, by
    // its name path) chosen through the folder picker, and back in the dialog.
    void ChooseSource(Program& app, const std::vector<std::string>& names)
    {
        app.Pick({"Select Source Folder"});
        ASSERT_TRUE(Showing(app, "Select Folder"));
        ChooseFolder(app, app.DeviceRoot(), names);
        Act(app, "softkey right");
        ASSERT_TRUE(Showing(app, "Create Torrent"));
    }

    // The tracker hands aria2c (its peer ids begin "A2-") the program's address
    // and the program nobody: an engine that meets itself on 127.0.0.1 bans the
    // address, and every peer here has that address.
    void AnnounceProgramToAria2(qvx::test::HttpTestServer& tracker)
    {
        tracker.Route("/announce", [this](const std::string& target) {
            qvx::test::HttpRoute r;
            r.body = "d8:intervali1800e5:peers0:e";
            if (target.find("peer_id=A2-") != std::string::npos) {
                const char peer[] = {127, 0, 0, 1, static_cast<char>(m_port >> 8), static_cast<char>(m_port & 0xFF)};
                r.body = "d8:intervali1800e5:peers6:" + std::string(peer, 6) + "e";
            }
            return r;
        });
    }

    // The torrent `torrent` downloaded into `out` by aria2c, an independent
    // client bound to loopback without DHT, local discovery or peer exchange;
    // it must end cleanly (the payload is for the caller to check).
    void FetchWithAria2(Program& app, const fs::path& torrent, const fs::path& out)
    {
        qvx::test::ChildProcess aria2(
            {"aria2c", "--dir=" + out.string(), "--enable-dht=false", "--enable-dht6=false", "--bt-enable-lpd=false",
             "--enable-peer-exchange=false", "--disable-ipv6=true", "--interface=127.0.0.1", "--seed-time=0",
             "--bt-stop-timeout=40", "--listen-port=" + std::to_string(qvx::test::FreeLoopbackPort()),
             "--console-log-level=warn", "--summary-interval=0", torrent.string()},
            out, out / "aria2.log", 50s);
        EXPECT_TRUE(Eventually([&] { return !aria2.Running(); }, 50s));
        EXPECT_EQ(aria2.ExitCode(), 0) << qvx::test::ReadFileBytes(out / "aria2.log") << LogText(app);
    }

    // A one-file torrent of `size` bytes made in a folder of the sandbox, with a
    // tracker nobody answers; its bytes, served as the good answer of the URL tests.
    std::string SmallTorrent(const std::string& folder, const std::string& name, std::uint64_t size, int seed)
    {
        const fs::path dir = qvx::test::Sandbox::Current().MakeDir(folder);
        const std::string file = name + ".bin";
        qvx::test::MakePayload(dir / "payload", {{file, size}}, seed);
        qvx::test::TorrentOptions options;
        options.trackers = {"http://127.0.0.1:1/announce"};
        qvx::test::MakeTorrent(dir / "payload" / file, dir / (name + ".torrent"), options);
        return qvx::test::ReadFileBytes(dir / (name + ".torrent"));
    }

    int m_port = 0;
};

// The Home screen's "Add Torrent": a .torrent picked in the device root, two
// of its three files kept on the Files page, a folder, sequential download and
// a comment; the download completes from a loopback seeder with exactly the
// chosen files.
TEST_F(AddE2E, FilePickerToAFinishedDownloadOfTheChosenFiles)
{
    Program app("add-file");
    Prepare(app);
    const fs::path dir = qvx::test::Sandbox::Current().MakeDir("add-swarm");
    const std::vector<qvx::test::PayloadFile> layout = {{"a.bin", 300000}, {"sub/b.bin", 200000}, {"c.bin", 5000}};
    qvx::test::MakePayload(dir / "seed" / "Album", layout, 11);
    qvx::test::Tracker tracker(dir / "tracker");
    qvx::test::TorrentOptions options;
    options.trackers = {tracker.AnnounceUrl()};
    const std::string hash = qvx::test::MakeTorrent(dir / "seed" / "Album", app.DeviceRoot() / "album.torrent", options);
    tracker.Allow(hash);
    qvx::test::Seeder seeder(app.DeviceRoot() / "album.torrent", dir / "seed");
    fs::create_directories(app.DeviceRoot() / "dl");
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));

    Launch(app, "RIGHT", 0);
    ASSERT_TRUE(Showing(app, "Select File Dlg")) << app.Tree();
    Shot(app, "file-picker-480");
    // The root's files are listed at once; the torrent is the only one.
    std::smatch m;
    const std::string header = TreeLine(app.Tree(), "class=\"SysHeader32\"");
    ASSERT_TRUE(std::regex_search(header, m, std::regex("rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)")));
    Act(app, "tap 100 " + std::to_string(std::stoi(m[4]) + 18));
    ASSERT_TRUE(Showing(app, "Add Torrent Download")) << app.Tree();
    EXPECT_EQ(Text(app, 1005), "Album");
    Shot(app, "add-dialog-480");

    // Files page: a menu opened and closed first (its strip is painted again
    // alone), then the first row tapped and made unwanted.
    app.Pick({"Files"});
    ASSERT_TRUE(Showing(app, "Torrent Files"));
    EXPECT_EQ(MenuItems(app), "Select All\nOK\n");
    const std::string list = TreeLine(app.Tree(), " id=1011 ");
    ASSERT_TRUE(std::regex_search(list, m, std::regex("rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)")));
    const int left = std::stoi(m[1]), top = std::stoi(m[2]), right = std::stoi(m[3]);
    // Rows start 52 px below the top at 192 DPI, 62 px high.
    Act(app, "tap " + std::to_string((left + right) / 2) + " " + std::to_string(top + 52 + 31));
    EXPECT_EQ(MenuItems(app), "Select All\nDeselect All\nInvert Selection\nHigh Priority\nNormal Priority\n"
                              "Low Priority\nDon't Download\nOK\n");
    app.Pick({"Don't Download"});
    Shot(app, "files-page-480");
    app.Pick({"OK"});
    ASSERT_TRUE(Showing(app, "Add Torrent Download"));

    app.Pick({"Miscellaneous"});
    ASSERT_TRUE(Showing(app, "Miscellaneous"));
    Tap(app, 1002);  // sequential download
    Shot(app, "misc-page-480");
    Act(app, "softkey right");
    ASSERT_TRUE(Showing(app, "Add Torrent Download"));

    app.Pick({"Comment"});
    ASSERT_TRUE(Showing(app, "Edit Input Dlg"));
    Act(app, "text typed on the device");
    Shot(app, "comment-page-480");
    Act(app, "softkey right");
    ASSERT_TRUE(Showing(app, "Add Torrent Download"));

    app.Pick({"Select Folder"});
    ASSERT_TRUE(Showing(app, "Select Folder"));
    ChooseFolder(app, app.DeviceRoot(), {"dl"});
    Shot(app, "folder-picker-480");
    Act(app, "softkey right");
    ASSERT_TRUE(Showing(app, "Add Torrent Download"));
    EXPECT_EQ(Text(app, 1007), "\\\\dl");
    app.Pick({"OK"});
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();

    // The copy in the torrents folder, and the data: the two chosen files
    // complete, the unwanted one never complete on disk.
    EXPECT_TRUE(fs::exists(app.DataFolder() / "Torrents" / "Album.torrent"));
    qvx::test::MakePayload(dir / "reference" / "Album", layout, 11);
    const fs::path saved = app.DeviceRoot() / "dl" / "Album";
    auto same = [&](const std::string& f) {
        return fs::exists(saved / f) &&
               qvx::test::ReadFileBytes(saved / f) == qvx::test::ReadFileBytes(dir / "reference" / "Album" / f);
    };
    EXPECT_TRUE(Eventually([&] { return same("sub/b.bin") && same("c.bin"); }, 40s)) << LogText(app);
    EXPECT_FALSE(same("a.bin"));
    Shot(app, "after-add-480");
    EXPECT_EQ(app.Exit(), 0);
}

// The Home screen's "Create Torrent": a folder of the device root (nested
// folders, hidden entries left out) with a loopback tracker, piece size
// "64KB", a comment and the private flag; the torrent is handed to the seeding
// dialog, and an independent client downloads it from the program byte for
// byte.
TEST_F(AddE2E, CreatedTorrentIsSeededToAnIndependentClient)
{
    Program app("create");
    Prepare(app);
    const std::vector<qvx::test::PayloadFile> layout = {{"one.bin", 150000}, {"deep/er/two.bin", 70000}};
    const fs::path source = app.DeviceRoot() / "media" / "Pics";
    qvx::test::MakePayload(source, layout, 23);
    qvx::test::WriteFileBytes(source / ".dot", "left out");
    qvx::test::WriteFileBytes(source / ".hidden" / "x.bin", "left out too");
    // A tracker that hands the other client the program's address.
    qvx::test::HttpTestServer tracker;
    AnnounceProgramToAria2(tracker);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));

    Launch(app, "LEFT", 1);
    ASSERT_TRUE(Showing(app, "Create Torrent")) << app.Tree();
    ASSERT_NO_FATAL_FAILURE(ChooseSource(app, {"media", "Pics"}));
    EXPECT_EQ(Text(app, 1060), "\\\\media\\\\Pics");
    Type(app, 1061, tracker.Url("/announce"));
    Type(app, 1064, "pics");

    app.Pick({"Others"});
    ASSERT_TRUE(Showing(app, "Others"));
    for (int i = 0; i < 3; ++i)  // auto, 16KB, 32KB, 64KB
        Act(app, "key DOWN");
    Tap(app, 1069);  // private
    Shot(app, "others-page-480");
    Act(app, "softkey right");
    ASSERT_TRUE(Showing(app, "Create Torrent"));
    app.Pick({"Add Comment"});
    ASSERT_TRUE(Showing(app, "Edit Input Dlg"));
    Act(app, "text made on the device");
    Act(app, "softkey right");
    ASSERT_TRUE(Showing(app, "Create Torrent"));
    Shot(app, "create-dialog-480");

    app.Pick({"Run"});
    ASSERT_TRUE(Showing(app, "Add Torrent Download")) << app.Tree();
    EXPECT_EQ(Text(app, 1006), "Source Folder");
    EXPECT_EQ(Text(app, 1005), "Pics");
    Shot(app, "seeding-dialog-480");
    app.Pick({"Select Folder"});
    ASSERT_TRUE(Showing(app, "Select Folder"));
    ChooseFolder(app, app.DeviceRoot(), {"media"});
    Act(app, "softkey right");
    ASSERT_TRUE(Showing(app, "Add Torrent Download"));
    EXPECT_EQ(Text(app, 1007), "\\\\media");
    app.Pick({"OK"});
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();

    // The written torrent as the engine reads it.
    const fs::path written = app.DeviceRoot() / "pics.torrent";
    ASSERT_TRUE(fs::exists(written));
    lt::error_code ec;
    lt::torrent_info info(written.string(), ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(info.piece_length(), 65536);
    EXPECT_EQ(info.num_files(), 2);
    ASSERT_EQ(info.trackers().size(), 1u);
    EXPECT_EQ(info.trackers()[0].url, tracker.Url("/announce"));
    EXPECT_EQ(info.comment(), "made on the device");
    EXPECT_TRUE(info.priv());
    EXPECT_FALSE(info.info_hashes().has_v2());

    const fs::path out = qvx::test::Sandbox::Current().MakeDir("aria2");
    FetchWithAria2(app, written, out);
    EXPECT_EQ(qvx::test::PayloadMismatch(out / "Pics", layout, 23), "");
    EXPECT_FALSE(fs::exists(out / "Pics" / ".dot"));
    EXPECT_FALSE(fs::exists(out / "Pics" / ".hidden"));
    EXPECT_EQ(app.Exit(), 0);
}

// The Home screen's "Add Torrent by URL" against a server on 127.0.0.1: a
// missing file, an answer over the size bound and a web page leave the dialog
// open for another try with the failure and its cause in the log, and nothing
// in the folder; a good address ends in the add dialog with the fetched
// torrent.
TEST_F(AddE2E, UrlFetchesTheTorrentOrSaysWhyNot)
{
    Program app("url");
    Prepare(app);
    qvx::test::HttpTestServer server;
    qvx::test::HttpRoute good;
    good.body = SmallTorrent("url", "tune", 40000, 5);
    server.Route("/files/tune.torrent", good);
    qvx::test::HttpRoute big;
    big.body = "d8:announce";
    big.announcedLength = -2;
    big.streamBytes = 17LL * 1024 * 1024;
    server.Route("/big.torrent", big);
    server.Route("/page", qvx::test::HttpRoute{200, "Content-Type: text/html\r\n", "<html>Sign in</html>"});
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));

    Launch(app, "RIGHT", 1);
    ASSERT_TRUE(Showing(app, "Get Torrent URL")) << app.Tree();
    EXPECT_EQ(Text(app, 1052), "http://");
    Shot(app, "url-dialog-480");

    struct Case {
        std::string path;
        std::string file;
        std::string logged;
    };
    const Case failures[] = {
        {"/missing.torrent", "missing.torrent", "0x800C0008: The download failed: 404 Not Found"},
        {"/big.torrent", "big.torrent", "0x800C0008: The download failed: the answer is larger than a torrent file can be"},
        {"/page", "page", "0x8007000D: The data is not valid: the answer is not a torrent file ("},
    };
    size_t failed = 0;
    auto logged = [&](const std::string& text) {
        const std::string log = LogText(app);
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    for (const Case& c : failures) {
        Type(app, 1052, server.Url(c.path));
        app.Pick({"Run"});
        ++failed;
        EXPECT_TRUE(Eventually([&] { return logged(c.logged) == 1; })) << c.path << LogText(app);
        EXPECT_EQ(logged("FAIL: INET"), std::min<size_t>(failed, 2));  // the page came whole
        // Still open, ready for another try; nothing left behind.
        EXPECT_TRUE(Eventually([&] { return MenuItems(app) == "Select Folder\nRun\n"; })) << c.path;
        EXPECT_EQ(TopCaption(app), "Get Torrent URL");
        EXPECT_FALSE(fs::exists(app.DeviceRoot() / c.file)) << c.path;
    }
    Shot(app, "url-failed-480");

    Type(app, 1052, server.Url("/files/tune.torrent"));
    app.Pick({"Run"});
    ASSERT_TRUE(Showing(app, "Add Torrent Download", 30s)) << app.Tree() << LogText(app);
    EXPECT_EQ(Text(app, 1005), "tune.bin");
    EXPECT_EQ(qvx::test::ReadFileBytes(app.DeviceRoot() / "tune.torrent"), good.body);
    app.Pick({"OK"});
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    EXPECT_TRUE(fs::exists(app.DataFolder() / "Torrents" / "tune.bin.torrent"));
    EXPECT_EQ(app.Exit(), 0);
}

// The address field opens holding the scheme, and the user types the rest of
// the address: it lands after "http://", neither in front of it nor over it.
TEST_F(AddE2E, UrlTypedRightAwayContinuesTheSchemeShown)
{
    Program app("url-typing");
    Prepare(app);
    ASSERT_TRUE(app.Start({"--screen=240x320@96"}));
    auto press = [&](const std::string& key) {
        Act(app, "key " + key + " down");
        std::this_thread::sleep_for(120ms);
        Act(app, "key " + key + " up");
    };
    press("RIGHT");  // the action row turns to "Download a .torrent from a URL"
    press("RETURN");
    ASSERT_TRUE(Showing(app, "Get Torrent URL")) << app.Tree();
    ASSERT_EQ(Text(app, 1052), "http://");
    Act(app, "text 127.0.0.1:1/a.torrent");
    EXPECT_EQ(Text(app, 1052), "http://127.0.0.1:1/a.torrent");
    Act(app, "softkey left");
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    // Opened again, the field starts afresh and takes typing the same way.
    press("RETURN");
    ASSERT_TRUE(Showing(app, "Get Torrent URL")) << app.Tree();
    Act(app, "text h/b.torrent");
    EXPECT_EQ(Text(app, 1052), "http://h/b.torrent");
    Act(app, "softkey left");
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    EXPECT_EQ(app.Exit(), 0);
}

// Enter after the address fetches it, as Run does, instead of ending the
// dialog and losing the address. A held Enter that opened the dialog from the
// Home screen repeats into it without fetching anything.
TEST_F(AddE2E, EnterAfterTheAddressFetchesIt)
{
    Program app("url-enter");
    Prepare(app);
    qvx::test::HttpTestServer server;
    qvx::test::HttpRoute good;
    good.body = SmallTorrent("url-enter", "tune", 40000, 5);
    server.Route("/files/tune.torrent", good);
    ASSERT_TRUE(app.Start({"--screen=240x320@96"}));

    Act(app, "key RIGHT");  // the action row turns to "Download a .torrent from a URL"
    Act(app, "key RETURN down");
    ASSERT_TRUE(Showing(app, "Get Torrent URL")) << app.Tree();
    Act(app, "key RETURN down");  // held: its repeats reach the dialog
    Act(app, "key RETURN down");
    Act(app, "key RETURN up");
    EXPECT_EQ(TopCaption(app), "Get Torrent URL");
    EXPECT_EQ(MenuItems(app), "Select Folder\nRun\n");
    EXPECT_EQ(server.Requests(), 0);

    Type(app, 1052, server.Url("/files/tune.torrent"));
    Act(app, "key RETURN down");
    Act(app, "key RETURN up");
    ASSERT_TRUE(Showing(app, "Add Torrent Download", 30s)) << app.Tree() << LogText(app);
    EXPECT_EQ(Text(app, 1005), "tune.bin");
    EXPECT_EQ(server.Requests(), 1);
    app.Pick({"OK"});
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    EXPECT_TRUE(fs::exists(app.DataFolder() / "Torrents" / "tune.bin.torrent"));
    EXPECT_EQ(app.Exit(), 0);
}

// A redirect from an address whose file name is escaped UTF-8 keeps that
// name, decoded; a server that stalls is stopped from the Cancel soft key:
// "No" keeps the download running, "Yes" ends the dialog and the download.
TEST_F(AddE2E, UrlRedirectKeepsTheEscapedNameAndAStallIsCancelled)
{
    Program app("url-more");
    Prepare(app);
    qvx::test::HttpTestServer server;
    qvx::test::HttpRoute good;
    good.body = SmallTorrent("url-more", "song", 30000, 6);
    server.Route("/files/song.torrent", good);
    qvx::test::HttpRoute moved;
    moved.status = 302;
    moved.headers = "Location: " + server.Url("/files/song.torrent") + "\r\n";
    server.Route("/get/caf%C3%A9.torrent", moved);
    qvx::test::HttpRoute stall;
    stall.body = "d8:announce";
    stall.announcedLength = 100000;
    stall.stall = true;
    server.Route("/slow.torrent", stall);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));

    Launch(app, "RIGHT", 1);
    ASSERT_TRUE(Showing(app, "Get Torrent URL")) << app.Tree();
    Type(app, 1052, server.Url("/slow.torrent"));
    const int before = server.Requests();
    app.Pick({"Run"});
    ASSERT_TRUE(Eventually([&] { return server.Requests() > before; }));
    EXPECT_EQ(MenuItems(app), "Stop\n");
    Shot(app, "url-running-480");
    auto answer = [&](const std::string& button) {
        Act(app, "softkey left");
        std::string box;
        Eventually([&] { return (box = app.Do("msgbox")).rfind("error", 0) != 0; });
        EXPECT_NE(box.find("text=\"Do you want to cancel?\""), std::string::npos) << box;
        Shot(app, "url-cancel-question-480");
        Act(app, "answer " + button);
    };
    answer("no");
    EXPECT_EQ(TopCaption(app), "Get Torrent URL");
    EXPECT_EQ(MenuItems(app), "Stop\n");
    answer("yes");
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    EXPECT_TRUE(Eventually([&] { return LogText(app).find("URL Download Exit Code = 0x80004004: The operation was aborted") != std::string::npos; })) << LogText(app);
    EXPECT_FALSE(fs::exists(app.DeviceRoot() / "slow.torrent"));

    // Again from the Home screen (the action row still shows the URL action).
    Launch(app, "RIGHT", 0);
    ASSERT_TRUE(Showing(app, "Get Torrent URL")) << app.Tree();
    Type(app, 1052, server.Url("/get/caf%C3%A9.torrent"));
    app.Pick({"Run"});
    ASSERT_TRUE(Showing(app, "Add Torrent Download", 30s)) << app.Tree() << LogText(app);
    EXPECT_EQ(Text(app, 1005), "song.bin");
    EXPECT_EQ(qvx::test::ReadFileBytes(app.DeviceRoot() / "caf\xC3\xA9.torrent"), good.body);
    Act(app, "softkey left");
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    EXPECT_EQ(app.Exit(), 0);
}

// A server whose answer waits until the test lets it go; it is let go at the
// latest when the object goes, so the server's workers can end.
struct HeldAnswer {
    std::atomic<bool> released{false};
    ~HeldAnswer() { released = true; }
    std::function<qvx::test::HttpRoute(const std::string&)> Route(const std::string& body)
    {
        return [this, body](const std::string&) {
            while (!released)
                std::this_thread::sleep_for(5ms);
            return qvx::test::HttpRoute{200, "", body};
        };
    }
};

// A program ended (killed) during a fetch leaves its hidden fetch file and the
// transfer's partial file in the folder; the next start removes them, and only
// them: the user's files named like them stay.
TEST_F(AddE2E, UrlFetchCutByAKillLeavesNothingAfterTheNextStart)
{
    Program app("url-killed");
    Prepare(app);
    qvx::test::HttpTestServer server;
    qvx::test::HttpRoute stall;
    stall.body = "d8:announce";
    stall.announcedLength = 5000;
    stall.stall = true;
    server.Route("/cut.torrent", stall);
    const std::vector<std::string> users = {".notes.fetch", ".cut.torrent.fetch.partial", "cut.torrent"};
    for (const auto& name : users)
        qvx::test::WriteFileBytes(app.DeviceRoot() / name, "the user's own");
    auto hidden = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(app.DeviceRoot())) {
            const std::string name = e.path().filename().string();
            if (name.rfind(".cut", 0) == 0 && std::find(users.begin(), users.end(), name) == users.end())
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_TRUE(app.Start({"--screen=240x320@96"}));
    Launch(app, "RIGHT", 1, 96);
    ASSERT_TRUE(Showing(app, "Get Torrent URL")) << app.Tree();
    Type(app, 1052, server.Url("/cut.torrent"));
    app.Pick({"Run"});
    // The transfer is under way: the partial file holds the first bytes.
    ASSERT_TRUE(Eventually([&] { return hidden().size() == 2; })) << LogText(app);
    const std::vector<std::string> left = hidden();
    EXPECT_EQ(left[0], ".cut.torrent.fetch");
    EXPECT_EQ(left[1].rfind(".cut.torrent.fetch.part", 0), 0u) << left[1];
    app.Signal(SIGKILL);
    EXPECT_EQ(app.Wait(), 128 + SIGKILL);
    EXPECT_EQ(hidden(), left);

    ASSERT_TRUE(app.Start({"--screen=240x320@96"}));
    EXPECT_TRUE(hidden().empty()) << left[1];
    for (const auto& name : users)
        EXPECT_EQ(qvx::test::ReadFileBytes(app.DeviceRoot() / name), "the user's own") << name;
    EXPECT_EQ(app.Exit(), 0);
}

// A fetch that completes while "Do you want to cancel?" is open: the user
// answers No, and the fetched torrent's add dialog opens as the question closes.
TEST_F(AddE2E, UrlFinishedUnderTheQuestionOpensTheAddDialogAfterNo)
{
    Program app("url-late");
    Prepare(app);
    HeldAnswer held;
    const std::string body = SmallTorrent("url-late", "late", 25000, 8);
    qvx::test::HttpTestServer server;
    server.Route("/late.torrent", held.Route(body));
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));

    Launch(app, "RIGHT", 1);
    ASSERT_TRUE(Showing(app, "Get Torrent URL")) << app.Tree();
    Type(app, 1052, server.Url("/late.torrent"));
    app.Pick({"Run"});
    ASSERT_TRUE(Eventually([&] { return server.Requests() > 0; }));
    Act(app, "softkey left");
    std::string box;
    ASSERT_TRUE(Eventually([&] { return (box = app.Do("msgbox")).rfind("error", 0) != 0; }));
    EXPECT_NE(box.find("text=\"Do you want to cancel?\""), std::string::npos) << box;

    // The answer arrives and the file is complete while the user still reads the question.
    held.released = true;
    ASSERT_TRUE(Eventually([&] { return fs::exists(app.DeviceRoot() / "late.torrent"); })) << LogText(app);
    EXPECT_NE(app.Do("msgbox").find("Do you want to cancel?"), std::string::npos);
    Act(app, "answer no");
    ASSERT_TRUE(Showing(app, "Add Torrent Download", 30s)) << app.Tree() << LogText(app);
    EXPECT_EQ(Text(app, 1005), "late.bin");
    app.Pick({"OK"});
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    EXPECT_TRUE(fs::exists(app.DataFolder() / "Torrents" / "late.bin.torrent"));
    EXPECT_EQ(qvx::test::ReadFileBytes(app.DeviceRoot() / "late.torrent"), body);
    EXPECT_EQ(app.Exit(), 0);
}

// Fetches named like the user's files: theirs stay byte for byte, a fetched
// torrent takes the next free numbered name and the add dialog reads it; a web
// page answered in place of a document is not kept at all.
TEST_F(AddE2E, UrlFetchNamedLikeAnExistingFileLeavesThatFileAlone)
{
    Program app("url-same-name");
    Prepare(app);
    const std::string doc = "the user's own document\n";
    const std::string older = SmallTorrent("url-same-name-older", "older", 12000, 9);
    qvx::test::WriteFileBytes(app.DeviceRoot() / "important.doc", doc);
    qvx::test::WriteFileBytes(app.DeviceRoot() / "tune.torrent", older);
    qvx::test::HttpTestServer server;
    server.Route("/get/important.doc", qvx::test::HttpRoute{200, "", "<html>a page, not a document</html>"});
    const std::string fresh = SmallTorrent("url-same-name", "fresh", 30000, 10);
    server.Route("/files/tune.torrent", qvx::test::HttpRoute{200, "", fresh});
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));

    Launch(app, "RIGHT", 1);
    ASSERT_TRUE(Showing(app, "Get Torrent URL")) << app.Tree();
    Type(app, 1052, server.Url("/get/important.doc"));
    app.Pick({"Run"});
    // Not a torrent: the log says so, the dialog stays open for another try,
    // and the page is not left in the folder.
    EXPECT_TRUE(Eventually([&] { return LogText(app).find("the answer is not a torrent file") != std::string::npos; }))
        << LogText(app);
    EXPECT_TRUE(Eventually([&] { return MenuItems(app) == "Select Folder\nRun\n"; }));
    EXPECT_EQ(TopCaption(app), "Get Torrent URL");
    EXPECT_EQ(qvx::test::ReadFileBytes(app.DeviceRoot() / "important.doc"), doc);
    EXPECT_FALSE(fs::exists(app.DeviceRoot() / "important (1).doc"));

    Type(app, 1052, server.Url("/files/tune.torrent"));
    app.Pick({"Run"});
    ASSERT_TRUE(Showing(app, "Add Torrent Download", 30s)) << app.Tree() << LogText(app);
    EXPECT_EQ(Text(app, 1005), "fresh.bin");
    Act(app, "softkey left");
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    EXPECT_EQ(qvx::test::ReadFileBytes(app.DeviceRoot() / "tune.torrent"), older);
    EXPECT_EQ(qvx::test::ReadFileBytes(app.DeviceRoot() / "tune (1).torrent"), fresh);
    // Nothing half-made is left beside them.
    for (const auto& e : fs::directory_iterator(app.DeviceRoot()))
        EXPECT_EQ(e.path().filename().string().find(".fetch"), std::string::npos) << e.path();
    EXPECT_EQ(app.Exit(), 0);
}

// The downloads the program saved at exit, one line each: "name paused
// stopped completed uploadLimit downloadLimit".
std::string SavedDownloads(const Program& app)
{
    return qvx::test::RunInEnvironment(app, QVX_TORRENTS_SETUP, {"--dump"});
}

// Create from a folder with the trackers typed as people type lists and a
// name without an extension; the seeding dialog that follows offers the
// folder holding the data, so OK seeds at once and an independent client
// gets every byte. The Comment page keeps what was typed on it, and the
// seeding picker lists the new file.
TEST_F(AddE2E, CreatedTorrentSeedsFromTheSourceFolderWithoutChoosingIt)
{
    Program app("create-seed");
    Prepare(app);
    const std::vector<qvx::test::PayloadFile> layout = {{"one.bin", 120000}, {"sub/two.bin", 90000}};
    qvx::test::MakePayload(app.DeviceRoot() / "media" / "Pics", layout, 31);
    qvx::test::HttpTestServer tracker;
    AnnounceProgramToAria2(tracker);
    const std::string second = "http://127.0.0.1:9/announce";
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));

    Launch(app, "LEFT", 1);
    ASSERT_TRUE(Showing(app, "Create Torrent")) << app.Tree();
    // The .torrent goes to the last save folder, the root, which does not hold the data.
    EXPECT_EQ(Text(app, 1054), "\\\\");
    ASSERT_NO_FATAL_FAILURE(ChooseSource(app, {"media", "Pics"}));
    Type(app, 1061, tracker.Url("/announce") + ", " + second + ",");
    Type(app, 1064, "My Torrent");

    // The comment page, twice: the second visit shows the first text.
    app.Pick({"Add Comment"});
    ASSERT_TRUE(Showing(app, "Edit Input Dlg"));
    Act(app, "text first words");
    Act(app, "softkey right");
    ASSERT_TRUE(Showing(app, "Create Torrent"));
    app.Pick({"Add Comment"});
    ASSERT_TRUE(Showing(app, "Edit Input Dlg"));
    EXPECT_EQ(Text(app, 1009), "first words");
    Act(app, "softkey right");
    ASSERT_TRUE(Showing(app, "Create Torrent"));
    Shot(app, "create-filled-480");

    app.Pick({"Run"});
    ASSERT_TRUE(Showing(app, "Add Torrent Download")) << app.Tree();
    EXPECT_EQ(Text(app, 1006), "Source Folder");
    EXPECT_EQ(Text(app, 1005), "Pics");
    EXPECT_EQ(Text(app, 1007), "\\\\media");
    Shot(app, "seeding-after-create-480");
    app.Pick({"OK"});
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    Shot(app, "seeding-list-480");

    const fs::path written = app.DeviceRoot() / "My Torrent.torrent";
    ASSERT_TRUE(fs::exists(written)) << LogText(app);
    lt::error_code ec;
    lt::torrent_info info(written.string(), ec);
    ASSERT_FALSE(ec) << ec.message();
    // Stored as two clean addresses in one tier, in the order typed (the
    // engine shuffles a tier when it reads one, so the file's bytes are read).
    auto bencoded = [](const std::string& text) { return std::to_string(text.size()) + ":" + text; };
    EXPECT_NE(qvx::test::ReadFileBytes(written).find("13:announce-listll" + bencoded(tracker.Url("/announce")) +
                                                     bencoded(second) + "ee"),
              std::string::npos)
        << qvx::test::ReadFileBytes(written).substr(0, 200);
    EXPECT_EQ(info.trackers().size(), 2u);
    EXPECT_EQ(info.comment(), "first words");

    const fs::path out = qvx::test::Sandbox::Current().MakeDir("aria2-seed");
    FetchWithAria2(app, written, out);
    EXPECT_EQ(qvx::test::PayloadMismatch(out / "Pics", layout, 31), "");

    Shot(app, "seeding-list-after-480");

    // Home again (its icon at the tab bar's left); the seeding picker
    // ("*.torrent") lists the new file.
    std::smatch m;
    const std::string view = TreeLine(app.Tree(), "id=59648 ");
    ASSERT_TRUE(std::regex_search(view, m, std::regex("rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)")));
    Act(app, "tap " + std::to_string(std::stoi(m[1]) + 20) + " " + std::to_string(std::stoi(m[4]) - 20));
    Launch(app, "LEFT", 1);
    ASSERT_TRUE(Showing(app, "Select File Dlg")) << app.Tree();
    EXPECT_NE(TreeLine(app.Do("tree items"), "text=\"My Torrent.torrent\""), "") << app.Do("tree items");
    Shot(app, "seeding-picker-480");
    Act(app, "softkey left");
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    EXPECT_EQ(app.Exit(), 0);
    // Saved as seeding: complete from the first moment, never downloaded.
    const std::string saved = SavedDownloads(app);
    EXPECT_TRUE(std::regex_search(saved, std::regex("^Pics\\S* 0 0 1 "))) << saved;
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 1) << saved;
}

// Create with the Seed box cleared: the torrent is written and nothing is
// offered for seeding. Before that, a source of no bytes is refused in words
// a user understands.
TEST_F(AddE2E, CreateWithSeedClearedOffersNothingAndAnEmptySourceIsExplained)
{
    Program app("create-noseed");
    Prepare(app);
    fs::create_directories(app.DeviceRoot() / "media" / "Empty");
    qvx::test::WriteFileBytes(app.DeviceRoot() / "media" / "Empty" / "zero.bin", "");
    qvx::test::MakePayload(app.DeviceRoot() / "media" / "Full", {{"data.bin", 40000}}, 4);
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));

    Launch(app, "LEFT", 1);
    ASSERT_TRUE(Showing(app, "Create Torrent")) << app.Tree();
    ASSERT_NO_FATAL_FAILURE(ChooseSource(app, {"media", "Empty"}));
    Type(app, 1061, "http://127.0.0.1:9/announce");
    Type(app, 1064, "nothing");
    app.Pick({"Run"});
    std::string box;
    ASSERT_TRUE(Eventually([&] { return (box = app.Do("msgbox")).rfind("error", 0) != 0; }));
    EXPECT_NE(box.find("The source is empty (0 bytes): there is nothing to share."), std::string::npos) << box;
    EXPECT_EQ(box.find("v2"), std::string::npos) << box;
    Act(app, "answer ok");
    ASSERT_TRUE(Showing(app, "Create Torrent"));
    EXPECT_FALSE(fs::exists(app.DeviceRoot() / "nothing.torrent"));

    ASSERT_NO_FATAL_FAILURE(ChooseSource(app, {"media", "Full"}));
    app.Pick({"Others"});
    ASSERT_TRUE(Showing(app, "Others"));
    Tap(app, 1068);  // Seed, checked at first, cleared
    Act(app, "softkey right");
    ASSERT_TRUE(Showing(app, "Create Torrent"));
    Type(app, 1064, "full.torrent");
    app.Pick({"Run"});
    EXPECT_TRUE(Eventually([&] { return fs::exists(app.DeviceRoot() / "full.torrent"); })) << LogText(app);
    app.Do("wait-idle");
    EXPECT_EQ(TopCaption(app), "") << app.Tree();
    EXPECT_EQ(app.Exit(), 0);
    EXPECT_EQ(SavedDownloads(app), "");
}

// The add dialog's Comment page on a second visit shows what was typed on
// the first, and the download keeps the comment as finally edited.
TEST_F(AddE2E, CommentPageShowsTheCommentTypedBefore)
{
    Program app("add-comment");
    Prepare(app);
    qvx::test::MakePayload(app.DeviceRoot() / "src" / "Notes", {{"n.bin", 5000}}, 12);
    qvx::test::TorrentOptions options;
    options.trackers = {"http://127.0.0.1:1/announce"};
    qvx::test::MakeTorrent(app.DeviceRoot() / "src" / "Notes", app.DeviceRoot() / "notes.torrent", options);
    ASSERT_TRUE(app.Start({"--screen=480x640@192", (app.DeviceRoot() / "notes.torrent").string()}));
    ASSERT_TRUE(Showing(app, "Add Torrent Download")) << app.Tree();

    app.Pick({"Comment"});
    ASSERT_TRUE(Showing(app, "Edit Input Dlg"));
    EXPECT_EQ(Text(app, 1009), "");
    Act(app, "text typed first");
    Act(app, "softkey right");
    ASSERT_TRUE(Showing(app, "Add Torrent Download"));
    app.Pick({"Comment"});
    ASSERT_TRUE(Showing(app, "Edit Input Dlg"));
    EXPECT_EQ(Text(app, 1009), "typed first");
    Act(app, "key END");
    Act(app, "text  and then more");
    Act(app, "softkey right");
    ASSERT_TRUE(Showing(app, "Add Torrent Download"));
    // Typed at once, without moving the caret first: the keys add to the end
    // of the comment, neither in front of it nor over it; Cancel keeps it.
    app.Pick({"Comment"});
    ASSERT_TRUE(Showing(app, "Edit Input Dlg"));
    Act(app, "text !");
    EXPECT_EQ(Text(app, 1009), "typed first and then more!");
    Act(app, "softkey left");
    ASSERT_TRUE(Showing(app, "Add Torrent Download"));
    app.Pick({"OK"});
    EXPECT_TRUE(Eventually([&] { return TopCaption(app).empty(); })) << app.Tree();
    EXPECT_EQ(app.Exit(), 0);
    // The downloads list holds texts as UTF-16.
    std::string wide;
    for (char c : std::string(" ... typed first and then more"))
        wide += std::string{c, '\0'};
    EXPECT_NE(qvx::test::ReadFileBytes(app.DataFolder() / "qvxDLDs.wsv").find(wide), std::string::npos);
}

// Every dialog of adding, seeding, creating and fetching on the small and the
// large screen, upright and on its side: each control lies inside its dialog
// and clear of the others (what a look at the screenshots checks first).
class AddLayoutE2E : public AddE2E, public ::testing::WithParamInterface<const char*> {
protected:
    struct Box {
        int id;
        int l, t, r, b;
    };

    // The controls of the top dialog; its own rectangle in *dialog.
    std::vector<Box> Controls(Program& app, Box* dialog)
    {
        std::vector<Box> boxes;
        std::istringstream in(app.Tree());
        static const std::regex re("^(\\s*)hwnd=\\S+ class=\"([^\"]*)\" id=(-?\\d+) .*rect=(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+) visible=1");
        bool inDialog = false;
        for (std::string l; std::getline(in, l);) {
            std::smatch m;
            if (!std::regex_search(l, m, re))
                continue;
            const Box box{std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7])};
            if (m[1].length() == 0) {
                if (inDialog)
                    break;
                inDialog = m[2] == "#32770";
                if (inDialog)
                    *dialog = box;
            } else if (inDialog && m[1].length() == 2) {
                boxes.push_back(box);
            }
        }
        return boxes;
    }

    void Check(Program& app, const std::string& name)
    {
        Shot(app, std::string(GetParam()) + "-" + name);
        Box dialog{};
        const std::vector<Box> boxes = Controls(app, &dialog);
        EXPECT_FALSE(boxes.empty()) << name;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& a = boxes[i];
            EXPECT_TRUE(a.l >= dialog.l && a.t >= dialog.t && a.r <= dialog.r && a.b <= dialog.b)
                << name << ": control " << a.id << " leaves the dialog";
            // Rectangles laid out from dialog units may share a pixel row.
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const Box& b = boxes[j];
                const int across = std::min(a.r, b.r) - std::max(a.l, b.l);
                const int down = std::min(a.b, b.b) - std::max(a.t, b.t);
                EXPECT_FALSE(across > 2 && down > 2)
                    << name << ": controls " << a.id << " and " << b.id << " overlap (" << a.l << "," << a.t << ","
                    << a.r << "," << a.b << " and " << b.l << "," << b.t << "," << b.r << "," << b.b << ")";
            }
        }
    }

    void Page(Program& app, const std::string& item, const std::string& caption, const std::string& name)
    {
        app.Pick({item});
        ASSERT_TRUE(Showing(app, caption)) << item;
        Check(app, name);
        Act(app, "softkey left");
    }
};

TEST_P(AddLayoutE2E, EveryDialogFitsItsScreen)
{
    Program app("layout");
    Prepare(app);
    const fs::path dir = qvx::test::Sandbox::Current().MakeDir("layout");
    qvx::test::MakePayload(dir / "Album", {{"a.bin", 20000}, {"b.bin", 1000}}, 3);
    qvx::test::TorrentOptions options;
    options.trackers = {"http://127.0.0.1:1/announce"};
    qvx::test::MakeTorrent(dir / "Album", app.DeviceRoot() / "album.torrent", options);
    const std::string screen = std::string(GetParam()).substr(0, std::string(GetParam()).find(' '));
    std::vector<std::string> args = {"--screen=" + screen};
    if (std::string(GetParam()).find("landscape") != std::string::npos)
        args.push_back("--landscape");
    args.push_back((app.DeviceRoot() / "album.torrent").string());
    ASSERT_TRUE(app.Start(args));

    ASSERT_TRUE(Showing(app, "Add Torrent Download"));
    Check(app, "add");
    Page(app, "Files", "Torrent Files", "files");
    Page(app, "Miscellaneous", "Miscellaneous", "misc");
    Page(app, "Tracker Login", "Tracker Login", "login");
    Page(app, "Comment", "Edit Input Dlg", "comment");
    Act(app, "softkey left");
    ASSERT_TRUE(Eventually([&] { return TopCaption(app).empty(); }));

    const int dpi = screen.find("@96") != std::string::npos ? 96 : 192;
    Launch(app, "LEFT", 1, dpi);
    ASSERT_TRUE(Showing(app, "Create Torrent"));
    Check(app, "create");
    Page(app, "Others", "Others", "others");
    Page(app, "Set Creator", "Edit Input Dlg", "creator");
    Act(app, "softkey left");
    ASSERT_TRUE(Eventually([&] { return TopCaption(app).empty(); }));

    Launch(app, "LEFT", 2, dpi);
    ASSERT_TRUE(Showing(app, "Get Torrent URL"));
    Check(app, "url");
    Act(app, "softkey left");
    ASSERT_TRUE(Eventually([&] { return TopCaption(app).empty(); }));

    Launch(app, "RIGHT", 1, dpi);  // add for seeding
    ASSERT_TRUE(Showing(app, "Select File Dlg"));
    std::smatch m;
    const std::string row = TreeLine(app.Do("tree items"), "row=0 text=\"album.torrent\"");
    ASSERT_NE(row, "") << app.Do("tree items");
    Act(app, "tap " + CentreOf(row));
    ASSERT_TRUE(Showing(app, "Add Torrent Download"));
    EXPECT_EQ(Text(app, 1006), "Source Folder");
    Check(app, "seed");
    Act(app, "softkey left");
    EXPECT_EQ(app.Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, AddLayoutE2E,
                         ::testing::Values("480x640@192", "480x640@192 landscape", "240x320@96",
                                           "240x320@96 landscape"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

}  // namespace
