#include "dialogs/CTorrentURLDlg.h"

#include <afxinet.h>
#include <libtorrent/torrent_info.hpp>
#include <urlmon.h>
#include <wininet.h>
#include <wincrypt.h>
#include <winkernel.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/qvxLogger.h"
#include "dialogs/CAddNewBtDownloadDlg.h"
#include "dialogs/CAddNewBtDownloadDlg_Common.h"
#include "app/qvxMessages.h"
#include "app/qvxOptions.h"
#include "app/qvxRegistry.h"
#include "dialogs/CAddNewBtDownloadDlg_Common.h"
#include <commctrl.h>
#include "dialogs/CUrlCallBack.h"
#include "framework/qvBase64Coder.h"
#include "framework/qvLayout.h"
#include "framework/qvUtils.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CTorrentURLDlg, CDialog)

BEGIN_MESSAGE_MAP(CTorrentURLDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_INITMENUPOPUP()
    ON_COMMAND(32870, &CTorrentURLDlg::OnRun)
    ON_COMMAND(32869, &CTorrentURLDlg::OnSelectFolder)
    ON_STN_CLICKED(1054, &CTorrentURLDlg::OnSaveFolderClicked)
END_MESSAGE_MAP()

CString UrlUnescapeUtf8(const CString& text)
{
    int n = text.GetLength();
    std::string bytes;
    bytes.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        WCHAR c = text[i];
        if (c == L'%') {
            if (i + 1 >= n || i + 2 >= n)
                break;
            char hex[3] = {static_cast<char>(text[i + 1] & 0xFF), static_cast<char>(text[i + 2] & 0xFF), 0};
            unsigned int value = 0;
            if (std::sscanf(hex, "%x", &value) != 1 || value < 1)
                break;
            bytes += static_cast<char>(value & 0xFF);
            i += 2;
        } else if (c == L'+') {
            bytes += ' ';
        } else {
            bytes += static_cast<char>(c & 0xFF);
        }
    }
    return CString(Utf8ToWString(bytes.c_str()).c_str());
}

#ifndef LANG_NEUTRAL
#define LANG_NEUTRAL 0x00
#endif
#ifndef SUBLANG_DEFAULT
#define SUBLANG_DEFAULT 0x01
#endif

namespace {

// A name from outside must stay a plain file name inside the chosen folder.
CString SafeFileName(CString name)
{
    for (int i = 0; i < name.GetLength(); ++i) {
        WCHAR c = name[i];
        if (c < 0x20 || c == 0x7F || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' ||
            c == L'<' || c == L'>' || c == L'|')
            name.SetAt(i, L'_');
    }
    name.Trim(L" .");
    return name;
}

}  // namespace

CString CTorrentURLDlg::GetFileNameFromUrl(const CString& url)
{
    DWORD service = 0;
    CString server, object;
    INTERNET_PORT port = 0;
    if (!AfxParseURL(url, service, server, object, port))
        return L"default.torrent";
    // The query and fragment go first: a "/" inside them would otherwise pass
    // for the last step of the path ("a.torrent?x=/y" is a.torrent, not y).
    int query = object.FindOneOf(L"?#");
    if (query >= 0)
        object = object.Left(query);
    CString name;
    int slash = object.ReverseFind(L'/');
    if (slash >= 0)
        name = UrlUnescapeUtf8(object.Mid(slash + 1));
    name = SafeFileName(name);
    if (name.IsEmpty())
        name = L"default.torrent";
    return name;
}

