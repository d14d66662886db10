// The application object, its thread's message loop and idle work, the
// wait cursor and the library's globals.
#include "mfc/detail/afx_state.h"
#include "winres.h"


#include <string>

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

// Constant-initialised, so the application object's constructor (run among
// the program's other globals) can set it at any point of static start-up.
CWinApp* g_app = nullptr;
HINSTANCE g_resourceHandle = nullptr;
thread_local CWinThread* t_thread = nullptr;

void DeleteTempMaps()
{
    CWnd::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CMenu::DeleteTempMap();
}

}  // namespace

namespace pl::mfc {
size_t WndTempCount();
size_t DcTempCount();
size_t GdiTempCount();
size_t MenuTempCount();

size_t TempObjectCount()
{
    return WndTempCount() + DcTempCount() + GdiTempCount() + MenuTempCount();
}
}  // namespace pl::mfc

// ---------------------------------------------------------------------------
// Globals

CWinApp* AfxGetApp()
{
    return g_app;
}

CWinThread* AfxGetThread()
{
    return t_thread ? t_thread : g_app;
}

CWnd* AfxGetMainWnd()
{
    CWinThread* t = AfxGetThread();
    return t ? t->GetMainWnd() : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_app ? g_app->m_hInstance : nullptr;
}

HINSTANCE AfxGetResourceHandle()
{
    return g_resourceHandle ? g_resourceHandle : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE hInstResource)
{
    g_resourceHandle = hInstResource;
}

LPCTSTR AfxGetAppName()
{
    return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : L"";
}

void AfxPostQuitMessage(int nExitCode)
{
    ::PostQuitMessage(nExitCode);
}

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow)
{
    CWinApp* app = g_app;
    if (!app)
        return FALSE;
    app->m_hInstance = hInstance ? hInstance : ::GetModuleHandleW(nullptr);
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    app->m_nThreadID = ::GetCurrentThreadId();
    t_thread = app;
    // The program's name: the one given to the constructor, else the string
    // table's title, else the executable's base name.
    WCHAR path[MAX_PATH] = L"";
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring exe(path);
    size_t slash = exe.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        exe.erase(0, slash + 1);
    size_t dot = exe.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0)
        exe.erase(dot);
    app->m_strExeName = exe.c_str();
    app->m_pszExeName = app->m_strExeName;
    if (!app->m_pszAppName) {
        const wchar_t* title = nullptr;
        const int n = ::LoadStringW(app->m_hInstance, AFX_IDS_APP_TITLE, reinterpret_cast<LPWSTR>(&title), 0);
        if (n > 0 && title)
            app->m_strAppName = CString(title, n);
        else
            app->m_strAppName = app->m_strExeName;
        app->m_pszAppName = app->m_strAppName;
    }
    // Make the thread's message queue now, so messages posted to it before the
    // loop runs are kept.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    return TRUE;
}

void AfxWinTerm()
{
    DeleteTempMaps();
}

// ---------------------------------------------------------------------------
// CWinThread

CWnd* CWinThread::GetMainWnd()
{
    if (m_pActiveWnd)
        return m_pActiveWnd;
    return m_pMainWnd;
}

int CWinThread::Run()
{
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    for (;;) {
        while (bIdle && !::PeekMessageW(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE))
            if (!OnIdle(lIdleCount++))
                bIdle = FALSE;
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageW(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage()
{
    if (!::GetMessageW(&m_msgCur, nullptr, 0, 0))
        return FALSE;  // WM_QUIT: m_msgCur.wParam is the exit code
    if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageW(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg->hwnd)
        return FALSE;  // thread messages have no handlers here
    CWnd* main = AfxGetMainWnd();
    if (CWnd::WalkPreTranslateTree(AfxHwndOf(main), pMsg))
        return TRUE;
    // A window outside the main window's tree (a modeless dialog) still gets
    // the main window's accelerators.
    if (main && main->m_hWnd) {
        HWND root = pMsg->hwnd;
        for (HWND p; (p = ::GetParent(root)) != nullptr;)
            root = p;
        if (root != main->m_hWnd)
            return main->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount)
{
    if (lCount >= 1)
        DeleteTempMaps();
    return lCount < 1;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    // A pen move to where the pen already was, and paints, are no reason to
    // run idle work again.
    if (pMsg->message == WM_MOUSEMOVE) {
        if (m_ptCursorLast.x == pMsg->pt.x && m_ptCursorLast.y == pMsg->pt.y && pMsg->message == m_nMsgLast)
            return FALSE;
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT;
}

int CWinThread::ExitInstance()
{
    return static_cast<int>(m_msgCur.wParam);
}

// ---------------------------------------------------------------------------
// CWinApp

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    if (lpszAppName) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
    if (t_thread == this)
        t_thread = nullptr;
}

int CWinApp::Run()
{
    // Nothing to run without a main window (InitInstance made none): the
    // loop would never end.
    if (!m_pMainWnd)
        AfxPostQuitMessage(0);
    return CWinThread::Run();
}

int CWinApp::ExitInstance()
{
    return static_cast<int>(m_msgCur.wParam);
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    CWinThread::OnIdle(lCount);
    return lCount < 1;
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey ? lpszRegistryKey : L"";
    m_pszRegistryKey = m_strRegistryKey;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey)
{
    CString key;
    key.LoadString(nIDRegistryKey);
    SetRegistryKey(key);
}

void CWinApp::DoWaitCursor(int nCode)
{
    HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
    if (nCode > 0) {
        HCURSOR previous = ::SetCursor(wait);
        if (m_nWaitCursorCount++ == 0)
            m_hcurWaitCursorRestore = previous;
    } else if (nCode < 0) {
        if (m_nWaitCursorCount == 0)
            return;  // an end without a begin changes nothing
        if (--m_nWaitCursorCount == 0) {
            ::SetCursor(m_hcurWaitCursorRestore);
            m_hcurWaitCursorRestore = nullptr;
        }
    } else if (m_nWaitCursorCount > 0) {
        ::SetCursor(wait);
    }
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

// ---------------------------------------------------------------------------

CWaitCursor::CWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(1);
}

CWaitCursor::~CWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(-1);
}

void CWaitCursor::Restore()
{
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(0);
}
