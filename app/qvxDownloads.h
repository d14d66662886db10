// The download manager, g_Downloads: the ordered list of downloads, the one engine
// session, the worker thread that drives the downloads, the delete thread that
// removes them, and the downloads list file.
//
// Threads: the user-interface thread calls the commands, getters and apply
// operations; the worker thread (StartWorker) runs the queue step, copies the
// session status and turns engine alerts into events; the delete thread
// (StartDeleteWorker) takes removed downloads out of the engine and deletes their
// files. m_Lock guards m_Downloads, m_DeleteQueue, m_AddsWaiting and the handle
// map; the worker takes it for each download's turn in its queue step and never
// sleeps, waits for the engine's status, reads a torrent, walks a torrent's
// files or writes the list file while holding it, so a command or a screen
// waits at most for one turn (the longest is one engine add). Reordering under
// it only posts the new positions to the engine. m_Status has a lock of its own
// that is held only for a copy. Lock order: m_Lock, then a download's m_Lock,
// then the engine's own lock and the log lock; m_ListFileLock after m_Lock;
// m_PaceLock last: an add wakes the worker under m_Lock, holding m_PaceLock
// for an instant, and nothing is taken under it.
//
// The engine (session, handle map, alerts) lives behind qvxEngineSession
// (app/qvxEngineSession.h, included only by the manager's own files), so screens
// that include this header do not pay for the engine's headers.
//
// End of the program: RequestStop (frame close, view destruction) asks the worker
// to leave; Shutdown waits for the worker's final saving (DHT state, resume data,
// the list file) and for a running delete worker. Call Shutdown before the settings
// object and the logger go; the destructor calls it as well, logs "Shutdown" and
// destroys the session.
#pragma once

#include <afx.h>
#include <afxstr.h>
#include <windows.h>

#include <libtorrent/fwd.hpp>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/qvDownload.h"
#include "framework/vqvObject.h"

// The engine side of the manager: the session, the map from info-hash text to
// torrent handle, test knobs (app/qvxEngineSession.h).
struct qvxEngineSession;
// One engine alert of interest, classified (app/qvxEngineSession.h).
struct AlertEvent;

// Kinds of AlertEvent::m_nType; they never leave memory.
enum {
    ALERT_EVENT_FILE_ERROR = 1,
    ALERT_EVENT_TRACKER_ANNOUNCE = 2,
    ALERT_EVENT_TRACKER = 3,
    ALERT_EVENT_URL_SEED = 6,
    ALERT_EVENT_FINISHED = 10,
    ALERT_EVENT_RESUME_SAVED = 11,
    ALERT_EVENT_RESUME_FAILED = 12,
    ALERT_EVENT_STORAGE_MOVED = 14,
    ALERT_EVENT_TORRENT_DELETED = 15,
    ALERT_EVENT_MOVE_FAILED = 16,  // the move's failure, as the log told it
};

typedef std::vector<vqvObjectSPtr<qvDownload>> qvDownloadList;

// Why qvxDownloads::AddDownloadFromFile refused a download; all empty when it was
// refused as AddDownload refuses (stopping, already listed, a name the device
// cannot store).
struct qvxAddRefusal {
    // A listed download keeps its data where the new one's would go.
    vqvObjectSPtr<qvDownload> spDataPathUser;
    BOOL bDataPathUserRemoving = FALSE;  // that download is still being removed
    DWORD dwCopyError = 0;  // its .torrent could not be stored
    DWORD dwSaveError = 0;  // the list holding it could not be saved
};

// The session-wide figures the worker copies from the engine on every pass.
struct qvxSessionStatus {
    INT64 total_download = 0;  // bytes received, protocol included
    INT64 total_upload = 0;
    BOOL has_incoming_connections = FALSE;
    float upload_rate = 0;  // bytes/s
    float download_rate = 0;
    int dht_nodes = 0;
};

