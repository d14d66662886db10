// The downloads list file: every download with its resume data, files and events,
// in the data folder, so that everything comes back after a restart.
//
// A save never puts the list at risk: the whole body goes to the backup name
// first and reaches stable storage, then replaces the list in one rename. A crash
// at any moment leaves the old list or the new one; a backup alone (a first save
// cut short after its flush) is loaded in the list's place. A list that cannot be
// read (damaged, cut short, unopenable, or written by a newer version) is never
// replaced unseen: the next save first moves it aside under a name that says so.
//
// Tracker passwords are not in the file: they live in the user's credential
// storage under the download's info-hash, put there by each save and removed with
// the download (ForgetTrackerPassword).
#include "app/qvxDownloads.h"

#include <wincred.h>

#include "app/qvxLogger.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"
#include "res/resource-app.h"
#include "res/resource.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

const WCHAR LIST_FILE_NAME[] = L"qvxDLDs.wsv";
const WCHAR BACKUP_FILE_NAME[] = L"qvxDLDs.wbk";
const WCHAR FILE_MAGIC[] = L"Quorvelixs";
const int FILE_MAGIC_CHARS = 10;
const UINT HEADER_BYTES = 48;
const int VERSION_OFFSET = 46;
const int LIST_FORMAT_VERSION = 3;
// Few, large writes: the device's flash storage is slow to write small pieces.
const int ARCHIVE_BUFFER_BYTES = 64 * 1024;

// m_nUnreadLists: bit (1 << which) the file failed to load; bit (4 << which) it
// failed because a newer program wrote it.
const int UNREAD_NEWER_SHIFT = 2;

using Guard = std::lock_guard<std::recursive_mutex>;

CString ListFilePath(int which)
{
    return GetDataFilePath(which == 0 ? LIST_FILE_NAME : BACKUP_FILE_NAME);
}

// The list's renames; tests may stand in for them.
std::mutex g_RenameHookLock;
std::function<BOOL(LPCWSTR, LPCWSTR, DWORD)> g_RenameHook;

BOOL RenameListFile(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    std::function<BOOL(LPCWSTR, LPCWSTR, DWORD)> hook;
    {
        std::lock_guard<std::mutex> lock(g_RenameHookLock);
        hook = g_RenameHook;
    }
    return hook ? hook(from, to, flags) : MoveFileExW(from, to, flags);
}

// ---- tracker passwords in credential storage ----

CString TrackerCredentialTarget(const CString& strInfoHash)
{
    return L"Quorvelix/tracker/" + strInfoHash;
}

// What credential storage is known to hold for each info-hash, as a hash of the
// password (no credential: the hash of the empty text), so that a save writes only
// what changed and no second copy of a password is kept.
std::mutex g_StoredPasswordsLock;
std::map<std::wstring, size_t> g_StoredPasswords;

size_t PasswordDigest(const CString& strPassword)
{
    return std::hash<std::wstring_view>{}(
        std::wstring_view(strPassword.GetString(), static_cast<size_t>(strPassword.GetLength())));
}

std::wstring StoredPasswordKey(const CString& strInfoHash)
{
    CString key = strInfoHash;
    key.MakeLower();
    return std::wstring(key.GetString(), static_cast<size_t>(key.GetLength()));
}

// The stored password of a download; empty when there is none or storage cannot
// be read.
CString ReadTrackerPassword(const CString& strInfoHash)
{
    PCREDENTIALW pCredential = nullptr;
    if (!CredReadW(TrackerCredentialTarget(strInfoHash), CRED_TYPE_GENERIC, 0, &pCredential))
        return CString();
    std::string utf8(reinterpret_cast<const char*>(pCredential->CredentialBlob), pCredential->CredentialBlobSize);
    CredFree(pCredential);
    CString password(Utf8ToWString(utf8.c_str()).c_str());
    std::fill(utf8.begin(), utf8.end(), '\0');
    return password;
}

