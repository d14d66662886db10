// The commands the screens give the download manager: add, stop, pause, resume,
// remove (on the delete thread, which also deletes data and the stored .torrent),
// and the reordering of the list after a sort or a queue move.
#include "app/qvxDownloads.h"

#include "app/qvxDataPath.h"
#include "app/qvxLogger.h"
#include "app/qvEngineTorrent.h"
#include "app/qvxEngineSession.h"
#include "framework/qvUtils.h"
#include "res/resource-app.h"

#include <chrono>
#include <exception>
#include <thread>

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
}

// ---------------------------------------------------------------------------------
// Adding

DWORD qvxDownloads::AddDownload(vqvObjectSPtr<qvDownload> download, BOOL bAtFront, DWORD* pdwSaveError)
{
    if (pdwSaveError)
        *pdwSaveError = 0;
    if (!download)
        return 0;
    // Refused now rather than dropped at the next start, when its stored .torrent
    // could not be found again.
    if (!qvDownload::IsStorableName(download->m_strName)) {
        theApp.LogResource(LOG_ERROR, IDS_LOG_ADD_BAD_NAME, static_cast<LPCWSTR>(download->m_strName));
        return 0;
    }
    Guard lock(m_Lock);
    if (m_bShutdown || HasInfoHash(download))
        return 0;
    // The name rule before the download is listed, as the list's load applies
    // it: once listed, the worker's GetTorrentFilePath finds the ending there and
    // only reads the name the screens read unguarded.
    download->GetTorrentFilePath();
    download->m_nId = m_nNextId++;
    SYSTEMTIME now;
    GetLocalTime(&now);
    SystemTimeToFileTime(&now, &download->m_AddedTime);
    if (bAtFront)
        m_Downloads.insert(m_Downloads.begin(), download);
    else
        m_Downloads.push_back(download);
    // Saved now, not once the worker has reached it: a download the user
    // confirmed must survive the program's end, however long the queue ahead of
    // it. One the list on disk cannot hold is not accepted: it would be gone
    // after the next start while the user believes it added.
    DWORD saveError = 0;
    BOOL held = FALSE;
    // Taken back only while the list a start reads does not hold it: once it
    // does, taking it back would leave it listed without its stored .torrent at
    // the next start. The save's failure is in the log either way.
    if (!SaveList(&saveError, &held) && !held) {
        const int at = IndexOf(download, 0);
        if (at >= 0)
            m_Downloads.erase(m_Downloads.begin() + at);
        --m_nNextId;
        if (!download->m_strTrackerPassword.IsEmpty())
            ForgetTrackerPassword(download->m_strInfoHash);  // the save put it in credential storage
        if (pdwSaveError)
            *pdwSaveError = saveError;
        return 0;
    }
    m_AddsWaiting.push_back(download);
    m_bAddWaiting = 1;
    WakeWorker();
    StartWorker();
    return download->m_nId;
}

BOOL qvxDownloads::AddDownloadFromFile(vqvObjectSPtr<qvDownload> download, const CString& strTorrentPath,
                                       BOOL bAtFront, qvxAddRefusal* pRefusal)
{
    qvxAddRefusal refusal;
    const auto refuse = [&] {
        if (pRefusal)
            *pRefusal = refusal;
        return FALSE;
    };
    if (!download)
        return refuse();
    // One hold of the lock from the checks to the add: nothing can take the
    // name, the info-hash or the data path in between.
    Guard lock(m_Lock);
    if (m_bShutdown || HasInfoHash(download))
        return refuse();  // nothing copied
    // Two downloads writing one set of files overwrite each other, and removing
    // one with its files would take the other's. A seed is no exception: a
    // piece that fails its check sends it to downloading into those files.
    refusal.spDataPathUser = DataPathUser(download->DataPath(), download.m_pObject, &refusal.bDataPathUserRemoving);
    if (refusal.spDataPathUser)
        return refuse();
    if (!qvDownload::IsStorableName(download->m_strName)) {
        AddDownload(download, bAtFront);  // refuses it and says why
        return refuse();
    }
    DWORD error = 0;
    if (!StoreTorrentCopy(download, strTorrentPath, &error)) {
        refusal.dwCopyError = error ? error : ERROR_GEN_FAILURE;
        return refuse();
    }
    AddDownload(download, bAtFront, &refusal.dwSaveError);
    if (IndexOf(download, 0) >= 0) {
        if (pRefusal)
            *pRefusal = qvxAddRefusal();
        return TRUE;
    }
    // Refused after all: the copy is no one's.
    DeleteFileW(GetTorrentsFolder() + download->m_strName);
    return refuse();
}