namespace {

// Name choices tried before a fetch gives up finding a free one.
const int kNameChoices = 1000;

CString InFolder(const CString& folder, const CString& name)
{
    CString path = folder;
    if (path.IsEmpty() || path[path.GetLength() - 1] != L'\\')
        path += L"\\";
    return path + name;
}

bool NameTaken(DWORD error)
{
    // A folder of that name refuses with "access denied".
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED;
}

// The hidden file of the fetch under way, kept in the registry (written to
// disk at once) from the moment it is made until it is gone: what a program
// ended during a fetch leaves behind is then known by its full name, and no
// file of the user's is ever taken for it.
const wchar_t kFetchSection[] = L"Fetch";
const wchar_t kFetchValue[] = L"strPending";

// The transfer writes into "<hidden file>.part" and six letters or digits
// beside the hidden file, and renames it onto that file when complete.
bool IsPartialOf(const CString& fileName, const CString& fetchName)
{
    const CString prefix = fetchName + L".part";
    if (fileName.GetLength() != prefix.GetLength() + 6 || fileName.Left(prefix.GetLength()) != prefix)
        return false;
    for (int i = prefix.GetLength(); i < fileName.GetLength(); ++i) {
        const WCHAR c = fileName[i];
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')))
            return false;
    }
    return true;
}

void RemoveFetchFiles(const CString& fetchPath)
{
    DeleteFileW(fetchPath);
    const int slash = fetchPath.ReverseFind(L'\\');
    const CString folder = fetchPath.Left(slash + 1);
    const CString fetchName = fetchPath.Mid(slash + 1);
    WIN32_FIND_DATAW found{};
    HANDLE h = FindFirstFileW(fetchPath + L".part*", &found);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::vector<CString> partials;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsPartialOf(found.cFileName, fetchName))
            partials.push_back(folder + found.cFileName);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    for (const CString& partial : partials)
        DeleteFileW(partial);
}

}  // namespace

CString CTorrentURLDlg::NumberedName(const CString& name, int n)
{
    if (n <= 0)
        return name;
    // A leading dot belongs to the name, not to an extension.
    const int dot = name.ReverseFind(L'.');
    CString numbered;
    if (dot > 0)
        numbered.Format(L"%s (%d)%s", (LPCWSTR)name.Left(dot), n, (LPCWSTR)name.Mid(dot));
    else
        numbered.Format(L"%s (%d)", (LPCWSTR)name, n);
    return numbered;
}

CString CTorrentURLDlg::ReserveFetchPath(const CString& folder, const CString& name)
{
    for (int n = 0; n < kNameChoices; ++n) {
        const CString path = InFolder(folder, L"." + NumberedName(name, n) + L".fetch");
        HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            qvxRegistry().WriteString(kFetchSection, kFetchValue, path);
            return path;
        }
        if (!NameTaken(GetLastError()))
            return CString();
    }
    return CString();
}

void CTorrentURLDlg::ReleaseFetchPath(const CString& fetchPath)
{
    if (fetchPath.IsEmpty())
        return;
    RemoveFetchFiles(fetchPath);
    qvxRegistry registry;
    if (registry.ReadString(kFetchSection, kFetchValue) == fetchPath)
        registry.WriteString(kFetchSection, kFetchValue, L"");
}

void CTorrentURLDlg::RemoveFetchLeftovers()
{
    const CString pending = qvxRegistry().ReadString(kFetchSection, kFetchValue);
    // Only a hidden fetch file's own name: a damaged record never names another.
    const int slash = pending.ReverseFind(L'\\');
    const CString name = pending.Mid(slash + 1);
    if (slash < 0 || name.GetLength() <= 7 || name[0] != L'.' || name.Right(6) != L".fetch") {
        if (!pending.IsEmpty())
            qvxRegistry().WriteString(kFetchSection, kFetchValue, L"");
        return;
    }
    ReleaseFetchPath(pending);
}

CString CTorrentURLDlg::PlaceFetchedFile(const CString& fetched, const CString& folder, const CString& name)
{
    for (int n = 0; n < kNameChoices; ++n) {
        const CString path = InFolder(folder, NumberedName(name, n));
        if (MoveFileW(fetched, path))  // never replaces
            return path;
        if (!NameTaken(GetLastError()))
            return CString();
    }
    return CString();
}

