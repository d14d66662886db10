// The download record: construction, the handle it keeps while in the engine, the
// accessors over the cached engine status, the state predicates and the display
// texts.
//
// Every accessor takes m_Lock while it reads the cache: Refresh replaces the whole
// status (texts, the piece bitfield, 64-bit counters) on the worker thread while
// the user-interface thread reads it. Engine calls made here are guarded: a torrent
// may leave the engine between the validity check and the call, and the engine
// then throws; the accessor falls back to its not-in-the-engine answer.
#include "app/qvDownload.h"

#include <afxdisp.h>

#include "app/qvxLogger.h"
#include "app/qvEngineTorrent.h"
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"
#include "res/resource-app.h"
#include "qvxdevice.h"

#include <libtorrent/torrent_info.hpp>
#include <sys/resource.h>

#include <algorithm>
#include <exception>
#include <filesystem>

using Guard = std::lock_guard<std::recursive_mutex>;

int EngineStateCode(lt::torrent_status::state_t state)
{
    switch (state) {
    case lt::torrent_status::checking_files:
    case lt::torrent_status::checking_resume_data:
        return DOWNLOAD_STATE_CHECKING_FILES;
    case lt::torrent_status::downloading_metadata:
        return DOWNLOAD_STATE_DOWNLOADING_METADATA;
    case lt::torrent_status::downloading:
        return DOWNLOAD_STATE_DOWNLOADING;
    case lt::torrent_status::finished:
        return DOWNLOAD_STATE_FINISHED;
    case lt::torrent_status::seeding:
        return DOWNLOAD_STATE_SEEDING;
    default:
        break;
    }
    // The codes the engine keeps for compatibility: 0 queued for checking, 6 allocating.
    int code = static_cast<int>(state);
    return code == DOWNLOAD_STATE_ALLOCATING ? DOWNLOAD_STATE_ALLOCATING : DOWNLOAD_STATE_QUEUED_FOR_CHECKING;
}

std::string EnginePathFromDevicePath(const CString& devicePath)
{
    CString path = devicePath;
    path.Replace(L'/', L'\\');
    return DeviceToResolvedHostPath(path);
}

namespace {

// The device path of a host entry that may itself be a link: its folder's device
// path and its own name, the link not followed.
CString DevicePathOfEntry(const std::string& host)
{
    const size_t slash = host.rfind('/');
    if (slash == std::string::npos)
        return CString(Utf8ToWString(host.c_str()).c_str());
    CString path(HostToDevicePath(slash == 0 ? "/" : host.substr(0, slash)).c_str());
    if (path.Right(1) != L"\\")
        path += L"\\";
    path += Utf8ToWString(host.substr(slash + 1).c_str()).c_str();
    return path;
}

}  // namespace

BOOL EngineEntriesHoldNoLink(const std::string& enginePath, const std::vector<std::string>& entries, CString* link,
                             BOOL* beneath, CString* reason)
{
    link->Empty();
    reason->Empty();
    *beneath = FALSE;
    std::string where;
    const pl::LinkLook look = pl::LookForLinks(enginePath, entries, &where);
    if (look == pl::LinkLook::NoLink)
        return TRUE;
    if (look == pl::LinkLook::NotKnown) {
        // The caller may ask what kept the look from an answer.
        const DWORD error = GetLastError();
        *reason = qvxDownloads::FileErrorText(error);
        SetLastError(error);
        return FALSE;
    }
    std::string folder = enginePath;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    *beneath = where.size() > folder.size();
    *link = DevicePathOfEntry(where);
    return FALSE;
}

qvDownload::qvDownload()
    : m_bSequential(FALSE),
      m_bInSession(FALSE),
      m_bCompleted(FALSE),
      m_bSelected(FALSE),
      m_bMarkedForDelete(FALSE),
      m_bPaused(FALSE),
      m_bStopped(FALSE),
      m_dwStorageMode(g_Options.dwAT),
      m_nTotalSize(0),
      m_nTotalDone(0),
      m_nTotalDownloaded(0),
      m_nTotalUploaded(0),
      m_nUploadLimit(-1),
      m_nDownloadLimit(-1),
      m_nNumPieces(0),
      m_nPiecesHave(0),
      m_nPieceLength(0),
      m_CreationDate{},
      m_bHold(FALSE),
      m_nId(0),
      m_AddedTime{0, 0},
      m_pEngine(std::make_unique<qvEngineTorrent>())
{
}

