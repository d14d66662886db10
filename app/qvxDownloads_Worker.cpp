// The download worker: one thread that starts the engine's services on its first
// pass, then on every pass copies the session status, runs the queue step over
// the downloads in list order and drains the engine's alerts, and asks the view
// to repaint about once a second. Its pace comes from sleeps, not timers.
#include "app/qvxDownloads.h"

#include "app/qvxLogger.h"
#include "app/qvEngineTorrent.h"
#include "app/qvxEngineSession.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"
#include "res/resource-app.h"
#include "res/resource.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/alert_types.hpp>
#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/session_status.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/write_resume_data.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <limits>
#include <set>
#include <unordered_set>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

const DWORD kRepaintEveryMs = 1000;
const DWORD kAfterStartMs = 2000;
const DWORD kAfterCheckingMs = 3000;
const DWORD kMissingTorrentMs = 1000;

// A torrent the engine stopped with an error (its files cannot be read or
// written) keeps the state it had, checking included; it is not being checked.
bool HasEngineError(const vqvObjectSPtr<qvDownload>& download)
{
    std::lock_guard<std::recursive_mutex> lock(download->m_Lock);
    return static_cast<bool>(download->m_pEngine->m_Status.errc);
}

CString NameOf(const vqvObjectSPtr<qvDownload>& download)
{
    std::lock_guard<std::recursive_mutex> lock(download->m_Lock);
    return download->m_strName;
}

}  // namespace

// What a start needs that can be had without the manager's lock.
struct qvxDownloads::StartPlan {
    enum Outcome {
        kTorrentMissing,  // tried again by the next step
        kShortOfDescriptors,  // the same: the torrent or its folders could not be opened for now
        kOutside,         // the save folder leads outside the device
        kUnreadable,      // the torrent cannot be read (reason)
        kLink,            // a link where the torrent's files go (link), or a look not finished (reason)
        kReady,
    } outcome = kTorrentMissing;
    CString torrentPath;
    CString savePath;
    CString link;
    CString reason;
    std::vector<int> priorities;
    std::vector<char> resumeData;
    std::shared_ptr<lt::torrent_info> info;
};

// ---------------------------------------------------------------------------------
// Starting the worker

BOOL qvxDownloads::StartWorker()
{
    // Under m_Lock: the worker decides to end under it too, so an add that races
    // the worker's end either finds the flag set and is seen by that worker, or
    // finds it clear and starts a new one.
    Guard lock(m_Lock);
    if (m_bWorkerRunning || m_bShutdown)
        return TRUE;
    m_bWorkerRunning = 1;
    std::lock_guard<std::mutex> threads(m_ThreadLock);
    if (m_hWorkerThread) {
        // The previous worker has cleared its flag: it is returning.
        WaitForSingleObject(m_hWorkerThread, INFINITE);
        CloseHandle(m_hWorkerThread);
        m_hWorkerThread = NULL;
    }
    m_hWorkerThread = CreateThread(NULL, 0, WorkerThreadProc, this, 0, NULL);
    if (!m_hWorkerThread)
        m_bWorkerRunning = 0;  // the next add tries again
    return TRUE;
}

DWORD WINAPI qvxDownloads::WorkerThreadProc(LPVOID pManager)
{
    static_cast<qvxDownloads*>(pManager)->WorkerLoop();
    return 0;
}

// ---------------------------------------------------------------------------------
// The loop

