// Engine alerts: each alert of interest becomes an event in the download it is
// about and a debug line in the log, plus the few side effects that belong to it
// (a finished torrent's connection limit, storing resume data, the final removal
// of a stopped torrent, dropping a failing tracker). Runs on the worker thread.
#include "app/qvxDownloads.h"

#include "app/qvxLogger.h"
#include "app/qvxEngineSession.h"
#include "app/qvEngineTorrent.h"
#include "framework/qvUtils.h"
#include "res/resource-app.h"
#include "res/resource.h"

#include <libtorrent/alert_types.hpp>
#include <libtorrent/write_resume_data.hpp>

#include <algorithm>
#include <cerrno>
#include <exception>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// A finished torrent only seeds: it keeps this many connections at most.
const int kFinishedMaxConnections = 30;

CString FromUtf8(const std::string& text)
{
    return CString(Utf8ToWString(text.c_str()).c_str());
}

// A string-table text filled with printf rules (the texts are ours; what comes
// from outside is only ever an argument).
CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

void qvxDownloads::HandleAlert(lt::alert* pAlert)
{
    if (!pAlert)
        return;
    AlertEvent event;
    event.m_strMessage = pAlert->message();

    if (auto* finished = lt::alert_cast<lt::torrent_finished_alert>(pAlert)) {
        event.m_Handle = finished->handle;
        try {
            finished->handle.set_max_connections(kFinishedMaxConnections);
            finished->handle.save_resume_data();
        } catch (const std::exception&) {
        }
        event.m_nType = ALERT_EVENT_FINISHED;
    } else if (lt::alert_cast<lt::portmap_error_alert>(pAlert) || lt::alert_cast<lt::portmap_alert>(pAlert)) {
        theApp.Log(LOG_DEBUG, L"%s", (LPCWSTR)FromUtf8(event.m_strMessage));
        return;
    } else if (auto* saved = lt::alert_cast<lt::save_resume_data_alert>(pAlert)) {
        event.m_Handle = saved->handle;
        event.m_nType = ALERT_EVENT_RESUME_SAVED;
        StoreResumeData(saved->handle, lt::write_resume_data_buf(saved->params));
        // The engine removes a torrent in its own time, so the handle still tests
        // valid here: a stopped download's last data gets no event.
        if (RemoveIfStopped(saved->handle))
            return;
    } else if (auto* failed = lt::alert_cast<lt::save_resume_data_failed_alert>(pAlert)) {
        event.m_Handle = failed->handle;
        event.m_nType = ALERT_EVENT_RESUME_FAILED;
        if (RemoveIfStopped(failed->handle))
            return;
    } else if (auto* announce = lt::alert_cast<lt::tracker_announce_alert>(pAlert)) {
        event.m_Handle = announce->handle;
        event.m_nType = ALERT_EVENT_TRACKER_ANNOUNCE;
    } else if (auto* fileError = lt::alert_cast<lt::file_error_alert>(pAlert)) {
        event.m_Handle = fileError->handle;
        event.m_nType = ALERT_EVENT_FILE_ERROR;
        event.m_FileError = fileError->error;
    } else if (auto* tracker = dynamic_cast<lt::tracker_alert const*>(pAlert)) {
        event.m_Handle = tracker->handle;
        event.m_nType = ALERT_EVENT_TRACKER;
        // Every tracker alert's message names its tracker, the successful replies'
        // too: only an error is a reason to drop the tracker.
        event.m_bTrackerFailed = lt::alert_cast<lt::tracker_error_alert>(pAlert) != nullptr;
    } else if (auto* urlSeed = lt::alert_cast<lt::url_seed_alert>(pAlert)) {
        event.m_Handle = urlSeed->handle;
        event.m_nType = ALERT_EVENT_URL_SEED;
        event.m_pszUrl = urlSeed->server_url();
    } else if (auto* moved = lt::alert_cast<lt::storage_moved_alert>(pAlert)) {
        event.m_Handle = moved->handle;
        event.m_nType = ALERT_EVENT_STORAGE_MOVED;
        ApplyMoveAnswer(pAlert);
    } else if (auto* moveFailed = lt::alert_cast<lt::storage_moved_failed_alert>(pAlert)) {
        // The failure is told in our words, with device paths; the event says
        // the same.
        event.m_Handle = moveFailed->handle;
        event.m_nType = ALERT_EVENT_STORAGE_MOVED;
        CString told;
        ApplyMoveAnswer(pAlert, &told);
        if (!told.IsEmpty()) {
            event.m_nType = ALERT_EVENT_MOVE_FAILED;
            event.m_strMessage = WideToUtf8(told);
        }
    } else if (auto* deleted = lt::alert_cast<lt::torrent_deleted_alert>(pAlert)) {
        event.m_Handle = deleted->handle;
        event.m_nType = ALERT_EVENT_TORRENT_DELETED;
    } else if (auto* priorities = lt::alert_cast<lt::file_prio_alert>(pAlert)) {
        KeepTheUsersPriorities(priorities->handle);
        ReconnectWhenWantedAgain(priorities->handle);
        return;
    } else {
        return;
    }

    if (event.m_Handle.is_valid())
        AddDownloadEvent(event.m_Handle, event);
}

