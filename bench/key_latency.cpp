// Key-to-screen time of the real program while downloads run: how long after a
// key press the screen shows its effect, on the Home screen and on the Torrents
// screen, with 8 and with 200 downloads in the engine, fetching from a loopback
// seeder. Run by hand (never in CI), on the Release build:
//     build/release/bench/key_latency_bench [--gtest_filter=*Eight*]
// QVX_PROGRAM_UNDER_TEST=/path/to/quorvelix measures another build of the program.
//
// Method. The program runs headless in a home of its own (program_driver.h): its
// downloads list names N single-file torrents stored in its torrents folder, all
// announced to a loopback tracker that names one seeder, an engine session on
// 127.0.0.1 seeding every torrent at a limited rate (so that they keep
// downloading). Once the seeder sees every torrent connected (all N are in the
// program's engine), presses alternate between Down and Up (focus moves between
// the first two rows), each at a random 100-400 ms after the previous one showed,
// so that they land anywhere in the worker's rhythm. The time of a press runs from
// sending the key on the automation channel to the first screen composition
// whose probe pixel shows the new state; the probe is a pixel inside the first
// row that differs between the two states (found before measuring). 40 presses
// per screen; the median, the 95th percentile and the largest are printed.
//
// Both cases run at the default General.Transinterval (300 ms). The worker hands
// every listed download to the engine in its first pass, so the time from the
// program's start until the seeder sees all of them (printed first) is the time
// the list takes to be back in the engine and running (the engine's queue is
// given room for all of them).
//
// A fourth case (TenThousandFilesResumedAgainAndAgain) puts a torrent of 10,000
// files in 200 folders, its data all there, first in the list of the eight, and
// on the Torrents screen stops or pauses and resumes it before every four presses
// (see BigTorrentRounds).
//
// A third case times a reordering: 1,000 listed downloads, 200 of them in the
// engine (the others stopped), the engine's queue at its default room (4
// downloads, 6 in all), so that the rows behind the fourth are queued. On the
// Torrents screen the list is sorted by name (the header's menu, "File Name",
// alternately descending and ascending) and the fifth row is moved down and up
// in the queue (its menu, Queue > Move Down / Move Up); each time runs from the
// menu pick to the first composition that shows the new first row (the sort) or
// the new fourth and fifth rows on screen (the move). It
// starts measuring once the first pass has put every running download in the
// engine (the list file saved after the start) and the seeder has four of them.
#include "listfile_test_util.h"
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"
#include "swarm_settings.h"
#include "transfer_common.h"

#include <gtest/gtest.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

struct Setup {
    const char* name;
    int downloads;
    int kib;           // payload per torrent
    DWORD interval;    // General.Transinterval, ms
    int seedRateKiB;   // the seeder's upload limit, KiB/s
    int bigFiles = 0;  // a torrent of that many 1-KiB files in 50-file folders first in the list; 0 none
};

std::u16string U16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