// Makes credential storage hold the download's password (or none when it has
// none). False when storage refused.
bool StoreTrackerPassword(const CString& strInfoHash, const CString& strPassword)
{
    if (strInfoHash.IsEmpty())
        return true;  // nothing to key it by; such a record never reaches the engine either
    const std::wstring key = StoredPasswordKey(strInfoHash);
    const size_t digest = PasswordDigest(strPassword);
    std::lock_guard<std::mutex> lock(g_StoredPasswordsLock);
    auto known = g_StoredPasswords.find(key);
    if (known != g_StoredPasswords.end() && known->second == digest)
        return true;

    const CString target = TrackerCredentialTarget(strInfoHash);
    bool stored = false;
    if (strPassword.IsEmpty()) {
        stored = CredDeleteW(target, CRED_TYPE_GENERIC, 0) || GetLastError() == ERROR_NOT_FOUND;
    } else if (ReadTrackerPassword(strInfoHash) == strPassword) {
        stored = true;
    } else {
        std::string utf8 = WideToUtf8(strPassword);
        CREDENTIALW credential = {};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = const_cast<LPWSTR>(static_cast<LPCWSTR>(target));
        credential.CredentialBlobSize = static_cast<DWORD>(utf8.size());
        credential.CredentialBlob = reinterpret_cast<LPBYTE>(utf8.data());
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        stored = CredWriteW(&credential, 0) != FALSE;
        std::fill(utf8.begin(), utf8.end(), '\0');
    }
    if (stored)
        g_StoredPasswords[key] = digest;
    return stored;
}

}  // namespace

void qvxDownloads::ForgetTrackerPassword(const CString& strInfoHash)
{
    if (strInfoHash.IsEmpty())
        return;
    std::lock_guard<std::mutex> lock(g_StoredPasswordsLock);
    CredDeleteW(TrackerCredentialTarget(strInfoHash), CRED_TYPE_GENERIC, 0);
    g_StoredPasswords.erase(StoredPasswordKey(strInfoHash));
}

// ---- saving ----

void SetListRenameForTests(std::function<BOOL(LPCWSTR, LPCWSTR, DWORD)> hook)
{
    std::lock_guard<std::mutex> lock(g_RenameHookLock);
    g_RenameHook = std::move(hook);
}

BOOL qvxDownloads::SaveList(DWORD* pdwError, BOOL* pbHeld)
{
    if (pbHeld)
        *pbHeld = FALSE;
    ListImage image;
    if (!TakeListImage(&image, pdwError))
        return FALSE;
    return WriteListImage(image, pdwError, pbHeld);
}

BOOL qvxDownloads::TakeListImage(ListImage* image, DWORD* pdwError)
{
    Guard lock(m_Lock);
    if (pdwError)
        *pdwError = 0;
    // The passwords first: a list written in the clear by an older program is
    // replaced by one without them. Only what changed reaches storage.
    for (const auto& download : m_Downloads) {
        if (!StoreTrackerPassword(download->m_strInfoHash, download->m_strTrackerPassword)) {
            theApp.LogResource(LOG_ERROR, IDS_LOG_PASSWORD_NOT_KEPT, static_cast<LPCWSTR>(download->m_strName));
        }
    }
    CMemFile memory(ARCHIVE_BUFFER_BYTES);
    try {
        CArchive ar(&memory, CArchive::store, ARCHIVE_BUFFER_BYTES);
        Serialize(ar, LIST_FORMAT_VERSION);
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        if (pdwError)
            *pdwError = ERROR_NOT_ENOUGH_MEMORY;
        return FALSE;
    }
    const size_t size = static_cast<size_t>(memory.GetLength());
    BYTE* bytes = memory.Detach();
    image->bytes.assign(bytes, bytes + size);
    free(bytes);
    image->number = ++m_nListImages;
    return TRUE;
}

