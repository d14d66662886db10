// From OK to the first byte: the real program, already running with its engine
// session started, is handed a torrent by a second start; the add dialog's OK is
// pressed through the automation channel, and the time to the first payload byte
// on disk and to the complete download is measured beside a raw engine client
// (bench/lt_leech: the engine with its default settings, TCP only) fetching the
// same torrent from the same seeders, its times taken from its process start. Run
// by hand (never in CI), on the Release build:
//     build/release/bench/program_start_bench
// Environment: QVX_BENCH_MIB (payload size, default 1024), QVX_BENCH_ROUNDS
// (default 5), QVX_PROGRAM_UNDER_TEST (another build of quorvelix), and
// QVX_BENCH_STRACE=FILE: the first round of the program runs under strace
// (network calls with times) from before OK to its complete download.
//
// Two more cases time OK -> first byte alone (no raw client beside them): the
// program started with the torrent on its command line and OK pressed as soon as
// the add dialog shows (the worker is then still in its first pass, just past
// starting the engine); and the same start with twenty listed downloads ahead of
// it that the start loads and that are not yet in the engine (torrents no peer
// has; the engine's queue is given room for all of them, so that only the
// worker's walk stands between OK and the engine).
//
// Setup: a payload of three files and a v1 torrent (1 MiB pieces) announcing to
// opentracker on 127.0.0.1; four engine seeders (the engine's seed preset, TCP)
// on 127.0.0.2 to 127.0.0.5 announce to it. Rounds alternate which client goes
// first. OK is picked from the dialog's soft-key menu. Both clients are watched the same way from outside: the payload files'
// allocated blocks (st_blocks), polled every 2 ms; the first byte is the first
// allocated block, complete is every byte allocated; each download is then
// compared with the payload. Medians are printed with the ratio of the complete
// times.
#include "listfile_test_util.h"
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"
#include "swarm_settings.h"
#include "transfer_common.h"

#include <gtest/gtest.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

std::string Hex8(unsigned v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// Bytes allocated to the files under `folder` (0 when it is missing).
std::uint64_t Allocated(const fs::path& folder)
{
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            it->path().filename().string().front() != '.')
            total += static_cast<std::uint64_t>(st.st_blocks) * 512;
    }
    return total;
}

struct Times {
    double first = -1, complete = -1;  // seconds from the start (OK, or the process start)
};