qvDownload::~qvDownload() = default;

// ---------------------------------------------------------------------------------
// The handle

void qvDownload::AttachHandle(const lt::torrent_handle& handle)
{
    if (!handle.is_valid())
        return;
    // Asked before the lock is taken: the engine answers from its own thread.
    // Sorted once here, the list is walked folder by folder at every pass.
    auto paths = std::make_shared<std::vector<std::string>>();
    try {
        if (const auto info = handle.torrent_file())
            *paths = EngineFilePaths(info->files());
    } catch (const std::exception&) {
    }
    std::sort(paths->begin(), paths->end());
    auto folders = std::make_shared<std::vector<std::string>>();
    for (const std::string& path : *paths) {
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            folders->push_back(path.substr(0, slash));
    }
    std::sort(folders->begin(), folders->end());
    folders->erase(std::unique(folders->begin(), folders->end()), folders->end());
    Guard lock(m_Lock);
    m_pEngine->m_Handle = handle;
    m_pEngine->m_Paths = paths->empty() ? nullptr : std::move(paths);
    m_pEngine->m_Folders = std::move(folders);
    m_nLinkLookNext = 0;
    m_bInSession = TRUE;
    m_strMoveTarget.Empty();  // a move of an earlier stay in the engine is over
    m_FileErrorsTold.clear();  // a new stay in the engine: its errors are news
    m_nWriteFailure = FILE_FAILURE_OTHER;
    m_bLinkLookFailing = FALSE;
}

void qvDownload::DetachHandle()
{
    Guard lock(m_Lock);
    m_pEngine->m_Handle = lt::torrent_handle();
    m_bInSession = FALSE;
}

lt::torrent_handle qvDownload::GetHandle()
{
    Guard lock(m_Lock);
    return m_pEngine->m_Handle;
}

BOOL qvDownload::IsHandleValid()
{
    Guard lock(m_Lock);
    return m_pEngine->m_Handle.is_valid();
}