void qvxDownloads::WorkerLoop()
{
    for (;;) {
        bool listEmpty = false;
        m_dwLastRepaint = GetTickCount();
        while (m_bWorkerRunning) {
            InvalidateViewWhenDue();
            Pace(g_Options.Transinterval);
            if (!m_bWorkerRunning)
                break;
            if (!m_bSessionStarted) {
                // The settings pages write the settings and look at the flag
                // under the manager's lock: they are read and the flag set under it.
                {
                    Guard lock(m_Lock);
                    StartSession();
                }
                Pace(kAfterStartMs);
                {
                    Guard lock(m_Lock);
                    m_bSessionStarted = 1;
                    // A settings page confirmed since the session read the settings
                    // stored them but left the engine alone (the flag was clear):
                    // what the user chose then reaches the engine now.
                    ApplyPageSettings();
                }
                continue;
            }

            qvxSessionStatus status;
            try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
                const lt::session_status engine = m_pEngine->m_Session.status();
#pragma GCC diagnostic pop
                status.total_download = engine.total_download;
                status.total_upload = engine.total_upload;
                status.has_incoming_connections = engine.has_incoming_connections ? TRUE : FALSE;
                status.upload_rate = static_cast<float>(engine.upload_rate);
                status.download_rate = static_cast<float>(engine.download_rate);
                status.dht_nodes = engine.dht_nodes;
            } catch (const std::exception&) {
            }
            {
                std::lock_guard<std::mutex> lock(m_StatusLock);
                m_Status = status;
            }

            if (ProcessQueue())
                continue;
            {
                Guard lock(m_Lock);
                if (m_Downloads.empty()) {
                    listEmpty = true;
                    break;
                }
            }

            std::vector<lt::alert*> alerts;
            m_pEngine->m_Session.pop_alerts(&alerts);
            for (lt::alert* alert : alerts) {
                // Alerts popped after the stop request stay unhandled.
                if (!m_bWorkerRunning)
                    break;
                HandleAlert(alert);
            }
        }

        if (m_pEngine->m_OnWorkerLeaving)
            m_pEngine->m_OnWorkerLeaving();
        SaveDhtState();

        // The list as it is now decides, not as it was when the loop ended: a
        // download added meanwhile found the run flag still set and started no
        // worker of its own. While the program goes on, this worker carries on for
        // it; when the program is ending, it is saved with the others.
        {
            Guard lock(m_Lock);
            if (m_Downloads.empty() || (listEmpty && m_bWorkerRunning && !m_bShutdown)) {
                if (!m_Downloads.empty())
                    continue;
                // Cleared under the lock the adds take: a later add starts a worker.
                m_bWorkerRunning = 0;
                return;
            }
        }
        SaveAllResumeData();
        m_bWorkerRunning = 0;
        return;
    }
}

void qvxDownloads::InvalidateViewWhenDue()
{
    if (static_cast<DWORD>(GetTickCount() - m_dwLastRepaint) > kRepaintEveryMs) {
        InvalidateView();
        m_dwLastRepaint = GetTickCount();
    }
}

namespace {
std::mutex g_PaceHookLock;
std::function<DWORD(DWORD)> g_PaceHook;
}  // namespace

void SetWorkerPauseForTests(std::function<DWORD(DWORD)> hook)
{
    std::lock_guard<std::mutex> lock(g_PaceHookLock);
    g_PaceHook = std::move(hook);
}

void qvxDownloads::Pace(DWORD ms)
{
    // A download the user just confirmed does not wait for the others' pacing:
    // the walk goes on to it at once. Nor does the stop request: the final saving
    // follows.
    const auto cut = [this] { return m_bAddWaiting || !m_bWorkerRunning; };
    if (cut())
        return;
    std::function<DWORD(DWORD)> hook;
    {
        std::lock_guard<std::mutex> lock(g_PaceHookLock);
        hook = g_PaceHook;
    }
    if (hook)
        ms = hook(ms);
    std::unique_lock<std::mutex> lock(m_PaceLock);
    m_PaceWake.wait_for(lock, std::chrono::milliseconds(ms), cut);
}

void qvxDownloads::WakeWorker()
{
    // The flag the pause waits on was set before this; taking the pause's lock
    // orders it before the worker's next look, so the wake-up is never lost.
    { std::lock_guard<std::mutex> lock(m_PaceLock); }
    m_PaceWake.notify_all();
}

// ---------------------------------------------------------------------------------
// The queue step

