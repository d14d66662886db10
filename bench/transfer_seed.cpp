// The seeding side of bench/transfer: writes a deterministic payload, starts a
// tracker that names exactly the peers listed in DIR/peers (see transfer_common.h),
// makes the torrent announcing to it, and seeds it from N engine sessions, each
// listening on its own loopback address (127.0.0.2, 127.0.0.3, ...) so that a
// downloader keeping to one connection per address still sees them all. It then
// seeds until it is told to stop (SIGTERM, SIGINT), its parent dies, or its life
// time runs out.
//
//   transfer_seed --dir DIR [--size-mib N] [--piece-kib K] [--seeders N] [--lifetime SECONDS]
//
// The seeders are built from the engine's high-performance seed preset with the
// tests' quiet keys, and take the payload as complete (it was just written from
// its generator), so no run pays for a check. DIR/ready is written (atomically)
// once every seeder listens; it holds key=value lines: torrent, payload (the
// torrent's top folder), bytes, tracker, peers (the file the tracker reads) and
// seeders (their endpoints, comma-separated). The tracker names nobody until the
// caller writes the peers file.
#include "swarm.h"
#include "swarm_settings.h"
#include "transfer_common.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

[[noreturn]] void Usage()
{
    std::fprintf(stderr,
                 "usage: transfer_seed --dir DIR [--size-mib N] [--piece-kib K] [--seeders N] [--lifetime SECONDS]\n");
    std::exit(2);
}

double Since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

struct SeedSession {
    std::unique_ptr<lt::session> session;
    lt::torrent_handle handle;
    std::string endpoint;
};

SeedSession StartSeeder(const std::string& address, const std::shared_ptr<const lt::torrent_info>& info,
                        const fs::path& savePath)
{
    lt::settings_pack pack = lt::high_performance_seed();
    qvx::test::MakeQuiet(pack, address);
    SeedSession s;
    s.session = std::make_unique<lt::session>(lt::session_params(std::move(pack)));
    lt::add_torrent_params atp;
    atp.ti = std::make_shared<lt::torrent_info>(*info);
    atp.save_path = savePath.string();
    atp.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
    atp.have_pieces.resize(info->num_pieces(), true);
    s.handle = s.session->add_torrent(std::move(atp));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        const int port = s.session->listen_port();
        const lt::torrent_status st = s.handle.status({});
        if (st.errc)
            throw std::runtime_error("seeder on " + address + ": " + st.errc.message());
        if (port != 0 && st.state == lt::torrent_status::seeding) {
            s.endpoint = address + ":" + std::to_string(port);
            return s;
        }
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("seeder on " + address + " not seeding in time");
        std::this_thread::sleep_for(10ms);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path dir;
    std::uint64_t sizeMib = 1024;
    int pieceKib = 1024;
    int seeders = 1;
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
        else if (a == "--seeders")
            seeders = std::stoi(argv[++i]);
        else if (a == "--lifetime")
            lifetime = std::stol(argv[++i]);
        else
            Usage();
    }
    if (dir.empty() || sizeMib < 8 || pieceKib < 16 || lifetime < 1 || seeders < 1 || seeders > 200)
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

        const fs::path peers = dir / "peers";
        std::ofstream(peers, std::ios::trunc).flush();
        qvx::bench::ListTracker tracker(peers);
        t = std::chrono::steady_clock::now();
        qvx::test::TorrentOptions options;
        options.pieceSize = pieceKib * 1024;
        options.trackers = {tracker.AnnounceUrl()};
        const fs::path torrent = dir / "qvx-bench.torrent";
        const std::string hash = qvx::test::MakeTorrent(payload, torrent, options);
        std::fprintf(stderr, "transfer_seed: torrent %s hashed in %.1f s\n", hash.c_str(), Since(t));

        auto info = std::make_shared<const lt::torrent_info>(torrent.string());
        std::vector<SeedSession> sessions;
        std::string endpoints;
        for (int i = 0; i < seeders; ++i) {
            sessions.push_back(StartSeeder("127.0.0." + std::to_string(2 + i), info, payload.parent_path()));
            endpoints += (i ? "," : "") + sessions.back().endpoint;
        }
        std::uint64_t bytes = 0;
        for (const auto& f : layout)
            bytes += f.size;
        {
            std::ofstream out(dir / "ready.new", std::ios::trunc);
            out << "torrent=" << torrent.string() << "\n"
                << "payload=" << payload.string() << "\n"
                << "bytes=" << bytes << "\n"
                << "tracker=" << tracker.AnnounceUrl() << "\n"
                << "peers=" << peers.string() << "\n"
                << "seeders=" << endpoints << "\n";
        }
        fs::rename(dir / "ready.new", dir / "ready");
        std::fprintf(stderr, "transfer_seed: seeding on %s, tracker %s\n", endpoints.c_str(),
                     tracker.AnnounceUrl().c_str());

        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
        for (;;) {
            const auto left = end - std::chrono::steady_clock::now();
            if (left <= std::chrono::seconds(0)) {
                std::fprintf(stderr, "transfer_seed: life time over\n");
                break;
            }
            timespec wait{1, 0};
            if (::sigtimedwait(&stop, nullptr, &wait) > 0)
                break;
        }
        std::int64_t uploaded = 0;
        for (const auto& s : sessions)
            uploaded += s.handle.status({}).total_payload_upload;
        std::fprintf(stderr, "transfer_seed: stopping after %lld bytes uploaded, %ld announces\n",
                     static_cast<long long>(uploaded), tracker.Announces());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "transfer_seed: %s\n", e.what());
        return 1;
    }
    return 0;
}
