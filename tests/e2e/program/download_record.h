// A download of the downloads list made from a .torrent as the add dialog makes
// it (its files and their piece counts by the product's own rule), for the tools
// that write a home before the program runs on it: the end-to-end tests'
// torrents_setup and the start-up benchmark's setup. The caller holds the
// manager's lock and saves the list.
#pragma once

#include "app/qvDownload.h"
#include "app/qvxDownloads.h"
#include "dialogs/CAddNewBtDownloadDlg.h"
#include "framework/qvUtils.h"
#include "qvxdevice.h"

#include <libtorrent/torrent_info.hpp>

#include <filesystem>
#include <string>

namespace qvx::test {

// The record of `info` named `name` (UTF-8), saving into the device folder
// `savePath`: every file at normal priority, nothing done, or everything done
// (every piece held, every file's bytes and pieces) when `done`. Running, not
// stopped; the caller sets the flags and the time it was added.
inline vqvObjectSPtr<qvDownload> DownloadRecord(const std::string& name, const lt::torrent_info& info,
                                                const std::string& savePath, bool done = false)
{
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
    CAddNewBtDownloadDlg::FillFileEntries(*d, info);
    for (DownloadFileEntry& e : d->m_Files) {
        e.m_nDone = done ? e.m_nSize : 0;
        e.m_nPiecesDone = done ? e.m_nPieces : 0;
    }
    d->m_bCompleted = done ? TRUE : FALSE;
    return d;
}

// Puts `d` at the end of the manager's list with the next id, and its .torrent
// (`torrent`, a host path) where the program keeps the download's stored copy.
inline void AppendToList(const vqvObjectSPtr<qvDownload>& d, const std::string& torrent)
{
    d->m_nId = g_Downloads.m_nNextId++;
    std::filesystem::copy_file(torrent, DeviceToHostPath(d->GetTorrentFilePath()),
                               std::filesystem::copy_options::overwrite_existing);
    g_Downloads.m_Downloads.push_back(d);
}

}  // namespace qvx::test