void qvxDownloads::KeepTheUsersPriorities(const lt::torrent_handle& handle)
{
    // The engine hands each change of file priorities to one of its disk
    // threads and keeps what the last one to finish returns: two changes in
    // flight at once (two quick choices, a resume right after an add) may end
    // with the older. Each answer is checked against the user's choice, and a
    // different one is sent again; pad files are the engine's own.
    vqvObjectSPtr<qvDownload> download;
    {
        Guard lock(m_Lock);
        const int index = IndexOfHandle(handle);
        if (index < 0)
            return;
        download = m_Downloads[static_cast<size_t>(index)];
    }
    try {
        const std::shared_ptr<const lt::torrent_info> info = handle.torrent_file();
        if (!info)
            return;
        const std::vector<lt::download_priority_t> wanted = download->WantedFilePriorities();
        const std::vector<lt::download_priority_t> held = handle.get_file_priorities();
        const lt::file_storage& files = info->files();
        if (wanted.size() != static_cast<size_t>(files.num_files()) || held.size() != wanted.size())
            return;
        bool same = true;
        for (const lt::file_index_t i : files.file_range())
            same = same && (files.pad_file_at(i) || held[static_cast<size_t>(i)] == wanted[static_cast<size_t>(i)]);
        if (same) {
            download->m_nPriorityRetries = 0;
        } else if (download->m_nPriorityRetries++ < 3) {
            theApp.Log(LOG_DEBUG, L"File priorities sent again: the engine kept an older change");
            handle.prioritize_files(wanted);
        }
    } catch (const std::exception&) {
    }
}

void qvxDownloads::ReconnectWhenWantedAgain(const lt::torrent_handle& handle)
{
    // When a torrent finishes, the engine drops its connections to seeds and,
    // at its next look for peers, counts the peers it may connect to with the
    // seeds left out. A file wanted again makes it a download once more, but
    // the count stays as it was (none, when only seeds are known), and the
    // engine looks for peers only while that count says there is one: it would
    // never connect to a seed again, a forced announce included, until a peer
    // it did not know comes along. Called once the engine has taken the new
    // priorities (its alert).
    {
        // Only the user's change on a finished torrent: the priorities every add
        // gives would otherwise drop the peers a fresh download is meeting.
        Guard lock(m_Lock);
        const int index = IndexOfHandle(handle);
        if (index < 0 || !m_Downloads[static_cast<size_t>(index)]->m_bWantedAfterFinish.exchange(false))
            return;
    }
    try {
        if (!qvDownload::LookForPeersAnew(handle, handle.status({})))
            return;
        // A download again: the finished torrent's connection limit gives way
        // to a download's.
        handle.set_max_connections(static_cast<int>(g_Options.dwTorrentMaxConnection));
        theApp.Log(LOG_DEBUG, L"Looking for peers again: a file is wanted after the download finished");
    } catch (const std::exception&) {
    }
}

namespace {

// Why the engine could not move a download's files to target, in a user's
// words. Called before what the move left there is removed.
CString MoveFailureCause(const lt::error_code& error, const CString& target, INT64 pieceLength)
{
    // The engine copies through mapped files, and the end of the room shows as
    // a memory access that failed ("bad address"): with less than a piece left
    // on the target's disk, that is what it met.
    ULARGE_INTEGER available;
    if (error == boost::system::errc::bad_address && GetDiskFreeSpaceExW(target, &available, nullptr, nullptr) &&
        static_cast<INT64>(available.QuadPart) < std::max<INT64>(pieceLength, 16 * 1024))
        return qvxDownloads::FileErrorText(ERROR_DISK_FULL);
    // The engine refuses to replace a file at the target without an error of
    // its own.
    if (!error || error == boost::system::errc::file_exists)
        return LoadText(IDS_MOVE_TARGET_HOLDS_FILES);
    if (error.category() == boost::system::generic_category() || error.category() == boost::system::system_category()) {
        switch (error.value()) {
        case ENOSPC:
        case EDQUOT: return qvxDownloads::FileErrorText(ERROR_DISK_FULL);
        case EACCES:
        case EPERM:
        case EROFS: return qvxDownloads::FileErrorText(ERROR_ACCESS_DENIED);
        case ENOENT:
        case ENOTDIR: return qvxDownloads::FileErrorText(ERROR_PATH_NOT_FOUND);
        case ENAMETOOLONG: return qvxDownloads::FileErrorText(ERROR_FILENAME_EXCED_RANGE);
        case EMFILE:
        case ENFILE: return qvxDownloads::FileErrorText(ERROR_TOO_MANY_OPEN_FILES);
        case ENOMEM: return qvxDownloads::FileErrorText(ERROR_NOT_ENOUGH_MEMORY);
        default: break;
        }
    }
    return FromUtf8(error.message());
}

}  // namespace