BOOL qvDownload::Refresh()
{
    lt::torrent_handle handle = GetHandle();
    if (!handle.is_valid())
        return TRUE;
    lt::torrent_status status;
    try {
        // The engine answers from its own thread: never hold our lock while it does.
        status = handle.status();
    } catch (const std::exception&) {
        return TRUE;
    }
    // A link planted in place of the folder the engine writes to (or of one on
    // the way), or of any folder or file of the torrent, stops the download before
    // more of its writes follow it. Told by PauseAtLink, only when it does pause
    // it. A look that cannot be finished now (too many files open for a moment)
    // is no link: it is tried again at the next pass, and only one that keeps
    // failing stops the download.
    BOOL pathsSound = TRUE;
    BOOL peersFailedMeanwhile = FALSE;
    BOOL shortagePassed = FALSE;
    if (!status.save_path.empty()) {
        CString link;
        CString reason;
        BOOL beneath = FALSE;
        const std::shared_ptr<const std::vector<std::string>> paths = EnginePaths();
        std::shared_ptr<const std::vector<std::string>> folders;
        size_t first = 0;
        {
            Guard lock(m_Lock);
            folders = m_pEngine->m_Folders;
            first = m_nLinkLookNext;
        }
        BOOL clear = TRUE;
        if (paths->size() <= kLinkLookFilesPerPass || !folders) {
            clear = EngineEntriesHoldNoLink(status.save_path, *paths, &link, &beneath, &reason);
        } else {
            // A torrent of many files: every folder at every pass, and the
            // files a slice at a time, all of them within a few passes. One
            // look per file costs about as much as the engine's own open.
            std::vector<std::string> look = *folders;
            for (size_t k = 0; k < kLinkLookFilesPerPass; ++k)
                look.push_back((*paths)[(first + k) % paths->size()]);
            clear = EngineEntriesHoldNoLink(status.save_path, look, &link, &beneath, &reason);
            Guard lock(m_Lock);
            m_nLinkLookNext = (first + kLinkLookFilesPerPass) % paths->size();
        }
        const DWORD now = GetTickCount();
        Guard lock(m_Lock);
        if (clear) {
            // What kept the look from finishing (too few descriptors, most
            // likely) kept the engine from reaching its peers too.
            peersFailedMeanwhile = m_bLinkLookFailing;
            m_bLinkLookFailing = FALSE;
            // The look just opened what it needed: descriptors are to be had
            // again, and the engine's stop for want of them was passing.
            shortagePassed = status.errc == std::errc::too_many_files_open ||
                             status.errc == std::errc::too_many_files_open_in_system;
        } else if (reason.IsEmpty()) {
            pathsSound = FALSE;
        } else if (!m_bLinkLookFailing) {
            m_bLinkLookFailing = TRUE;
            m_dwLinkLookFailingSince = now;
        } else if (static_cast<DWORD>(now - m_dwLinkLookFailingSince) >= kLinkLookGraceMs) {
            pathsSound = FALSE;
        }
    }
    try {
        if (shortagePassed) {
            // Back in the engine's queue, which starts it when it has room; the
            // log line of the stop stays the only one for this cause.
            handle.clear_error();
            // The peers it failed to reach meanwhile would wait a minute.
            LookForPeersAnew(handle, status);
            CString name;
            {
                Guard lock(m_Lock);
                name = m_strName;
            }
            theApp.Log(LOG_DEBUG, L"%s goes on: files can be opened again", static_cast<LPCWSTR>(name));
        } else if (peersFailedMeanwhile && LookForPeersAnew(handle, status)) {
            theApp.Log(LOG_DEBUG, L"Looking for peers again: the download's files could not be looked at for a while");
        }
    } catch (const std::exception&) {
    }
    {
        Guard lock(m_Lock);
        m_pEngine->m_Status = std::move(status);
        m_nPiecesHave = m_pEngine->m_Status.num_pieces;
        FollowEngineSavePath();
    }
    UpdateFileProgress();
    UpdatePieceMap();
    return pathsSound;
}

bool qvDownload::LookForPeersAnew(const lt::torrent_handle& handle, const lt::torrent_status& status)
{
    // Also while paused (the engine's queue may hold it back): it asks the
    // trackers when it runs again.
    if (status.is_finished || status.list_peers <= status.num_peers)
        return false;
    lt::torrent_handle(handle).clear_peers();
    handle.force_reannounce(0, -1, lt::torrent_handle::ignore_min_interval);
    handle.force_dht_announce();
    return true;
}

void qvDownload::PauseAtLink()
{
    std::string enginePath;
    {
        Guard lock(m_Lock);
        enginePath = m_pEngine->m_Status.save_path;
    }
    if (enginePath.empty() || EngineFolderHoldsNoLink(enginePath, kLinkPaused))
        return;  // the paths are sound again
    const lt::torrent_handle handle = GetHandle();
    try {
        handle.unset_flags(lt::torrent_flags::auto_managed);
        handle.pause();
        handle.save_resume_data();
    } catch (const std::exception&) {
    }
    {
        Guard lock(m_Lock);
        m_bLinkLookFailing = FALSE;
    }
    m_bPaused = TRUE;
}

std::shared_ptr<const std::vector<std::string>> qvDownload::EnginePaths()
{
    lt::torrent_handle handle;
    {
        Guard lock(m_Lock);
        if (m_pEngine->m_Paths)
            return m_pEngine->m_Paths;
        handle = m_pEngine->m_Handle;
    }
    auto paths = std::make_shared<std::vector<std::string>>();
    try {
        if (const auto info = handle.torrent_file())
            *paths = EngineFilePaths(info->files());
    } catch (const std::exception&) {
    }
    std::sort(paths->begin(), paths->end());
    return paths;
}

