// Prepares a home for the Torrents screen's end-to-end tests, run with the
// program's own environment (device root, config folder): quiet engine
// settings (listening on 127.0.0.1 only; no DHT, local discovery, UPnP or
// NAT-PMP), the Torrents screen as the start screen, and a downloads list with
// the given torrents, their stored copies in the data folder's Torrents folder.
//
//   torrents_setup [--stopped] [--log] [--done] [--last-save=FOLDER] [--sequential] PORT MAXDOWNLOADS
//                  [NAME TORRENT_HOST_PATH SAVE_DEVICE_PATH]...
//
// With --stopped every download starts stopped; with --log the program writes
// its log file (without the debug lines); with --done every download is
// complete; --last-save gives the last save folder (a device path), which the
// add and seeding dialogs offer; with --sequential every download fetches its
// pieces in order.
// It reads the list back with "--dump": one line per download in list order,
// "name paused stopped completed uploadLimit downloadLimit"; with "--dump-hashes"
// the info-hashes of each record and of its stored .torrent.
#include "app/qvDownload.h"
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "download_record.h"
#include "framework/qvUtils.h"
#include "home_options.h"
#include "qvxdevice.h"

#include <libtorrent/torrent_info.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Dump()
{
    // The flags as the program left them: the loader would mark every download
    // stopped after a run that did not end cleanly, and this one never loaded
    // the settings that say how the last run ended.
    g_Options.bCrash = 0;
    if (!g_Downloads.LoadList(0))
        return 1;
    for (const auto& d : g_Downloads.m_Downloads) {
        std::printf("%s %d %d %d %d %d\n", WideToUtf8(d->m_strName).c_str(), d->m_bPaused ? 1 : 0,
                    d->m_bStopped ? 1 : 0, d->m_bCompleted ? 1 : 0, d->m_nUploadLimit, d->m_nDownloadLimit);
    }
    return 0;
}

// "name recordhash storedhash" per download in list order: the info-hash the
// record names and that of the .torrent stored under the record's name.
int DumpHashes()
{
    g_Options.bCrash = 0;
    if (!g_Downloads.LoadList(0))
        return 1;
    for (const auto& d : g_Downloads.m_Downloads) {
        lt::error_code ec;
        lt::torrent_info info(DeviceToHostPath(d->GetTorrentFilePath()), ec);
        const std::string stored =
            ec ? std::string("-")
               : WideToUtf8(qvxDownloads::InfoHashToHex(reinterpret_cast<const BYTE*>(info.info_hashes().v1.data())));
        std::printf("%s %s %s\n", WideToUtf8(d->m_strName).c_str(), WideToUtf8(d->m_strInfoHash).c_str(),
                    stored.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--dump")
        return Dump();
    if (argc >= 2 && std::string(argv[1]) == "--dump-hashes")
        return DumpHashes();
    bool stopped = false, log = false, done = false, sequential = false;
    std::string lastSave;
    for (; argc >= 2 && std::string(argv[1]).rfind("--", 0) == 0; --argc, ++argv) {
        const std::string option = argv[1];
        if (option == "--stopped")
            stopped = true;
        else if (option == "--log")
            log = true;
        else if (option == "--done")
            done = true;
        else if (option == "--sequential")
            sequential = true;
        else if (option.rfind("--last-save=", 0) == 0)
            lastSave = option.substr(12);
        else
            break;
    }
    if (argc < 3 || (argc - 3) % 3 != 0) {
        std::fprintf(stderr, "usage: %s PORT MAXDOWNLOADS [NAME TORRENT SAVEPATH]...\n", argv[0]);
        return 2;
    }
    g_Options.Load();
    SetHomeOptions(static_cast<DWORD>(std::atoi(argv[1])), static_cast<DWORD>(std::atoi(argv[2])));
    if (log)
        g_Options.bDebugLog = 1;
    if (!lastSave.empty())
        g_Options.strLastSavePath = Utf8ToWString(lastSave.c_str()).c_str();
    g_Options.Save();

    CreateDirectoryChain(GetTorrentsFolder());
    std::lock_guard<std::recursive_mutex> lock(g_Downloads.m_Lock);
    for (int i = 3; i + 2 < argc; i += 3) {
        lt::error_code ec;
        lt::torrent_info info(argv[i + 1], ec);
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", argv[i + 1], ec.message().c_str());
            return 1;
        }
        vqvObjectSPtr<qvDownload> d = qvx::test::DownloadRecord(argv[i], info, argv[i + 2], done);
        d->m_bStopped = stopped ? TRUE : FALSE;
        d->m_bSequential = sequential ? TRUE : FALSE;
        GetSystemTimeAsFileTime(&d->m_AddedTime);
        d->m_AddedTime.dwLowDateTime += static_cast<DWORD>(i);
        qvx::test::AppendToList(d, argv[i + 1]);
    }
    return g_Downloads.SaveList() ? 0 : 1;
}
