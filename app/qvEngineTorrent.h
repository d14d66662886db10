// The engine side of a qvDownload, for the few app/ files that talk to the engine
// (the record's own engine files and the download manager). Costly to compile:
// include it only where a handle or a status field is used.
#pragma once

#include <libtorrent/file_storage.hpp>
#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>

#include <memory>
#include <string>
#include <vector>

#include "app/qvDownload.h"

struct qvEngineTorrent {
    // The torrent in the engine; invalid while it is not there.
    lt::torrent_handle m_Handle;
    // The status as the last qvDownload::Refresh copied it (the engine's default
    // status before the first). Replaced only under qvDownload::m_Lock.
    lt::torrent_status m_Status;
    // The torrent's files beneath its save folder (EngineFilePaths, sorted), and
    // the folders that hold them (sorted, each once), kept from the handle's
    // arrival: the worker's passes look through them for links.
    std::shared_ptr<const std::vector<std::string>> m_Paths;
    std::shared_ptr<const std::vector<std::string>> m_Folders;
};

// The torrent's files as the engine opens them beneath its save folder: paths
// relative to it, '/'-separated, pad files (never written) left out.
std::vector<std::string> EngineFilePaths(const lt::file_storage& files);

// Looks for links from the device root down to enginePath (a host folder) and
// beneath it on the way to each of `entries` (as EngineFilePaths gives them) and
// at the entries themselves. TRUE when there is none. Otherwise either *link is
// the device path of the one found (*beneath: below enginePath, not at it or
// above), or *reason says in the user's words why the look could not be
// finished (GetLastError() its cause): an answer not had is no "no link".
BOOL EngineEntriesHoldNoLink(const std::string& enginePath, const std::vector<std::string>& entries, CString* link,
                             BOOL* beneath, CString* reason);

// The engine's state as the record's codes 0-6 (DOWNLOAD_STATE_*). The engine's
// state 7 (checking resume data, its first state) reads as checking files.
int EngineStateCode(lt::torrent_status::state_t state);

// Why the engine could not go on with a download's files.
enum {
    FILE_FAILURE_OTHER = 0,
    FILE_FAILURE_NO_ROOM = 1,    // the disk is full
    FILE_FAILURE_TOO_LARGE = 2,  // a file would grow past the file-size limit
};

// The FILE_FAILURE_* of an error the engine met on a download's files; a cause
// found is kept in the download until the user resumes it. The engine's mapped
// files turn the end of the room into more than "no space": the next access to
// a page a write could not get room for (reading the piece back to check it)
// fails as a memory access ("bad address"), and a file a size limit kept from
// its size cannot be mapped ("invalid argument"). Either follows the cause
// already seen, or is the disk's end of room when the save folder's disk has
// less than a piece free, or the size limit's when a file of the download is
// larger than the limit.
int FileFailureOf(qvDownload& download, const lt::error_code& error);

// A save folder or other device path as the engine wants it: the host path, with
// "/" separators and every link on the way taken by where it leads (the engine
// opens what lies beneath by path, so the path it keeps holds no link). Empty when
// the path leads outside the device.
std::string EnginePathFromDevicePath(const CString& devicePath);