BOOL qvDownload::EngineFolderHoldsNoLink(const std::string& enginePath, UINT outcome, LPCWSTR folder)
{
    const std::shared_ptr<const std::vector<std::string>> paths = EnginePaths();
    CString link;
    CString reason;
    BOOL beneath = FALSE;
    if (EngineEntriesHoldNoLink(enginePath, *paths, &link, &beneath, &reason))
        return TRUE;
    CString outcomeText;
    outcomeText.LoadString(outcome);
    CString name;
    CString shown = folder;
    {
        Guard lock(m_Lock);
        name = m_strName;
        if (!folder)
            shown = m_strSavePath;
    }
    if (beneath) {
        theApp.LogResource(LOG_ERROR, IDS_LOG_LINK_PATH_IS_LINK, static_cast<LPCWSTR>(name), static_cast<LPCWSTR>(outcomeText),
                           static_cast<LPCWSTR>(link));
    } else if (reason.IsEmpty()) {
        theApp.LogResource(LOG_ERROR, IDS_LOG_LINK_FOLDER_IS_LINK, static_cast<LPCWSTR>(name), static_cast<LPCWSTR>(outcomeText),
                           static_cast<LPCWSTR>(shown));
    } else {
        theApp.LogResource(LOG_ERROR, IDS_LOG_LINK_FOLDER_UNCHECKED, static_cast<LPCWSTR>(name), static_cast<LPCWSTR>(outcomeText),
                           static_cast<LPCWSTR>(shown), static_cast<LPCWSTR>(reason));
    }
    return FALSE;
}

// Outside a move the record follows the folder the engine actually uses (a move
// whose answer was lost, for one); during a move, the answer decides.
void qvDownload::FollowEngineSavePath()
{
    const std::string& engine = m_pEngine->m_Status.save_path;
    // During a move the engine's answer (MoveStorageDone) decides.
    if (engine.empty() || !m_strMoveTarget.IsEmpty())
        return;
    auto normal = [](const std::string& path) {
        std::string text = std::filesystem::path(path).lexically_normal().string();
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        return text;
    };
    if (normal(engine) == normal(EnginePathFromDevicePath(m_strSavePath)))
        return;
    std::wstring device = HostToDevicePath(engine);
    if (device.empty())
        return;
    CString folder(device.c_str());
    if (folder.Right(1) != L"\\")
        folder += L"\\";
    m_strSavePath = folder;
}

// ---------------------------------------------------------------------------------
// Accessors

int qvDownload::GetListPeers()
{
    Guard lock(m_Lock);
    return IsHandleValid() ? m_pEngine->m_Status.list_peers : 0;
}

int qvDownload::GetListSeeds()
{
    Guard lock(m_Lock);
    return IsHandleValid() ? m_pEngine->m_Status.list_seeds : 0;
}

int qvDownload::GetNumPeers()
{
    Guard lock(m_Lock);
    return IsHandleValid() ? m_pEngine->m_Status.num_peers : 0;
}

int qvDownload::GetNumSeeds()
{
    Guard lock(m_Lock);
    return IsHandleValid() ? m_pEngine->m_Status.num_seeds : 0;
}

int qvDownload::GetPiecesHave()
{
    Guard lock(m_Lock);
    return IsHandleValid() ? m_pEngine->m_Status.num_pieces : 0;
}

int qvDownload::GetLastPiecesHave()
{
    Guard lock(m_Lock);
    if (IsHandleValid())
        m_nPiecesHave = m_pEngine->m_Status.num_pieces;
    return m_nPiecesHave;
}

INT64 qvDownload::GetTotalSize()
{
    return m_nTotalSize;
}

INT64 qvDownload::GetTotalDone()
{
    Guard lock(m_Lock);
    if (IsHandleValid())
        m_nTotalDone = m_pEngine->m_Status.total_done;
    return m_nTotalDone;
}

INT64 qvDownload::GetTotalDownloaded()
{
    Guard lock(m_Lock);
    if (IsHandleValid())
        m_nTotalDownloaded = m_pEngine->m_Status.total_payload_download;
    return m_nTotalDownloaded;
}

INT64 qvDownload::GetTotalUploaded()
{
    Guard lock(m_Lock);
    if (IsHandleValid())
        m_nTotalUploaded = m_pEngine->m_Status.total_payload_upload;
    return m_nTotalUploaded;
}

float qvDownload::GetProgress()
{
    Guard lock(m_Lock);
    if (IsHandleValid())
        return m_pEngine->m_Status.progress;
    if (m_nTotalSize == 0)
        return 0.0f;
    return static_cast<float>(m_nTotalDone) / static_cast<float>(m_nTotalSize);
}

