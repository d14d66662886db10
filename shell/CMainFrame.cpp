// The main frame.
#include "shell/CMainFrame.h"

#include <aygshell.h>
#include <winshell.h>

#include "app/qvxLogger.h"
#include "app/qvxDownloads.h"
#include "framework/qvInterface.h"
#include "framework/qvUtils.h"
#include "qvxdevice.h"
#include "res/resource.h"
#include "shell/qvxCopyData.h"
#include "shell/qvxSkin.h"

UINT g_uSHUIMetricChange = 0;

void LaunchShellDocument(LPCWSTR pszFile, LPCWSTR pszParameters, HWND hOwner, int nShow)
{
#ifdef SEE_MASK_NOCLOSEPROCESS
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    info.hwnd = hOwner;
    info.lpFile = pszFile;
    info.lpParameters = pszParameters;
    info.nShow = nShow;
    ShellExecuteEx(&info);
#else
    // The platform has no document launch yet.
    (void)pszFile;
    (void)pszParameters;
    (void)hOwner;
    (void)nShow;
#endif
}

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_QVX_LOGLINE, &CMainFrame::OnLogMessage)
    ON_MESSAGE(WM_QVX_HANDEDOVER, &CMainFrame::OnHandedOverArgument)
    ON_WM_COPYDATA()
    ON_WM_CLOSE()
    ON_WM_INITMENUPOPUP()
    ON_WM_HELPINFO()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    WNDCLASSW wc{};
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = QVX_FRAME_CLASS;
    // A second registration fails and changes nothing.
    RegisterClassW(&wc);
    cs.lpszClass = QVX_FRAME_CLASS;
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The Torrents screen reaches the view and the screen container from here on.
    SetScreenHost(&g_Skin);
    // Log lines reach the Logs screen from here on.
    theApp.SetMainWindowHandle(m_hWnd);
    if (!m_wndView.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this,
                          AFX_IDW_PANE_FIRST))
        return -1;
    if (!m_wndCommandBar.Create(this) || !m_wndCommandBar.AddAdornments(0))
        return -1;
    m_wndCommandBar.SetBarStyle(m_wndCommandBar.GetBarStyle() | CBRS_SIZE_FIXED);

    CRect desktop, bar;
    CWnd::GetDesktopWindow()->GetWindowRect(&desktop);
    m_wndCommandBar.GetWindowRect(&bar);
    SetWindowPos(nullptr, 0, 0, desktop.Width(), desktop.Height() - bar.Height(), SWP_NOMOVE | SWP_NOZORDER);
    SetForegroundWindow();

    SHMENUBARINFO mbi{};
    mbi.cbSize = 36;
    mbi.hwndParent = m_hWnd;
    mbi.dwFlags = 0;
    mbi.nToolBarId = IDR_MAINFRAME;
    mbi.hInstRes = AfxGetResourceHandle();
    if (!SHCreateMenuBar(&mbi)) {
        m_hMenuBar = nullptr;
        return -1;
    }
    m_hMenuBar = mbi.hwndMB;
    return 0;
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_uSHUIMetricChange != 0 && message == g_uSHUIMetricChange) {
        g_Interface.CreateFonts(nullptr, 0);
        return 1;
    }
    // The modal window above the frame has gone: a waiting hand-over may open.
    if (message == WM_ENABLE && wParam && !m_HandedOver.empty())
        PostMessage(WM_QVX_HANDEDOVER, 0, 0);
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (m_wndView.GetSafeHwnd() && m_wndView.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMainFrame::OnSetFocus(CWnd*)
{
    if (m_wndView.GetSafeHwnd())
        m_wndView.SetFocus();
}

LRESULT CMainFrame::OnLogMessage(WPARAM wParam, LPARAM lParam)
{
    if (m_wndView.GetSafeHwnd())
        m_wndView.SendMessage(WM_QVX_LOGLINE, wParam, lParam);
    else
        free(reinterpret_cast<void*>(lParam));
    return 0;
}

BOOL CMainFrame::OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct)
{
    // A malformed record (no terminator inside it, or larger than any command
    // line) is refused as a whole; nothing past its byte count is read.
    // The text is taken up once this message has returned: the add dialog it
    // opens is modal, and the second start waiting on this message must end at
    // once rather than when the user closes the dialog.
    const CString text = TextFromCopyData(pCopyDataStruct);
    if (!text.IsEmpty()) {
        WCHAR* copy = _wcsdup(text);
        if (copy && !PostMessage(WM_QVX_HANDEDOVER, 0, reinterpret_cast<LPARAM>(copy)))
            free(copy);
    }
    return CFrameWnd::OnCopyData(pWnd, pCopyDataStruct);
}

