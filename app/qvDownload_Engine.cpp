// The download's operations on its engine handle and on its files: pause and
// resume, tracker login, file priorities, per-file progress and piece map,
// moving and deleting the data, the stored .torrent, failing trackers, and the
// resume data that lets the engine seed complete files at once.
//
// Every engine call is guarded: a torrent may leave the engine between our
// validity check and the call, and the engine then throws.
#include "app/qvDownload.h"
#include "app/qvxDataPath.h"

#include "app/qvxLogger.h"
#include "app/qvEngineTorrent.h"
#include "app/qvxDownloads.h"
#include "framework/qvUtils.h"
#include "res/resource.h"
#include "qvxdevice.h"

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/announce_entry.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/write_resume_data.hpp>

#include <algorithm>
#include <exception>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// A failure remembered this long keeps a tracker out of the replacement list.
const DWORD kTrackerRetryMs = 600000;

CString WithTrailingBackslash(const CString& folder)
{
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'\\')
        return folder + L"\\";
    return folder;
}

// A file path from the torrent must stay under the save folder: the engine only
// gives relative paths without "..", but a record read from the list file is not
// the engine's word.
bool IsPathInsideFolder(const CString& path)
{
    if (path.IsEmpty() || path[0] == L'\\' || path[0] == L'/')
        return false;
    const std::vector<CString> names = DevicePathNames(path);
    return std::find(names.begin(), names.end(), CString(L"..")) == names.end();
}

}  // namespace

std::vector<std::string> EngineFilePaths(const lt::file_storage& files)
{
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(files.num_files()));
    for (lt::file_index_t i : files.file_range()) {
        if (!files.pad_file_at(i))
            paths.push_back(files.file_path(i));
    }
    return paths;
}

// ---------------------------------------------------------------------------------
// Pause and resume

void qvDownload::Pause()
{
    Guard lock(m_Lock);
    lt::torrent_handle& handle = m_pEngine->m_Handle;
    if (handle.is_valid()) {
        try {
            // An auto-managed torrent is taken out of the engine's queue also when
            // the queue holds it paused right now: left auto-managed, the queue
            // would start it behind the user's back as soon as a slot frees.
            lt::torrent_flags_t flags = handle.flags();
            if (flags & lt::torrent_flags::auto_managed) {
                handle.unset_flags(lt::torrent_flags::auto_managed);
                handle.pause();
                handle.save_resume_data();
            }
        } catch (const std::exception&) {
        }
    }
    m_bPaused = TRUE;
}

BOOL qvDownload::LookBeforeResume()
{
    const lt::torrent_handle handle = GetHandle();
    if (!handle.is_valid())
        return TRUE;
    try {
        const lt::torrent_flags_t flags = handle.flags();
        if (!(flags & lt::torrent_flags::auto_managed) && (flags & lt::torrent_flags::paused))
            return EngineFolderHoldsNoLink(handle.status(lt::torrent_handle::query_save_path).save_path,
                                           kLinkNotResumed);
    } catch (const std::exception&) {
    }
    return TRUE;
}

void qvDownload::Resume(BOOL pathsClear)
{
    Guard lock(m_Lock);
    m_bLinkLookFailing = FALSE;
    lt::torrent_handle& handle = m_pEngine->m_Handle;
    if (handle.is_valid()) {
        try {
            // A torrent the engine stopped on a file error stays out of its queue
            // until the error is cleared, and one whose writes failed for want of
            // room only uploads: resuming is the user saying the cause is gone.
            // Should it come back, it is news.
            lt::torrent_flags_t flags = handle.flags();
            if (handle.status(lt::status_flags_t{}).errc) {
                handle.clear_error();
                m_FileErrorsTold.clear();
                m_nWriteFailure = FILE_FAILURE_OTHER;
            }
            if (flags & lt::torrent_flags::upload_mode) {
                handle.unset_flags(lt::torrent_flags::upload_mode);
                m_FileErrorsTold.clear();
                m_nWriteFailure = FILE_FAILURE_OTHER;
            }
            // The engine's queue resumes it when a slot is free; not while its
            // paths hold a link (LookBeforeResume), which stays paused.
            if (!(flags & lt::torrent_flags::auto_managed) && (flags & lt::torrent_flags::paused)) {
                if (!pathsClear)
                    return;
                handle.set_flags(lt::torrent_flags::auto_managed);
            }
        } catch (const std::exception&) {
        }
    }
    m_bPaused = FALSE;
    m_bStopped = FALSE;
}