BOOL qvxDownloads::WaitsForEngine(const vqvObjectSPtr<qvDownload>& download)
{
    if (download->m_bStopped || download->m_bPaused || download->m_bMarkedForDelete || download->m_bInSession ||
        download->m_bHold)
        return FALSE;
    // A .torrent the engine refused waits until it changes or the user resumes
    // the download; the downloads behind it go on.
    return download->m_strAddRefusedStamp.IsEmpty() ||
           download->m_strAddRefusedStamp != TorrentFileStamp(download->GetTorrentFilePath());
}

qvxDownloads::Handed qvxDownloads::HandToEngine(const vqvObjectSPtr<qvDownload>& download)
{
    // The torrent is read and its paths looked at without the lock: for a
    // torrent of many files that is the long part, and the screens wait for the
    // lock. Then, under it, the download is handed over unless the user paused,
    // stopped or removed it meanwhile.
    StartPlan plan;
    PlanStart(download, &plan);
    Guard lock(m_Lock);
    if (IndexOf(download, 0) < 0 || !WaitsForEngine(download))
        return Handed::No;
    // Added under the lock: a removal waits for the handle, and the delete
    // worker then finds the torrent in the engine.
    if (!CarryOutStart(download, plan))
        return Handed::No;
    if (!download->m_bInSession)
        return Handed::TorrentMissing;
    download->ApplyTrackerLogin();
    return Handed::Added;
}

void qvxDownloads::PauseAtLink(const vqvObjectSPtr<qvDownload>& download)
{
    // Under the lock the user's stop, pause and resume take: none of them can
    // come between the look at the download and the pause. One the user paused
    // since the pass took it is left as the user left it, and nothing is said.
    Guard lock(m_Lock);
    if (IndexOf(download, 0) < 0 || !download->m_bInSession || download->m_bStopped || download->m_bPaused ||
        download->m_bMarkedForDelete)
        return;
    download->PauseAtLink();
}

BOOL qvxDownloads::ProcessQueue()
{
    // The manager's lock is held for each download's turn only. Every pause and
    // every status query to the engine happens without it, so the screens and the
    // commands never wait for the worker's pacing; so do the reading of a torrent
    // about to be handed to the engine, the looks for links through its files and
    // the writing of the list. Between two turns the list may change: the walk
    // goes on in the list as it then stands, passing over the downloads this step
    // has already seen, so a download removed meanwhile is skipped and none is
    // handled twice. The references in `seen` keep the downloads alive, so no new
    // download can take a seen one's address.
    //
    // A download waiting for the engine is handed to it in a turn of its own with
    // no pause after it: a start brings the whole list back to the engine in the
    // first pass, and the engine's queue decides which of them run. The pauses
    // are for the downloads already there, whose status each turn copies.
    std::vector<vqvObjectSPtr<qvDownload>> seen;
    std::unordered_set<const qvDownload*> seenSet;
    size_t next = 0;          // where the walk goes on when the list did not change
    bool handedOver = false;  // downloads went to the engine since the list was last saved
    // Once after a run of adds, before the next pause: the engine queued each new
    // torrent last, so it is given the list's order again, and the list is saved
    // (the name rule may have changed a name), written once the lock is let go.
    const auto settle = [&] {
        if (!handedOver)
            return;
        handedOver = false;
        ListImage image;
        {
            Guard lock(m_Lock);
            SyncEngineQueue();
            if (!TakeListImage(&image))
                return;
        }
        WriteListImage(image);
    };
    for (;;) {
        if (!m_bWorkerRunning) {
            settle();
            return TRUE;
        }
        // The downloads the user just confirmed go first, wherever the walk is
        // and whatever waits ahead of them in the list; their places in the
        // engine's queue are still the list's.
        qvDownloadList confirmed;
        {
            Guard lock(m_Lock);
            if (m_bAddWaiting) {
                m_bAddWaiting = 0;
                confirmed.swap(m_AddsWaiting);
            }
        }
        if (!confirmed.empty()) {
            for (const vqvObjectSPtr<qvDownload>& d : confirmed) {
                if (HandToEngine(d) == Handed::Added)
                    handedOver = true;
            }
            settle();
        }
        vqvObjectSPtr<qvDownload> download;
        enum { kInEngine, kToStart, kHeld } turn = kHeld;
        {
            Guard lock(m_Lock);
            if (next > m_Downloads.size() || (next > 0 && m_Downloads[next - 1].m_pObject != seen.back().m_pObject))
                next = 0;
            for (; next < m_Downloads.size() && !download; ++next) {
                const vqvObjectSPtr<qvDownload>& candidate = m_Downloads[next];
                if (seenSet.count(candidate.m_pObject))
                    continue;
                seen.push_back(candidate);
                seenSet.insert(candidate.m_pObject);
                if (candidate->IsCompleted() || candidate->IsFinishedOrSeeding())
                    candidate->m_bCompleted = TRUE;
                if (candidate->m_bStopped || candidate->m_bPaused || candidate->m_bMarkedForDelete)
                    continue;
                if (candidate->m_bInSession) {
                    turn = kInEngine;
                } else if (candidate->m_bHold) {
                    turn = kHeld;
                } else {
                    // One refused before is passed over until its torrent
                    // changes or the user resumes it.
                    if (!WaitsForEngine(candidate))
                        continue;
                    turn = kToStart;
                }
                download = candidate;
            }
        }
        if (!download) {
            settle();
            return FALSE;
        }
        if (turn == kToStart) {
            // One refused now is told once, and the downloads behind it go on.
            const Handed handed = HandToEngine(download);
            if (handed == Handed::Added)
                handedOver = true;
            if (handed != Handed::TorrentMissing)
                continue;  // the next download at once
            // Tried again by the next step; the downloads behind it wait for it.
            // The list holds nothing new meanwhile: it is not written again.
            settle();
            InvalidateViewWhenDue();
            Pace(kMissingTorrentMs);
            return TRUE;
        }
        settle();
        if (turn == kInEngine) {
            if (!download->Refresh())
                PauseAtLink(download);
            if (download->GetState() == DOWNLOAD_STATE_CHECKING_FILES && !HasEngineError(download)) {
                InvalidateView();
                Pace(kAfterCheckingMs);
                return TRUE;
            }
        }
        // A running download, or one held back: one pause after each.
        InvalidateViewWhenDue();
        Pace(g_Options.Transinterval);
    }
}

