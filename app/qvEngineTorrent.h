// The engine side of a qvDownload, for the few app/ files that talk to the engine
// (the record's own engine files and the download manager). Costly to compile:
// include it only where a handle or a status field is used.
#pragma once

#include <libtorrent/torrent_handle.hpp>
#include <libtorrent/torrent_status.hpp>

#include "app/qvDownload.h"

struct qvEngineTorrent {
    // The torrent in the engine; invalid while it is not there.
    lt::torrent_handle m_Handle;
    // The status as the last qvDownload::Refresh copied it (the engine's default
    // status before the first). Replaced only under qvDownload::m_Lock.
    lt::torrent_status m_Status;
};

// The engine's state as the record's codes 0-6 (DOWNLOAD_STATE_*). The engine's
// state 7 (checking resume data, its first state) reads as checking files.
int EngineStateCode(lt::torrent_status::state_t state);

// A save folder or other device path as the engine wants it: the host path, with
// "/" separators and every link on the way taken by where it leads (the engine
// opens what lies beneath by path, so the path it keeps holds no link). Empty when
// the path leads outside the device.
std::string EnginePathFromDevicePath(const CString& devicePath);
