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
#include "tests/e2e/program/home_options.h"
#include "qvxdevice.h"

#include <libtorrent/torrent_info.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
        const bool done = state == "done";
        vqvObjectSPtr<qvDownload> d;
        d.New();
        d->m_strName = Utf8ToWString(name.c_str()).c_str();
        d->m_strInfoHash = qvxDownloads::InfoHashToHex(reinterpret_cast<const BYTE*>(info.info_hashes().v1.data()));
        d->m_strSavePath = Utf8ToWString(savePath.c_str()).c_str();
        d->m_nTotalSize = info.total_size();
        d->m_nTotalDone = done ? info.total_size() : 0;
        d->m_nNumPieces = info.num_pieces();
        d->m_nPieceLength = info.piece_length();
        d->m_nPiecesHave = done ? info.num_pieces() : 0;
        d->m_PieceMap.assign(static_cast<size_t>(info.num_pieces()), done ? 1 : 0);
        const lt::file_storage& fs = info.files();
        for (lt::file_index_t f(0); f < fs.end_file(); ++f) {
            DownloadFileEntry e;
            CString path = Utf8ToWString(fs.file_path(f).c_str()).c_str();
            path.Replace(L'/', L'\\');
            e.m_strPath = path;
            e.m_nSize = fs.file_size(f);
            e.m_nDone = done ? e.m_nSize : 0;
            e.m_nPieces = std::max(1, static_cast<int>((e.m_nSize + info.piece_length() - 1) / info.piece_length()));
            e.m_nPiecesDone = done ? e.m_nPieces : 0;
            e.m_nIndex = static_cast<int>(f);
            e.m_nPriority = 3;
            d->m_Files.push_back(e);
        }
        d->m_bCompleted = done ? TRUE : FALSE;
        d->m_bStopped = state == "run" ? FALSE : TRUE;
        d->m_nId = g_Downloads.m_nNextId++;
        d->m_AddedTime = added;
        ++added.dwLowDateTime;  // distinct, in list order
        std::filesystem::copy_file(torrent, DeviceToHostPath(d->GetTorrentFilePath()),
                                   std::filesystem::copy_options::overwrite_existing);
        g_Downloads.m_Downloads.push_back(d);
    }
    return g_Downloads.SaveList() ? 0 : 1;
}