// Watches `folder` from `start` until every byte is there or the limit passes.
Times Watch(const fs::path& folder, std::uint64_t bytes, Clock::time_point start, std::chrono::seconds limit)
{
    Times t;
    while (Clock::now() - start < limit) {
        const std::uint64_t have = Allocated(folder);
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        if (have > 0 && t.first < 0)
            t.first = now;
        if (have >= bytes) {
            t.complete = now;
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    return t;
}

struct SeedSession {
    std::unique_ptr<lt::session> session;
    lt::torrent_handle handle;
};

SeedSession StartSeeder(const std::string& address, const fs::path& torrent, const fs::path& savePath)
{
    lt::settings_pack pack = lt::high_performance_seed();
    qvx::test::MakeQuiet(pack, address);
    SeedSession s;
    s.session = std::make_unique<lt::session>(lt::session_params(std::move(pack)));
    lt::add_torrent_params atp;
    atp.ti = std::make_shared<lt::torrent_info>(torrent.string());
    atp.save_path = savePath.string();
    atp.flags = lt::torrent_flags::seed_mode;
    s.handle = s.session->add_torrent(std::move(atp));
    return s;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool Listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

pid_t Spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

struct Bench {
    fs::path dir, torrent, payload;
    std::uint64_t bytes = 0;
    std::vector<qvx::test::PayloadFile> layout;
    std::string rawClient;
    int round = 0;
};

// How the add dialog comes: handed to a program running for 3 s, or on the
// command line of the program's start (with twenty listed downloads ahead).
enum class Road { kRunning, kStartedWith, kStartedBehindTwenty };

// Twenty downloads of torrents no peer has, listed for the program's start.
void ListTwentyAhead(Bench& b, qvx::test::Program& app)
{
    const fs::path torrents = app.DataFolder() / "Torrents";
    fs::create_directories(torrents);
    std::vector<listfile_test::RecordSpec> records;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "ahead" + std::to_string(i);
        const fs::path folder = b.dir / "ahead";
        qvx::test::MakePayload(folder, {{name + ".bin", 64 * 1024}}, static_cast<std::uint64_t>(100 + i));
        qvx::test::TorrentOptions options;
        options.pieceSize = 16 * 1024;
        const std::string hash = qvx::test::MakeTorrent(folder / (name + ".bin"), torrents / (name + ".torrent"), options);
        listfile_test::RecordSpec r;
        r.id = static_cast<uint32_t>(i + 1);
        r.name = std::u16string(name.begin(), name.end()) + u".torrent";
        r.infoHash = std::u16string(hash.begin(), hash.end());
        r.savePath = u"\\ahead\\";
        r.files = {{std::u16string(name.begin(), name.end()) + u".bin", 4, 0, 64 * 1024, 0, 0, 0, 0}};
        r.totalSize = 64 * 1024;
        r.pieceLength = 16 * 1024;
        r.numPieces = 4;
        r.pieceMap.assign(4, 0);
        records.push_back(r);
    }
    qvx::test::WriteFileBytes(app.DataFolder() / "qvxDLDs.wsv", listfile_test::EncodeList(records));
    fs::create_directories(app.DeviceRoot() / "ahead");
}

Times OursOnce(Bench& b, bool trace, Road road = Road::kRunning)
{
    qvx::test::Program app("ours-" + std::to_string(static_cast<int>(road)) + "-" + std::to_string(b.round));
    const int port = qvx::test::FreeLoopbackPort(true);
    qvx::test::StoreSettings(app.ConfigDir(), "[Software\\Tessavar\\Quorvelix\\3.0\\General]\n"
                                              "\"bDebugLog\"=dword:00000001\n\"bDebug\"=dword:00000001\n"
                                              "\"bCrash\"=dword:00000000\n");
    std::ofstream(app.ConfigDir() / "hkcu.reg", std::ios::app)
        << "\"dwLP\"=dword:" << Hex8(static_cast<unsigned>(port)) << "\n"
        << "\"strSavePath\"=\"\\\\dl\\\\\"\n"
        << "\"strLastSavePath\"=\"\\\\dl\\\\\"\n";
    fs::create_directories(app.DeviceRoot() / "dl");
    const fs::path handed = app.DeviceRoot() / "bench.torrent";
    fs::copy_file(b.torrent, handed);
    if (road == Road::kStartedBehindTwenty) {
        ListTwentyAhead(b, app);
        std::ofstream(app.ConfigDir() / "hkcu.reg", std::ios::app)
            << "\"dwMaxDlds\"=dword:00000040\n\"dwMaxActives\"=dword:00000040\n";
    }
    if (road == Road::kRunning) {
        EXPECT_TRUE(app.Start({"--screen=480x640@192"}));
        // The engine session is started by the worker's first pass (it then pauses
        // 2 s); a running program is one past that.
        const auto up = Clock::now();
        while (!Listening(port) && Clock::now() - up < 30s)
            std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(3s);
        app.RunSecond({handed.string()});
    } else {
        EXPECT_TRUE(app.Start({"--screen=480x640@192", handed.string()}));
    }
    const auto shown = Clock::now();
    while (TopCaption(app) != "Add Torrent Download" && Clock::now() - shown < 30s)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(TopCaption(app), "Add Torrent Download");
    app.Do("wait-idle 30000");

    pid_t strace = -1;
    if (trace) {
        const char* file = std::getenv("QVX_BENCH_STRACE");
        strace = Spawn({"strace", "-f", "-tt", "-e", "trace=connect,sendto,sendmsg,recvfrom,recvmsg,openat",
                        "-o", file, "-p", std::to_string(app.Pid())});
        std::this_thread::sleep_for(1s);  // attached
    }
    const fs::path target = app.DeviceRoot() / "dl";
    // OK is the last item of the right soft key's menu. A dialog opened by a
    // hand-over may not be the active window yet, and then shows no soft keys: a
    // tap on its empty lower half makes it active, as a user's tap would.
    bool menu = false;
    for (int attempt = 0; attempt < 20 && !menu; ++attempt) {
        app.Do("tap 240 500");
        app.Do("wait-idle 30000");
        if (app.Do("softkey right") != "")
            continue;
        app.Do("wait-idle 30000");
        menu = app.Do("menu").find("\"OK\"") != std::string::npos;
    }
    EXPECT_TRUE(menu) << "the add dialog's menu did not open";
    const auto ok = Clock::now();
    if (trace)
        std::fprintf(stderr, "OK pressed at %.6f (CLOCK_MONOTONIC)\n", qvx::bench::MonoNs() / 1e9);
    const std::string pressed = app.Do("pick \"OK\"");
    EXPECT_EQ(pressed, "") << "OK could not be picked";
    const Times t = Watch(target, b.bytes, ok, 120s);
    if (strace > 0) {
        ::kill(strace, SIGINT);
        ::waitpid(strace, nullptr, 0);
    }
    EXPECT_EQ(TopCaption(app), "");
    if (t.complete < 0) {
        // The program's log says why.
        const std::string log = qvx::test::ReadFileBytes(app.DataFolder() / "Quorvelix3.log");
        std::string text;
        for (size_t i = 2; i + 1 < log.size(); i += 2)
            text += log[i + 1] == 0 ? log[i] : '?';
        ADD_FAILURE() << "ours did not complete; its log:\n" << text;
    }
    // Every byte written: the data must be the payload's.
    EXPECT_EQ(qvx::test::PayloadMismatchOnceWritten(target / b.payload.filename(), b.layout, 2024, 60s), "");
    EXPECT_EQ(app.Exit(), 0);
    fs::remove_all(target);
    return t;
}

Times RawOnce(Bench& b)
{
    const fs::path save = b.dir / ("raw-" + std::to_string(b.round));
    fs::create_directories(save);
    const fs::path report = b.dir / "raw-report";
    const auto start = Clock::now();
    const pid_t pid = Spawn({b.rawClient, b.torrent.string(), save.string(), "--timeout", "600", "--report",
                             report.string()});
    EXPECT_GT(pid, 0);
    const Times t = Watch(save, b.bytes, start, 600s);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "lt_leech failed";
    EXPECT_EQ(qvx::test::PayloadMismatch(save / b.payload.filename(), b.layout, 2024), "");
    fs::remove_all(save);
    return t;
}

// The payload, its torrent, opentracker and four seeders that announced to it.
struct Swarm {
    std::unique_ptr<qvx::test::Tracker> tracker;
    std::vector<SeedSession> seeders;
};

void MakeSwarm(Bench& b, Swarm& swarm, std::uint64_t mib)
{
    b.dir = qvx::test::Sandbox::Current().MakeDir("start");
    b.rawClient = QVX_LT_LEECH;
    const std::uint64_t m = 1024 * 1024;
    b.layout = {{"big.bin", mib / 2 * m}, {"part/middle.bin", (mib - mib / 2 - mib / 8) * m},
                {"part/small.bin", mib / 8 * m}};
    for (const auto& f : b.layout)
        b.bytes += f.size;
    b.payload = b.dir / "payload" / "qvx-start";
    qvx::test::MakePayload(b.payload, b.layout, 2024);

    swarm.tracker = std::make_unique<qvx::test::Tracker>(b.dir / "tracker", std::vector<std::string>{},
                                                         std::chrono::seconds(4 * 3600));
    qvx::test::TorrentOptions options;
    options.pieceSize = 1024 * 1024;
    options.trackers = {swarm.tracker->AnnounceUrl()};
    b.torrent = b.dir / "qvx-start.torrent";
    const std::string hash = qvx::test::MakeTorrent(b.payload, b.torrent, options);
    swarm.tracker->Allow(hash);
    for (int i = 0; i < 4; ++i)
        swarm.seeders.push_back(StartSeeder("127.0.0." + std::to_string(2 + i), b.torrent, b.payload.parent_path()));
    // Seeding, and announced: the tracker names all four.
    const auto ready = Clock::now();
    for (auto& s : swarm.seeders) {
        while ((s.handle.status({}).state != lt::torrent_status::seeding || s.session->listen_port() == 0 ||
                s.handle.status({}).num_complete < 4) &&
               Clock::now() - ready < 20s) {
            s.handle.force_reannounce(0, -1, lt::torrent_handle::ignore_min_interval);
            std::this_thread::sleep_for(500ms);
        }
        const lt::torrent_status st = s.handle.status({});
        ASSERT_GE(st.num_complete, 4) << "the tracker does not name the seeders: " << st.current_tracker
                                      << " state " << static_cast<int>(st.state) << " complete " << st.num_complete
                                      << " port " << s.session->listen_port();
    }
    std::printf("payload %llu MiB in 3 files, 1 MiB pieces; opentracker on 127.0.0.1; seeders on 127.0.0.2-5\n",
                static_cast<unsigned long long>(mib));
}

void FirstByteOnStart(Road road, const char* what)
{
    Bench b;
    Swarm swarm;
    MakeSwarm(b, swarm, static_cast<std::uint64_t>(EnvInt("QVX_BENCH_MIB", 64)));
    const int rounds = EnvInt("QVX_BENCH_ROUNDS", 5);
    std::vector<double> first;
    for (b.round = 0; b.round < rounds; ++b.round) {
        const Times t = OursOnce(b, false, road);
        std::printf("round %d (%s): OK -> first byte %6.3f s, OK -> complete %6.3f s\n", b.round + 1, what, t.first,
                    t.complete);
        std::fflush(stdout);
        first.push_back(t.first);
    }
    std::printf("%s: OK -> first byte median of %d %.3f s, largest %.3f s\n", what, rounds, Median(first),
                *std::max_element(first.begin(), first.end()));
}

TEST(ProgramStart, OkAsTheDialogShowsOnAProgramStartedWithTheTorrent)
{
    FirstByteOnStart(Road::kStartedWith, "started with the torrent");
}

TEST(ProgramStart, OkBehindTwentyListedDownloadsNotYetInTheEngine)
{
    FirstByteOnStart(Road::kStartedBehindTwenty, "twenty listed ahead");
}

TEST(ProgramStart, OkToFirstByteAndComplete)
{
    Bench b;
    const std::uint64_t mib = static_cast<std::uint64_t>(EnvInt("QVX_BENCH_MIB", 1024));
    const int rounds = EnvInt("QVX_BENCH_ROUNDS", 5);
    Swarm swarm;
    MakeSwarm(b, swarm, mib);
    if (::testing::Test::HasFatalFailure())
        return;

    std::vector<double> oursFirst, oursDone, rawFirst, rawDone;
    for (b.round = 0; b.round < rounds; ++b.round) {
        ::sync();
        const bool oursFirstInRound = b.round % 2 == 0;
        Times ours, raw;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == oursFirstInRound) {
                ours = OursOnce(b, b.round == 0 && std::getenv("QVX_BENCH_STRACE"));
                ::sync();
            } else {
                raw = RawOnce(b);
                ::sync();
            }
        }
        std::printf("round %d: ours OK -> first byte %6.3f s, OK -> complete %6.3f s | raw start -> first byte %6.3f "
                    "s, start -> complete %6.3f s\n",
                    b.round + 1, ours.first, ours.complete, raw.first, raw.complete);
        std::fflush(stdout);
        oursFirst.push_back(ours.first);
        oursDone.push_back(ours.complete);
        rawFirst.push_back(raw.first);
        rawDone.push_back(raw.complete);
    }
    std::printf("medians of %d: ours OK -> first byte %.3f s, OK -> complete %.3f s; raw start -> first byte %.3f s, "
                "start -> complete %.3f s; complete ours/raw %.2f\n",
                rounds, Median(oursFirst), Median(oursDone), Median(rawFirst), Median(rawDone),
                Median(oursDone) / Median(rawDone));
}

}  // namespace