CString qvxDownloads::FolderText(const CString& folder)
{
    if (folder.GetLength() > 1 && folder.Right(1) == L"\\")
        return folder.Left(folder.GetLength() - 1);
    return folder;
}

bool qvxDownloads::ApplyMoveAnswer(lt::alert* pAlert, CString* pstrTold)
{
    lt::torrent_handle handle;
    bool moved = false;
    std::string path;
    lt::error_code error;
    if (auto* done = lt::alert_cast<lt::storage_moved_alert>(pAlert)) {
        handle = done->handle;
        moved = true;
        path = done->storage_path();
    } else if (auto* failed = lt::alert_cast<lt::storage_moved_failed_alert>(pAlert)) {
        handle = failed->handle;
        error = failed->error;
    } else {
        return false;
    }
    vqvObjectSPtr<qvDownload> download;
    CString target;
    std::vector<CString> present;
    {
        Guard lock(m_Lock);
        const int index = IndexOfHandle(handle);
        if (index < 0)
            return true;
        download = m_Downloads[static_cast<size_t>(index)];
        {
            std::lock_guard<std::recursive_mutex> downloadLock(download->m_Lock);
            target = download->m_strMoveTarget;
            present = download->m_MoveTargetPresent;
        }
        download->MoveStorageDone(moved, path);
    }
    if (moved || target.IsEmpty())
        return true;
    CString name;
    CString source;
    INT64 pieceLength = 0;
    {
        std::lock_guard<std::recursive_mutex> downloadLock(download->m_Lock);
        name = download->m_strName;
        source = download->m_strSavePath;
        pieceLength = download->m_nPieceLength;
    }
    const CString cause = MoveFailureCause(error, target, pieceLength);
    // The engine leaves behind what it copied before the failure, and a part of
    // the file it was copying: on a full disk, they would keep it full.
    download->RemoveMoveLeftovers(target, present);
    CString told;
    told.Format(LoadText(IDS_MOVE_FAILED_LOG), static_cast<LPCWSTR>(name), static_cast<LPCWSTR>(FolderText(target)),
                static_cast<LPCWSTR>(cause), static_cast<LPCWSTR>(FolderText(source)));
    theApp.Log(LOG_ERROR, L"%s", static_cast<LPCWSTR>(told));
    CString message;
    message.Format(LoadText(IDS_MOVE_FAILED), static_cast<LPCWSTR>(name), static_cast<LPCWSTR>(FolderText(target)),
                   static_cast<LPCWSTR>(cause));
    TellView(message);
    if (pstrTold)
        *pstrTold = told;
    return true;
}

bool qvxDownloads::RemoveIfStopped(const lt::torrent_handle& handle)
{
    // A torrent no longer in the handle map was stopped: it stayed in the engine,
    // paused, only until its resume data came. Its files stay.
    Guard lock(m_Lock);
    for (const auto& entry : m_pEngine->m_Handles) {
        if (entry.second == handle)
            return false;
    }
    try {
        m_pEngine->m_Session.remove_torrent(handle);
    } catch (const std::exception&) {
    }
    return true;
}