CString qvxDownloads::TorrentFileStamp(const CString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return CString();
    CString stamp;
    stamp.Format(L"%lu:%lu:%lu:%lu", static_cast<unsigned long>(data.nFileSizeHigh),
                 static_cast<unsigned long>(data.nFileSizeLow), static_cast<unsigned long>(data.ftLastWriteTime.dwHighDateTime),
                 static_cast<unsigned long>(data.ftLastWriteTime.dwLowDateTime));
    return stamp;
}

void qvxDownloads::PlanStart(const vqvObjectSPtr<qvDownload>& download, StartPlan* plan)
{
    // Applies the name rule: the name in the download keeps the ".torrent" ending.
    plan->torrentPath = download->GetTorrentFilePath();
    {
        std::lock_guard<std::recursive_mutex> downloadLock(download->m_Lock);
        for (const DownloadFileEntry& entry : download->m_Files)
            plan->priorities.push_back(entry.m_nPriority);
        plan->savePath = download->m_strSavePath;
        plan->resumeData = download->m_ResumeData;
    }
    if (GetFileAttributesW(plan->torrentPath) == INVALID_FILE_ATTRIBUTES) {
        // The device path is resolved through the folders' descriptors: with
        // none to be had, the file is not known to be missing.
        plan->outcome = GetLastError() == ERROR_TOO_MANY_OPEN_FILES ? StartPlan::kShortOfDescriptors
                                                                    : StartPlan::kTorrentMissing;
        return;
    }
    // The engine writes beneath the save folder by path: one that leads outside
    // the device is refused, and told as the folder's fault.
    const std::string engineSavePath = EnginePathFromDevicePath(plan->savePath);
    const std::string engineTorrentPath = EnginePathFromDevicePath(plan->torrentPath);
    if (engineSavePath.empty()) {
        plan->outcome = StartPlan::kOutside;
        return;
    }
    if (engineTorrentPath.empty()) {
        plan->outcome = StartPlan::kUnreadable;
        plan->reason = CString(Utf8ToWString("path outside the device").c_str());
        return;
    }
    lt::error_code ec;
    auto info = std::make_shared<lt::torrent_info>(engineTorrentPath, ec);
    // Too many files open is a passing want, not the torrent's fault.
    if (ec == std::errc::too_many_files_open || ec == std::errc::too_many_files_open_in_system) {
        plan->outcome = StartPlan::kShortOfDescriptors;
        return;
    }
    if (ec) {
        plan->outcome = StartPlan::kUnreadable;
        plan->reason = CString(Utf8ToWString(ec.message().c_str()).c_str());
        return;
    }
    // The engine opens the torrent's files by path beneath the save folder: a link
    // in place of its own folder, of a folder beneath it or of a file (a file with
    // a second name included) would take them wherever it leads. Looked for before
    // the engine sees the torrent; an answer that could not be had refuses too.
    BOOL beneath = FALSE;
    if (!EngineEntriesHoldNoLink(engineSavePath, EngineFilePaths(info->files()), &plan->link, &beneath,
                                 &plan->reason)) {
        const DWORD error = GetLastError();
        plan->outcome = plan->link.IsEmpty() && error == ERROR_TOO_MANY_OPEN_FILES ? StartPlan::kShortOfDescriptors
                                                                                 : StartPlan::kLink;
        return;
    }
    plan->info = std::move(info);
    plan->outcome = StartPlan::kReady;
}

