// The download manager, headless: g_Downloads with its worker downloads one
// torrent into a folder and the program exits 0 once the download is complete,
// after the same final saving (resume data, list file, DHT state) as the real
// program's end. The downloader under test in bench/transfer.
//
//   qvx_leech TORRENT SAVE_DIR [--timeout SECONDS] [--utp]
//
// SAVE_DIR becomes the device root, and the program's data folder, settings and
// credential files live in SAVE_DIR/.qvx, so nothing of the user's is touched.
// The settings are the defaults except that the engine listens on 127.0.0.1 and
// DHT, local service discovery, UPnP and NAT-PMP stay off. Transfers use TCP
// only unless --utp is given (the benchmark's seeder and aria2c speak TCP only).
#include "app/qvDownload.h"
#include "app/qvxDownloads.h"
#include "app/qvxEngineSession.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"
#include "qvxdevice.h"

#include <libtorrent/torrent_info.hpp>

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qvx_leech TORRENT SAVE_DIR [--timeout SECONDS] [--utp]\n");
        return 2;
    }
    long timeoutSeconds = 600;
    bool utp = false;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--timeout" && i + 1 < argc)
            timeoutSeconds = std::stol(argv[++i]);
        else if (arg == "--utp")
            utp = true;
        else {
            std::fprintf(stderr, "qvx_leech: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);

    const fs::path torrent = fs::absolute(argv[1]);
    const fs::path saveDir = fs::absolute(argv[2]);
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
    g_Options.strLPAddress = L"127.0.0.1";
    g_Options.dwLP = 0;  // any free port
    if (!utp) {
        lt::settings_pack tcpOnly;
        tcpOnly.set_bool(lt::settings_pack::enable_outgoing_utp, false);
        tcpOnly.set_bool(lt::settings_pack::enable_incoming_utp, false);
        g_Downloads.m_pEngine->Apply(tcpOnly);
    }

    // What the add dialog does: the .torrent copied into the torrents folder under
    // the torrent's name, one file entry per file at normal priority.
    vqvObjectSPtr<qvDownload> download;
    download.New();
    download->m_strName = CString(Utf8ToWString(info.name().c_str()).c_str()) + L".torrent";
    const lt::sha1_hash hash = info.info_hashes().get_best();
    download->m_strInfoHash = qvxDownloads::InfoHashToHex(reinterpret_cast<const BYTE*>(hash.data()));
    download->m_strSavePath = L"\\";
    for (int i = 0; i < info.num_files(); ++i) {
        DownloadFileEntry entry;
        CString path(Utf8ToWString(info.files().file_path(lt::file_index_t(i)).c_str()).c_str());
        path.Replace(L'/', L'\\');
        entry.m_strPath = path;
        entry.m_nSize = info.files().file_size(lt::file_index_t(i));
        entry.m_nIndex = i;
        entry.m_nPriority = 4;
        download->m_Files.push_back(entry);
    }
    download->m_nTotalSize = info.total_size();
    download->m_nNumPieces = info.num_pieces();
    download->m_nPieceLength = info.piece_length();
    download->m_PieceMap.assign(static_cast<size_t>(info.num_pieces()), 0);
    fs::copy_file(torrent, fs::path(DeviceToHostPath(download->GetTorrentFilePath())),
                  fs::copy_options::overwrite_existing);

    g_Downloads.AddDownload(download, FALSE);
    int rc = 3;
    while (rc == 3) {
        if (download->m_bCompleted)
            rc = 0;
        else if (std::chrono::steady_clock::now() - start > std::chrono::seconds(timeoutSeconds))
            rc = 2;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const INT64 bytes = download->GetTotalDownloaded();
    g_Downloads.Shutdown();
    std::fprintf(stderr, "qvx_leech: %s, %lld payload bytes in %.2f s (%.1f MiB/s), %s\n",
                 rc == 0 ? "complete" : "time-out", static_cast<long long>(bytes), seconds,
                 static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds, utp ? "uTP and TCP" : "TCP only");
    return rc;
}