// ---------------------------------------------------------------------------------
// Tracker login

void qvDownload::ApplyTrackerLogin()
{
    lt::torrent_handle handle = GetHandle();
    if (!handle.is_valid())
        return;
    std::string user;
    std::string password;
    {
        Guard lock(m_Lock);
        user = WideToUtf8(m_strTrackerUser);
        password = WideToUtf8(m_strTrackerPassword);
    }
    if (user.empty() || password.empty())
        return;
    try {
        // Deprecated in the engine but still sent as HTTP Basic credentials.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        handle.set_tracker_login(user, password);
#pragma GCC diagnostic pop
    } catch (const std::exception&) {
    }
    // The copies of the password do not outlive this call in readable memory.
    std::fill(password.begin(), password.end(), '\0');
}

// ---------------------------------------------------------------------------------
// File priorities

void qvDownload::SetFilePriorities(const int* values, int count)
{
    {
        Guard lock(m_Lock);
        for (int i = 0; values && i < count && i < static_cast<int>(m_Files.size()); ++i)
            m_Files[i].m_nPriority = values[i];
    }
    if (m_bInSession)
        ApplyFilePriorities();
}

std::vector<lt::download_priority_t> qvDownload::WantedFilePriorities()
{
    Guard lock(m_Lock);
    std::vector<lt::download_priority_t> priorities;
    priorities.reserve(m_Files.size());
    for (const DownloadFileEntry& entry : m_Files)
        priorities.push_back(lt::download_priority_t(static_cast<std::uint8_t>(std::clamp(entry.m_nPriority, 0, 7))));
    return priorities;
}

void qvDownload::ApplyFilePriorities()
{
    const std::vector<lt::download_priority_t> priorities = WantedFilePriorities();
    lt::torrent_handle handle = GetHandle();
    if (handle.is_valid()) {
        try {
            if (handle.status({}).is_finished)
                m_bWantedAfterFinish = true;
            m_nPriorityRetries = 0;
            handle.prioritize_files(priorities);
        } catch (const std::exception&) {
        }
    }
    // Skipped files are never written: a sparse layout keeps them off the disk.
    // Takes effect at the next add.
    const bool anySkipped = std::find(priorities.begin(), priorities.end(), lt::dont_download) != priorities.end();
    Guard lock(m_Lock);
    if (m_dwStorageMode != 1 && anySkipped)
        m_dwStorageMode = 1;
}

// ---------------------------------------------------------------------------------
// Progress and piece map

void qvDownload::UpdateFileProgress()
{
    int state;
    bool hasMetadata;
    {
        Guard lock(m_Lock);
        state = EngineStateCode(m_pEngine->m_Status.state);
        hasMetadata = m_pEngine->m_Status.has_metadata;
    }
    if (state == DOWNLOAD_STATE_SEEDING) {
        Guard lock(m_Lock);
        for (DownloadFileEntry& entry : m_Files) {
            entry.m_nDone = entry.m_nSize;
            entry.m_nPiecesDone = entry.m_nPieces;
        }
        return;
    }
    lt::torrent_handle handle = GetHandle();
    if (!hasMetadata || !handle.is_valid())
        return;
    std::vector<std::int64_t> counts;
    try {
        handle.file_progress(counts);
    } catch (const std::exception&) {
        return;
    }
    ApplyFileProgress(std::vector<INT64>(counts.begin(), counts.end()));
}

void qvDownload::ApplyFileProgress(const std::vector<INT64>& bytesDone)
{
    Guard lock(m_Lock);
    size_t n = std::min(bytesDone.size(), m_Files.size());
    for (size_t i = 0; i < n; ++i) {
        DownloadFileEntry& entry = m_Files[i];
        entry.m_nDone = bytesDone[i];
        if (entry.m_nSize > 0)
            entry.m_nPiecesDone =
                static_cast<int>(static_cast<INT64>(entry.m_nPieces) * entry.m_nDone / entry.m_nSize);
    }
}