BOOL qvxDownloads::StartDownload(vqvObjectSPtr<qvDownload> download)
{
    StartPlan plan;
    PlanStart(download, &plan);
    Guard lock(m_Lock);
    return CarryOutStart(download, plan);
}

BOOL qvxDownloads::CarryOutStart(const vqvObjectSPtr<qvDownload>& download, StartPlan& plan)
{
    // What the screens may change meanwhile (the rate dialog, the files' marks) is
    // read under the download's lock.
    int uploadLimit, downloadLimit;
    DWORD storageMode;
    {
        // A save folder changed since the plan was made (a move of the data)
        // waits for the next step's plan.
        std::lock_guard<std::recursive_mutex> downloadLock(download->m_Lock);
        if (download->m_strSavePath != plan.savePath)
            return TRUE;
        uploadLimit = download->m_nUploadLimit;
        downloadLimit = download->m_nDownloadLimit;
        if (download->HasSkippedFiles())
            download->m_dwStorageMode = 1;
        storageMode = download->m_dwStorageMode;
    }
    // Both tried again by the next step; each said once while it lasts.
    if (plan.outcome == StartPlan::kTorrentMissing) {
        if (!download->m_bTorrentMissingTold) {
            download->m_bTorrentMissingTold = TRUE;
            theApp.LogResource(LOG_ERROR, IDS_TORRENT_MISSING, static_cast<LPCWSTR>(NameOf(download)),
                               static_cast<LPCWSTR>(plan.torrentPath));
        }
        return TRUE;
    }
    download->m_bTorrentMissingTold = FALSE;
    if (plan.outcome == StartPlan::kShortOfDescriptors) {
        if (!download->m_bShortOfDescriptorsTold) {
            download->m_bShortOfDescriptorsTold = TRUE;
            theApp.LogResource(LOG_ERROR, IDS_START_SHORT_OF_DESCRIPTORS, static_cast<LPCWSTR>(NameOf(download)));
        }
        return TRUE;
    }
    download->m_bShortOfDescriptorsTold = FALSE;
    switch (plan.outcome) {
    case StartPlan::kTorrentMissing:
    case StartPlan::kShortOfDescriptors:
        return TRUE;
    case StartPlan::kOutside:
        RefuseSaveFolder(download, plan.torrentPath, plan.savePath);
        return FALSE;
    case StartPlan::kUnreadable:
        RefuseAdd(download, plan.torrentPath, plan.reason);
        return FALSE;
    case StartPlan::kLink:
        RefuseSaveFolder(download, plan.torrentPath, plan.savePath, plan.link, plan.reason);
        return FALSE;
    case StartPlan::kReady:
        break;
    }
    try {
        lt::torrent_handle handle = AddToSession(plan.savePath, plan.info,
                                                 plan.priorities.empty() ? nullptr : &plan.priorities, storageMode,
                                                 plan.resumeData, download->m_bSequential, uploadLimit, downloadLimit);
        download->AttachHandle(handle);
        download->m_strAddRefusedStamp.Empty();
        download->m_bStartRefused = FALSE;
        return TRUE;
    } catch (const lt::system_error& e) {
        RefuseAdd(download, plan.torrentPath, CString(Utf8ToWString(e.code().message().c_str()).c_str()));
    } catch (const std::exception& e) {
        RefuseAdd(download, plan.torrentPath, CString(Utf8ToWString(e.what()).c_str()));
    }
    return FALSE;
}