// How the manager reaches the main view. The view does not exist before the
// shell runs and goes before the manager at the end, so it registers itself with
// SetViewHook when created and unregisters (SetViewHook(nullptr)) when destroyed;
// once that call returns no thread of the manager calls it any more.
class qvxViewHook {
public:
    virtual ~qvxViewHook() = default;
    // InvalidateRect of the view's whole window, with erasing. Any thread.
    virtual void Invalidate() = 0;
    // The wait cursor while the delete worker runs (called on the delete thread).
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Shows text in a message box on the view's thread; returns at once. Any
    // thread.
    virtual void Tell(const CString& text) { (void)text; }
};

class qvxDownloads {
public:
    // Builds the peer-id fingerprint and creates the engine session with nothing
    // started and nothing listening.
    qvxDownloads();
    // Logs "Shutdown", stops and waits as Shutdown does, destroys the session.
    virtual ~qvxDownloads();

    qvxDownloads(const qvxDownloads&) = delete;
    qvxDownloads& operator=(const qvxDownloads&) = delete;

    // ---- members, in declaration order (the handle map and the session live in
    // m_pEngine) ----
    std::atomic<int> m_bSessionStarted;  // the worker's first pass started the engine
    DWORD m_nNextId;                     // next download id
    std::recursive_mutex m_Lock;
    qvDownloadList m_Downloads;    // queue order; its count is read by the torrent list
    qvDownloadList m_DeleteQueue;  // handed to the delete worker
    std::atomic<int> m_bDeleting;  // the delete worker is working
    std::atomic<int> m_bWorkerRunning;
    std::atomic<int> m_bDeleteWorkerStarted;
    std::unique_ptr<qvxEngineSession> m_pEngine;
    qvxSessionStatus m_Status;      // the worker's last copy; zero before the first
    std::mutex m_StatusLock;        // guards m_Status, held only to copy it
    // Set by an add (under m_Lock, with the download in m_AddsWaiting): a download
    // the user just confirmed is waiting for the worker, which then ends or skips
    // its pauses and hands it to the engine at its next turn, ahead of whatever
    // else waits in the list.
    std::atomic<int> m_bAddWaiting{0};
    qvDownloadList m_AddsWaiting;
    std::atomic<int> m_bShutdown;  // no more downloads are accepted
    std::atomic<int> m_bEnded{0};  // End has run

    // ---- the end of the program ----
    // Sets m_bShutdown and clears the worker's run flag, once. No lock.
    void RequestStop();
    // RequestStop, then waits until the worker has finished its final saving and
    // a running delete worker has finished. Idempotent; never call it from the
    // worker or the delete thread.
    void Shutdown();
    // The manager's end: logs "Shutdown", waits as Shutdown does and destroys the
    // engine session; once (the destructor calls it too). The end of the program
    // calls it while the logger and the settings still exist.
    void End();

    // ---- the main view ----
    void SetViewHook(qvxViewHook* pHook);

    // ---- engine session set-up and settings push (each reads g_Options now) ----
    void StartSession();
    void ApplySessionSettings();
    void ApplyPageSettings();
    void ApplyEncryptionSettings();
    void ApplyMaxConnections();
    void SetDownloadRateLimit(int bytesPerSecond);  // -1 none
    void SetUploadRateLimit(int bytesPerSecond);    // -1 none
    void SetMaxUploads(int count);                  // -1 none
    void SetMaxHalfOpen(int count);                 // -1 none
    void ApplyPortMappingSettings();
    void ApplyProxySettings();
    void ApplyListenSettings();
    void ApplyDhtSetting();
    void StartDht();
    void StopDht();
    void SaveDhtState();