float qvDownload::GetDownloadRate()
{
    Guard lock(m_Lock);
    return static_cast<float>(m_pEngine->m_Status.download_payload_rate);
}

float qvDownload::GetUploadRate()
{
    Guard lock(m_Lock);
    return static_cast<float>(m_pEngine->m_Status.upload_payload_rate);
}

int qvDownload::GetActiveTime()
{
    Guard lock(m_Lock);
    return static_cast<int>(m_pEngine->m_Status.active_duration.count());
}

void qvDownload::ApplyDownloadLimit()
{
    lt::torrent_handle handle = GetHandle();
    if (!handle.is_valid())
        return;
    try {
        // The engine reads 0 as unlimited; our "none" is -1.
        handle.set_download_limit(m_nDownloadLimit < 0 ? 0 : m_nDownloadLimit);
    } catch (const std::exception&) {
    }
}

void qvDownload::ApplyUploadLimit()
{
    lt::torrent_handle handle = GetHandle();
    if (!handle.is_valid())
        return;
    try {
        handle.set_upload_limit(m_nUploadLimit < 0 ? 0 : m_nUploadLimit);
    } catch (const std::exception&) {
    }
}

int qvDownload::GetQueuePosition()
{
    lt::torrent_handle handle = GetHandle();
    if (!handle.is_valid())
        return 0;
    try {
        return static_cast<int>(handle.queue_position());
    } catch (const std::exception&) {
        return 0;
    }
}