std::string Hex8(unsigned v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// A pixel of the screen as composed now ("RRGGBB").
std::string Pixel(qvx::test::Program& app, int x, int y)
{
    std::string v = app.Do("pixel " + std::to_string(x) + " " + std::to_string(y));
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r'))
        v.pop_back();
    return v;
}

struct Probe {
    int x = -1, y = -1;
    std::string down, up;  // the pixel after Down and after Up
};

// A pixel of the first rows that Down changes and Up restores, with nothing else
// happening in between (each state read once the program is idle).
Probe Calibrate(qvx::test::Program& app, int width, int height)
{
    std::vector<std::pair<int, int>> points;
    for (int y = 4; y < height * 2 / 3; y += 6)
        for (int x : {width / 5, width / 2, width * 3 / 4})
            points.push_back({x, y});
    auto read = [&] {
        std::vector<std::string> v;
        for (auto [x, y] : points)
            v.push_back(Pixel(app, x, y));
        return v;
    };
    const char* shots = std::getenv("QVX_BENCH_SHOTS");
    auto shot = [&](const char* name) {
        if (shots && *shots)
            app.Do("screenshot " + (fs::path(shots) / name).string());
    };
    app.Do("wait-idle 300000");
    const auto a = read();
    shot("calibrate-a.png");
    app.Do("key down");
    app.Do("wait-idle 300000");
    const auto b = read();
    shot("calibrate-b.png");
    app.Do("key up");
    app.Do("wait-idle 300000");
    const auto c = read();
    shot("calibrate-c.png");
    Probe p;
    for (size_t i = 0; i < points.size(); ++i) {
        if (a[i] != b[i] && a[i] == c[i] && a[i].size() == 6 && b[i].size() == 6) {
            p.x = points[i].first;
            p.y = points[i].second;
            p.up = a[i];
            p.down = b[i];
            break;
        }
    }
    return p;
}

struct Figures {
    double p50 = 0, p95 = 0, max = 0;
    int samples = 0, lost = 0;
};

// The figures of a series of times in ms; -1 stands for a change never seen.
Figures Summary(std::vector<double> ms)
{
    Figures f;
    f.lost = static_cast<int>(std::count(ms.begin(), ms.end(), -1.0));
    ms.erase(std::remove(ms.begin(), ms.end(), -1.0), ms.end());
    f.samples = static_cast<int>(ms.size());
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    f.p50 = ms[ms.size() / 2];
    f.p95 = ms[std::min(ms.size() - 1, static_cast<size_t>(ms.size() * 95 / 100))];
    f.max = ms.back();
    return f;
}

Figures Presses(qvx::test::Program& app, const Probe& probe, int presses, std::vector<double>* times = nullptr,
                std::chrono::seconds limit = 180s)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> gap(100, 400);
    std::vector<double> ms;
    int lost = 0;
    bool down = true;
    for (int i = 0; i < presses; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
        const std::string want = down ? probe.down : probe.up;
        const auto start = Clock::now();
        app.Do(down ? "key down" : "key up");
        bool shown = false;
        while (Clock::now() - start < limit) {
            if (Pixel(app, probe.x, probe.y) == want) {
                shown = true;
                break;
            }
        }
        if (shown)
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        else
            ++lost;
        if (times)
            times->push_back(shown ? ms.back() : -1.0);
        down = !down;
    }
    Figures f = Summary(std::move(ms));
    f.lost += lost;
    return f;
}

// The top left corner of the downloads list (its window, id 59648) on the screen.
std::pair<int, int> ListOrigin(qvx::test::Program& app)
{
    const std::string tree = app.Do("tree");
    int left = 0, top = 0;
    const size_t at = tree.find("id=59648 ");
    if (at != std::string::npos) {
        const size_t rect = tree.find("rect=", at);
        if (rect != std::string::npos)
            std::sscanf(tree.c_str() + rect, "rect=%d,%d", &left, &top);
    }
    return {left, top};
}