    // ---- worker thread and queue step ----
    BOOL StartWorker();
    static DWORD WINAPI WorkerThreadProc(LPVOID pManager);
    void WorkerLoop();
    // One queue step; TRUE when it ended early (a download is being checked, a
    // stored .torrent is missing, or the worker is asked to stop).
    BOOL ProcessQueue();
    // FALSE when the engine refused the download's .torrent: the refusal is logged
    // once, becomes an event, and the step goes on to the next download. TRUE when
    // it was added, or its .torrent is missing (the next step tries again). Reads
    // the torrent and looks at its paths for links first (PlanStart), then takes
    // m_Lock for the hand-over (CarryOutStart).
    BOOL StartDownload(vqvObjectSPtr<qvDownload> download);
    // The two steps of a start. PlanStart takes no lock of the manager's: the
    // torrent read, the save folder resolved, the torrent's paths looked at for
    // links (a walk through every file). CarryOutStart, under m_Lock, tells a
    // refusal or adds the torrent to the engine; a save folder changed since the
    // plan leaves the download to the next step. Their answers are StartDownload's.
    struct StartPlan;
    void PlanStart(const vqvObjectSPtr<qvDownload>& download, StartPlan* plan);
    BOOL CarryOutStart(const vqvObjectSPtr<qvDownload>& download, StartPlan& plan);
    // The stored .torrent's size and time as text; empty when it is missing.
    static CString TorrentFileStamp(const CString& path);
    // Adds a torrent read by PlanStart to the engine, paused and auto-managed.
    // Throws when the engine refuses it. priorities may be null.
    lt::torrent_handle AddToSession(const CString& savePath, const std::shared_ptr<lt::torrent_info>& info,
                                    const std::vector<int>* priorities, DWORD storageMode,
                                    const std::vector<char>& resumeData, BOOL sequential,
                                    int uploadLimit, int downloadLimit);
    // Starts a torrent just added when the engine's queue has room for it, as the
    // queue's next pass would.
    void StartIfTheQueueHasRoom(const lt::torrent_handle& handle);
    void SaveAllResumeData();
    void StoreResumeData(const lt::torrent_handle& handle, const std::vector<char>& data);
    // 20 bytes as 40 lowercase hexadecimal digits.
    static CString InfoHashToHex(const BYTE* infoHash);

    // ---- engine alerts ----
    void HandleAlert(lt::alert* pAlert);
    void AddDownloadEvent(const lt::torrent_handle& handle, const AlertEvent& event);

    // ---- commands (user-interface thread) ----
    // The new download's id; 0 (and nothing changes) when stopping, already listed,
    // or when its name cannot name a stored .torrent on the device (logged). An
    // accepted download is in the list file before this returns: when the list
    // cannot be saved the add is refused too, with the cause in *pdwSaveError.
    DWORD AddDownload(vqvObjectSPtr<qvDownload> download, BOOL bAtFront, DWORD* pdwSaveError = nullptr);
    // The add of a .torrent the user chose, to download or to seed. Refused when
    // its data path meets another download's (DataPathUser); else its copy is
    // stored (StoreTorrentCopy) and the download is added. TRUE once it is listed
    // and in the list file; FALSE when refused, with nothing copied or listed and
    // the reason in *pRefusal.
    BOOL AddDownloadFromFile(vqvObjectSPtr<qvDownload> download, const CString& strTorrentPath, BOOL bAtFront,
                              qvxAddRefusal* pRefusal);
    // The download other than `except` whose data path (or move target) is
    // dataPath, lies beneath it or holds it, compared as the disk resolves paths
    // (qvxDataPath), complete or not: a listed one, else one still being removed
    // (*pbBeingRemoved then TRUE), whose files the delete worker may be deleting.
    // Empty when there is none.
    vqvObjectSPtr<qvDownload> DataPathUser(const CString& dataPath, const qvDownload* except,
                                           BOOL* pbBeingRemoved = nullptr);
    // Copies the .torrent at strSourcePath into the torrents folder under a name
    // no other download's copy has: the download's name with the ".torrent"
    // ending, else that name with " (2)", " (3)", ... before the ending. Never
    // replaces a file. The download's m_strName becomes the name chosen. FALSE
    // with the reason in *pdwError when no copy could be made.
    BOOL StoreTorrentCopy(vqvObjectSPtr<qvDownload> download, const CString& strSourcePath, DWORD* pdwError);
    // Why a file operation failed, in a user's words ("the disk is full").
    static CString FileErrorText(DWORD dwError);
    // A folder as the user reads it: without the final "\" (the root keeps it).
    static CString FolderText(const CString& folder);
    BOOL HasInfoHash(vqvObjectSPtr<qvDownload> download);
    void StopDownloads(const qvDownloadList& downloads);
    void PauseDownloads(const qvDownloadList& downloads);
    void ResumeDownloads(const qvDownloadList& downloads);
    void RemoveFromSession(const lt::torrent_handle& handle);
    void DeleteDownloads(const qvDownloadList& downloads);
    // The delete worker is busy, from its start to its end: DeleteDownloads
    // refuses a removal meanwhile, so a caller that must not be refused waits
    // while this holds.
    bool IsDeleteBusy() const { return m_bDeleting || m_bDeleteWorkerStarted; }
    BOOL StartDeleteWorker();
    static DWORD WINAPI DeleteThreadProc(LPVOID pManager);
    void DeleteWorker();
    void ApplyOrder(const qvDownloadList& oldOrder, const qvDownloadList& newOrder, BOOL bSearchFromCurrent);
    void MoveDownloads(const qvDownloadList& downloads, vqvObjectSPtr<qvDownload> anchor, BOOL bBefore);
    int IndexOf(vqvObjectSPtr<qvDownload> download, int nStart);
    int IndexOfHandle(const lt::torrent_handle& handle);
    // Gives the engine's download queue the managed list's order: every download
    // the engine queues (seeds have no place there and keep theirs) gets its
    // position from its place among them in m_Downloads. Asks the engine nothing:
    // which downloads are seeds comes from the worker's copy of their status, and
    // the positions are posted to the engine, which sets them on its own thread.
    void SyncEngineQueue();
    // An empty reference when the index is not below the count.
    vqvObjectSPtr<qvDownload> GetDownload(int index);

