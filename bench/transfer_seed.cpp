// The seeding side of bench/transfer: writes a deterministic payload, makes its
// torrent, starts opentracker and a seeding engine session on 127.0.0.1, then
// reports where everything is and seeds until it is told to stop (SIGTERM, SIGINT),
// its parent dies, or its life time runs out.
//
//   transfer_seed --dir DIR [--size-mib N] [--piece-kib K] [--lifetime SECONDS]
//
// DIR/ready is written (atomically) once the seeder has announced; it holds
// key=value lines: torrent, payload (the torrent's top folder), bytes, tracker,
// seeder.
#include "swarm.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Usage()
{
    std::fprintf(stderr, "usage: transfer_seed --dir DIR [--size-mib N] [--piece-kib K] [--lifetime SECONDS]\n");
    std::exit(2);
}

double Since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path dir;
    std::uint64_t sizeMib = 1024;
    int pieceKib = 1024;
    long lifetime = 3600;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            Usage();
        if (a == "--dir")
            dir = argv[++i];
        else if (a == "--size-mib")
            sizeMib = std::stoull(argv[++i]);
        else if (a == "--piece-kib")
            pieceKib = std::stoi(argv[++i]);
        else if (a == "--lifetime")
            lifetime = std::stol(argv[++i]);
        else
            Usage();
    }
    if (dir.empty() || sizeMib < 8 || pieceKib < 16 || lifetime < 1)
        Usage();

    // Goes when the benchmark script goes, however it ends.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        return 1;
    // Blocked before any thread starts, so that every thread inherits the mask and
    // the signals wait for sigtimedwait() below.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    try {
        dir = fs::absolute(dir);
        fs::create_directories(dir);
        const std::uint64_t mib = 1024 * 1024;
        const std::vector<qvx::test::PayloadFile> layout = {
            {"big.bin", sizeMib / 2 * mib},
            {"part/middle.bin", (sizeMib - sizeMib / 2 - sizeMib / 8) * mib},
            {"part/small.bin", sizeMib / 8 * mib},
        };
        const fs::path payload = dir / "payload" / "qvx-bench";

        auto t = std::chrono::steady_clock::now();
        qvx::test::MakePayload(payload, layout, 2024);
        std::fprintf(stderr, "transfer_seed: payload of %llu MiB written in %.1f s\n",
                     static_cast<unsigned long long>(sizeMib), Since(t));

        qvx::test::Tracker tracker(dir / "tracker", {}, std::chrono::seconds(lifetime + 60));
        t = std::chrono::steady_clock::now();
        qvx::test::TorrentOptions options;
        options.pieceSize = pieceKib * 1024;
        options.trackers = {tracker.AnnounceUrl()};
        const fs::path torrent = dir / "qvx-bench.torrent";
        const std::string hash = qvx::test::MakeTorrent(payload, torrent, options);
        std::fprintf(stderr, "transfer_seed: torrent %s hashed in %.1f s\n", hash.c_str(), Since(t));
        tracker.Allow(hash);

        qvx::test::Seeder seeder(torrent, payload.parent_path());
        std::uint64_t bytes = 0;
        for (const auto& f : layout)
            bytes += f.size;
        {
            std::ofstream out(dir / "ready.new", std::ios::trunc);
            out << "torrent=" << torrent.string() << "\n"
                << "payload=" << payload.string() << "\n"
                << "bytes=" << bytes << "\n"
                << "tracker=" << tracker.AnnounceUrl() << "\n"
                << "seeder=" << seeder.Endpoint() << "\n";
        }
        fs::rename(dir / "ready.new", dir / "ready");
        std::fprintf(stderr, "transfer_seed: seeding on %s, tracker %s\n", seeder.Endpoint().c_str(),
                     tracker.AnnounceUrl().c_str());

        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
        for (;;) {
            const auto left = end - std::chrono::steady_clock::now();
            if (left <= std::chrono::seconds(0)) {
                std::fprintf(stderr, "transfer_seed: life time over\n");
                break;
            }
            timespec wait{std::min<long>(1, std::chrono::duration_cast<std::chrono::seconds>(left).count() + 1), 0};
            const int sig = ::sigtimedwait(&stop, nullptr, &wait);
            if (sig > 0)
                break;
            if (!tracker.Running()) {
                std::fprintf(stderr, "transfer_seed: opentracker ended\n");
                break;
            }
        }
        std::fprintf(stderr, "transfer_seed: stopping after %lld bytes uploaded\n",
                     static_cast<long long>(seeder.TotalUploaded()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "transfer_seed: %s\n", e.what());
        return 1;
    }
    return 0;
}
