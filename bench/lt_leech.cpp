// A bare engine leecher with the tests' quiet settings (127.0.0.1 only, no
// DHT/LSD/UPnP/NAT-PMP, TCP only) and otherwise the engine's defaults. It stands in
// for the download manager in bench/transfer until the manager has a command-line
// driver of its own: same contract, download one torrent into a folder and exit 0
// once every piece is there and checked.
//
//   lt_leech TORRENT SAVE_DIR [--timeout SECONDS]
#include "swarm_settings.h"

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

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--timeout")) {
        std::fprintf(stderr, "usage: lt_leech TORRENT SAVE_DIR [--timeout SECONDS]\n");
        return 2;
    }
    const auto timeout = std::chrono::seconds(argc == 5 ? std::stol(argv[4]) : 600);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);

    lt::error_code ec;
    auto info = std::make_shared<lt::torrent_info>(std::string(argv[1]), ec);
    if (ec) {
        std::fprintf(stderr, "lt_leech: %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    lt::session session(lt::session_params(qvx::test::QuietSettings()));
    lt::add_torrent_params atp;
    atp.ti = info;
    atp.save_path = argv[2];
    atp.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
    lt::torrent_handle handle = session.add_torrent(std::move(atp), ec);
    if (ec) {
        std::fprintf(stderr, "lt_leech: cannot add: %s\n", ec.message().c_str());
        return 1;
    }

    int rc = 3;
    std::vector<lt::alert*> alerts;
    while (rc == 3) {
        if (std::chrono::steady_clock::now() - start > timeout) {
            std::fprintf(stderr, "lt_leech: time-out\n");
            rc = 2;
            break;
        }
        session.wait_for_alert(100ms);
        session.pop_alerts(&alerts);
        for (lt::alert* a : alerts) {
            if (lt::alert_cast<lt::torrent_finished_alert>(a)) {
                rc = 0;
            } else if (lt::alert_cast<lt::torrent_error_alert>(a) || lt::alert_cast<lt::file_error_alert>(a)) {
                std::fprintf(stderr, "lt_leech: %s\n", a->message().c_str());
                rc = 1;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const lt::torrent_status st = handle.status();
    std::fprintf(stderr, "lt_leech: %s, %lld payload bytes in %.2f s (%.1f MiB/s), TCP only\n",
                 rc == 0 ? "complete" : "incomplete", static_cast<long long>(st.total_payload_download), seconds,
                 static_cast<double>(st.total_payload_download) / (1024.0 * 1024.0) / seconds);
    return rc;
}