BOOL qvxDownloads::WriteListImage(const ListImage& image, DWORD* pdwError, BOOL* pbHeld)
{
    std::lock_guard<std::mutex> fileLock(m_ListFileLock);
    if (pdwError)
        *pdwError = 0;
    if (pbHeld)
        *pbHeld = FALSE;
    const auto failed = [pdwError](DWORD error) {
        if (pdwError)
            *pdwError = error ? error : ERROR_WRITE_FAULT;
        return FALSE;
    };
    // A later image is on disk already: this one would take a step back.
    if (image.number < m_nListWritten) {
        if (pbHeld)
            *pbHeld = TRUE;
        return TRUE;
    }
    const CString listPath = ListFilePath(0);
    const CString backupPath = ListFilePath(1);

    // A backup that failed to load is the very name the new backup is written under.
    if ((m_nUnreadLists & (1 << 1)) && !KeepUnreadListAside(1))
        return failed(ERROR_ACCESS_DENIED);

    HANDLE hFile = CreateFileW(backupPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        ReportSaveFailure(backupPath, error);
        return failed(error);
    }
    BOOL bWritten = FALSE;
    DWORD error = 0;
    {
        CFile file(hFile);
        try {
            file.Write(image.bytes.data(), static_cast<UINT>(image.bytes.size()));
            // On stable storage before it may take the list's place.
            file.Flush();
            bWritten = TRUE;
        } catch (CFileException* e) {
            if (e->m_lOsError > 0)
                error = static_cast<DWORD>(e->m_lOsError);
            else if (e->m_cause == CFileException::diskFull)
                error = ERROR_DISK_FULL;
            e->Delete();
        } catch (CException* e) {
            e->Delete();
        }
    }
    if (!CloseHandle(hFile) && bWritten) {
        bWritten = FALSE;
        error = GetLastError();
    }
    if (!bWritten) {
        // A partial backup must not pass for a list interrupted before its move.
        DeleteFileW(backupPath);
        ReportSaveFailure(backupPath, error ? error : ERROR_WRITE_FAULT);
        return failed(error);
    }

    // From here on the complete backup may be what the next start reads: in the
    // list's place once renamed, or on its own once the list is gone (a rename
    // reported as failed may have been done, the flush after it being what failed).
    const auto held = [&] {
        if (pbHeld)
            *pbHeld = (GetFileAttributesW(listPath) == INVALID_FILE_ATTRIBUTES) !=
                      (GetFileAttributesW(backupPath) == INVALID_FILE_ATTRIBUTES);
    };
    if ((m_nUnreadLists & (1 << 0)) && !KeepUnreadListAside(0)) {
        held();
        return failed(ERROR_ACCESS_DENIED);  // the complete backup stays; the unread list is left as it is
    }
    if (!RenameListFile(backupPath, listPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        held();
        ReportSaveFailure(listPath, error);
        return failed(error);
    }
    m_nListWritten = image.number;
    if (pbHeld)
        *pbHeld = TRUE;
    m_dwLastSaveError = 0;
    return TRUE;
}

void qvxDownloads::ReportSaveFailure(const CString& strPath, DWORD dwError)
{
    // Saves come after every add, removal and engine add: a disk that stays full
    // would repeat the same line with each of them.
    if (dwError == m_dwLastSaveError)
        return;
    m_dwLastSaveError = dwError;
    theApp.LogResource(LOG_ERROR, IDS_LOG_LIST_NOT_SAVED, static_cast<LPCWSTR>(strPath), static_cast<LPCWSTR>(FileErrorText(dwError)));
}

BOOL qvxDownloads::KeepUnreadListAside(int which)
{
    const int bit = 1 << which;
    const int newerBit = bit << UNREAD_NEWER_SHIFT;
    const CString path = ListFilePath(which);
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
        m_nUnreadLists &= ~(bit | newerBit);  // gone meanwhile: nothing left to protect
        return TRUE;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    CString aside;
    aside.Format(L"%s.%s-%04d%02d%02d-%02d%02d%02d", static_cast<LPCWSTR>(path),
                 (m_nUnreadLists & newerBit) ? L"newer-version" : L"damaged", now.wYear, now.wMonth, now.wDay,
                 now.wHour, now.wMinute, now.wSecond);
    CString name = aside;
    for (int n = 2; GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES; ++n)
        name.Format(L"%s-%d", static_cast<LPCWSTR>(aside), n);
    if (!RenameListFile(path, name, MOVEFILE_WRITE_THROUGH)) {
        theApp.LogResource(LOG_ERROR, IDS_LOG_LIST_UNREADABLE_KEPT_IN_PLACE, static_cast<LPCWSTR>(path), static_cast<LPCWSTR>(name));
        return FALSE;
    }
    m_nUnreadLists &= ~(bit | newerBit);
    theApp.LogResource(LOG_ERROR, IDS_LOG_LIST_UNREADABLE_RENAMED, static_cast<LPCWSTR>(path), static_cast<LPCWSTR>(name));
    return TRUE;
}

// ---- loading ----

BOOL qvxDownloads::LoadList(int which)
{
    const CString path = ListFilePath(which);
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
        return which == 0 ? LoadList(1) : TRUE;  // no backup either: the first run

    const int bit = 1 << which;
    HANDLE hFile = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        m_nUnreadLists |= bit;
        theApp.LogResource(LOG_ERROR, IDS_LOG_LIST_NOT_OPENED, static_cast<LPCWSTR>(path));
        return which == 0 ? LoadList(1) : FALSE;
    }

    BOOL bLoaded = FALSE;
    bool bNewer = false;
    {
        CFile file(hFile);
        file.SetFilePath(path);
        try {
            CArchive ar(&file, CArchive::load, ARCHIVE_BUFFER_BYTES);
            bLoaded = Serialize(ar, LIST_FORMAT_VERSION);
            bNewer = !bLoaded;
        } catch (CException* e) {
            e->Delete();
        } catch (const std::exception&) {
            // Out of memory on a huge but plausible count: as damaged.
        }
    }
    CloseHandle(hFile);
    if (!bLoaded) {
        m_nUnreadLists |= bit | (bNewer ? bit << UNREAD_NEWER_SHIFT : 0);
        theApp.LogResource(LOG_ERROR, bNewer ? IDS_LOG_LIST_NEWER_VERSION : IDS_LOG_LIST_DAMAGED,
                           static_cast<LPCWSTR>(path), static_cast<int>(m_Downloads.size()));
        return FALSE;
    }
    m_nUnreadLists &= ~(bit | bit << UNREAD_NEWER_SHIFT);
    DeleteUnusedTorrentFiles();
    return TRUE;
}