// On the Torrents screen, the big torrent in the first row: 10 rounds, each
// Stop and Resume on its row (the worker reads the torrent again, looks through
// its paths and hands it to the engine) or Pause and Resume (Resume looks
// through its paths), then 4 presses moving the focus between the second and
// third rows, timed from the key to the screen as the others are.
void BigTorrentRounds(qvx::test::Program& app, int width, int height)
{
    // 480x640@192: the list's header 48 pixels, rows 88, beneath the title.
    const auto tapRow = [&](int row) {
        const auto [left, top] = ListOrigin(app);
        app.Do("tap " + std::to_string(left + 200) + " " + std::to_string(top + 48 + 88 * row + 44));
        app.Do("wait-idle 300000");
    };
    tapRow(1);
    // Once a row was tapped, the keys move the focus's outline, not the
    // selection: the probe is a pixel of the outline's left edge, on the rows
    // beneath the tapped one.
    Probe probe;
    {
        const auto [left, top] = ListOrigin(app);
        std::vector<std::pair<int, int>> points;
        for (int y = top + 48 + 88 * 2; y < top + 48 + 88 * 3 && y < height; ++y)
            for (int x = left; x < left + 4; ++x)
                points.push_back({x, y});
        const auto read = [&] {
            std::vector<std::string> v;
            for (auto [x, y] : points)
                v.push_back(Pixel(app, x, y));
            return v;
        };
        app.Do("wait-idle 300000");
        const auto a = read();
        app.Do("key down");
        app.Do("wait-idle 300000");
        const auto b = read();
        app.Do("key up");
        app.Do("wait-idle 300000");
        const auto c = read();
        for (size_t i = 0; i < points.size() && probe.x < 0; ++i) {
            if (a[i] != b[i] && a[i] == c[i] && a[i].size() == 6 && b[i].size() == 6) {
                probe.x = points[i].first;
                probe.y = points[i].second;
                probe.up = a[i];
                probe.down = b[i];
            }
        }
    }
    (void)width;
    ASSERT_GE(probe.x, 0) << "no pixel of the Torrents screen follows the focus";
    std::vector<double> times;
    std::vector<double> picks;
    int refused = 0;  // picks the menu did not offer
    const auto pick = [&](const char* item) {
        app.Do("softkey right");
        app.Do("wait-idle 300000");
        if (app.Do(std::string("pick \"") + item + "\"") != "") {
            ++refused;
            app.Do("cancel-menu");
        }
        app.Do("wait-idle 300000");
    };
    for (int round = 0; round < 10; ++round) {
        tapRow(0);
        const auto start = Clock::now();
        pick(round % 2 == 0 ? "Stop" : "Pause");
        pick("Resume");
        picks.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        tapRow(1);
        Presses(app, probe, 4, &times, 30s);
    }
    const Figures f = Summary(times);
    const Figures p = Summary(picks);
    std::printf("  Torrents key to screen, the big torrent stopped or paused and resumed before each 4 presses: "
                "median %7.1f ms, p95 %7.1f ms, max %7.1f ms (%d presses, %d not shown in 30 s); the two picks: "
                "median %7.1f ms, max %7.1f ms; %d picks not offered\n",
                f.p50, f.p95, f.max, f.samples, f.lost, p.p50, p.max, refused);
    std::fflush(stdout);
}