void qvDownload::UpdatePieceMap()
{
    Guard lock(m_Lock);
    int state = EngineStateCode(m_pEngine->m_Status.state);
    if (state == DOWNLOAD_STATE_FINISHED || state == DOWNLOAD_STATE_SEEDING || m_bCompleted) {
        std::fill(m_PieceMap.begin(), m_PieceMap.end(), 1);
        return;
    }
    const auto& pieces = m_pEngine->m_Status.pieces;
    // The engine keeps its bitfield in wire order: piece i is bit 128 >> (i % 8) of byte i / 8.
    ApplyPieceBits(reinterpret_cast<const BYTE*>(pieces.data()), pieces.size());
}

void qvDownload::ApplyPieceBits(const BYTE* bits, int bitCount)
{
    Guard lock(m_Lock);
    if (!bits)
        return;
    int n = std::min(bitCount, static_cast<int>(m_PieceMap.size()));
    for (int i = 0; i < n; ++i) {
        if (bits[i / 8] & (0x80 >> (i % 8)))
            m_PieceMap[i] = 1;
    }
}

// ---------------------------------------------------------------------------------
// Moving and deleting the data

BOOL qvDownload::MoveStorage(const CString& newFolder, CString* pFailure)
{
    if (newFolder.IsEmpty())
        return FALSE;
    CString target = WithTrailingBackslash(newFolder);

    lt::torrent_handle handle = GetHandle();
    if (handle.is_valid()) {
        std::string enginePath = EnginePathFromDevicePath(newFolder);
        if (enginePath.empty()) {
            theApp.LogResource(LOG_ERROR, IDS_LOG_MOVE_FOLDER_OUTSIDE, static_cast<LPCWSTR>(m_strName), static_cast<LPCWSTR>(target));
            return FALSE;
        }
        // The looks below and the note of what the target holds already walk every
        // file of the torrent: before the lock, which the screens take to read the
        // download.
        std::vector<CString> present = EntriesPresentAt(target);
        try {
            // The engine moves what it finds by path: from a folder that is now a
            // link it would bring files in from wherever that leads, and remove them.
            if (!EngineFolderHoldsNoLink(handle.status(lt::torrent_handle::query_save_path).save_path,
                                         kLinkNotMoved))
                return FALSE;
            // Nor to a folder where a link waits in place of the torrent's own
            // folder or of one of its files: the engine would write through it.
            if (!EngineFolderHoldsNoLink(enginePath, kLinkNotMoved, static_cast<LPCWSTR>(target)))
                return FALSE;
        } catch (const std::exception&) {
            return FALSE;
        }
        Guard lock(m_Lock);
        try {
            // Files already at the target are never replaced: the move fails instead
            // (the storage-moved-failed alert tells), as the file-by-file move does.
            handle.move_storage(enginePath, lt::move_flags_t::fail_if_exist);
        } catch (const std::exception&) {
            return FALSE;
        }
        // The record, and so the list file, names the new folder only once the
        // engine says the data is there.
        m_strMoveTarget = target;
        m_MoveTargetPresent = std::move(present);
        return TRUE;
    }

    CString source;
    {
        Guard lock(m_Lock);
        source = WithTrailingBackslash(m_strSavePath);
    }
    if (source.IsEmpty())
        return FALSE;
    int count = GetFileCount();
    for (int i = 0; i < count; ++i) {
        if (!IsPathInsideFolder(GetFilePath(i)))
            return FALSE;
    }
    // The engine's part file goes along: it holds the pieces that skipped files
    // share with wanted ones, which would otherwise be fetched again.
    std::vector<CString> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(GetFilePath(i));
    const CString partFile = PartFileName();
    if (!partFile.IsEmpty())
        paths.push_back(partFile);
    int failed = -1;
    DWORD error = NO_ERROR;
    std::vector<bool> moved(paths.size(), false);
    for (size_t i = 0; i < paths.size(); ++i) {
        CString from = source + paths[i];
        CString to = target + paths[i];
        CreateDirectoryChain(to);
        if (MoveFileW(from, to)) {
            moved[i] = true;
            continue;
        }
        error = GetLastError();
        // A file that was never written (skipped) has nothing to move: done.
        if (GetFileAttributesW(from) != INVALID_FILE_ATTRIBUTES) {
            failed = static_cast<int>(i);
            break;
        }
    }
    if (failed < 0) {
        Guard lock(m_Lock);
        m_strSavePath = target;
        return TRUE;
    }
    for (int i = failed - 1; i >= 0; --i) {
        if (moved[static_cast<size_t>(i)])
            MoveFileW(target + paths[static_cast<size_t>(i)], source + paths[static_cast<size_t>(i)]);
    }
    // Said as a move the engine could not make is said: which target, and why.
    CString name;
    {
        Guard lock(m_Lock);
        name = m_strName;
    }
    CString cause = qvxDownloads::FileErrorText(error);
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        cause.LoadString(IDS_MOVE_TARGET_HOLDS_FILES);
    const CString targetText = qvxDownloads::FolderText(target);
    theApp.LogResource(LOG_ERROR, IDS_MOVE_FAILED_LOG, static_cast<LPCWSTR>(name), static_cast<LPCWSTR>(targetText),
                       static_cast<LPCWSTR>(cause), static_cast<LPCWSTR>(qvxDownloads::FolderText(source)));
    if (pFailure) {
        CString format;
        format.LoadString(IDS_MOVE_FAILED);
        pFailure->Format(format, static_cast<LPCWSTR>(name), static_cast<LPCWSTR>(targetText),
                         static_cast<LPCWSTR>(cause));
    }
    return FALSE;
}

