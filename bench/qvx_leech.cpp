// The download manager, headless: g_Downloads with its worker downloads one
// torrent into a folder and the program exits 0 once the download is complete,
// after the same final saving (resume data, list file, DHT state) as the real
// program's end. The client under test in bench/transfer.
//
//   qvx_leech TORRENT SAVE_DIR [--timeout SECONDS] [--stall SECONDS] [--report FILE]
//             [--utp] [--set KEY=VALUE]...
//   qvx_leech --seed TORRENT SAVE_DIR --listen ADDRESS --ready FILE [--timeout SECONDS]
//
// SAVE_DIR becomes the device root, and the program's data folder, settings and
// credential files live in SAVE_DIR/.qvx, so nothing of the user's is touched.
// The settings are the defaults except that the engine listens on 127.0.0.1 (or
// ADDRESS) and DHT, local service discovery, UPnP and NAT-PMP stay off. Transfers
// use TCP only unless --utp is given (the benchmark's seeders speak TCP only).
// It gives up (exit 2) on time-out or when nothing arrived for the stall time
// (default 60 s); --report writes the transfer's times (see transfer_common.h),
// taken from the engine's own count every 10 ms. --set passes an engine setting
// by its name before the download starts, to try a configuration out.
// Seeding (--seed), the files under SAVE_DIR are added as the seeding dialog adds
// them (complete, each piece checked the first time it is read); once the torrent
// seeds, "endpoint=ADDRESS:PORT" goes to FILE, and it seeds until SIGTERM or the
// time-out.
#include "app/qvDownload.h"
#include "app/qvxDownloads.h"
#include "app/qvxEngineSession.h"
#include "app/qvxOptions.h"
#include "dialogs/CAddNewBtDownloadDlg.h"
#include "framework/qvUtils.h"
#include "qvxdevice.h"
#include "transfer_common.h"

#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

volatile sig_atomic_t g_stop = 0;
extern "C" void OnStop(int)
{
    g_stop = 1;
}