CTorrentURLDlg::CTorrentURLDlg(CWnd* pParent)
    : CDialog(IDD_TORRENTURL, pParent), m_strUrl(L"http://"), m_strSaveFolder(g_Options.strLastSavePath),
      m_bRunning(FALSE), m_bDone(FALSE), m_bThreadStarted(FALSE)
{
    g_Options.m_bCancelUrlDownload = FALSE;
}

CTorrentURLDlg::~CTorrentURLDlg()
{
    m_bThreadStarted = FALSE;
    EndWaitCursor();
    // The download thread reads and writes this object: it is asked to stop
    // and waited for (it notices within a fraction of a second).
    while (m_nThreads.load() > 0) {
        g_Options.m_bCancelUrlDownload = TRUE;
        Sleep(10);
    }
    g_Options.m_bCancelUrlDownload = TRUE;
}

void CTorrentURLDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    if (!m_Progress.GetSafeHwnd() && GetDlgItem(1055))
        DDX_Control(pDX, 1055, m_Progress);
}

BOOL CTorrentURLDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    qvadd::SetDialogFonts(this, 2, {1056, 1053, 1052, 1054});
    SetDlgItemText(1054, m_strSaveFolder);
    SetDlgItemText(1052, m_strUrl);
    if (!qvadd::CreateSoftKeyBar(this, 102))
        return -1;
    if (m_Progress.GetSafeHwnd())
        m_Progress.SendMessage(PBM_SETRANGE32, 0, 100);
    // The address field starts with the scheme: what the user types
    // continues the address instead of throwing "http://" away.
    if (qvadd::FocusWithCaretAtEnd(this, 1052))
        return FALSE;
    return TRUE;
}

void CTorrentURLDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    FitControlsToWidth(m_hWnd, 2, 1052, 1054);
    AlignControls(m_hWnd, ALIGN_LEFT, 3, 1056, 1052, 1053, 1054);
    DockControl(m_hWnd, 1055, DOCK_BOTTOM);
}

void CTorrentURLDlg::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CDialog::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (nIndex != ID_SOFTKEY_MENU)
        return;
    while (pPopupMenu->GetMenuItemCount() > 0)
        pPopupMenu->DeleteMenu(0, MF_BYPOSITION);
    if (!m_bRunning) {
        pPopupMenu->AppendMenu(MF_STRING, 32869, qvBase64Coder::LoadEncodedString(2033));
        pPopupMenu->AppendMenu(MF_SEPARATOR, 0, static_cast<LPCWSTR>(nullptr));
        pPopupMenu->AppendMenu(MF_STRING, 32870, qvBase64Coder::LoadEncodedString(2034));
    } else {
        pPopupMenu->AppendMenu(MF_STRING, 32870, qvBase64Coder::LoadEncodedString(2011));
    }
}

void CTorrentURLDlg::SetProgress(ULONG progress, ULONG maximum)
{
    HWND bar = m_Progress.GetSafeHwnd();
    if (!bar)
        return;
    // Posted: the user-interface thread may be waiting for this thread.
    if (progress != 0)
        ::PostMessageW(bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(maximum));
    ::PostMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(progress), 0);
}

void CTorrentURLDlg::OnRun()
{
    m_bRunning = !m_bRunning;
    if (!m_bRunning) {
        CancelFetch();
        return;
    }
    GetDlgItemText(1052, m_strUrl);
    g_Options.m_bCancelUrlDownload = FALSE;
    StartDownloadThread();
}

void CTorrentURLDlg::CancelFetch()
{
    {
        std::lock_guard<std::mutex> guard(m_FetchLock);
        // Finished while the user was deciding: a cancel leaves nothing
        // behind, so the file this fetch made goes too.
        if (m_nFetchState == FETCH_DONE && !m_strResultPath.IsEmpty())
            DeleteFileW(m_strResultPath);
        if (m_nFetchState != FETCH_IDLE)
            m_nFetchState = FETCH_CANCELLED;
        m_bDone = FALSE;
    }
    m_bRunning = FALSE;
    m_bThreadStarted = FALSE;
    g_Options.m_bCancelUrlDownload = TRUE;
    EndWaitCursor();
    EndDialog(IDOK);
}