void qvDownload::MoveStorageDone(bool moved, const std::string& enginePath)
{
    Guard lock(m_Lock);
    m_strMoveTarget.Empty();
    m_MoveTargetPresent.clear();
    if (!moved || enginePath.empty())
        return;
    std::wstring device = HostToDevicePath(enginePath);
    if (device.empty())
        return;
    CString folder(device.c_str());
    if (folder.Right(1) != L"\\")
        folder += L"\\";
    m_strSavePath = folder;
}

std::vector<CString> qvDownload::MoveEntries()
{
    // Files first, then each folder on their way, deepest first.
    std::vector<CString> files;
    std::vector<CString> folders;
    const int count = GetFileCount();
    for (int i = 0; i < count; ++i) {
        const CString path = GetFilePath(i);
        if (!IsPathInsideFolder(path))
            continue;
        files.push_back(path);
        for (int at = path.ReverseFind(L'\\'); at > 0; at = path.Left(at).ReverseFind(L'\\')) {
            const CString folder = path.Left(at);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        }
    }
    const CString partFile = PartFileName();
    if (!partFile.IsEmpty())
        files.push_back(partFile);
    std::sort(folders.begin(), folders.end(),
              [](const CString& a, const CString& b) { return a.GetLength() > b.GetLength(); });
    files.insert(files.end(), folders.begin(), folders.end());
    return files;
}

std::vector<CString> qvDownload::EntriesPresentAt(const CString& target)
{
    std::vector<CString> present;
    for (const CString& entry : MoveEntries()) {
        if (GetFileAttributesW(target + entry) != INVALID_FILE_ATTRIBUTES)
            present.push_back(entry);
    }
    return present;
}

void qvDownload::RemoveMoveLeftovers(const CString& target, const std::vector<CString>& present)
{
    CString source;
    {
        Guard lock(m_Lock);
        source = WithTrailingBackslash(m_strSavePath);
    }
    if (target.IsEmpty() || source.IsEmpty())
        return;
    // The same folder under another name holds the originals, not copies.
    const qvxDataPath from(source), to(target);
    if (from.IsSameOrBeneath(to) && to.IsSameOrBeneath(from))
        return;
    for (const CString& entry : MoveEntries()) {
        if (std::find(present.begin(), present.end(), entry) != present.end())
            continue;
        const DWORD attributes = GetFileAttributesW(target + entry);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            RemoveDirectoryW(target + entry);  // refused while anything is left in it
        } else if (GetFileAttributesW(source + entry) != INVALID_FILE_ATTRIBUTES) {
            // A copy: the original is still where the download keeps it. A file
            // whose original is gone is the only one left, and stays.
            DeleteFileW(target + entry);
        }
    }
}

CString qvDownload::PartFileName()
{
    CString infoHash;
    {
        Guard lock(m_Lock);
        infoHash = m_strInfoHash;
    }
    // The engine names it after the v1 info-hash; a text that is not one names no file.
    if (infoHash.GetLength() != 40 || infoHash.FindOneOf(L"\\/.") >= 0)
        return CString();
    return L"." + infoHash + L".parts";
}

