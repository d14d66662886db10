// Prepares a home for the start-up benchmark, run in the program's own
// environment (device root, config folder): quiet engine settings on 127.0.0.1,
// the Torrents screen as the start screen, and a downloads list written by the
// download manager itself, each download with its stored .torrent, so that the
// program's loader keeps every one.
//
//   program_startup_setup PORT MAXDOWNLOADS MANIFEST
//       MANIFEST: one download a line, "STATE<TAB>NAME<TAB>TORRENT<TAB>SAVEPATH",
//       STATE one of run (queued to download), stopped, done (complete and
//       stopped); TORRENT a host path, SAVEPATH a device folder.
//   program_startup_setup --count
//       Loads the list as the program does and prints how many downloads it holds.
#include "app/qvDownload.h"
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"
#include "tests/e2e/program/download_record.h"
#include "tests/e2e/program/home_options.h"
#include "qvxdevice.h"

#include <libtorrent/torrent_info.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--count") {
        // The flags as the program left them: this run never read the settings
        // that say whether the last run ended cleanly.
        g_Options.bCrash = 0;
        if (!g_Downloads.LoadList(0))
            return 1;
        std::printf("%zu\n", g_Downloads.m_Downloads.size());
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PORT MAXDOWNLOADS MANIFEST | --count\n", argv[0]);
        return 2;
    }
    g_Options.Load();
    SetHomeOptions(static_cast<DWORD>(std::atoi(argv[1])), static_cast<DWORD>(std::atoi(argv[2])));
    g_Options.Save();

    CreateDirectoryChain(GetTorrentsFolder());
    std::ifstream manifest(argv[3]);
    std::lock_guard<std::recursive_mutex> lock(g_Downloads.m_Lock);
    FILETIME added;
    GetSystemTimeAsFileTime(&added);
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream fields(line);
        std::string state, name, torrent, savePath;
        if (!std::getline(fields, state, '\t') || !std::getline(fields, name, '\t') ||
            !std::getline(fields, torrent, '\t') || !std::getline(fields, savePath, '\t')) {
            std::fprintf(stderr, "bad manifest line: %s\n", line.c_str());
            return 1;
        }
        lt::error_code ec;
        lt::torrent_info info(torrent, ec);
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", torrent.c_str(), ec.message().c_str());
            return 1;
        }
        vqvObjectSPtr<qvDownload> d = qvx::test::DownloadRecord(name, info, savePath, state == "done");
        d->m_bStopped = state == "run" ? FALSE : TRUE;
        d->m_AddedTime = added;
        ++added.dwLowDateTime;  // distinct, in list order
        qvx::test::AppendToList(d, torrent);
    }
    return g_Downloads.SaveList() ? 0 : 1;
}
