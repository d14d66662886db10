// One download: what the program knows of a torrent it fetches or seeds, whether
// or not the engine holds it at the moment. Shared by reference count
// (vqvObjectSPtr<qvDownload>) between the download manager, the torrent list, the
// detail panes and the add dialogs.
//
// The engine's handle and the cached engine status live behind qvEngineTorrent
// (app/qvEngineTorrent.h, included only by the files that talk to the engine), so
// this header stays cheap: libtorrent/fwd.hpp only declares names.
#pragma once

#include <afx.h>
#include <afxstr.h>
#include <windows.h>

#include <libtorrent/download_priority.hpp>
#include <libtorrent/fwd.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/DownloadEventList.h"
#include "framework/vqvObject.h"
#include "res/resource-app.h"

// One file of the torrent. The entries of a download are one-to-one with the
// engine's file indices (pad files of hybrid and v2 torrents included; screens
// hide those), so that entry i, engine file i and m_nIndex agree.
struct DownloadFileEntry {
    DownloadFileEntry()
        : m_nSize(0), m_nDone(0), m_nPieces(0), m_nPiecesDone(0), m_nIndex(0), m_nPriority(0), m_bChecked(FALSE)
    {
    }
    DownloadFileEntry(const DownloadFileEntry& other) = default;
    DownloadFileEntry& operator=(const DownloadFileEntry& other) = default;

    CString m_strPath;  // inside the torrent, "\" separators, relative to the save folder
    INT64 m_nSize;      // bytes
    INT64 m_nDone;      // bytes done
    int m_nPieces;      // pieces counted for this file
    int m_nPiecesDone;
    int m_nIndex;     // index of the file in the torrent
    int m_nPriority;  // engine file priority; 0 skipped (the pages set 0, 1, 3 or 7)
    BOOL m_bChecked;  // mark in the Files pane
};

// The engine side of a download: its torrent_handle and its cached torrent_status.
struct qvEngineTorrent;

// Engine state codes as GetState returns them.
enum {
    DOWNLOAD_STATE_QUEUED_FOR_CHECKING = 0,
    DOWNLOAD_STATE_CHECKING_FILES = 1,
    DOWNLOAD_STATE_DOWNLOADING_METADATA = 2,
    DOWNLOAD_STATE_DOWNLOADING = 3,
    DOWNLOAD_STATE_FINISHED = 4,
    DOWNLOAD_STATE_SEEDING = 5,
    DOWNLOAD_STATE_ALLOCATING = 6,
};

// What stopped the engine's work on a torrent (GetEngineError).
enum {
    DOWNLOAD_ERROR_NONE = 0,
    DOWNLOAD_ERROR_DISK_FULL = 1,  // its files could not be written: no room
    DOWNLOAD_ERROR_OTHER = 2,
};

class qvDownload : public vqvObject {
public:
    qvDownload();
    virtual ~qvDownload();

