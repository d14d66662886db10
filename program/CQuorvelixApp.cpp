// The program's entry routine and the application object's start-up, end,
// shell association, About box and shell launches.
#include "program/CQuorvelixApp.h"

#include <afxsock.h>
#include <aygshell.h>
#include <winshell.h>

#include "program/CAboutDlg.h"
#include "app/qvxOptions.h"
#include "dialogs/CTorrentURLDlg.h"
#include "framework/qvBase64Coder.h"
#include "framework/qvInterface.h"
#include "framework/qvUtils.h"
#include "res/resource.h"
#include "shell/qvxCopyData.h"
#include "shell/CMainFrame.h"

BEGIN_MESSAGE_MAP(CQuorvelixApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, &CQuorvelixApp::OnAppAbout)
END_MESSAGE_MAP()

namespace {

// How long a second start looks for the first instance's window.
const int kFindWindowTries = 40;
const DWORD kFindWindowPause = 250;

// A second start hands its command line to the running instance and brings it to
// the front. TRUE when it found that instance (this start then ends).
BOOL HandOverToRunningInstance(LPCWSTR pszCmdLine)
{
    WCHAR path[MAX_PATH + 1] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    for (WCHAR* p = path; *p; ++p)
        if (*p == L'\\')
            *p = L'/';
    HANDLE hMutex = CreateMutexW(nullptr, FALSE, path);
    if (!hMutex || GetLastError() != ERROR_ALREADY_EXISTS) {
        // The first instance: the name stays taken while this process runs, since
        // the handle is never closed.
        if (hMutex)
            ReleaseMutex(hMutex);
        return FALSE;
    }
    const HANDLE hThread = GetCurrentThread();
    const int nPriority = GetThreadPriority(hThread);
    for (int i = 0; i < kFindWindowTries; ++i) {
        HWND hWnd = FindWindowW(QVX_FRAME_CLASS, nullptr);
        if (hWnd) {
            if (pszCmdLine && *pszCmdLine) {
                std::string record = CopyDataFromText(pszCmdLine);
                COPYDATASTRUCT cds;
                cds.dwData = 0;
                cds.cbData = static_cast<DWORD>(record.size());
                cds.lpData = record.data();
                SendMessageW(hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
            }
            // The low bit asks the shell to bring up the window's owned pop-ups too.
            SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(hWnd) | 1));
            ReleaseMutex(hMutex);
            return TRUE;
        }
        SetThreadPriority(hThread, THREAD_PRIORITY_IDLE);
        Sleep(kFindWindowPause);
        SetThreadPriority(hThread, nPriority);
    }
    // The first instance never showed its window: run as a full instance.
    ReleaseMutex(hMutex);
    return FALSE;
}

// The data folder must be a folder this program can write; the user is told in
// plain words when it is not (the program still runs, but keeps nothing).
void CheckDataFolder()
{
    const CString folder = GetDataFolder();
    CString probe = folder;
    if (!probe.IsEmpty() && probe.Right(1) == L"\\")
        probe = probe.Left(probe.GetLength() - 1);
    CreateDirectoryChain(folder);
    if (!probe.IsEmpty() && GetFileAttributesW(probe) == INVALID_FILE_ATTRIBUTES)
        CreateDirectoryW(probe, nullptr);
    const DWORD attributes = probe.IsEmpty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(probe);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // The copies of added .torrent files go here.
        GetTorrentsFolder();
        return;
    }
    theApp.LogResource(LOG_ERROR, IDS_LOG_DATA_FOLDER_NOT_CREATED, static_cast<LPCWSTR>(folder));
    CString format, text;
    format.LoadString(IDS_DATA_FOLDER_NOT_CREATED);
    text.Format(format, static_cast<LPCWSTR>(folder));
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// ---------------------------------------------------------------------------
// The entry routine

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) || !pApp->InitApplication()) {
        AfxWinTerm();
        return -1;
    }
    // Every device this runs on is a Pocket PC, so the single-instance test always runs.
    if (HandOverToRunningInstance(lpCmdLine)) {
        AfxWinTerm();
        return -1;
    }
    int nResult;
    if (pApp->InitInstance()) {
        nResult = pApp->Run();
    } else {
        if (CWnd* pMain = pApp->m_pMainWnd; pMain && pMain->GetSafeHwnd())
            pMain->DestroyWindow();
        nResult = pApp->ExitInstance();
    }
    AfxWinTerm();
    return nResult;
}

// ---------------------------------------------------------------------------
// Start-up and the end