void Measure(const Setup& s)
{
    const fs::path dir = qvx::test::Sandbox::Current().MakeDir(std::string("keys-") + s.name);
    const fs::path peers = dir / "peers";
    std::ofstream(peers).flush();
    qvx::bench::ListTracker tracker(peers);

    // The torrents, their payloads (the seeder's) and the seeder.
    lt::settings_pack pack = lt::high_performance_seed();
    qvx::test::MakeQuiet(pack);
    pack.set_int(lt::settings_pack::upload_rate_limit, s.seedRateKiB * 1024);
    pack.set_int(lt::settings_pack::active_seeds, -1);
    pack.set_int(lt::settings_pack::active_limit, -1);
    lt::session seeder{lt::session_params(pack)};
    // Loopback peers are exempt from the rate limits unless put in the global class.
    lt::ip_filter classes;
    classes.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"),
                     1u << static_cast<std::uint32_t>(lt::session::global_peer_class_id));
    seeder.set_peer_class_filter(classes);

    qvx::test::Program app(std::string("program-") + s.name);
    const fs::path torrents = app.DataFolder() / "Torrents";
    fs::create_directories(torrents);
    std::vector<listfile_test::RecordSpec> records;
    for (int i = 0; i < s.downloads; ++i) {
        const std::string name = "k" + std::to_string(i);
        const fs::path payload = dir / "seed" / (name + ".bin");
        qvx::test::MakePayload(dir / "seed", {{name + ".bin", static_cast<std::uint64_t>(s.kib) * 1024}},
                               static_cast<std::uint64_t>(i + 1));
        qvx::test::TorrentOptions options;
        options.pieceSize = 256 * 1024;
        options.trackers = {tracker.AnnounceUrl()};
        const fs::path torrent = torrents / (name + ".torrent");
        const std::string hash = qvx::test::MakeTorrent(payload, torrent, options);

        lt::add_torrent_params atp;
        atp.ti = std::make_shared<lt::torrent_info>(torrent.string());
        atp.save_path = (dir / "seed").string();
        atp.flags = lt::torrent_flags::seed_mode;
        seeder.add_torrent(std::move(atp));

        listfile_test::RecordSpec r;
        r.id = static_cast<uint32_t>(i + 1);
        r.name = U16(name + ".torrent");
        r.infoHash = U16(hash);
        r.savePath = u"\\dl\\";
        r.files = {{U16(name + ".bin"), 4, 0, static_cast<int64_t>(s.kib) * 1024, 0, 0, 0, 0}};
        r.totalSize = static_cast<int64_t>(s.kib) * 1024;
        r.pieceLength = 256 * 1024;
        r.numPieces = static_cast<uint32_t>((r.totalSize + r.pieceLength - 1) / r.pieceLength);
        r.pieceMap.assign(r.numPieces, 0);
        records.push_back(r);
    }
    if (s.bigFiles > 0) {
        // Its data all there (the engine finds it complete), no peer: what it
        // costs is reading it and looking through its paths.
        std::vector<qvx::test::PayloadFile> layout;
        for (int i = 0; i < s.bigFiles; ++i)
            layout.push_back({"d" + std::to_string(i / 50) + "/f" + std::to_string(i) + ".bin", 1024});
        qvx::test::MakePayload(dir / "big" / "big", layout, 7);
        qvx::test::TorrentOptions options;
        options.pieceSize = 256 * 1024;
        const fs::path torrent = torrents / "big.torrent";
        const std::string hash = qvx::test::MakeTorrent(dir / "big" / "big", torrent, options);
        fs::create_directories(app.DeviceRoot() / "dl");
        fs::copy(dir / "big" / "big", app.DeviceRoot() / "dl" / "big", fs::copy_options::recursive);
        const lt::torrent_info info(torrent.string());
        listfile_test::RecordSpec r;
        r.id = static_cast<uint32_t>(s.downloads + 1);
        r.name = u"big.torrent";
        r.infoHash = U16(hash);
        r.savePath = u"\\dl\\";
        r.totalSize = info.total_size();
        r.pieceLength = info.piece_length();
        r.numPieces = static_cast<uint32_t>(info.num_pieces());
        r.pieceMap.assign(r.numPieces, 0);
        records.insert(records.begin(), r);
    }
    while (seeder.listen_port() == 0)
        std::this_thread::sleep_for(10ms);
    std::ofstream(peers) << "127.0.0.1:" << seeder.listen_port() << "\n";
    // The list of a program that ended cleanly (bCrash clear below), so that its
    // downloads run again.
    qvx::test::WriteFileBytes(app.DataFolder() / "qvxDLDs.wsv", listfile_test::EncodeList(records));
    fs::create_directories(app.DeviceRoot() / "dl");

    qvx::test::StoreSettings(app.ConfigDir(), "[Software\\Tessavar\\Quorvelix\\3.0\\General]\n\"Transinterval\"=dword:" +
                                                  Hex8(s.interval) + "\n\"bCrash\"=dword:00000000\n");
    std::ofstream(app.ConfigDir() / "hkcu.reg", std::ios::app)
        << "\"dwLP\"=dword:" << Hex8(static_cast<unsigned>(qvx::test::FreeLoopbackPort(true))) << "\n"
        << "\"dwMaxDlds\"=dword:" << Hex8(static_cast<unsigned>(s.downloads + (s.bigFiles > 0))) << "\n"
        << "\"dwMaxActives\"=dword:" << Hex8(static_cast<unsigned>(s.downloads + (s.bigFiles > 0))) << "\n";
    // QVX_BENCH_SCREEN picks another screen ("240x320@96"); default 480x640@192.
    const char* screenEnv = std::getenv("QVX_BENCH_SCREEN");
    const std::string screen = screenEnv && *screenEnv ? screenEnv : "480x640@192";
    int width = 480, height = 640;
    std::sscanf(screen.c_str(), "%dx%d", &width, &height);
    ASSERT_TRUE(app.Start({"--screen=" + screen}));

    // Every torrent reached the program's engine once the seeder has had a peer
    // for each (a torrent that completed keeps its connection or is counted from
    // what it uploaded).
    const auto filling = Clock::now();
    int reached = 0;
    while (Clock::now() - filling < std::chrono::seconds(120 + s.downloads * 3)) {
        reached = 0;
        for (const lt::torrent_status& st : seeder.get_torrent_status([](const lt::torrent_status&) { return true; }, {}))
            if (st.num_peers > 0 || st.total_payload_upload > 0)
                ++reached;
        if (reached == s.downloads)
            break;
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_EQ(reached, s.downloads) << "not every download reached the engine";
    std::printf("%s: %d downloads in the engine after %.0f s (General.Transinterval %lu ms)\n", s.name, s.downloads,
                std::chrono::duration<double>(Clock::now() - filling).count(), static_cast<unsigned long>(s.interval));

    auto report = [&](const char* screen) {
        const Probe probe = Calibrate(app, width, height);
        ASSERT_GE(probe.x, 0) << "no pixel of " << screen << " follows the focus";
        const Figures f = Presses(app, probe, 40);
        int downloading = 0;
        for (const lt::torrent_status& st : seeder.get_torrent_status([](const lt::torrent_status&) { return true; }, {}))
            downloading += st.upload_rate > 0;
        std::printf("  %-8s key to screen: median %7.1f ms, p95 %7.1f ms, max %7.1f ms (%d presses, %d not shown "
                    "in 180 s; %d torrents receiving now)\n",
                    screen, f.p50, f.p95, f.max, f.samples, f.lost, downloading);
        std::fflush(stdout);
    };
    // The program starts on Home (a fresh home stores no screen).
    report("Home");
    // Screenshots of Home with its figures, upright and turned.
    if (const char* shots = std::getenv("QVX_BENCH_SHOTS"); shots && *shots) {
        for (const char* turn : {"upright", "turned"}) {
            app.Do("wait-idle 300000");
            app.Do("screenshot " + (fs::path(shots) / ("home-" + screen + "-" + turn + ".png")).string());
            app.Do("rotate");
        }
        app.Do("wait-idle 300000");
    }
    // Home's second row, Enter: its choice is the Torrents screen; then a row of
    // the list below the first is selected, so that Down and Up move the selection
    // between rows.
    app.Do("key down");
    app.Do("key enter");
    app.Do("wait-idle 300000");
    if (s.bigFiles > 0) {
        BigTorrentRounds(app, width, height);
        app.Signal(SIGKILL);
        app.Wait();
        return;
    }
    app.Do("key down");
    app.Do("key down");
    report("Torrents");
    app.Signal(SIGKILL);
    app.Wait();
}