vqvObjectSPtr<qvDownload> qvxDownloads::DataPathUser(const CString& dataPath, const qvDownload* except,
                                                     BOOL* pbBeingRemoved)
{
    if (pbBeingRemoved)
        *pbBeingRemoved = FALSE;
    const qvxDataPath wanted(dataPath);
    if (wanted.IsEmpty())
        return vqvObjectSPtr<qvDownload>();
    Guard lock(m_Lock);
    // A download being removed holds its place until the delete worker is done
    // with it: the worker deletes its files with the lock released.
    for (const qvDownloadList* list : {&m_Downloads, &m_DeleteQueue}) {
        for (const vqvObjectSPtr<qvDownload>& other : *list) {
            if (other.m_pObject == except)
                continue;
            for (const CString& path : {other->DataPath(), other->MoveTargetDataPath()}) {
                if (path.IsEmpty() || !qvxDataPath(path).Overlaps(wanted))
                    continue;
                if (pbBeingRemoved)
                    *pbBeingRemoved = list == &m_DeleteQueue;
                return other;
            }
        }
    }
    return vqvObjectSPtr<qvDownload>();
}

BOOL qvxDownloads::StoreTorrentCopy(vqvObjectSPtr<qvDownload> download, const CString& strSourcePath,
                                    DWORD* pdwError)
{
    if (pdwError)
        *pdwError = 0;
    if (!download)
        return FALSE;
    Guard lock(m_Lock);
    // The name rule's file name first; the others keep its ".torrent" ending.
    const CString name = download->m_strName;
    CString first = name;
    if (first.Right(7).CompareNoCase(L"torrent") != 0)
        first += L".torrent";
    CString stem = first;
    CString ending = L".torrent";
    if (first.GetLength() >= 8 && first.Right(8).CompareNoCase(L".torrent") == 0) {
        stem = first.Left(first.GetLength() - 8);
        ending = first.Right(8);
    }
    const CString folder = GetTorrentsFolder();
    // Another download's name counts even while its copy is missing (it is
    // looked for again) or being deleted (the delete worker deletes by name).
    auto usedByADownload = [&](const CString& candidate) {
        for (const qvDownloadList* list : {&m_Downloads, &m_DeleteQueue}) {
            for (const vqvObjectSPtr<qvDownload>& other : *list) {
                if (other.m_pObject == download.m_pObject)
                    continue;
                CString otherName;
                {
                    std::lock_guard<std::recursive_mutex> otherLock(other->m_Lock);
                    otherName = other->m_strName;
                }
                if (otherName.Right(7).CompareNoCase(L"torrent") != 0)
                    otherName += L".torrent";
                if (CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH,
                                   otherName, -1, candidate, -1) == CSTR_EQUAL)
                    return true;
            }
        }
        return false;
    };
    const int kMaxTries = 1000;
    DWORD error = ERROR_FILE_EXISTS;
    for (int n = 1; n <= kMaxTries; ++n) {
        CString candidate = first;
        if (n > 1)
            candidate.Format(L"%s (%d)%s", static_cast<LPCWSTR>(stem), n, static_cast<LPCWSTR>(ending));
        if (!qvDownload::IsStorableName(candidate)) {
            error = ERROR_FILENAME_EXCED_RANGE;
            break;
        }
        const CString target = folder + candidate;
        if (usedByADownload(candidate) || GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES)
            continue;
        // Fails rather than replaces when a file of that name came meanwhile.
        if (CopyFileW(strSourcePath, target, TRUE)) {
            // On stable storage before the list that names it is saved: a list
            // that outlives the copy drops the download at the next start.
            HANDLE hCopy = CreateFileW(target, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (hCopy != INVALID_HANDLE_VALUE) {
                FlushFileBuffers(hCopy);
                CloseHandle(hCopy);
            }
            std::lock_guard<std::recursive_mutex> downloadLock(download->m_Lock);
            download->m_strName = candidate;
            return TRUE;
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    if (pdwError)
        *pdwError = error ? error : ERROR_GEN_FAILURE;
    return FALSE;
}

CString qvxDownloads::FileErrorText(DWORD dwError)
{
    const auto text = [](UINT nID) {
        CString loaded;
        loaded.LoadString(nID);
        return loaded;
    };
    switch (dwError) {
    case ERROR_DISK_FULL: return text(4020);
    case ERROR_ACCESS_DENIED: return text(4021);
    case ERROR_FILE_NOT_FOUND: return text(4022);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: return text(4023);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return text(4024);
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME: return text(4025);
    case ERROR_TOO_MANY_OPEN_FILES: return text(4026);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return text(4027);
    default: {
        CString number;
        number.Format(text(4028), static_cast<unsigned>(dwError));
        return number;
    }
    }
}

BOOL qvxDownloads::HasInfoHash(vqvObjectSPtr<qvDownload> download)
{
    if (!download)
        return FALSE;
    Guard lock(m_Lock);
    for (const vqvObjectSPtr<qvDownload>& listed : m_Downloads) {
        if (listed->m_strInfoHash.CompareNoCase(download->m_strInfoHash) == 0)
            return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------
// Stop, pause, resume

void qvxDownloads::StopDownloads(const qvDownloadList& downloads)
{
    theApp.Log(LOG_DEBUG, L"Stop Downloads - Start");
    {
        Guard lock(m_Lock);
        try {
            for (const vqvObjectSPtr<qvDownload>& download : downloads) {
                // The handle stays with the download until the torrent's resume
                // data has come back and been stored in it.
                RemoveFromSession(download->GetHandle());
                download->m_bStopped = TRUE;
                download->m_bPaused = FALSE;
                download->m_bInSession = FALSE;
            }
        } catch (const std::exception&) {
        }
    }
    theApp.Log(LOG_DEBUG, L"Stop Downloads - End");
}

void qvxDownloads::RemoveFromSession(const lt::torrent_handle& handle)
{
    Guard lock(m_Lock);
    if (!handle.is_valid())
        return;
    theApp.Log(LOG_DEBUG, L"Remove Download From Loop  - Start");
    auto& handles = m_pEngine->m_Handles;
    for (auto it = handles.begin(); it != handles.end(); ++it) {
        if (it->second == handle) {
            handles.erase(it);
            break;
        }
    }
    try {
        handle.unset_flags(lt::torrent_flags::auto_managed);
        handle.pause();
        handle.save_resume_data();
    } catch (const std::exception&) {
    }
    theApp.Log(LOG_DEBUG, L"Remove Download From Loop  - End");
}

void qvxDownloads::PauseDownloads(const qvDownloadList& downloads)
{
    Guard lock(m_Lock);
    try {
        for (const vqvObjectSPtr<qvDownload>& download : downloads) {
            download->Pause();
            download->m_bPaused = TRUE;
        }
    } catch (const std::exception&) {
    }
}

void qvxDownloads::ResumeDownloads(const qvDownloadList& downloads)
{
    // The looks for links walk every file of each torrent: before the lock, so
    // that the screens and the worker do not wait for them.
    std::vector<BOOL> clear;
    for (const vqvObjectSPtr<qvDownload>& download : downloads)
        clear.push_back(download->m_bPaused || download->m_bStopped ? download->LookBeforeResume() : TRUE);
    Guard lock(m_Lock);
    try {
        for (size_t i = 0; i < downloads.size(); ++i) {
            const vqvObjectSPtr<qvDownload>& download = downloads[i];
            // A .torrent the engine refused, or a start refused for a link, gets
            // another try.
            download->m_strAddRefusedStamp.Empty();
            download->m_bStartRefused = FALSE;
            if (download->m_bPaused || download->m_bStopped)
                download->Resume(clear[i]);
        }
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------------------------
// Removing

void qvxDownloads::DeleteDownloads(const qvDownloadList& downloads)
{
    // Refused while a delete worker runs, also between its start and the moment
    // it marks itself deleting: refilling its queue then would lose the first group.
    if (IsDeleteBusy())
        return;
    Guard lock(m_Lock);
    m_DeleteQueue.clear();
    for (const vqvObjectSPtr<qvDownload>& download : downloads) {
        if (!download)
            continue;
        download->m_bMarkedForDelete = TRUE;
        m_DeleteQueue.push_back(download);
    }
    StartDeleteWorker();
    qvDownloadList kept;
    for (const vqvObjectSPtr<qvDownload>& download : m_Downloads) {
        if (!download->m_bMarkedForDelete)
            kept.push_back(download);
    }
    m_Downloads.swap(kept);
    // Saved like an add: the list on disk never names what the user removed,
    // also when the program ends before the worker saves again (with the list
    // empty it never does).
    SaveList();
}

BOOL qvxDownloads::StartDeleteWorker()
{
    int expected = 0;
    if (!m_bDeleteWorkerStarted.compare_exchange_strong(expected, 1))
        return TRUE;
    std::lock_guard<std::mutex> threads(m_ThreadLock);
    if (m_hDeleteThread) {
        // The previous delete worker has cleared its flag: it is returning.
        WaitForSingleObject(m_hDeleteThread, INFINITE);
        CloseHandle(m_hDeleteThread);
        m_hDeleteThread = NULL;
    }
    m_hDeleteThread = CreateThread(NULL, 0, DeleteThreadProc, this, 0, NULL);
    if (!m_hDeleteThread)
        m_bDeleteWorkerStarted = 0;
    return TRUE;
}

DWORD WINAPI qvxDownloads::DeleteThreadProc(LPVOID pManager)
{
    static_cast<qvxDownloads*>(pManager)->DeleteWorker();
    return 0;
}

void qvxDownloads::DeleteWorker()
{
    BeginViewWaitCursor();
    theApp.Log(LOG_DEBUG, L"On Delete  - Start");
    m_bDeleting = 1;
    qvDownloadList queue;
    {
        Guard lock(m_Lock);
        queue = m_DeleteQueue;
    }
    for (const vqvObjectSPtr<qvDownload>& download : queue) {
        const lt::torrent_handle handle = download->GetHandle();
        bool removed = false;
        {
            Guard lock(m_Lock);
            if (handle.is_valid()) {
                try {
                    auto& handles = m_pEngine->m_Handles;
                    for (auto it = handles.begin(); it != handles.end(); ++it) {
                        if (it->second == handle) {
                            handles.erase(it);
                            break;
                        }
                    }
                    handle.unset_flags(lt::torrent_flags::auto_managed);
                    handle.pause();
                    m_pEngine->m_Session.remove_torrent(handle);
                    removed = true;
                } catch (const std::exception&) {
                }
            }
        }
        if (removed) {
            // The handle stays valid until the engine's disk work on the torrent is
            // done; files deleted before that could be written again.
            const auto deadline = std::chrono::steady_clock::now() + m_pEngine->m_ReleaseWait;
            while (handle.is_valid() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            download->DetachHandle();
        }
        if (!download->m_bCompleted) {
            // Lists written before two downloads were kept apart may hold two
            // that share their data: what a listed download uses stays.
            std::vector<CString> inUse;
            CString sharer;
            {
                Guard lock(m_Lock);
                const CString own = download->DataPath();
                for (const vqvObjectSPtr<qvDownload>& listed : m_Downloads) {
                    for (const CString& path : {listed->DataPath(), listed->MoveTargetDataPath()}) {
                        if (path.IsEmpty())
                            continue;
                        inUse.push_back(path);
                        if (sharer.IsEmpty() &&
                            (qvDownload::IsSameOrBeneath(path, own) || qvDownload::IsSameOrBeneath(own, path)))
                            sharer = listed->m_strName;
                    }
                }
                if (!sharer.IsEmpty())
                    theApp.LogResource(LOG_INFO, IDS_LOG_FILES_KEPT_IN_USE, static_cast<LPCWSTR>(download->m_strName),
                                       static_cast<LPCWSTR>(own), static_cast<LPCWSTR>(sharer));
            }
            download->DeleteDownloadedFiles(inUse);
        }
        download->DeleteTorrentFile();
        // The tracker password lives in credential storage, not in the record.
        ForgetTrackerPassword(download->m_strInfoHash);
    }
    {
        Guard lock(m_Lock);
        m_DeleteQueue.clear();
    }
    m_bDeleting = 0;
    EndViewWaitCursor();
    theApp.Log(LOG_DEBUG, L"On Delete  - End");
    m_bDeleteWorkerStarted = 0;
}

// ---------------------------------------------------------------------------------
// Reordering

void qvxDownloads::ApplyOrder(const qvDownloadList& oldOrder, const qvDownloadList& newOrder,
                              BOOL bSearchFromCurrent)
{
    if (oldOrder.size() != newOrder.size())
        return;
    Guard lock(m_Lock);
    const int count = static_cast<int>(m_Downloads.size());
    std::vector<int> positions;
    positions.reserve(oldOrder.size());
    int start = 0;
    for (const vqvObjectSPtr<qvDownload>& download : oldOrder) {
        const int found = IndexOf(download, bSearchFromCurrent ? start : 0);
        if (found < 0)
            return;
        positions.push_back(found);
        start = found + 1 < count ? found + 1 : 0;
    }
    for (size_t k = 0; k < positions.size(); ++k)
        m_Downloads[static_cast<size_t>(positions[k])] = newOrder[k];
    SyncEngineQueue();
}

void qvxDownloads::MoveDownloads(const qvDownloadList& downloads, vqvObjectSPtr<qvDownload> anchor, BOOL bBefore)
{
    Guard lock(m_Lock);
    const int remembered = IndexOf(anchor, 0);
    qvDownloadList block;
    for (const vqvObjectSPtr<qvDownload>& download : downloads) {
        const int position = IndexOf(download, 0);
        if (position < 0)
            continue;
        m_Downloads.erase(m_Downloads.begin() + position);
        block.push_back(download);
    }
    const int now = IndexOf(anchor, 0);
    int insertAt = now >= 0 ? now : remembered;
    if (insertAt < 0)
        insertAt = static_cast<int>(m_Downloads.size());  // no anchor: the end
    else if (!bBefore)
        ++insertAt;
    if (insertAt > static_cast<int>(m_Downloads.size()))
        insertAt = static_cast<int>(m_Downloads.size());
    m_Downloads.insert(m_Downloads.begin() + insertAt, block.begin(), block.end());
    SyncEngineQueue();
}

void qvxDownloads::SyncEngineQueue()
{
    // Setting the positions front to back keeps those already set: a torrent
    // moved to position k shifts only the ones at k and behind, so each lands
    // behind every one placed before it, also where a position was skipped.
    // Torrents the engine holds for no listed download (a stopped one waiting for
    // its resume data) end up behind the listed ones.
    //
    // The engine is not asked where each torrent stands: with a long list that
    // is one wait for its thread per download, on the screen's thread after a
    // sort. A seed has no place in the download queue; the worker's last copy of
    // a download's status tells which are (a torrent just added, not copied yet,
    // counts as queued). One that finished since that copy ignores the position
    // it is sent, and one that stopped seeding since keeps the place it has
    // until the next reordering.
    Guard lock(m_Lock);
    int next = 0;
    for (const vqvObjectSPtr<qvDownload>& download : m_Downloads) {
        lt::torrent_handle handle;
        bool seed;
        {
            std::lock_guard<std::recursive_mutex> downloadLock(download->m_Lock);
            handle = download->m_pEngine->m_Handle;
            seed = static_cast<int>(download->m_pEngine->m_Status.queue_position) < 0;
        }
        if (!handle.is_valid() || seed)
            continue;
        try {
            handle.queue_position_set(lt::queue_position_t(next));
            ++next;
        } catch (const std::exception&) {
            // Left the engine meanwhile: it has no place to keep.
        }
    }
}