// A refused download waits until its torrent file changes or the user resumes
// it; the event (string `textId` with `detail`) tells the user why.
static void NoteRefusal(qvDownload& download, const CString& stamp, UINT textId, const CString& detail)
{
    download.m_strAddRefusedStamp = stamp;
    if (download.m_strAddRefusedStamp.IsEmpty())
        download.m_strAddRefusedStamp = L"?";  // gone meanwhile: waits for a new one
    download.m_bStartRefused = TRUE;
    DownloadEvent item;
    CString format;
    format.LoadString(textId);
    item.m_strText.Format(format, static_cast<LPCWSTR>(detail));
    SYSTEMTIME now;
    GetLocalTime(&now);
    SystemTimeToFileTime(&now, &item.m_Time);
    download.m_Events.Add(item);
}

void qvxDownloads::RefuseAdd(vqvObjectSPtr<qvDownload> download, const CString& torrentPath, const CString& reason)
{
    theApp.LogResource(LOG_ERROR, IDS_LOG_START_TORRENT_UNREADABLE, static_cast<LPCWSTR>(download->m_strName), static_cast<LPCWSTR>(reason));
    NoteRefusal(*download, TorrentFileStamp(torrentPath), 4008, reason);
    InvalidateView();
}

void qvxDownloads::RefuseSaveFolder(vqvObjectSPtr<qvDownload> download, const CString& torrentPath,
                                    const CString& savePath, const CString& link, const CString& reason)
{
    const LPCWSTR name = download->m_strName;
    CString detail = savePath;
    if (!reason.IsEmpty()) {
        theApp.LogResource(LOG_ERROR, IDS_LOG_START_FOLDER_UNCHECKED, name, static_cast<LPCWSTR>(savePath), static_cast<LPCWSTR>(reason));
        detail.Format(L"%s (%s)", static_cast<LPCWSTR>(savePath), static_cast<LPCWSTR>(reason));
    } else if (!link.IsEmpty()) {
        theApp.LogResource(LOG_ERROR, IDS_LOG_START_PATH_IS_LINK, name, static_cast<LPCWSTR>(link));
        detail = link;
    } else {
        theApp.LogResource(LOG_ERROR, IDS_LOG_START_FOLDER_OUTSIDE, name, static_cast<LPCWSTR>(savePath));
    }
    NoteRefusal(*download, TorrentFileStamp(torrentPath), 4009, detail);
    InvalidateView();
}