TEST(KeyToScreen, EightDownloads)
{
    Measure({"8", 8, 64 * 1024, 300, 4096});
}

// QVX_BENCH_DOWNLOADS measures another number of downloads the same way (a
// program that hands its list to the engine one download per pass takes hours
// to bring 200 back).
TEST(KeyToScreen, TwoHundredDownloads)
{
    static const std::string name = std::to_string(EnvInt("QVX_BENCH_DOWNLOADS", 200));
    Measure({name.c_str(), EnvInt("QVX_BENCH_DOWNLOADS", 200), 4096, 300, 2048});
}

// Eight downloads running, and first in the list a torrent of 10,000 files in
// 200 folders stopped or paused and resumed again and again while the keys are
// pressed (QVX_BENCH_BIG_FILES changes its count).
TEST(KeyToScreen, TenThousandFilesResumedAgainAndAgain)
{
    Measure({"big", 8, 4096, 300, 2048, EnvInt("QVX_BENCH_BIG_FILES", 10000)});
}

// Times from a menu pick to the probe pixel showing `want`.
double PickToPixel(qvx::test::Program& app, const std::string& item, int x, int y, const std::string& want)
{
    const auto start = Clock::now();
    app.Do("pick \"" + item + "\"");
    while (Clock::now() - start < 60s) {
        if (Pixel(app, x, y) == want)
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    return -1;
}

TEST(KeyToScreen, SortAndQueueMoveWithAThousandListed)
{
    const int listed = 1000, running = 200;
    const fs::path dir = qvx::test::Sandbox::Current().MakeDir("keys-reorder");
    const fs::path peers = dir / "peers";
    std::ofstream(peers).flush();
    qvx::bench::ListTracker tracker(peers);
    lt::settings_pack pack = lt::high_performance_seed();
    qvx::test::MakeQuiet(pack);
    pack.set_int(lt::settings_pack::upload_rate_limit, 1024 * 1024);
    pack.set_int(lt::settings_pack::active_seeds, -1);
    pack.set_int(lt::settings_pack::active_limit, -1);
    lt::session seeder{lt::session_params(pack)};
    lt::ip_filter classes;
    classes.add_rule(lt::make_address("0.0.0.0"), lt::make_address("255.255.255.255"),
                     1u << static_cast<std::uint32_t>(lt::session::global_peer_class_id));
    seeder.set_peer_class_filter(classes);

    qvx::test::Program app("program-reorder");
    const fs::path torrents = app.DataFolder() / "Torrents";
    fs::create_directories(torrents);
    std::vector<listfile_test::RecordSpec> records;
    const int kib = 256;
    for (int i = 0; i < listed; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "q%04d", i);
        const fs::path payload = dir / "seed" / (std::string(name) + ".bin");
        qvx::test::MakePayload(dir / "seed", {{std::string(name) + ".bin", static_cast<std::uint64_t>(kib) * 1024}},
                               static_cast<std::uint64_t>(i + 1));
        qvx::test::TorrentOptions options;
        options.pieceSize = 256 * 1024;
        options.trackers = {tracker.AnnounceUrl()};
        const fs::path torrent = torrents / (std::string(name) + ".torrent");
        const std::string hash = qvx::test::MakeTorrent(payload, torrent, options);
        if (i < running) {
            lt::add_torrent_params atp;
            atp.ti = std::make_shared<lt::torrent_info>(torrent.string());
            atp.save_path = (dir / "seed").string();
            atp.flags = lt::torrent_flags::seed_mode;
            seeder.add_torrent(std::move(atp));
        }
        listfile_test::RecordSpec r;
        r.id = static_cast<uint32_t>(i + 1);
        r.name = U16(std::string(name) + ".torrent");
        r.infoHash = U16(hash);
        r.savePath = u"\\dl\\";
        r.files = {{U16(std::string(name) + ".bin"), 4, 0, static_cast<int64_t>(kib) * 1024, 0, 0, 0, 0}};
        r.totalSize = static_cast<int64_t>(kib) * 1024;
        r.pieceLength = 256 * 1024;
        r.numPieces = static_cast<uint32_t>((r.totalSize + r.pieceLength - 1) / r.pieceLength);
        r.pieceMap.assign(r.numPieces, 0);
        r.stopped = i < running ? 0 : 1;
        records.push_back(r);
    }
    while (seeder.listen_port() == 0)
        std::this_thread::sleep_for(10ms);
    std::ofstream(peers) << "127.0.0.1:" << seeder.listen_port() << "\n";
    const fs::path listFile = app.DataFolder() / "qvxDLDs.wsv";
    qvx::test::WriteFileBytes(listFile, listfile_test::EncodeList(records));
    const auto written = fs::last_write_time(listFile);
    fs::create_directories(app.DeviceRoot() / "dl");
    // QVX_BENCH_TRANSINTERVAL (ms) and QVX_BENCH_SETTLE (s, waited after the first
    // pass) let a program that hands its list to the engine one download per
    // pass reach 200 in the engine before it is measured.
    const int interval = EnvInt("QVX_BENCH_TRANSINTERVAL", 300);
    qvx::test::StoreSettings(app.ConfigDir(), "[Software\\Tessavar\\Quorvelix\\3.0\\General]\n\"Transinterval\"=dword:" +
                                                  Hex8(static_cast<unsigned>(interval)) +
                                                  "\n\"bCrash\"=dword:00000000\n");
    std::ofstream(app.ConfigDir() / "hkcu.reg", std::ios::app)
        << "\"dwLP\"=dword:" << Hex8(static_cast<unsigned>(qvx::test::FreeLoopbackPort(true))) << "\n";
    ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
    const auto started = Clock::now();
    auto lastWord = started;
    int reached = 0;
    while (Clock::now() - started < 600s) {
        reached = 0;
        for (const lt::torrent_status& st : seeder.get_torrent_status([](const lt::torrent_status&) { return true; }, {}))
            reached += st.num_peers > 0 || st.total_payload_upload > 0;
        std::error_code ec;
        const bool saved = fs::last_write_time(listFile, ec) != written;
        if (reached >= 4 && saved)
            break;
        if (Clock::now() - lastWord > 10s) {
            std::fprintf(stderr, "  waiting: the seeder has %d downloads, the list is %s\n", reached,
                         saved ? "saved" : "not saved yet");
            lastWord = Clock::now();
        }
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_GE(reached, 4);
    if (const int settle = EnvInt("QVX_BENCH_SETTLE", 0); settle > 0) {
        std::fprintf(stderr, "  settling for %d s\n", settle);
        std::this_thread::sleep_for(std::chrono::seconds(settle));
    }
    std::printf("1,000 listed, 200 running: first pass over after %.1f s\n",
                std::chrono::duration<double>(Clock::now() - started).count());
    std::fflush(stdout);

    // Home's second row, Enter: the Torrents screen.
    app.Do("key down");
    app.Do("key enter");
    app.Do("wait-idle 300000");
    const std::string frame = app.Tree();
    int left = 0, top = 0, right = 480;
    {
        const size_t at = frame.find("id=59648");
        const size_t rect = frame.find("rect=", at);
        if (at != std::string::npos && rect != std::string::npos)
            std::sscanf(frame.c_str() + rect, "rect=%d,%d,%d", &left, &top, &right);
    }
    // The list at 480x640@192: header 48 pixels, rows 88.
    const auto rowY = [&](int row) { return top + 48 + 88 * row + 44; };
    const int x = left + 200;

    // The pixels of a row's text band, to find one that two states of the row differ in.
    const auto rowPixels = [&](int row) {
        std::vector<std::pair<int, int>> points;
        for (int y = rowY(row) - 30; y <= rowY(row) + 30; y += 3)
            for (int px = left + 8; px < right - 8; px += 4)
                points.push_back({px, y});
        return points;
    };
    const auto readAll = [&](const std::vector<std::pair<int, int>>& points) {
        std::vector<std::string> v;
        for (auto [px, py] : points)
            v.push_back(Pixel(app, px, py));
        return v;
    };
    // The sort: the first row alternates between the last and the first name.
    std::vector<double> sorts;
    {
        const auto points = rowPixels(0);
        std::vector<std::vector<std::string>> shown;
        for (int i = 0; i < 2; ++i) {
            app.Do("tap " + std::to_string(right - 60) + " " + std::to_string(top + 21));
            app.Do("wait-idle 300000");
            app.Do("pick \"File Name\"");
            app.Do("wait-idle 300000");
            shown.push_back(readAll(points));
        }
        size_t k = 0;
        while (k < points.size() && shown[0][k] == shown[1][k])
            ++k;
        ASSERT_LT(k, points.size()) << "no pixel of the first row follows the sort";
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + (i * 37) % 300));
            app.Do("tap " + std::to_string(right - 60) + " " + std::to_string(top + 21));
            app.Do("wait-idle 300000");
            sorts.push_back(PickToPixel(app, "File Name", points[k].first, points[k].second, shown[i % 2][k]));
            app.Do("wait-idle 300000");
        }
    }
    const Figures sf = Summary(sorts);
    std::printf("  sort       key to screen: median %7.1f ms, p95 %7.1f ms, max %7.1f ms (%d picks, %d not shown)\n",
                sf.p50, sf.p95, sf.max, sf.samples, sf.lost);
    std::fflush(stdout);

    // The queue move: the fifth row (queued behind the engine's four slots) down
    // and back up. The first move down scrolls the list by a row to keep the
    // moved row in sight; from then on down and up alternate between two states
    // of the fourth and fifth rows on screen, which hold the probe.
    std::vector<double> moves;
    {
        // The last sort was ascending: q0000 first, the running downloads on top.
        auto points = rowPixels(3);
        const auto fifth = rowPixels(4);
        points.insert(points.end(), fifth.begin(), fifth.end());
        const char* shots = std::getenv("QVX_BENCH_SHOTS");
        const auto shot = [&](const char* name) {
            if (shots && *shots)
                app.Do("screenshot " + (fs::path(shots) / name).string());
        };
        app.Do("tap " + std::to_string(x) + " " + std::to_string(rowY(4)));
        app.Do("wait-idle 300000");
        const auto move = [&](const char* how) {
            app.Do("softkey right");
            app.Do("wait-idle 300000");
            app.Do("pick \"Queue\"");
            app.Do("wait-idle 300000");
            app.Do(std::string("pick \"") + how + "\"");
            app.Do("wait-idle 300000");
        };
        app.Do("softkey right");
        app.Do("wait-idle 300000");
        if (app.Do("menu").find("\"Queue\"") == std::string::npos) {
            app.Do("cancel-menu");
            GTEST_SKIP() << "the fifth row is not queued";
        }
        app.Do("cancel-menu");
        app.Do("wait-idle 300000");
        move("Move Down");
        move("Move Up");
        const std::vector<std::string> upState = readAll(points);
        shot("queue-up.png");
        move("Move Down");
        const std::vector<std::string> downState = readAll(points);
        shot("queue-down.png");
        size_t k = 0;
        while (k < points.size() && upState[k] == downState[k])
            ++k;
        ASSERT_LT(k, points.size()) << "no pixel of the fourth or fifth row follows the move";
        const int px = points[k].first, py = points[k].second;
        const std::string before = upState[k], after = downState[k];
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + (i * 37) % 300));
            // The moved row is selected, on the fifth row (after Down) or the fourth (after Up).
            app.Do("softkey right");
            app.Do("wait-idle 300000");
            app.Do("pick \"Queue\"");
            app.Do("wait-idle 300000");
            const bool up = i % 2 == 0;
            moves.push_back(PickToPixel(app, up ? "Move Up" : "Move Down", px, py, up ? before : after));
            app.Do("wait-idle 300000");
        }
    }
    const Figures mf = Summary(moves);
    std::printf("  queue move key to screen: median %7.1f ms, p95 %7.1f ms, max %7.1f ms (%d picks, %d not shown)\n",
                mf.p50, mf.p95, mf.max, mf.samples, mf.lost);
    app.Signal(SIGKILL);
    app.Wait();
}

}  // namespace