void CTorrentURLDlg::StartDownloadThread()
{
    if (m_bThreadStarted)
        return;
    m_bThreadStarted = TRUE;
    {
        std::lock_guard<std::mutex> guard(m_FetchLock);
        m_nFetchState = FETCH_RUNNING;
    }
    ++m_nThreads;
    HANDLE h = CreateThread(nullptr, 0, DownloadThreadProc, this, 0, nullptr);
    if (h)
        CloseHandle(h);
    else {
        --m_nThreads;
        std::lock_guard<std::mutex> guard(m_FetchLock);
        m_nFetchState = FETCH_IDLE;
        m_bThreadStarted = FALSE;
        m_bRunning = FALSE;
    }
}

DWORD WINAPI CTorrentURLDlg::DownloadThreadProc(LPVOID pParam)
{
    auto* dlg = static_cast<CTorrentURLDlg*>(pParam);
    dlg->DownloadWorker();
    --dlg->m_nThreads;
    return 0;
}

void CTorrentURLDlg::DownloadWorker()
{
    CUrlCallBack callback;
    callback.m_pDialog = this;
    callback.m_dwStart = GetTickCount();
    callback.m_dwLimit = 120000;
    callback.m_bDeadline = TRUE;

    // The fetch writes into a hidden file of its own and takes a free name
    // only when complete: a file of the same name in the folder (the user's,
    // or an earlier fetch) is never replaced.
    HRESULT hr = S_OK;
    const CString name = GetFileNameFromUrl(m_strUrl);
    RemoveFetchLeftovers();
    const CString fetchPath = ReserveFetchPath(m_strSaveFolder, name);
    if (fetchPath.IsEmpty()) {
        const DWORD error = GetLastError();
        hr = HRESULT_FROM_WIN32(error ? error : ERROR_FILE_EXISTS);
    }
    m_strResultPath = InFolder(m_strSaveFolder, name);

    if (SUCCEEDED(hr)) {
        std::vector<BYTE> cache(4096, 0);
        auto* entry = reinterpret_cast<LPINTERNET_CACHE_ENTRY_INFOW>(cache.data());
        DWORD size = static_cast<DWORD>(cache.size());
        if (GetUrlCacheEntryInfoW(m_strUrl, entry, &size))
            DeleteUrlCacheEntryW(entry->lpszSourceUrlName);

        m_strUrl = CString(WideToUtf8(m_strUrl).c_str());

        hr = URLDownloadToFileW(nullptr, m_strUrl, fetchPath, 0, &callback);
    }
    CString cause = callback.m_strCause;
    if (SUCCEEDED(hr)) {
        // A web page or an error text answered with success is no torrent: it
        // is never placed, and goes with the hidden file, as the add dialog
        // could not read it.
        CString error;
        if (!CAddNewBtDownloadDlg::LoadTorrent(fetchPath, error)) {
            hr = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
            CString format;
            format.LoadString(IDS_URL_NOT_TORRENT);
            cause.Format(format, (LPCWSTR)error);
        }
    }
    if (SUCCEEDED(hr)) {
        std::unique_lock<std::mutex> guard(m_FetchLock);
        if (m_nFetchState == FETCH_RUNNING) {
            const CString placed = PlaceFetchedFile(fetchPath, m_strSaveFolder, name);
            if (!placed.IsEmpty()) {
                ReleaseFetchPath(fetchPath);
                m_strResultPath = placed;
                m_nFetchState = FETCH_DONE;
                m_bDone = TRUE;
                m_bRunning = FALSE;
                guard.unlock();
                EndDialog(IDOK);
                return;
            }
            const DWORD error = GetLastError();
            hr = HRESULT_FROM_WIN32(error ? error : ERROR_FILE_EXISTS);
        } else {
            // The user cancelled as the last bytes came: it ends as a cancel.
            hr = E_ABORT;
        }
    }
    ReleaseFetchPath(fetchPath);
    {
        std::lock_guard<std::mutex> guard(m_FetchLock);
        if (m_nFetchState == FETCH_RUNNING)
            m_nFetchState = FETCH_IDLE;
    }
    if (hr == E_OUTOFMEMORY)
        theApp.Log(LOG_DEBUG, L"FAIL: OUT OF MEMORY");
    else if (hr == INET_E_DOWNLOAD_FAILURE)
        theApp.Log(LOG_DEBUG, L"FAIL: INET");
    LogFailure(hr, cause);
    // The bar read full as the error page came in: back to empty, so that it
    // never reads as a finished fetch.
    SetProgress(0, 0);
    m_bRunning = FALSE;
    m_bThreadStarted = FALSE;
    g_Options.m_bCancelUrlDownload = TRUE;
    EndWaitCursor();
}