BOOL qvxDownloads::Serialize(CArchive& ar, int version)
{
    if (ar.IsStoring()) {
        BYTE header[HEADER_BYTES] = {};
        for (int i = 0; i < FILE_MAGIC_CHARS; ++i) {
            header[2 * i] = static_cast<BYTE>(FILE_MAGIC[i] & 0xFF);
            header[2 * i + 1] = static_cast<BYTE>((FILE_MAGIC[i] >> 8) & 0xFF);
        }
        header[VERSION_OFFSET] = static_cast<BYTE>(version & 0xFF);
        header[VERSION_OFFSET + 1] = static_cast<BYTE>((version >> 8) & 0xFF);
        ar.Write(header, HEADER_BYTES);
        ar << static_cast<DWORD>(0) << static_cast<ULONGLONG>(0) << static_cast<ULONGLONG>(0);
        ar << static_cast<int>(m_Downloads.size());
        for (const auto& download : m_Downloads)
            download->Serialize(ar);
        return TRUE;
    }

    BYTE header[HEADER_BYTES];
    if (ar.Read(header, HEADER_BYTES) != HEADER_BYTES)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    DWORD reserved32;
    ULONGLONG reserved64a, reserved64b;
    ar >> reserved32 >> reserved64a >> reserved64b;

    WCHAR magic[FILE_MAGIC_CHARS];
    for (int i = 0; i < FILE_MAGIC_CHARS; ++i)
        magic[i] = static_cast<WCHAR>(header[2 * i] | (header[2 * i + 1] << 8));
    if (CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, magic, FILE_MAGIC_CHARS, FILE_MAGIC,
                       FILE_MAGIC_CHARS) != CSTR_EQUAL) {
        // Only a foreign header is checked for its version.
        const int fileVersion = header[VERSION_OFFSET] | (header[VERSION_OFFSET + 1] << 8);
        if (fileVersion > version) {
            theApp.Log(LOG_DEBUG, L"New file version detected, you need a new version of the software.");
            return FALSE;
        }
    }

    int count;
    ar >> count;
    for (int i = 0; i < count; ++i) {
        vqvObjectSPtr<qvDownload> download;
        download.New();
        download->Serialize(ar);
        if (!download->TorrentFileExists()) {
            // Without its .torrent the download cannot be added again; the
            // user learns which one went and why.
            theApp.LogResource(LOG_ERROR, IDS_TORRENT_MISSING_AT_LOAD, static_cast<LPCWSTR>(download->m_strName),
                               static_cast<LPCWSTR>(download->GetTorrentFilePath()));
            continue;
        }
        if (g_Options.bCrash)
            download->m_bStopped = TRUE;  // the last run ended without closing the list
        if (download->m_strTrackerPassword.IsEmpty() && !download->m_strInfoHash.IsEmpty())
            download->m_strTrackerPassword = ReadTrackerPassword(download->m_strInfoHash);
        Guard lock(m_Lock);
        m_Downloads.push_back(download);
        ++m_nNextId;
    }
    // Cleared again by a clean exit's settings save.
    g_Options.bCrash = 1;
    return TRUE;
}

