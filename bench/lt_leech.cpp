// A bare engine client with the tests' quiet settings (127.0.0.1 only, no
// DHT/LSD/UPnP/NAT-PMP, TCP only) and otherwise the engine's defaults: the raw
// client bench/transfer measures the download manager against.
//
//   lt_leech TORRENT SAVE_DIR [--timeout SECONDS] [--stall SECONDS] [--report FILE]
//   lt_leech --seed TORRENT SAVE_DIR --listen ADDRESS --ready FILE [--timeout SECONDS]
//
// Downloading, it fetches TORRENT into SAVE_DIR and exits 0 once every piece is
// there and checked; 2 on time-out or when nothing arrived for the stall time
// (default 60 s). --report writes the transfer's times (see transfer_common.h).
// Seeding (--seed), it seeds the complete files under SAVE_DIR, taken in seed
// mode (each piece checked the first time it is read), listens on ADDRESS (any
// port), writes "endpoint=ADDRESS:PORT" to FILE once it seeds, and seeds until
// SIGTERM or the time-out.
#include "swarm_settings.h"
#include "transfer_common.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

using namespace std::chrono_literals;

namespace {

volatile sig_atomic_t g_stop = 0;
extern "C" void OnStop(int)
{
    g_stop = 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    long timeoutSeconds = 600, stallSeconds = 60;
    std::string report, listen, ready;
    bool seed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seed")
            seed = true;
        else if (a == "--timeout" && i + 1 < argc)
            timeoutSeconds = std::stol(argv[++i]);
        else if (a == "--stall" && i + 1 < argc)
            stallSeconds = std::stol(argv[++i]);
        else if (a == "--report" && i + 1 < argc)
            report = argv[++i];
        else if (a == "--listen" && i + 1 < argc)
            listen = argv[++i];
        else if (a == "--ready" && i + 1 < argc)
            ready = argv[++i];
        else if (a.rfind("--", 0) != 0)
            args.push_back(a);
        else
            args.clear(), i = argc;
    }
    if (args.size() != 2 || (seed && (listen.empty() || ready.empty()))) {
        std::fprintf(stderr, "usage: lt_leech TORRENT SAVE_DIR [--timeout SECONDS] [--stall SECONDS] [--report FILE]\n"
                             "       lt_leech --seed TORRENT SAVE_DIR --listen ADDRESS --ready FILE [--timeout SECONDS]\n");
        return 2;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::signal(SIGTERM, OnStop);
    ::signal(SIGINT, OnStop);
    qvx::bench::ProgressWatch watch(std::chrono::seconds{stallSeconds});
    const auto timeout = std::chrono::seconds(timeoutSeconds);

    lt::error_code ec;
    auto info = std::make_shared<lt::torrent_info>(args[0], ec);
    if (ec) {
        std::fprintf(stderr, "lt_leech: %s: %s\n", args[0].c_str(), ec.message().c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    lt::session session{lt::session_params(qvx::test::QuietSettings(seed ? listen : "127.0.0.1"))};
    lt::add_torrent_params atp;
    atp.ti = info;
    atp.save_path = args[1];
    atp.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
    if (seed)
        atp.flags |= lt::torrent_flags::seed_mode;
    lt::torrent_handle handle = session.add_torrent(std::move(atp), ec);
    if (ec) {
        std::fprintf(stderr, "lt_leech: cannot add: %s\n", ec.message().c_str());
        return 1;
    }
    watch.Added();

    int rc = 3;
    bool readyWritten = false;
    std::vector<lt::alert*> alerts;
    while (rc == 3) {
        if (std::chrono::steady_clock::now() - start > timeout) {
            std::fprintf(stderr, "lt_leech: time-out\n");
            rc = 2;
            break;
        }
        session.wait_for_alert(seed ? 100ms : 10ms);
        session.pop_alerts(&alerts);
        for (lt::alert* a : alerts) {
            if (lt::alert_cast<lt::torrent_error_alert>(a) || lt::alert_cast<lt::file_error_alert>(a)) {
                std::fprintf(stderr, "lt_leech: %s\n", a->message().c_str());
                rc = 1;
            }
        }
        const lt::torrent_status st = handle.status({});
        if (seed) {
            if (g_stop)
                rc = 0;
            else if (!readyWritten && st.state == lt::torrent_status::seeding && session.listen_port() != 0) {
                {
                    std::ofstream out(ready + ".new", std::ios::trunc);
                    out << "endpoint=" << listen << ":" << session.listen_port() << "\n";
                }
                std::filesystem::rename(ready + ".new", ready);
                readyWritten = true;
            }
            continue;
        }
        if (!watch.Poll(st.total_payload_download, st.is_finished)) {
            std::fprintf(stderr, "lt_leech: stalled, nothing arrived for %ld s\n", stallSeconds);
            rc = 2;
        } else if (st.is_finished) {
            rc = 0;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const lt::torrent_status st = handle.status({});
    if (seed) {
        std::fprintf(stderr, "lt_leech: seeded %lld payload bytes in %.2f s\n",
                     static_cast<long long>(st.total_payload_upload), seconds);
        return rc;
    }
    if (!report.empty())
        watch.Report().Write(report);
    std::fprintf(stderr, "lt_leech: %s, %lld payload bytes in %.2f s (%.1f MiB/s), TCP only\n",
                 rc == 0 ? "complete" : "incomplete", static_cast<long long>(st.total_payload_download), seconds,
                 static_cast<double>(st.total_payload_download) / (1024.0 * 1024.0) / seconds);
    return rc;
}