lt::torrent_handle qvxDownloads::AddToSession(const CString& savePath, const std::shared_ptr<lt::torrent_info>& info,
                                              const std::vector<int>* priorities, DWORD storageMode,
                                              const std::vector<char>& resumeData, BOOL sequential,
                                              int uploadLimit, int downloadLimit)
{
    const std::string engineSavePath = EnginePathFromDevicePath(savePath);
    if (engineSavePath.empty() || !info)
        throw std::runtime_error("path outside the device");
    lt::error_code ec;

    lt::add_torrent_params params;
    if (!resumeData.empty()) {
        lt::error_code resumeError;
        lt::add_torrent_params resumed = lt::read_resume_data(resumeData, resumeError);
        // Resume data of another torrent (a damaged list) is not ours to use.
        if (!resumeError && resumed.info_hashes == info->info_hashes())
            params = std::move(resumed);
    }
    // Whatever the resume data says, the download's own choices hold; of the
    // resume data's flags only seed mode (complete files, verified lazily) is kept.
    const lt::torrent_flags_t seedMode = params.flags & lt::torrent_flags::seed_mode;
    params.ti = info;
    params.save_path = engineSavePath;
    params.storage_mode = storageMode == 0 ? lt::storage_mode_allocate : lt::storage_mode_sparse;
    params.flags = lt::torrent_flags::paused | lt::torrent_flags::auto_managed | seedMode;
    if (sequential)
        params.flags |= lt::torrent_flags::sequential_download;
    std::vector<lt::download_priority_t> filePriorities;
    if (priorities) {
        const int files = info->num_files();
        filePriorities.assign(static_cast<size_t>(files), lt::default_priority);
        for (int i = 0; i < files && i < static_cast<int>(priorities->size()); ++i)
            filePriorities[static_cast<size_t>(i)] =
                lt::download_priority_t(static_cast<std::uint8_t>(std::clamp((*priorities)[i], 0, 7)));
        params.file_priorities = filePriorities;
    }
    // Per-torrent limits: the settings' and the download's -1 is the engine's -1.
    params.max_connections = static_cast<int>(g_Options.dwTorrentMaxConnection);
    params.max_uploads = static_cast<int>(g_Options.dwTorrentMaxUploads);
    params.upload_limit = uploadLimit < 0 ? -1 : uploadLimit;
    params.download_limit = downloadLimit < 0 ? -1 : downloadLimit;
    // Share ratios (Torrents.dwTorrentRatio) are no longer an engine setting.

    const lt::info_hash_t hashes = info->info_hashes();
    const lt::sha1_hash hash = hashes.has_v1() ? hashes.v1 : hashes.get_best();
    const bool held = m_pEngine->m_Session.find_torrent(hash).is_valid();
    lt::torrent_handle handle = m_pEngine->m_Session.add_torrent(std::move(params), ec);
    if (ec)
        throw lt::system_error(ec);
    // A torrent still in the engine from an earlier stop (waiting for its resume
    // data) comes back as it is: paused, out of the engine's queue, and with the
    // settings it had, since the engine ignores the parameters of a torrent it
    // already holds. Hand it back to the queue and give it the download's own
    // choices on the handle, as for any add. A new torrent has its priorities
    // from the parameters: sent again, the two changes could end with the older.
    if (priorities && held)
        handle.prioritize_files(filePriorities);
    handle.set_max_connections(static_cast<int>(g_Options.dwTorrentMaxConnection));
    handle.set_max_uploads(static_cast<int>(g_Options.dwTorrentMaxUploads));
    handle.set_upload_limit(uploadLimit < 0 ? -1 : uploadLimit);
    handle.set_download_limit(downloadLimit < 0 ? -1 : downloadLimit);
    if (sequential)
        handle.set_flags(lt::torrent_flags::sequential_download);
    else
        handle.unset_flags(lt::torrent_flags::sequential_download);
    handle.set_flags(lt::torrent_flags::auto_managed);
    StartIfTheQueueHasRoom(handle);

    // The key is the v1 info-hash, the text the download record keeps; only a
    // torrent without one (v2 only) is keyed by its truncated v2 hash.
    const std::string key = WideToUtf8(InfoHashToHex(reinterpret_cast<const BYTE*>(hash.data())));
    {
        Guard lock(m_Lock);
        m_pEngine->m_Handles.emplace(key, handle);
    }
    StartWorker();
    return handle;
}