// ---- the torrents folder ----

void qvxDownloads::DeleteUnusedTorrentFiles()
{
    const CString folder = GetTorrentsFolder();
    CString pattern;
    pattern.Format(L"%s*.*", static_cast<LPCWSTR>(folder));
    std::vector<CString> names;
    WIN32_FIND_DATAW found;
    HANDLE hFind = FindFirstFileW(pattern, &found);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        names.push_back(found.cFileName);
    } while (FindNextFileW(hFind, &found));
    FindClose(hFind);
    // A stored file normally carries its download's name exactly, so one look-up
    // settles it; only the other files take the full comparison's walk over every
    // download (a thousand downloads would otherwise take a million comparisons).
    std::unordered_set<std::wstring> exact;
    {
        Guard lock(m_Lock);
        exact.reserve(m_Downloads.size());
        for (const auto& download : m_Downloads) {
            std::lock_guard<std::recursive_mutex> downloadLock(download->m_Lock);
            exact.emplace(download->m_strName.GetString(), static_cast<size_t>(download->m_strName.GetLength()));
        }
    }
    for (const CString& name : names) {
        if (exact.count(std::wstring(name.GetString(), static_cast<size_t>(name.GetLength()))))
            continue;
        if (!IsTorrentFileUsed(name))
            DeleteFileW(folder + name);  // a sub-folder is refused, and left alone
    }
}

BOOL qvxDownloads::IsTorrentFileUsed(LPCWSTR pszFileName)
{
    Guard lock(m_Lock);
    for (const auto& download : m_Downloads) {
        CString name;
        {
            std::lock_guard<std::recursive_mutex> downloadLock(download->m_Lock);
            name = download->m_strName;
        }
        if (CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH, name, -1,
                           pszFileName, -1) == CSTR_EQUAL)
            return TRUE;
    }
    return FALSE;
}