    // ---- session figures from m_Status (never wait for the worker) ----
    // All the figures of one copy, for a screen that shows several of them.
    qvxSessionStatus GetSessionStatus();
    INT64 GetTotalDownload();
    INT64 GetTotalUpload();
    BOOL HasIncomingConnections();
    float GetUploadRate();
    float GetDownloadRate();
    int GetDhtNodes();

    // ---- downloads list file (qvxDownloads_List.cpp) ----
    // FALSE when the list could not be saved, with the cause in *pdwError.
    // *pbHeld: whether the list the next start reads is the one this save wrote
    // (always after a success; after a failure, when the new list reached its
    // place before the failure, or its complete backup stands in for a list
    // that is gone). Its image is taken under m_Lock, the file written under
    // m_ListFileLock alone (still under m_Lock when the caller holds it).
    BOOL SaveList(DWORD* pdwError = nullptr, BOOL* pbHeld = nullptr);
    // The two steps of SaveList: the list's bytes taken under m_Lock (the
    // tracker passwords stored meanwhile), then written, so that the worker
    // writes and flushes the file after it has let go of m_Lock. An image older
    // than the one last written is not written (the later one holds what it held).
    struct ListImage {
        std::vector<BYTE> bytes;
        unsigned long long number = 0;  // the order in which the images were taken
    };
    BOOL TakeListImage(ListImage* image, DWORD* pdwError = nullptr);
    BOOL WriteListImage(const ListImage& image, DWORD* pdwError = nullptr, BOOL* pbHeld = nullptr);
    // which: 0 the list file, 1 its backup.
    BOOL LoadList(int which);
    BOOL Serialize(CArchive& ar, int version);
    void DeleteUnusedTorrentFiles();
    BOOL IsTorrentFileUsed(LPCWSTR pszFileName);
    // Removes a download's tracker password from credential storage. The delete
    // worker calls it once the download has left m_Downloads.
    void ForgetTrackerPassword(const CString& strInfoHash);

private:
    // A list file that failed to load (bit 1 << which) is kept aside under a name
    // that says so before a save replaces it.
    BOOL KeepUnreadListAside(int which);
    int m_nUnreadLists = 0;
    // Logs a failed save of the list once per cause: the same failure again is
    // not repeated until a save succeeds or the cause changes.
    void ReportSaveFailure(const CString& strPath, DWORD dwError);
    DWORD m_dwLastSaveError = 0;  // the cause last reported; 0 after a good save
    // Held while the list file is written; m_nUnreadLists and m_dwLastSaveError
    // are under it. Taken after m_Lock when both are held, never before it.
    std::mutex m_ListFileLock;
    unsigned long long m_nListImages = 0;   // images taken (under m_Lock)
    unsigned long long m_nListWritten = 0;  // the last one written (under m_ListFileLock)