void qvDownload::MoveQueuePosition(int how)
{
    lt::torrent_handle handle = GetHandle();
    if (!handle.is_valid())
        return;
    try {
        switch (how) {
        case 0:
            handle.queue_position_up();
            break;
        case 1:
            handle.queue_position_top();
            break;
        case 2:
            handle.queue_position_down();
            break;
        case 3:
            handle.queue_position_bottom();
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
    }
}

int qvDownload::GetState()
{
    Guard lock(m_Lock);
    return IsHandleValid() ? EngineStateCode(m_pEngine->m_Status.state) : 0;
}

int qvDownload::GetEngineError()
{
    Guard lock(m_Lock);
    if (!IsHandleValid())
        return DOWNLOAD_ERROR_NONE;
    const lt::error_code& error = m_pEngine->m_Status.errc;
    // The engine answers a write that failed for want of room by only
    // uploading (it never sets an error for it), and we never ask for that mode.
    if (!error && (m_pEngine->m_Status.flags & lt::torrent_flags::upload_mode))
        return DOWNLOAD_ERROR_DISK_FULL;
    if (!error)
        return DOWNLOAD_ERROR_NONE;
    // A file-size limit stops writes just as a full disk does.
    return FileFailureOf(*this, error) == FILE_FAILURE_OTHER ? DOWNLOAD_ERROR_OTHER : DOWNLOAD_ERROR_DISK_FULL;
}

namespace {

// The largest file the process may write; a limit set on it (ulimit -f) holds
// whatever the disk's room.
ULONGLONG FileSizeLimit()
{
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return ~0ULL;
    return static_cast<ULONGLONG>(limit.rlim_cur);
}

ULONGLONG LargestFile(const qvDownload& download)
{
    INT64 largest = 0;
    for (const DownloadFileEntry& file : download.m_Files)
        largest = std::max(largest, file.m_nSize);
    return static_cast<ULONGLONG>(largest);
}

}  // namespace

int FileFailureOf(qvDownload& download, const lt::error_code& error)
{
    Guard lock(download.m_Lock);
    if (error == boost::system::errc::no_space_on_device)
        download.m_nWriteFailure = FILE_FAILURE_NO_ROOM;
    else if (error == boost::system::errc::file_too_large)
        download.m_nWriteFailure = FILE_FAILURE_TOO_LARGE;
    else if (error != boost::system::errc::bad_address && error != boost::system::errc::invalid_argument)
        return FILE_FAILURE_OTHER;
    else if (download.m_nWriteFailure == FILE_FAILURE_OTHER) {
        // The engine writes a piece in blocks and goes on while a block finds
        // room: less than a piece free means it met the end of the room. A folder
        // whose room cannot be asked is not called full. The engine's threads
        // meet a size limit in no set order: the mapping that fails can be told
        // before the growth the limit refused, so the limit is asked too.
        ULARGE_INTEGER available = {};
        const ULONGLONG piece = static_cast<ULONGLONG>(std::max(download.m_nPieceLength, 16 * 1024));
        if (GetDiskFreeSpaceExW(download.m_strSavePath, &available, nullptr, nullptr) && available.QuadPart < piece)
            download.m_nWriteFailure = FILE_FAILURE_NO_ROOM;
        else if (LargestFile(download) > FileSizeLimit())
            download.m_nWriteFailure = FILE_FAILURE_TOO_LARGE;
    }
    return download.m_nWriteFailure;
}

int qvDownload::GetFileCount()
{
    Guard lock(m_Lock);
    if (IsHandleValid()) {
        try {
            std::shared_ptr<const lt::torrent_info> info = m_pEngine->m_Handle.torrent_file();
            // Without metadata yet the engine knows no files; our entries stand.
            if (info)
                return info->num_files();
        } catch (const std::exception&) {
        }
    }
    return static_cast<int>(m_Files.size());
}

CString qvDownload::GetFilePath(int index)
{
    Guard lock(m_Lock);
    if (index < 0 || index >= static_cast<int>(m_Files.size()))
        return CString();
    return m_Files[index].m_strPath;
}

CString qvDownload::GetCurrentTracker()
{
    Guard lock(m_Lock);
    if (IsHandleValid())
        m_strCurrentTracker = CString(m_pEngine->m_Status.current_tracker.c_str());
    return m_strCurrentTracker;
}

CString qvDownload::GetNextAnnounceText()
{
    Guard lock(m_Lock);
    if (!IsHandleValid())
        return CString();
    INT64 t = std::chrono::duration_cast<std::chrono::microseconds>(m_pEngine->m_Status.next_announce).count();
    int hours = static_cast<int>(t / 3600000000LL);
    int minutes = static_cast<int>((t / 60000000LL) % 60);
    int seconds = static_cast<int>((t / 1000000LL) % 60);
    CString text;
    text.Format(L"%02d:%02d:%02d", hours, minutes, seconds);
    return text;
}

CString qvDownload::GetCreationDateText()
{
    COleDateTime utc(m_CreationDate);
    // A record without a creation date (all zero) has no date to show.
    if (utc.GetStatus() != COleDateTime::valid)
        return CString();
    SYSTEMTIME st;
    if (!ApplyGmtOffset(utc).GetAsSystemTime(st))
        return CString();
    WCHAR date[FORMAT_TIME_BUFFER] = {0};
    WCHAR time[FORMAT_TIME_BUFFER] = {0};
    FormatSystemTime(st, date, time, TRUE);
    return CString(time) + L" " + date;
}

BOOL qvDownload::HasSkippedFiles()
{
    Guard lock(m_Lock);
    for (const DownloadFileEntry& entry : m_Files) {
        if (entry.m_nPriority == 0)
            return TRUE;
    }
    return FALSE;
}

CString qvDownload::DataPathIn(const CString& folder)
{
    if (folder.IsEmpty())
        return CString();
    CString top;
    {
        Guard lock(m_Lock);
        if (m_Files.empty())
            return CString();
        // Every file path of the torrent begins with its top entry: the name of
        // the one file, or of the folder the engine makes for the files.
        top = m_Files.front().m_strPath;
    }
    top.Replace(L'/', L'\\');
    const int slash = top.Find(L'\\');
    if (slash >= 0)
        top = top.Left(slash);
    if (top.IsEmpty())
        return CString();
    CString path = folder;
    if (path[path.GetLength() - 1] != L'\\')
        path += L"\\";
    return path + top;
}

CString qvDownload::DataPath()
{
    CString folder;
    {
        Guard lock(m_Lock);
        folder = m_strSavePath;
    }
    return DataPathIn(folder);
}

CString qvDownload::MoveTargetDataPath()
{
    CString folder;
    {
        Guard lock(m_Lock);
        folder = m_strMoveTarget;
    }
    return DataPathIn(folder);
}

namespace {

CString WithoutFinalBackslash(const CString& path)
{
    CString text = path;
    text.Replace(L'/', L'\\');
    while (text.GetLength() > 1 && text[text.GetLength() - 1] == L'\\')
        text = text.Left(text.GetLength() - 1);
    return text;
}

bool SameNames(const CString& a, const CString& b)
{
    return CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH, a,
                          a.GetLength(), b, b.GetLength()) == CSTR_EQUAL;
}

}  // namespace