    // ---- members, in record order ----
    // The run-state flags are written on the screen's, the worker's and the delete
    // worker's threads and read on all of them, the screens' reads holding no
    // lock: atomic. Decisions that read one and act on it take the manager's lock.
    BOOL m_bSequential;                    // sequential download wanted; given to the engine at add
    std::atomic<BOOL> m_bInSession;        // has an engine handle (AttachHandle; cleared when it leaves)
    std::atomic<BOOL> m_bCompleted;        // set by the queue pass once finished or seeding
    BOOL m_bSelected;                      // selection mark of the torrent list
    std::atomic<BOOL> m_bMarkedForDelete;  // handed to the delete worker
    std::atomic<BOOL> m_bPaused;           // paused by the user
    std::atomic<BOOL> m_bStopped;          // stopped by the user (or after an unclean end)
    CString m_strComment;
    CString m_strName;      // torrent name; also the stored .torrent's file name
    CString m_strInfoHash;  // 40 lowercase hex digits
    CString m_strSavePath;  // ends in "\"
    DWORD m_dwStorageMode;  // for the next add: 0 allocate, 1 sparse, 2 compact
    CString m_strCurrentTracker;
    CString m_strTrackerUser;
    CString m_strTrackerPassword;  // never in the list file; kept in credential storage
    std::vector<DownloadFileEntry> m_Files;
    std::vector<char> m_ResumeData;  // bencoded engine resume data
    INT64 m_nTotalSize;
    INT64 m_nTotalDone;
    INT64 m_nTotalDownloaded;
    INT64 m_nTotalUploaded;
    int m_nUploadLimit;    // bytes/s; -1 none
    int m_nDownloadLimit;  // bytes/s; -1 none
    int m_nNumPieces;
    int m_nPiecesHave;
    int m_nPieceLength;
    std::vector<int> m_PieceMap;  // one entry per piece, 1 when held
    SYSTEMTIME m_CreationDate;    // UTC
    CString m_strCreatedBy;
    BOOL m_bHold;  // while set the queue pass never starts the download
    DWORD m_nId;
    FILETIME m_AddedTime;  // local time
    DownloadEventList m_Events;
    // Per tracker of the engine's list as first seen, the tick of its last failure
    // or NO_FAILURE; m_TrackerFailUrls holds the URL each tick belongs to.
    std::vector<DWORD> m_TrackerFailTicks;
    std::vector<std::string> m_TrackerFailUrls;
    // The folder (ending in "\") of a move the engine is making; empty otherwise.
    // m_strSavePath changes only with the engine's answer.
    CString m_strMoveTarget;
    // Of what the move would put beneath m_strMoveTarget (the torrent's files,
    // the engine's part file and the folders on their way, as paths relative to
    // it), what was there before the move began: a move that fails removes
    // only what it made.
    std::vector<CString> m_MoveTargetPresent;
    // The stored .torrent's size and time when the engine refused it; empty
    // otherwise. The queue step tries it again only once this changes or the user
    // resumes the download.
    CString m_strAddRefusedStamp;
    // Set with the stamp above and cleared with it, for the screens: the row of a
    // download kept from starting reads its error, and offers Resume.
    std::atomic<BOOL> m_bStartRefused{FALSE};
    // Set when the user's new priorities reach a torrent the engine had finished:
    // the answer to them then looks for peers again (ReconnectWhenWantedAgain).
    // Priorities the engine gets at an add are no such change.
    std::atomic<bool> m_bWantedAfterFinish{false};
    // Corrections sent since the user's last change of file priorities, when
    // the engine's answer held others (KeepTheUsersPriorities); bounded, so
    // that priorities the engine will not take cannot keep it busy.
    std::atomic<int> m_nPriorityRetries{0};
    // The log said its stored .torrent is missing; cleared once it is found.
    // The worker's own.
    BOOL m_bTorrentMissingTold = FALSE;
    // The same for a start that found too many files open. The worker's own.
    BOOL m_bShortOfDescriptorsTold = FALSE;
    // The engine's file errors told in the log during this stay in the engine:
    // the engine raises one for every failed read or write, and one line for
    // each cause says it.
    std::vector<CString> m_FileErrorsTold;
    // Why writing the files failed during this stay in the engine (FILE_FAILURE_*
    // of app/qvEngineTorrent.h; FILE_FAILURE_OTHER while none is known): kept
    // until the user resumes, so that the row goes on reading "Disk Full" when
    // room comes back before that.
    int m_nWriteFailure = 0;
    // m_Handle and m_Status (app/qvEngineTorrent.h); never null.
    std::unique_ptr<qvEngineTorrent> m_pEngine;
    std::recursive_mutex m_Lock;

    static constexpr DWORD NO_FAILURE = 0xFFFFFFFFu;

    // ---- life ----
    // Keeps a valid handle and sets m_bInSession; an invalid one changes nothing.
    void AttachHandle(const lt::torrent_handle& handle);
    // Drops the handle and clears m_bInSession: the torrent left the engine.
    void DetachHandle();
    // A copy of the handle, valid or not.
    lt::torrent_handle GetHandle();
    // With a valid handle: the engine status is copied in (the engine call runs
    // outside the lock, the replacement under it), then per-file progress and the
    // piece map follow. FALSE when a link is now found on the torrent's paths
    // (the folder the engine writes to, the way to it, or any folder or file of
    // the torrent that exists; of a torrent of many files, every folder and a
    // slice of the files, all of them within a few passes), or when the look for
    // links has failed at every pass for kLinkLookGraceMs (not logged): the
    // caller pauses the download (PauseAtLink) under the manager's lock, which
    // the user's commands on it take too. A look that fails for less (too many
    // files open for a moment) is tried again at the next pass.
    BOOL Refresh();
    static constexpr DWORD kLinkLookGraceMs = 30000;
    // A torrent that wants data and knows peers it is not connected to starts
    // its peer list anew from its trackers: peers it learns of count as they are
    // now and are tried at once, where the engine would wait a minute or more
    // for a peer it failed to reach (and never try one it failed at thrice).
    // FALSE when there was no need. May throw the engine's errors.
    static bool LookForPeersAnew(const lt::torrent_handle& handle, const lt::torrent_status& status);
    // Stops the engine's work on a download whose paths now hold a link: out of
    // the engine's queue, paused, its resume data asked for, and marked paused
    // as the user's pause marks it, with the log line saying why. The paths are
    // looked at again first: the pass's look may predate the user's last command.
    // Only the engine's asynchronous calls.
    void PauseAtLink();
    // The look for links a Resume makes before it takes the download's lock
    // (it walks every file of the torrent): TRUE when the torrent would be put
    // back in the engine's queue and its paths hold no link, or when Resume has
    // no such step to take; FALSE, logged, when a link or a failed look keeps it
    // paused. Takes no lock of the manager's.
    BOOL LookBeforeResume();

