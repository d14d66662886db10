// Start-up of the real program on the Torrents screen: the time from starting
// quorvelix until its first frame is painted and it is idle, with an empty
// downloads list and with 1,000 downloads, and the resident anonymous memory
// (RssAnon) of the idle program. Run by hand (never in CI):
//     build/release/bench/program_startup_bench
// It prints the figures; the target is at most 1 s to the first painted frame.
//
// The 1,000 downloads are real: torrents made by the engine's creator, each
// stored in the data folder's Torrents folder beside a list written by the
// download manager (bench/program_startup_setup), so the loader keeps every one.
// Most are stopped (a third of them complete); a few are queued to download
// from a seeding engine session on 127.0.0.1, found through a tracker of our own
// on 127.0.0.1, and rate-limited so that they are still downloading while the
// start is measured (each run checks that the seeder sent them data). How many
// downloads the program listed is read back from the list it saves at exit, and
// each run keeps a screenshot of the first screen (kept with QVX_KEEP_SANDBOX=1).
#include "program_driver.h"
#include "sandbox.h"
#include "swarm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kDownloads = 1000;
constexpr int kRunning = 8;   // queued to download; the default queue runs four at once
constexpr int kRuns = 5;

long RssAnonKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return std::stol(line.substr(8));
    return -1;
}

// The torrents every run's list is made of, with the seeder and tracker of the
// running ones; made once a process.
struct Pool {
    Pool()
    {
        const fs::path dir = qvx::test::Sandbox::Current().MakeDir("pool");
        qvx::test::SeederOptions so;
        // Slow enough that the running downloads are still running when the
        // program is measured, whatever the machine.
        so.uploadRateLimit = 2 * 1024 * 1024;
        seeder = std::make_unique<qvx::test::Seeder>(so);
        tracker = std::make_unique<qvx::test::LoginTracker>(seeder->Endpoint(), 60);
        qvx::test::TorrentOptions options;
        options.trackers = {tracker->AnnounceUrl()};
        for (int i = 0; i < kDownloads; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "Distro-%04d-amd64", (i * 7919) % 10000);
            Entry e;
            e.name = name;
            e.state = i < kRunning ? "run" : i % 3 == 0 ? "done" : "stopped";
            std::vector<qvx::test::PayloadFile> layout;
            fs::path content = dir / "content" / e.name;
            if (i < kRunning) {
                layout = {{"image.iso", 16ull << 20}};
                options.pieceSize = 256 * 1024;
            } else if (i % 4 == 0) {
                layout = {{"image.iso", 48 * 1024}, {"SHA256SUMS", 100}, {"extra/readme.txt", 2000}};
                options.pieceSize = 16 * 1024;
            } else {
                layout = {{"image.iso", std::uint64_t(16 * 1024 * (1 + i % 4))}};
                options.pieceSize = 16 * 1024;
            }
            qvx::test::MakePayload(content, layout, static_cast<std::uint64_t>(i) + 1);
            e.torrent = dir / (e.name + ".torrent");
            qvx::test::MakeTorrent(content, e.torrent, options);
            if (i < kRunning)
                seeder->Seed(e.torrent, dir / "content");
            entries.push_back(e);
        }
    }

    struct Entry {
        std::string name, state;
        fs::path torrent;
    };
    std::vector<Entry> entries;
    std::unique_ptr<qvx::test::Seeder> seeder;
    std::unique_ptr<qvx::test::LoginTracker> tracker;
};

std::string Setup(const qvx::test::Program& app, const std::vector<std::string>& args, int* status)
{
    return qvx::test::RunInEnvironment(app, QVX_STARTUP_SETUP, args, status);
}

void Measure(const char* what, const Pool* pool)
{
    std::vector<double> ms;
    std::vector<long> rss;
    int listed = -1;
    std::string shot;
    std::int64_t sent = pool ? pool->seeder->TotalUploaded() : 0;
    for (int run = 0; run < kRuns; ++run) {
        const std::string home = std::string(pool ? "thousand-" : "empty-") + std::to_string(run);
        qvx::test::Program app(home);
        const fs::path manifest = app.Home() / "manifest.tsv";
        {
            std::ofstream out(manifest);
            if (pool)
                for (const auto& e : pool->entries)
                    out << e.state << '\t' << e.name << '\t' << e.torrent.string() << "\t\\dl\\\n";
        }
        fs::create_directories(app.DeviceRoot() / "dl");
        int status = -1;
        Setup(app, {std::to_string(qvx::test::FreeLoopbackPort(true)), "4", manifest.string()}, &status);
        ASSERT_EQ(status, 0) << "setting up the downloads list failed";

        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(app.Start({"--screen=480x640@192"}));
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        shot = app.Shot(home);
        ASSERT_EQ(app.Do("wait-idle"), "");
        rss.push_back(RssAnonKiB(app.Pid()));
        if (pool) {
            // The queued downloads really run: the seeder sends them data.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (pool->seeder->TotalUploaded() <= sent && std::chrono::steady_clock::now() < end)
                app.Do("wait-idle");
            EXPECT_GT(pool->seeder->TotalUploaded(), sent) << "no download received data from the seeder";
            sent = pool->seeder->TotalUploaded();
        }
        EXPECT_EQ(app.Exit(), 0);

        const std::string count = Setup(app, {"--count"}, &status);
        ASSERT_EQ(status, 0);
        const int n = std::stoi(count);
        EXPECT_EQ(n, pool ? kDownloads : 0) << "downloads listed by the program";
        listed = run == 0 ? n : std::min(listed, n);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(rss.begin(), rss.end());
    std::printf("start-up to first painted frame on the Torrents screen, %s: median %.0f ms (min %.0f, max %.0f "
                "over %zu runs); downloads listed: %d; idle RssAnon median %ld KiB\n"
                "  seeder sent %lld bytes to the running downloads; last screenshot: %s\n",
                what, ms[ms.size() / 2], ms.front(), ms.back(), ms.size(), listed, rss[rss.size() / 2],
                static_cast<long long>(sent), shot.c_str());
}

TEST(ProgramStartup, EmptyList)
{
    Measure("empty list", nullptr);
}

TEST(ProgramStartup, AThousandDownloads)
{
    const Pool pool;
    Measure("1000 downloads", &pool);
}

}  // namespace