BOOL CQuorvelixApp::InitInstance()
{
    SHInitExtraControls();
    if (!AfxSocketInit()) {
        AfxMessageBox(IDS_SOCKETS_FAILED, MB_OK);
        return FALSE;
    }
    SetRegistryKey(L"Tessavar");
    RegisterShellAssociation();
    g_Options.Load();
    m_bOptionsLoaded = TRUE;

    CMainFrame* pFrame = new CMainFrame;
    m_pMainWnd = pFrame;
    // A frame whose creation failed has deleted itself; the message loop then
    // ends at once for want of a window.
    if (!pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, nullptr)) {
        m_pMainWnd = nullptr;
        return FALSE;
    }
    g_Interface.CreateFonts(nullptr, 0);
    pFrame->ShowWindow(SW_SHOW);
    pFrame->UpdateWindow();
    g_uSHUIMetricChange = RegisterWindowMessageW(SH_UIMETRIC_CHANGE);
    CheckDataFolder();
    // A fetch the last run was ended in left its hidden files behind.
    CTorrentURLDlg::RemoveFetchLeftovers();

    const CString cmdLine = GetCommandLineText();
    if (!cmdLine.IsEmpty())
        pFrame->OpenTorrentArgument(cmdLine);
    return TRUE;
}

int CQuorvelixApp::ExitInstance()
{
    // The worker's final saving and the delete worker end before the settings are
    // written, so what they changed is in them.
    g_Downloads.Shutdown();
    if (m_bOptionsLoaded)
        g_Options.Save();
    return CWinApp::ExitInstance();
}

CString CQuorvelixApp::GetCommandLineText()
{
    return m_lpCmdLine ? CString(m_lpCmdLine) : CString();
}

bool CQuorvelixApp::RegisterShellAssociation()
{
    WCHAR path[MAX_PATH + 1] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    CString quoted;
    quoted.Format(L"\"%s\"", path);

    WCHAR value[MAX_PATH] = L"";
    if (RegGetDefaultString(HKEY_CLASSES_ROOT, L".torrent", value, sizeof value) &&
        wcscmp(value, L"torrentfile") == 0) {
        WCHAR command[MAX_PATH] = L"";
        if (!RegGetDefaultString(HKEY_CLASSES_ROOT, L"torrentfile\\shell\\Open\\command", command, sizeof command) ||
            wcsncmp(command, quoted, static_cast<size_t>(quoted.GetLength())) == 0)
            return false;
    }
    const CString open = quoted + L" \"%1\"";
    CString icon;
    icon.Format(L"%s,-%u", path, 128u);
    RegSetDefaultString(HKEY_CLASSES_ROOT, L".torrent", L"torrentfile");
    RegSetDefaultString(HKEY_CLASSES_ROOT, L"torrentfile", L"Torrent File");
    RegSetDefaultString(HKEY_CLASSES_ROOT, L"torrentfile\\shell", nullptr);
    RegSetDefaultString(HKEY_CLASSES_ROOT, L"torrentfile\\shell\\Open", nullptr);
    RegSetDefaultString(HKEY_CLASSES_ROOT, L"torrentfile\\shell\\OpenDoc", nullptr);
    RegSetDefaultString(HKEY_CLASSES_ROOT, L"torrentfile\\shell\\Open\\command", open);
    RegSetDefaultString(HKEY_CLASSES_ROOT, L"torrentfile\\shell\\OpenDoc\\command", open);
    RegSetDefaultString(HKEY_CLASSES_ROOT, L"torrentfile\\DefaultIcon", icon);
    return true;
}

// ---------------------------------------------------------------------------
// About box and shell launches

void CQuorvelixApp::OnAppAbout()
{
    CAboutDlg dlg;
    dlg.DoModal();
}

void CQuorvelixApp::OpenUrl(CString url)
{
    LaunchShellDocument(L":MSPIE", url, nullptr, SW_SHOWNORMAL);
}

void CQuorvelixApp::ComposeMail(CString address)
{
    CString parameters;
    parameters.Format(L"mailto:%s?subject=Quorvelix Info", static_cast<LPCWSTR>(address));
    CWnd* pMain = AfxGetMainWnd();
    LaunchShellDocument(L":MSINBOX", parameters, pMain ? pMain->GetSafeHwnd() : nullptr, SW_SHOW);
}

bool IsHighDpi()
{
    static const bool bHigh = [] {
        HDC hdc = GetDC(nullptr);
        const int dpi = GetDeviceCaps(hdc, LOGPIXELSX);
        ReleaseDC(nullptr, hdc);
        return dpi > 96;
    }();
    return bHigh;
}