void CTorrentURLDlg::LogFailure(HRESULT hr, const CString& cause)
{
    LPWSTR message = nullptr;
    DWORD len = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, static_cast<DWORD>(hr), static_cast<DWORD>((SUBLANG_DEFAULT << 10) | LANG_NEUTRAL),
                               reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    // One line: the log shows a record on one row, where line feeds vanish and
    // would run the code into the message. The texts are the logger's
    // arguments, never its format: a server's words can hold percent signs.
    const DWORD code = static_cast<DWORD>(hr);  // "%08lX": the platform's long is 32 bits
    if (len && message) {
        CString reason(message);
        LocalFree(message);
        reason.Trim();
        if (cause.IsEmpty()) {
            theApp.LogResource(LOG_ERROR, IDS_URL_FAILED, code, (LPCWSTR)reason);
        } else {
            // "The download failed: 404 Not Found"
            reason.TrimRight(L'.');
            theApp.LogResource(LOG_ERROR, IDS_URL_FAILED_CAUSE, code, (LPCWSTR)reason, (LPCWSTR)cause);
        }
    } else if (cause.IsEmpty()) {
        theApp.LogResource(LOG_ERROR, IDS_URL_FAILED_NO_MESSAGE, code);
    } else {
        theApp.LogResource(LOG_ERROR, IDS_URL_FAILED_NO_MESSAGE_CAUSE, code, (LPCWSTR)cause);
    }
}

// Enter after the address is typed fetches it, as Run does: taken as the
// dialog's OK it ended the dialog and lost the address. Only a new press
// counts: the repeats of a held Enter that opened this dialog arrive with
// their previous-state bit set. While a fetch runs, Enter does nothing; the
// soft key's Stop ends it.
BOOL CTorrentURLDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        if (!(HIWORD(pMsg->lParam) & KF_REPEAT) && !m_bRunning)
            OnRun();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CTorrentURLDlg::OnOK()
{
    if (!m_bRunning) {
        EndDialog(IDOK);
        return;
    }
    CString question;
    question.LoadString(IDS_ASK_CANCEL);
    // Only Yes cancels. A fetch that finished while the question was open has
    // already ended the dialog: after No its add dialog follows.
    if (MessageBox(question, nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES)
        CancelFetch();
}

void CTorrentURLDlg::OnCancel()
{
    OnOK();
}

void CTorrentURLDlg::OnSelectFolder()
{
    CString chosen;
    if (qvadd::PickFolder(CString(), chosen))
        m_strSaveFolder = chosen;
    SetDlgItemText(1054, m_strSaveFolder);
    g_Options.strLastSavePath = m_strSaveFolder;
}

void CTorrentURLDlg::OnSaveFolderClicked()
{
    OnSelectFolder();
}