    // Reads or writes the download's record of the downloads list file.
    void Serialize(CArchive& ar);

    // ---- accessors (valid = the engine handle is valid) ----
    int GetListPeers();
    int GetListSeeds();
    int GetNumPeers();
    int GetNumSeeds();
    int GetPiecesHave();
    int GetLastPiecesHave();
    INT64 GetTotalSize();
    INT64 GetTotalDone();
    INT64 GetTotalDownloaded();
    INT64 GetTotalUploaded();
    float GetProgress();
    float GetDownloadRate();
    float GetUploadRate();
    int GetActiveTime();
    int GetDownloadLimit() { return m_nDownloadLimit; }
    int GetUploadLimit() { return m_nUploadLimit; }
    void ApplyDownloadLimit();
    void ApplyUploadLimit();
    int GetQueuePosition();
    // how: 0 up, 1 top, 2 down, 3 bottom; other values nothing
    void MoveQueuePosition(int how);
    int GetState();
    // DOWNLOAD_ERROR_*: the error the engine stopped the torrent with, from the
    // cached status (none while the handle is not valid).
    int GetEngineError();
    int GetFileCount();
    CString GetFilePath(int index);
    CString GetCurrentTracker();
    CString GetNextAnnounceText();
    CString GetCreationDateText();
    BOOL HasSkippedFiles();
    // Where the engine keeps the download's data under folder (a device path):
    // the folder followed by the torrent's top entry (its one file, or the folder
    // holding its files). Empty without files or without a folder.
    CString DataPathIn(const CString& folder);
    // DataPathIn of the save folder; DataPathIn of the move target while a move
    // is under way (empty otherwise).
    CString DataPath();
    CString MoveTargetDataPath();
    // Whether path is folder or lies beneath it, compared as text without regard
    // to case, kana type or width; a final "\" is ignored. (Claims of new data
    // paths compare as the disk resolves them: qvxDataPath.)
    static BOOL IsSameOrBeneath(const CString& path, const CString& folder);
    BOOL TorrentFileExists();
    // Whether the device can store a .torrent named after this download name (the
    // name rule applied): the add refuses a download whose name it cannot.
    static BOOL IsStorableName(const CString& name);

    // Applies the name rule (".torrent" appended to m_strName unless it already
    // ends in "torrent", any case) and returns the stored copy's path: the torrents
    // folder followed by the name. The screens read m_strName without the lock,
    // so the rule is applied before the download is listed (the add, the list's
    // load); for a listed download this only reads.
    CString GetTorrentFilePath();

    // ---- state predicates ----
    BOOL IsRunnable();
    BOOL IsCompleted();
    BOOL IsFinishedOrSeeding();
    BOOL IsActive();
    BOOL IsInactive();
    BOOL IsQueued();