void qvxDownloads::AddDownloadEvent(const lt::torrent_handle& handle, const AlertEvent& event)
{
    Guard lock(m_Lock);
    if (!handle.is_valid())
        return;
    const int index = IndexOfHandle(handle);
    if (index < 0)
        return;
    vqvObjectSPtr<qvDownload> download = m_Downloads[static_cast<size_t>(index)];
    const CString name = download->m_strName;
    const CString message = FromUtf8(event.m_strMessage);

    DownloadEvent item;
    switch (event.m_nType) {
    case ALERT_EVENT_FILE_ERROR:
        item.m_strText = LoadText(IDS_LOG_FILE_ERROR);
        {
            // The copy of the engine's status learns of the error now, not at the
            // download's next refresh: the row and Pause go by that copy, and the
            // user who reads the line below may tap Pause before that refresh.
            std::lock_guard<std::recursive_mutex> downloadLock(download->m_Lock);
            if (!download->m_pEngine->m_Status.errc)
                download->m_pEngine->m_Status.errc = event.m_FileError;
        }
        theApp.Log(LOG_DEBUG, L"File Error raised for %s", (LPCWSTR)name);
        // The engine has stopped the torrent: the user is told why, not only
        // at the debug level, once for each cause (the engine's message names
        // the file).
        {
            CString told;
            // A file-size limit stops writes as a full disk does (the row says
            // "Disk Full" for both); the line names which.
            const int failure = FileFailureOf(*download, event.m_FileError);
            if (failure == FILE_FAILURE_TOO_LARGE)
                told.Format(LoadText(IDS_LOG_STOPPED_FILE_TOO_LARGE), (LPCWSTR)name);
            else if (failure == FILE_FAILURE_NO_ROOM)
                told.Format(LoadText(IDS_LOG_STOPPED_DISK_FULL), (LPCWSTR)name);
            else
                told.Format(LoadText(IDS_LOG_STOPPED), (LPCWSTR)name, (LPCWSTR)message);
            std::vector<CString>& toldBefore = download->m_FileErrorsTold;
            const size_t kMaxCauses = 16;
            if (std::find(toldBefore.begin(), toldBefore.end(), told) == toldBefore.end() &&
                toldBefore.size() < kMaxCauses) {
                toldBefore.push_back(told);
                theApp.Log(LOG_ERROR, L"%s", (LPCWSTR)told);
            }
        }
        break;
    case ALERT_EVENT_TRACKER_ANNOUNCE:
        if (!download->GetHandle().is_valid())
            return;
        item.m_strText.Format(LoadText(IDS_LOG_TRACKER_ANNOUNCE), (LPCWSTR)download->GetCurrentTracker());
        theApp.Log(LOG_DEBUG, L"%s:Connecting Tracker, Tracker Announce", (LPCWSTR)name);
        break;
    case ALERT_EVENT_TRACKER:
        item.m_strText.Format(LoadText(IDS_LOG_TRACKER_RESPONSE), (LPCWSTR)message);
        theApp.Log(LOG_DEBUG, L"Tracker Response:%s", (LPCWSTR)message);
        if (event.m_bTrackerFailed)
            download->SkipFailingTracker(event.m_strMessage);
        break;
    case ALERT_EVENT_URL_SEED: {
        const CString url = FromUtf8(event.m_pszUrl);
        item.m_strText.Format(LoadText(IDS_LOG_URL_SEED), (LPCWSTR)url);
        theApp.Log(LOG_DEBUG, L"URL Seed for %s for %s", (LPCWSTR)url, (LPCWSTR)name);
        break;
    }
    case ALERT_EVENT_FINISHED:
        item.m_strText = LoadText(IDS_LOG_DOWNLOAD_DONE);
        item.m_bFinished = TRUE;
        theApp.Log(LOG_DEBUG, L"%s downloading done", (LPCWSTR)name);
        break;
    case ALERT_EVENT_RESUME_SAVED:
        item.m_strText = LoadText(IDS_LOG_SAVING_DATA);
        item.m_bResumeData = TRUE;
        theApp.Log(LOG_DEBUG, L"%s is saving data", (LPCWSTR)name);
        break;
    case ALERT_EVENT_RESUME_FAILED:
        item.m_strText = LoadText(IDS_LOG_RESUME_CHECK_FAILED);
        item.m_bResumeData = TRUE;
        theApp.Log(LOG_DEBUG, L"Integrity check failed for %s backup data", (LPCWSTR)name);
        break;
    case ALERT_EVENT_STORAGE_MOVED:
        item.m_strText = message;
        theApp.Log(LOG_DEBUG, L"%s:Move Storage Event:%s", (LPCWSTR)name, (LPCWSTR)message);
        break;
    case ALERT_EVENT_MOVE_FAILED:
        item.m_strText = message;  // logged when the answer came
        break;
    case ALERT_EVENT_TORRENT_DELETED:
        item.m_strText = message;
        theApp.Log(LOG_DEBUG, L"%s:%s", (LPCWSTR)name, (LPCWSTR)message);
        break;
    default:
        return;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    SystemTimeToFileTime(&now, &item.m_Time);
    download->m_Events.Add(item);
}