void qvxDownloads::StartIfTheQueueHasRoom(const lt::torrent_handle& handle)
{
    // The engine takes its queue decision for an added torrent only at its next
    // tick (measured 0.5-0.9 s from add to start). When the queue has room for one
    // more download and one more seed, whatever this torrent turns out to be, that
    // decision can only be to start it, so it is taken now. A full queue leaves it
    // to the engine, which may still start it (it need not count slow torrents);
    // a start here is never one the engine's pass would undo.
    const lt::settings_pack settings = m_pEngine->m_Session.get_settings();
    const auto limit = [&](int key) {
        const int value = settings.get_int(key);
        return value < 0 ? std::numeric_limits<int>::max() : value;
    };
    const std::vector<lt::torrent_status> running = m_pEngine->m_Session.get_torrent_status(
        [&](const lt::torrent_status& st) {
            return st.handle != handle && (st.flags & lt::torrent_flags::auto_managed) &&
                   !(st.flags & lt::torrent_flags::paused);
        },
        {});
    const int seeds = static_cast<int>(
        std::count_if(running.begin(), running.end(), [](const lt::torrent_status& st) { return st.is_finished; }));
    const int downloads = static_cast<int>(running.size()) - seeds;
    if (downloads < limit(lt::settings_pack::active_downloads) && seeds < limit(lt::settings_pack::active_seeds) &&
        downloads + seeds < limit(lt::settings_pack::active_limit))
        handle.resume();
}

// ---------------------------------------------------------------------------------
// Resume data

void qvxDownloads::SaveAllResumeData()
{
    m_pEngine->m_Session.pause();
    std::set<lt::torrent_handle> asked;
    {
        Guard lock(m_Lock);
        for (const auto& entry : m_pEngine->m_Handles) {
            const lt::torrent_handle& handle = entry.second;
            try {
                if (!handle.is_valid())
                    continue;
                const lt::torrent_status status = handle.status({});
                // A torrent the user paused saved its data when it was paused; one
                // the engine's queue holds paused may have changed since it last
                // ran, and the engine knows whether it has. One with nothing stored
                // yet (paused by the queue before its first save) is always asked:
                // without it the next start checks every piece again.
                const bool paused = static_cast<bool>(status.flags & lt::torrent_flags::paused);
                bool nothingStored = false;
                if (const int index = IndexOfHandle(handle); index >= 0) {
                    qvDownload* download = m_Downloads[static_cast<size_t>(index)].m_pObject;
                    std::lock_guard<std::recursive_mutex> downloadLock(download->m_Lock);
                    nothingStored = download->m_ResumeData.empty();
                }
                if (status.has_metadata && (!paused || status.need_save_resume || nothingStored)) {
                    handle.save_resume_data();
                    asked.insert(handle);
                }
            } catch (const std::exception&) {
            }
        }
    }
    while (!asked.empty()) {
        // Every alert starts the wait anew; the first silence ends the collection.
        if (!m_pEngine->m_Session.wait_for_alert(m_pEngine->m_ResumeDataWait))
            break;
        std::vector<lt::alert*> alerts;
        m_pEngine->m_Session.pop_alerts(&alerts);
        for (lt::alert* alert : alerts) {
            if (auto* saved = lt::alert_cast<lt::save_resume_data_alert>(alert)) {
                asked.erase(saved->handle);
                StoreResumeData(saved->handle, lt::write_resume_data_buf(saved->params));
            } else if (auto* failed = lt::alert_cast<lt::save_resume_data_failed_alert>(alert)) {
                // The answer for this torrent came: there is nothing more to wait for.
                asked.erase(failed->handle);
            } else {
                // The list saved below must name the folder that holds the data.
                ApplyMoveAnswer(alert);
            }
        }
    }
    SaveList();
}

void qvxDownloads::StoreResumeData(const lt::torrent_handle& handle, const std::vector<char>& data)
{
    Guard lock(m_Lock);
    const int index = IndexOfHandle(handle);
    if (index < 0)
        return;
    qvDownload* download = m_Downloads[static_cast<size_t>(index)].m_pObject;
    std::lock_guard<std::recursive_mutex> downloadLock(download->m_Lock);
    download->m_ResumeData = data;
}