    // Takes a stopped torrent, which waited in the engine for its resume data, out
    // of the engine once that data (or its failure) came. True when it was one.
    bool RemoveIfStopped(const lt::torrent_handle& handle);
    // The engine's answer to a move (storage moved, or its failure) reaches the
    // download's record; true when the alert was one. A failure also removes
    // what the move left at its target, is logged and shown in a message box;
    // the log line goes to *pstrTold.
    bool ApplyMoveAnswer(lt::alert* pAlert, CString* pstrTold = nullptr);
    // Once the engine has taken new file priorities: a torrent that finished
    // and now downloads again connects to the peers it knows.
    void ReconnectWhenWantedAgain(const lt::torrent_handle& handle);
    void KeepTheUsersPriorities(const lt::torrent_handle& handle);
    // Marks a download whose .torrent the engine refused, logs why and adds the event.
    void RefuseAdd(vqvObjectSPtr<qvDownload> download, const CString& torrentPath, const CString& reason);
    // The same for a save folder that leads outside the device: the log and the
    // event name the folder. With `link` (a device path), for a link where the
    // torrent's files go, which they name; with `reason`, for a look for links
    // that could not be finished, which they give.
    void RefuseSaveFolder(vqvObjectSPtr<qvDownload> download, const CString& torrentPath, const CString& savePath,
                          const CString& link = CString(), const CString& reason = CString());
    // Asks the view to repaint when it exists.
    void InvalidateView();
    // Has the view show text in a message box when it exists.
    void TellView(const CString& text);
    // The worker's repaint request: when more than a second has passed since the
    // last one (m_dwLastRepaint, worker thread only).
    void InvalidateViewWhenDue();
    // One of the worker's pauses. None while an add waits (m_bAddWaiting) or the
    // worker is asked to stop, and either ends one in progress.
    void Pace(DWORD ms);
    // Ends a pause in progress: an add came, or the stop request.
    void WakeWorker();
    // Whether the queue step would hand `download` to the engine now. Under m_Lock.
    BOOL WaitsForEngine(const vqvObjectSPtr<qvDownload>& download);
    // Hands a download to the engine and sends its tracker login: planned
    // without m_Lock, carried out under it if the download is still listed and
    // still waits for the engine. Not under m_Lock.
    enum class Handed { No, Added, TorrentMissing };
    Handed HandToEngine(const vqvObjectSPtr<qvDownload>& download);
    // A download whose save folder became a link is taken out of the engine's
    // queue and marked paused, if it is still listed, in the engine and neither
    // stopped nor removed meanwhile. Takes m_Lock.
    void PauseAtLink(const vqvObjectSPtr<qvDownload>& download);
    std::mutex m_PaceLock;
    std::condition_variable m_PaceWake;
    DWORD m_dwLastRepaint = 0;
    void BeginViewWaitCursor();
    void EndViewWaitCursor();

    std::mutex m_ViewLock;  // held while the view hook is called or replaced
    qvxViewHook* m_pViewHook;

    std::mutex m_ThreadLock;  // guards the two thread handles
    HANDLE m_hWorkerThread;
    HANDLE m_hDeleteThread;
};

extern qvxDownloads g_Downloads;

// Test seam: while set, the list file's renames (MoveFileExW) go to `hook`
// instead. An empty function restores.
void SetListRenameForTests(std::function<BOOL(LPCWSTR, LPCWSTR, DWORD)> hook);