// "name=value" as an engine setting; false when the name is unknown.
bool AddSetting(lt::settings_pack& pack, const std::string& kv)
{
    const auto eq = kv.find('=');
    if (eq == std::string::npos)
        return false;
    const int key = lt::setting_by_name(kv.substr(0, eq));
    if (key < 0)
        return false;
    const std::string value = kv.substr(eq + 1);
    switch (key & lt::settings_pack::type_mask) {
    case lt::settings_pack::string_type_base: pack.set_str(key, value); break;
    case lt::settings_pack::int_type_base: pack.set_int(key, std::stoi(value)); break;
    case lt::settings_pack::bool_type_base: pack.set_bool(key, value == "1" || value == "true"); break;
    default: return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    long timeoutSeconds = 600, stallSeconds = 60;
    bool utp = false, seed = false;
    std::string report, listen = "127.0.0.1", ready;
    lt::settings_pack trial;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--timeout" && i + 1 < argc)
            timeoutSeconds = std::stol(argv[++i]);
        else if (arg == "--stall" && i + 1 < argc)
            stallSeconds = std::stol(argv[++i]);
        else if (arg == "--report" && i + 1 < argc)
            report = argv[++i];
        else if (arg == "--listen" && i + 1 < argc)
            listen = argv[++i];
        else if (arg == "--ready" && i + 1 < argc)
            ready = argv[++i];
        else if (arg == "--set" && i + 1 < argc) {
            if (!AddSetting(trial, argv[++i])) {
                std::fprintf(stderr, "qvx_leech: not an engine setting: %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--utp")
            utp = true;
        else if (arg == "--seed")
            seed = true;
        else if (arg.rfind("--", 0) != 0)
            args.push_back(arg);
        else {
            std::fprintf(stderr, "qvx_leech: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (args.size() != 2 || (seed && ready.empty())) {
        std::fprintf(stderr, "usage: qvx_leech TORRENT SAVE_DIR [--timeout SECONDS] [--stall SECONDS] [--report FILE] "
                             "[--utp] [--set KEY=VALUE]...\n"
                             "       qvx_leech --seed TORRENT SAVE_DIR --listen ADDRESS --ready FILE "
                             "[--timeout SECONDS]\n");
        return 2;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::signal(SIGTERM, OnStop);
    ::signal(SIGINT, OnStop);
    qvx::bench::ProgressWatch watch(std::chrono::seconds{stallSeconds});

    const fs::path torrent = fs::absolute(args[0]);
    const fs::path saveDir = fs::absolute(args[1]);
    const fs::path state = saveDir / ".qvx";
    fs::create_directories(state / "config");
    fs::create_directories(state / "run");
    ::setenv("QVX_DEVICE_ROOT", saveDir.c_str(), 1);
    ::setenv("QVX_CONFIG_DIR", (state / "config").c_str(), 1);
    ::setenv("QVX_RUNTIME_DIR", (state / "run").c_str(), 1);

    lt::error_code ec;
    lt::torrent_info info(torrent.string(), ec);
    if (ec) {
        std::fprintf(stderr, "qvx_leech: %s: %s\n", torrent.c_str(), ec.message().c_str());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    g_Options.strDataFolder = L"\\.qvx\\";
    g_Options.bDHT = 0;
    g_Options.bLSD = 0;
    g_Options.bUpnp = 0;
    g_Options.bNatPmp = 0;
    g_Options.strLPAddress = CString(Utf8ToWString(listen.c_str()).c_str());
    g_Options.dwLP = 0;  // any free port
    if (!utp) {
        lt::settings_pack tcpOnly;
        tcpOnly.set_bool(lt::settings_pack::enable_outgoing_utp, false);
        tcpOnly.set_bool(lt::settings_pack::enable_incoming_utp, false);
        g_Downloads.m_pEngine->Apply(tcpOnly);
    }
    g_Downloads.m_pEngine->Apply(trial);

    // What the add dialog does: the .torrent copied into the torrents folder under
    // the torrent's name, one file entry per file at normal priority.
    vqvObjectSPtr<qvDownload> download;
    download.New();
    download->m_strName = CString(Utf8ToWString(info.name().c_str()).c_str()) + L".torrent";
    const lt::sha1_hash hash = info.info_hashes().get_best();
    download->m_strInfoHash = qvxDownloads::InfoHashToHex(reinterpret_cast<const BYTE*>(hash.data()));
    download->m_strSavePath = L"\\";
    CAddNewBtDownloadDlg::FillFileEntries(*download, info);
    for (DownloadFileEntry& entry : download->m_Files)
        entry.m_nPriority = 4;
    download->m_nTotalSize = info.total_size();
    download->m_nNumPieces = info.num_pieces();
    download->m_nPieceLength = info.piece_length();
    download->m_PieceMap.assign(static_cast<size_t>(info.num_pieces()), 0);
    fs::copy_file(torrent, fs::path(DeviceToHostPath(download->GetTorrentFilePath())),
                  fs::copy_options::overwrite_existing);
    if (seed)
        download->BuildSeedResumeData(info, L"\\");

    g_Downloads.AddDownload(download, FALSE);
    watch.Added();
    int rc = 3;
    bool readyWritten = false;
    while (rc == 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The engine's own count, so that the first and last byte are not seen
        // late by the worker's pacing.
        const lt::torrent_handle handle = download->GetHandle();
        const lt::torrent_status st = handle.is_valid() ? handle.status({}) : lt::torrent_status();
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(timeoutSeconds)) {
            std::fprintf(stderr, "qvx_leech: time-out\n");
            rc = 2;
        } else if (seed) {
            if (g_stop) {
                rc = 0;
            } else if (!readyWritten && handle.is_valid() && st.state == lt::torrent_status::seeding &&
                       g_Downloads.m_pEngine->m_Session.listen_port() != 0) {
                {
                    std::ofstream out(ready + ".new", std::ios::trunc);
                    out << "endpoint=" << listen << ":" << g_Downloads.m_pEngine->m_Session.listen_port() << "\n";
                }
                fs::rename(ready + ".new", ready);
                readyWritten = true;
            }
        } else if (!watch.Poll(st.total_payload_download, handle.is_valid() && st.is_finished)) {
            std::fprintf(stderr, "qvx_leech: stalled, nothing arrived for %ld s\n", stallSeconds);
            rc = 2;
        } else if (download->m_bCompleted) {
            rc = 0;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const INT64 bytes = download->GetTotalDownloaded();
    g_Downloads.Shutdown();
    if (seed) {
        std::fprintf(stderr, "qvx_leech: seeded for %.2f s\n", seconds);
        return rc;
    }
    if (!report.empty())
        watch.Report().Write(report);
    std::fprintf(stderr, "qvx_leech: %s, %lld payload bytes in %.2f s (%.1f MiB/s), %s\n",
                 rc == 0 ? "complete" : "incomplete", static_cast<long long>(bytes), seconds,
                 static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds, utp ? "uTP and TCP" : "TCP only");
    return rc;
}