void qvDownload::DeleteDownloadedFiles(const std::vector<CString>& keptPaths)
{
    CString folder;
    std::vector<CString> paths;
    {
        Guard lock(m_Lock);
        folder = WithTrailingBackslash(m_strSavePath);
        for (const DownloadFileEntry& entry : m_Files)
            paths.push_back(entry.m_strPath);
    }
    if (folder.IsEmpty())
        return;
    for (const CString& path : paths) {
        if (!IsPathInsideFolder(path))
            continue;
        const CString full = folder + path;
        if (std::any_of(keptPaths.begin(), keptPaths.end(),
                        [&](const CString& kept) { return IsSameOrBeneath(full, kept); }))
            continue;
        DeleteFileW(full);
    }
    // The engine keeps the pieces of skipped files that overlap wanted ones here.
    const CString partFile = PartFileName();
    if (!partFile.IsEmpty())
        DeleteFileW(folder + partFile);
}

BOOL qvDownload::DeleteTorrentFile()
{
    CString path = GetTorrentFilePath();
    if (m_strName.FindOneOf(L"\\/") >= 0)
        return FALSE;
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
        return TRUE;
    SetFileAttributesW(path, FILE_ATTRIBUTE_ARCHIVE);
    return DeleteFileW(path);
}

// ---------------------------------------------------------------------------------
// Failing trackers

void qvDownload::SkipFailingTracker(const std::string& alertText)
{
    lt::torrent_handle handle = GetHandle();
    if (!handle.is_valid())
        return;
    try {
        std::vector<lt::announce_entry> trackers = handle.trackers();
        if (trackers.size() < 2)
            return;
        size_t failing = trackers.size();
        for (size_t i = 0; i < trackers.size(); ++i) {
            if (!trackers[i].url.empty() && alertText.find(trackers[i].url) != std::string::npos) {
                failing = i;
                break;
            }
        }
        if (failing == trackers.size())
            return;

        Guard lock(m_Lock);
        // The ticks belong to the trackers of the list as first seen. They are
        // matched by URL, not by position in the engine's current list: once a
        // tracker was dropped the positions shift, and a position would blame the
        // wrong tracker.
        if (m_TrackerFailTicks.empty()) {
            m_TrackerFailUrls.clear();
            for (const lt::announce_entry& tracker : trackers) {
                m_TrackerFailTicks.push_back(NO_FAILURE);
                m_TrackerFailUrls.push_back(tracker.url);
            }
        }
        DWORD now = GetTickCount();
        auto failedRecently = [&](const std::string& url) {
            for (size_t l = 0; l < m_TrackerFailTicks.size() && l < m_TrackerFailUrls.size(); ++l) {
                if (m_TrackerFailUrls[l] == url && m_TrackerFailTicks[l] != NO_FAILURE &&
                    static_cast<DWORD>(now - m_TrackerFailTicks[l]) < kTrackerRetryMs)
                    return true;
            }
            return false;
        };
        std::vector<lt::announce_entry> keep;
        for (size_t i = 0; i < trackers.size(); ++i) {
            if (i != failing && !failedRecently(trackers[i].url))
                keep.push_back(trackers[i]);
        }
        if (keep.empty())
            return;

        const std::string& failedUrl = trackers[failing].url;
        auto slot = std::find(m_TrackerFailUrls.begin(), m_TrackerFailUrls.end(), failedUrl);
        size_t position = static_cast<size_t>(slot - m_TrackerFailUrls.begin());
        if (slot == m_TrackerFailUrls.end()) {
            m_TrackerFailUrls.push_back(failedUrl);
            m_TrackerFailTicks.push_back(NO_FAILURE);
        }
        m_TrackerFailTicks[position] = now == NO_FAILURE ? now - 1 : now;
        handle.replace_trackers(keep);
        handle.force_reannounce();
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------------------------
// Seed resume data

void qvDownload::BuildSeedResumeData(const lt::torrent_info& info, const CString& sourceFolder)
{
    // For a torrent of one file the seeding dialog passes the file itself; the
    // engine wants the folder that holds it.
    CString folder = sourceFolder;
    folder.Replace(L'/', L'\\');
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        folder = StripFileName(folder);

    // The engine takes the files as complete and verifies each piece the first time
    // a peer asks for it; a failing piece sends the torrent back to a full check.
    lt::add_torrent_params params;
    params.info_hashes = info.info_hashes();
    params.save_path = EnginePathFromDevicePath(folder);
    params.flags = lt::torrent_flags::seed_mode;
    std::vector<char> data = lt::write_resume_data_buf(params);

    Guard lock(m_Lock);
    m_ResumeData.insert(m_ResumeData.end(), data.begin(), data.end());
}