BOOL qvDownload::IsSameOrBeneath(const CString& path, const CString& folder)
{
    if (path.IsEmpty() || folder.IsEmpty())
        return FALSE;
    const CString p = WithoutFinalBackslash(path);
    const CString f = WithoutFinalBackslash(folder);
    if (SameNames(p, f))
        return TRUE;
    const CString prefix = f == L"\\" ? f : f + L"\\";
    return p.GetLength() > prefix.GetLength() && SameNames(p.Left(prefix.GetLength()), prefix);
}

CString qvDownload::GetTorrentFilePath()
{
    CString name;
    {
        Guard lock(m_Lock);
        if (m_strName.Right(7).CompareNoCase(L"torrent") != 0)
            m_strName += L".torrent";
        name = m_strName;
    }
    return GetTorrentsFolder() + name;
}

BOOL qvDownload::IsStorableName(const CString& name)
{
    // The stored .torrent is named after the download: one name of the device, at
    // most 255 characters once the name rule has added its ending, and none of the
    // characters a device name cannot hold.
    CString stored = name;
    if (stored.Right(7).CompareNoCase(L"torrent") != 0)
        stored += L".torrent";
    if (name.IsEmpty() || stored.GetLength() > 255 || name == L"." || name == L"..")
        return FALSE;
    for (int i = 0; i < name.GetLength(); ++i) {
        const WCHAR c = name[i];
        if (c < 0x20 || wcschr(L"\\/:*?\"<>|", c))
            return FALSE;
    }
    return TRUE;
}

BOOL qvDownload::TorrentFileExists()
{
    CString path = GetTorrentFilePath();
    // A name that is a path of its own would point outside the torrents folder.
    if (m_strName.FindOneOf(L"\\/") >= 0)
        return FALSE;
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// ---------------------------------------------------------------------------------
// State predicates

BOOL qvDownload::IsRunnable()
{
    return !m_bPaused && !m_bCompleted && !m_bStopped;
}

BOOL qvDownload::IsCompleted()
{
    return m_bCompleted || GetState() == DOWNLOAD_STATE_FINISHED;
}

BOOL qvDownload::IsFinishedOrSeeding()
{
    int state = GetState();
    return state == DOWNLOAD_STATE_FINISHED || state == DOWNLOAD_STATE_SEEDING;
}

BOOL qvDownload::IsActive()
{
    if (m_bStopped || m_bPaused || m_bMarkedForDelete)
        return FALSE;
    lt::torrent_handle handle = GetHandle();
    if (!handle.is_valid())
        return FALSE;
    int state = GetState();
    if (state == DOWNLOAD_STATE_QUEUED_FOR_CHECKING || state == DOWNLOAD_STATE_FINISHED ||
        state == DOWNLOAD_STATE_SEEDING)
        return FALSE;
    try {
        return !(handle.flags() & lt::torrent_flags::paused);
    } catch (const std::exception&) {
        return FALSE;
    }
}

BOOL qvDownload::IsInactive()
{
    if (m_bStopped)
        return TRUE;
    if (m_bPaused)
        return FALSE;
    int state = GetState();
    if (IsActive() || state == DOWNLOAD_STATE_FINISHED || state == DOWNLOAD_STATE_SEEDING || m_bCompleted)
        return GetDownloadRate() == 0.0f && GetUploadRate() == 0.0f;
    return FALSE;
}

BOOL qvDownload::IsQueued()
{
    if (!IsHandleValid())
        return FALSE;
    int position = GetQueuePosition();
    // A torrent outside the download queue (a seed: position -1) waits for no
    // download slot.
    return position >= 0 && static_cast<DWORD>(position) >= static_cast<DWORD>(g_Options.dwMaxDlds);
}