    // ---- operations on the engine handle and the files ----
    void Pause();
    // pathsClear: LookBeforeResume's answer, asked before any lock was taken;
    // without it, Resume asks it first.
    void Resume(BOOL pathsClear);
    void Resume() { Resume(LookBeforeResume()); }
    // Sends the tracker login when both user name and password are set. The
    // password never reaches a log.
    void ApplyTrackerLogin();
    void SetFilePriorities(const int* values, int count);
    void ApplyFilePriorities();
    // The file priorities the user chose, as the engine numbers them.
    std::vector<lt::download_priority_t> WantedFilePriorities();
    void UpdateFileProgress();
    void UpdatePieceMap();
    // Moves the data under newFolder (a device path). Not in the engine: file by
    // file (the engine's part file too), true when all moved, else everything goes
    // back, and *pFailure (when given) says in the user's words which target
    // and why, as the log does. In the engine: true when the engine took the
    // request; m_strSavePath follows its answer (MoveStorageDone).
    BOOL MoveStorage(const CString& newFolder, CString* pFailure = nullptr);
    // The engine opens the files beneath its save folder by path, so a link put in
    // place of that folder (or of one on the way), of the torrent's own folder or
    // of any folder or file beneath it (a file with a second name included),
    // sends its reads and writes wherever the link leads. True when enginePath
    // holds no link, nor any folder or file of the torrent beneath it. Otherwise
    // the log names the link, or the cause when the look could not be finished
    // (an unknown answer is no "no link"), with `outcome` (the string
    // kLinkPaused, kLinkNotResumed or kLinkNotMoved) after the download's name;
    // `folder` is the folder named for enginePath itself (the save folder when
    // null). The torrent's paths come from the list kept with the handle: one
    // open per folder and one look per file that exists, no lock held meanwhile.
    static constexpr UINT kLinkPaused = IDS_LINK_OUTCOME_PAUSED,
                           kLinkNotResumed = IDS_LINK_OUTCOME_NOT_RESUMED, kLinkNotMoved = IDS_LINK_OUTCOME_NOT_MOVED;
    BOOL EngineFolderHoldsNoLink(const std::string& enginePath, UINT outcome, LPCWSTR folder = nullptr);
    // The engine's answer to a move: moved to enginePath (a host folder), or
    // failed with the data where it was.
    void MoveStorageDone(bool moved, const std::string& enginePath);
    // After a move that failed: removes from target what the move made there
    // (not what `present` names): each file whose original is still in the
    // save folder, then the folders it made once they are empty.
    void RemoveMoveLeftovers(const CString& target, const std::vector<CString>& present);
    // Deletes every file of the download and the engine's part file; folders stay.
    // A file that is one of keptPaths or lies beneath one of them stays too (the
    // data of another download that uses the same place).
    void DeleteDownloadedFiles(const std::vector<CString>& keptPaths = {});
    // Deletes the stored .torrent; true when it is gone (also when it was missing).
    BOOL DeleteTorrentFile();
    // With the message text of a tracker alert: drops the failing tracker (and
    // those that failed in the last ten minutes) and re-announces.
    void SkipFailingTracker(const std::string& alertText);
    // Appends resume data that lets the engine seed files complete under
    // sourceFolder (a device path) without hashing them first.
    void BuildSeedResumeData(const lt::torrent_info& info, const CString& sourceFolder);

    // The arithmetic of UpdateFileProgress and UpdatePieceMap on values read from
    // the engine: byte counts per file (engine file order), and the pieces bitfield
    // as bytes (bit i = 128 >> (i % 8) of byte i / 8) with its size in bits.
    void ApplyFileProgress(const std::vector<INT64>& bytesDone);
    void ApplyPieceBits(const BYTE* bits, int bitCount);

    // The engine's part file's name in the save folder; empty when the info-hash
    // text cannot name one.
    CString PartFileName();

private:
    // What a move puts beneath its target, as paths relative to it: the files
    // and the part file, then the folders on their way, deepest first.
    std::vector<CString> MoveEntries();
    // Those of MoveEntries that are beneath target now.
    std::vector<CString> EntriesPresentAt(const CString& target);
    BOOL IsHandleValid();
    void FollowEngineSavePath();
    // The torrent's files beneath its save folder (EngineFilePaths, sorted), as
    // kept with the handle; read from the engine when none is kept. Never null.
    std::shared_ptr<const std::vector<std::string>> EnginePaths();
    // Since when (GetTickCount) the worker's look for links has failed at every
    // pass; m_bLinkLookFailing clear while it succeeds. Under m_Lock.
    BOOL m_bLinkLookFailing = FALSE;
    DWORD m_dwLinkLookFailingSince = 0;
    // Of a torrent of more than kLinkLookFilesPerPass files, a pass looks at
    // every folder and at that many files from m_nLinkLookNext on (in sorted
    // order, going round). Under m_Lock.
    static constexpr size_t kLinkLookFilesPerPass = 2000;
    size_t m_nLinkLookNext = 0;
};