LRESULT CMainFrame::OnHandedOverArgument(WPARAM, LPARAM lParam)
{
    // lParam 0: only a reminder that the hand-overs kept here may open now.
    WCHAR* text = reinterpret_cast<WCHAR*>(lParam);
    if (text) {
        m_HandedOver.emplace_back(text);
        free(text);
    }
    OpenHandedOver();
    return 0;
}

void CMainFrame::OpenHandedOver()
{
    if (m_HandedOver.empty() || m_bOpeningHandedOver)
        return;
    // While a dialog, a settings page or a question is open the frame is
    // disabled: the add dialog waits until that window has closed (WM_ENABLE
    // brings it back here), rather than opening beneath it or inside its
    // loop, where it would change the list that window works on.
    if (!IsWindowEnabled())
        return;
    // An open menu closes first; its loop ends when this message returns.
    if (::EndMenu()) {
        PostMessage(WM_QVX_HANDEDOVER, 0, 0);
        return;
    }
    const CString argument = m_HandedOver.front();
    m_HandedOver.pop_front();
    m_bOpeningHandedOver = true;
    OpenTorrentArgument(argument);
    m_bOpeningHandedOver = false;
    // Those that came while the add dialog was open, one after the other.
    if (!m_HandedOver.empty() && IsWindow(m_hWnd))
        PostMessage(WM_QVX_HANDEDOVER, 0, 0);
}

void CMainFrame::OnClose()
{
    g_Downloads.RequestStop();
    CFrameWnd::OnClose();
}

void CMainFrame::OnDestroy()
{
    // Lines logged from now on reach only the log file; those still waiting for
    // the window would never be delivered, so their copies are freed here.
    theApp.SetMainWindowHandle(nullptr);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_QVX_LOGLINE, WM_QVX_LOGLINE, PM_REMOVE))
        free(reinterpret_cast<void*>(msg.lParam));
    while (::PeekMessageW(&msg, nullptr, WM_QVX_HANDEDOVER, WM_QVX_HANDEDOVER, PM_REMOVE))
        free(reinterpret_cast<void*>(msg.lParam));
    CFrameWnd::OnDestroy();
    if (GetScreenHost() == &g_Skin)
        SetScreenHost(nullptr);
}

void CMainFrame::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CFrameWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (m_wndView.GetSafeHwnd())
        m_wndView.OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
}

BOOL CMainFrame::OnHelpInfo(HELPINFO*)
{
    ShowHelpPage();
    return TRUE;
}

void CMainFrame::ShowHelpPage()
{
    WCHAR path[MAX_PATH] = L"";
    SHGetSpecialFolderPath(nullptr, path, CSIDL_WINDOWS, FALSE);
    CString program = path;
    program += L"\\PegHelp.exe";
    LaunchShellDocument(program, L"Pentravane.htm#Main_Contents", nullptr, SW_SHOWNORMAL);
}

CString CMainFrame::ParseTorrentArgument(LPCWSTR pszArgument)
{
    CString text = pszArgument ? pszArgument : L"";
    // The shell passes the path in double quotes.
    if (!text.IsEmpty())
        text = text.Mid(1);
    const int lastQuote = text.ReverseFind(L'"');
    text = lastQuote >= 0 ? text.Left(lastQuote) : CString();
    if (text.Find(L".torrent") < 0)
        return CString();
    return text;
}

CString CMainFrame::OutsideDeviceMessage(const CString& path)
{
    if (path.IsEmpty() || path[0] == L'\\')
        return CString();
    CString format, text;
    format.LoadString(IDS_TORRENT_OUTSIDE_DEVICE);
    const std::string root = pl::GetDeviceRoot();
    text.Format(format, (LPCWSTR)path, Utf8ToWString(root.c_str()).c_str());
    return text;
}

void CMainFrame::OpenTorrentArgument(LPCWSTR pszArgument)
{
    if (m_wndView.GetSafeHwnd())
        m_wndView.BringWindowToTop();
    const CString path = ParseTorrentArgument(pszArgument);
    if (path.IsEmpty() || !m_wndView.GetSafeHwnd())
        return;
    // Read as a device path it would name another file beneath the root, or
    // none: the user is told where the program takes files from.
    const CString outside = OutsideDeviceMessage(path);
    if (!outside.IsEmpty()) {
        ::MessageBoxW(m_wndView.GetSafeHwnd(), outside, L"Quorvelix", MB_OK | MB_ICONERROR);
        return;
    }
    m_wndView.SendMessage(WM_QVX_ADDTORRENT, 0, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(path)));
}
