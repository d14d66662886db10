// The main view.
#include "shell/CMainView.h"

#include <aygshell.h>

#include "app/qvxLogger.h"
#include "app/qvxOptions.h"
#include "dialogs/CAddNewBtDownloadDlg.h"
#include "dialogs/CAddNewTorrentSeeding.h"
#include "framework/qvInterface.h"
#include "framework/qvUtils.h"
#include "framework/qvVersionInfo.h"
#include "res/resource.h"
#include "shell/CMainFrame.h"
#include "shell/CMainView_Skin.h"
#include "drawing/CMemDC.h"

CMainView* g_pMainView = nullptr;

IMPLEMENT_DYNCREATE(CMainView, CWnd)

BEGIN_MESSAGE_MAP(CMainView, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_CREATE()
    ON_COMMAND(ID_APP_EXIT_QVX, &CMainView::OnExit)
    ON_WM_SIZE()
    ON_MESSAGE(WM_QVX_LOGLINE, &CMainView::OnLogMessage)
    ON_MESSAGE(WM_QVX_ADDTORRENT, &CMainView::OnAddTorrent)
    ON_MESSAGE(WM_QVX_REFRESH, &CMainView::OnRefreshMessage)
    ON_MESSAGE(WM_QVX_TELL, &CMainView::OnTellMessage)
    ON_COMMAND_RANGE(ID_VIEW_HOME, ID_VIEW_OPTIONS, &CMainView::OnViewCommand)
    ON_COMMAND_RANGE(ID_SORT_FIRST, ID_SORT_LAST, &CMainView::OnSortCommand)
    ON_COMMAND_RANGE(ID_DOWNLOADS_FIRST, ID_DOWNLOADS_LAST, &CMainView::OnDownloadsCommand)
    ON_COMMAND_RANGE(ID_DETAILS_FIRST, ID_DETAILS_LAST, &CMainView::OnDetailsCommand)
    ON_COMMAND(ID_CLOSE_DETAIL, &CMainView::OnCloseDetail)
    ON_COMMAND(ID_MOVE_STORAGE, &CMainView::OnMoveStorage)
    ON_COMMAND(ID_COMMENT, &CMainView::OnComment)
    ON_COMMAND(ID_SET_UPLOAD_LIMIT, &CMainView::OnSetUploadLimit)
    ON_COMMAND(ID_SET_DOWNLOAD_LIMIT, &CMainView::OnSetDownloadLimit)
    ON_COMMAND_RANGE(ID_FILES_FIRST, ID_FILES_LAST, &CMainView::OnFilesCommand)
    ON_COMMAND_RANGE(ID_FILTER_FIRST, ID_FILTER_LAST, &CMainView::OnFilterCommand)
    ON_COMMAND_RANGE(ID_PEERSSORT_FIRST, ID_PEERSSORT_LAST, &CMainView::OnPeersSortCommand)
    ON_COMMAND_RANGE(ID_LOGS_TIMESTAMP, ID_LOGS_CLEAR_EVENTS, &CMainView::OnLogsCommand)
    ON_COMMAND(ID_FORCE_REANNOUNCE, &CMainView::OnForceReannounce)
    ON_COMMAND(ID_CLEAR_LOGS, &CMainView::OnClearLogs)
    ON_COMMAND(ID_TOGGLE_VERBOSE, &CMainView::OnToggleVerbose)
    ON_COMMAND_RANGE(ID_QUEUE_FIRST, ID_QUEUE_LAST, &CMainView::OnQueueCommand)
    ON_COMMAND(ID_TRACKER_LOGIN, &CMainView::OnTrackerLogin)
    ON_COMMAND(ID_FILE_NEW, &CMainView::OnFileNew)
    ON_COMMAND(ID_HELP_PAGE, &CMainView::OnHelpPage)
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SETTINGCHANGE()
    ON_WM_MOUSEMOVE()
    ON_WM_VSCROLL()
    ON_WM_KEYDOWN()
    ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

// How long the colour scheme is kept before a paint reads the system colours again.
static const DWORD kColorRefreshMs = 5000;

// The colour timer starts at construction, so a paint within the first five seconds keeps the
// colours already loaded.
CMainView::CMainView() : m_dwLastColorTick(GetTickCount())
{
    g_pMainView = this;
}

CMainView::~CMainView()
{
    // Cleared only while it still names this view, so the end of an older view never unsets a
    // newer one.
    if (g_pMainView == this)
        g_pMainView = nullptr;
}

// Registers its own window class with an arrow cursor and the window-colour brush, redrawn whole
// on any resize and receiving double clicks. The border style is removed.
BOOL CMainView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CWnd::PreCreateWindow(cs))
        return FALSE;
    cs.style &= ~WS_BORDER;
    cs.lpszClass = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                       reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
    return TRUE;
}

int CMainView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // m_bEnded is reset here so that the next EndOfView unregisters the hook again.
    g_pMainView = this;
    m_bEnded = false;
    // The hook goes in before the list loads and the worker starts, so anything the manager's
    // threads report reaches this view. RefreshDownloads runs after the load, so the stored screen
    // opens on the loaded list.
    g_Downloads.SetViewHook(&m_Hook);
    theApp.Log(LOG_INFO, L"%s", GetAppNameAndVersion().c_str());
    theApp.Log(LOG_INFO, L"Loading data...");
    g_Downloads.LoadList(0);
    g_Downloads.StartWorker();
    g_Skin.RefreshDownloads();
    theApp.Log(LOG_INFO, L"Data ready");
    theApp.Log(LOG_DEBUG, L"SetCurrentScreen - parameter :%d", static_cast<int>(g_Options.dwCurrSelect));
    g_Skin.SetCurrentScreen(static_cast<int>(g_Options.dwCurrSelect));
    return 0;
}

// ---------------------------------------------------------------------------
// Painting and size

void CMainView::OnPaint()
{
    CPaintDC dc(this);
    CMemDC mem(&dc);
    CRect rc;
    GetClientRect(&rc);
    const DWORD now = GetTickCount();
    // Unsigned subtraction keeps this test working across a GetTickCount wrap. Example: last read
    // at 10000, a paint at 14000 (4000 ms) keeps the colours, and one at 15001 reads them again.
    if (now - m_dwLastColorTick > kColorRefreshMs) {
        g_Interface.InitColors();
        m_dwLastColorTick = now;
    }
    g_Skin.OnPaint(rc.left, rc.top, rc.right, rc.bottom, &mem);
}

BOOL CMainView::OnEraseBkgnd(CDC*)
{
    // The paint covers everything from the off-screen surface.
    InvalidateRect(nullptr, FALSE);
    return 0;
}

void CMainView::OnSize(UINT nType, int cx, int cy)
{
    // RELAYOUT_REQUEST is not a size type the system sends, so it skips the base handler. Callers
    // pass 0 for both sizes, and only g_Skin acts on it.
    if (nType != RELAYOUT_REQUEST)
        CWnd::OnSize(nType, cx, cy);
    g_Skin.OnSize(nType, cx, cy);
}

void CMainView::OnSettingChange(UINT uFlags, LPCTSTR lpszSection)
{
    CWnd::OnSettingChange(uFlags, lpszSection);
    g_Skin.OnSettingChange(uFlags, lpszSection);
}

// ---------------------------------------------------------------------------
// Pen, keys, scrolling, menus

void CMainView::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDown(nFlags, point);
    // SHRG_RETURNCMD makes SHRecognizeGesture only report whether the pen was held. A hold goes to
    // the skin as tap-and-hold and is never passed on as an ordinary press.
    SHRGINFO rg{};
    rg.cbSize = 20;
    rg.hwndClient = m_hWnd;
    rg.ptDown = point;
    rg.dwFlags = SHRG_RETURNCMD;
    if (SHRecognizeGesture(&rg) == GN_CONTEXTMENU) {
        g_Skin.OnTapAndHold(point.x, point.y);
        return;
    }
    // Repaints, erasing first, only when the skin reports that the press changed something.
    if (g_Skin.OnLButtonDown(nFlags, point.x, point.y))
        InvalidateRect(nullptr, TRUE);
}

void CMainView::OnLButtonUp(UINT nFlags, CPoint point)
{
    g_Skin.OnLButtonUp(nFlags, point.x, point.y);
    Default();
}

void CMainView::OnMouseMove(UINT nFlags, CPoint point)
{
    if (g_Skin.OnMouseMove(nFlags, point.x, point.y))
        InvalidateRect(nullptr, FALSE);
    Default();
}

void CMainView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (g_Skin.OnKeyDown(nChar, nRepCnt, nFlags))
        InvalidateRect(nullptr, FALSE);
    Default();
}

void CMainView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    g_Skin.OnVScroll(nSBCode, nPos, pScrollBar);
    // Every scroll repaints, whether or not the skin moved anything.
    InvalidateRect(nullptr, FALSE);
    CWnd::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CMainView::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    // The base handler is not called, so the skin alone decides the popup's items.
    g_Skin.OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
}

// ---------------------------------------------------------------------------
// Private messages

LRESULT CMainView::OnLogMessage(WPARAM wParam, LPARAM lParam)
{
    // lParam is a heap string whose ownership passes to this handler, and it is freed here whether
    // or not it was shown. wParam carries the line's level.
    auto* pszLine = reinterpret_cast<wchar_t*>(lParam);
    if (pszLine)
        g_Skin.AddLogLine(static_cast<int>(wParam), pszLine);
    free(pszLine);
    return 0;
}

LRESULT CMainView::OnRefreshMessage(WPARAM, LPARAM)
{
    g_Skin.RefreshDownloads();
    InvalidateRect(nullptr, FALSE);
    return 0;
}

LRESULT CMainView::OnTellMessage(WPARAM, LPARAM lParam)
{
    // The string posted by ViewHook::Tell arrives here and is freed here, so the message box
    // appears on the window's thread.
    auto* pszText = reinterpret_cast<wchar_t*>(lParam);
    if (pszText)
        ::MessageBoxW(GetSafeHwnd(), pszText, L"Quorvelix", MB_OK | MB_ICONEXCLAMATION);
    free(pszText);
    return 0;
}

LRESULT CMainView::OnAddTorrent(WPARAM wParam, LPARAM lParam)
{
    // wParam is the kind (0 downloads, any other value seeds). A null lParam becomes an empty
    // path.
    const CString strPath = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
    vqvObjectSPtr<qvDownload> spDownload;
    // A new, empty download object, which the dialog and AcceptAdd fill.
    spDownload.New();
    const int nKind = static_cast<int>(wParam);
    CString strName;
    BOOL bTopOfQueue = FALSE;
    // The dialog closes with OK only once the download is listed and the list
    // holding it is on disk (AcceptAdd): what the user saw accepted survives the
    // program's end, whenever it comes.
    if (RunAddDialog(nKind, strPath, spDownload, strName, bTopOfQueue) != IDOK)
        return 0;
    g_Skin.RefreshDownloads();
    // After an accepted add the view switches to screen 1 even if another screen was showing.
    g_Skin.SetCurrentScreen(1);
    InvalidateRect(nullptr, FALSE);
    return 0;
}

int CMainView::AcceptAdd(CWnd* pOwner, int nKind, const CString& strPath, vqvObjectSPtr<qvDownload> spDownload,
                         BOOL bTopOfQueue)
{
    // A null download is refused without any message.
    if (!spDownload)
        return IDCANCEL;
    // A seed goes first in the queue.
    if (nKind != 0)
        bTopOfQueue = TRUE;
    // Taken before the add, because the manager names the stored copy in the download. The
    // messages below use the torrent's own name, while the log lines after a successful add show
    // the copy's name and path.
    const CString strName = spDownload->m_strName;
    HWND hOwner = pOwner ? pOwner->GetSafeHwnd() : nullptr;
    // The manager stores the copy under a name no other download's copy has (the
    // torrent's name when free) and names it in the download; a copy that
    // cannot be made refuses the add, as the download could never start.
    qvxAddRefusal refusal;
    if (g_Downloads.AddDownloadFromFile(spDownload, strPath, bTopOfQueue, &refusal)) {
        theApp.Log(LOG_INFO, L"%s", static_cast<LPCWSTR>(spDownload->m_strName));
        theApp.Log(LOG_DEBUG, L"%s", static_cast<LPCWSTR>(GetTorrentsFolder() + spDownload->m_strName));
        return IDOK;
    }
    // Refusals are checked in this order: data path in use, then copy failure, then list save
    // failure. Only the data-path case returns 0, which keeps the dialog open. A refusal with none
    // of the three set returns IDCANCEL without telling the user.
    if (refusal.spDataPathUser) {
        // The dialog stays open so that another folder can be chosen.
        CString strFormat, strText;
        if (refusal.bDataPathUserRemoving)
            strFormat.LoadString(nKind != 0 ? IDS_SEED_DATA_PATH_REMOVING : IDS_ADD_DATA_PATH_REMOVING);
        else
            strFormat.LoadString(nKind != 0 ? IDS_SEED_DATA_PATH_USED : IDS_ADD_DATA_PATH_USED);
        // The three arguments are the new download's name, its data path and the name of the
        // listed download using that path.
        strText.Format(strFormat, static_cast<LPCWSTR>(strName), static_cast<LPCWSTR>(spDownload->DataPath()),
                       static_cast<LPCWSTR>(refusal.spDataPathUser->m_strName));
        ::MessageBoxW(hOwner, strText, nullptr, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // A copy failure goes both to the log (with source and target) and to the user.
    if (refusal.dwCopyError) {
        const CString strReason = qvxDownloads::FileErrorText(refusal.dwCopyError);
        CString strTarget = GetTorrentsFolder();
        theApp.LogResource(LOG_ERROR, IDS_LOG_ADD_TORRENT_NOT_COPIED, static_cast<LPCWSTR>(strName), static_cast<LPCWSTR>(strPath),
                           static_cast<LPCWSTR>(strTarget), static_cast<LPCWSTR>(strReason));
        CString strFormat, strText;
        strFormat.LoadString(IDS_ADD_TORRENT_NOT_COPIED);
        strText.Format(strFormat, static_cast<LPCWSTR>(strName), static_cast<LPCWSTR>(strTarget),
                       static_cast<LPCWSTR>(strReason));
        ::MessageBoxW(hOwner, strText, nullptr, MB_OK | MB_ICONEXCLAMATION);
    } else if (refusal.dwSaveError) {
        const CString strReason = qvxDownloads::FileErrorText(refusal.dwSaveError);
        const CString strFolder = GetDataFolder();
        theApp.LogResource(LOG_ERROR, IDS_LOG_ADD_LIST_NOT_SAVED, static_cast<LPCWSTR>(strName), static_cast<LPCWSTR>(strFolder),
                           static_cast<LPCWSTR>(strReason));
        CString strFormat, strText;
        strFormat.LoadString(IDS_ADD_NOT_SAVED);
        strText.Format(strFormat, static_cast<LPCWSTR>(strName), static_cast<LPCWSTR>(strFolder),
                       static_cast<LPCWSTR>(strReason));
        ::MessageBoxW(hOwner, strText, nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
    return IDCANCEL;
}

// ---------------------------------------------------------------------------
// Commands

void CMainView::OnExit()
{
    theApp.Log(LOG_DEBUG, L"Quorvelix exiting...");
    if (CWnd* pMain = AfxGetMainWnd())
        pMain->PostMessage(WM_CLOSE);
}

void CMainView::OnViewCommand(UINT nID)
{
    // The screen is the id's offset from ID_VIEW_HOME. The pending focus is always negative:
    // screens 0 and 1 give -13 and -12, while 2 and 3 give -8 and -7. COptionsWnd::OnPaint takes
    // such a negative value as its focus.
    const int nScreen = static_cast<int>(nID) - ID_VIEW_HOME;
    if (g_Skin.m_nScreen != nScreen)
        g_Skin.SetCurrentScreen(nScreen);
    g_Options.m_nPendingFocus = nScreen < 2 ? nScreen - 13 : nScreen - 10;
    // The relayout and full repaint run even when the screen is unchanged.
    g_Skin.OnSize(RELAYOUT_REQUEST, 0, 0);
    InvalidateRect(nullptr, TRUE);
}

void CMainView::OnSortCommand(UINT nID)
{
    g_Skin.OnSortCommand(nID);
}

void CMainView::OnDownloadsCommand(UINT nID)
{
    g_Skin.OnDownloadsCommand(nID);
}

void CMainView::OnDetailsCommand(UINT nID)
{
    g_Skin.OnDetailsCommand(nID);
}

void CMainView::OnCloseDetail()
{
    g_Skin.CloseDetail();
    // Closing the detail changes the layout, so the current screen is laid out again.
    g_Skin.OnSize(RELAYOUT_REQUEST, 0, 0);
}

void CMainView::OnMoveStorage()
{
    g_Skin.OnMoveStorage();
    InvalidateRect(nullptr, TRUE);
}

void CMainView::OnComment()
{
    g_Skin.OnComment();
    InvalidateRect(nullptr, TRUE);
}

void CMainView::OnSetUploadLimit()
{
    g_Skin.OnSetUploadLimit();
}

void CMainView::OnSetDownloadLimit()
{
    g_Skin.OnSetDownloadLimit();
}

void CMainView::OnFilesCommand(UINT nID)
{
    g_Skin.OnFilesCommand(nID);
}

void CMainView::OnFilterCommand(UINT nID)
{
    g_Skin.OnFilterCommand(nID);
}

void CMainView::OnPeersSortCommand(UINT nID)
{
    g_Skin.OnPeersSortCommand(nID);
}

void CMainView::OnLogsCommand(UINT nID)
{
    g_Skin.OnLogsCommand(nID);
}

void CMainView::OnForceReannounce()
{
    g_Skin.OnForceReannounce();
}

void CMainView::OnClearLogs()
{
    g_Skin.ClearLogs();
}

void CMainView::OnToggleVerbose()
{
    g_Skin.ToggleVerbose();
}

void CMainView::OnQueueCommand(UINT nID)
{
    g_Skin.OnQueueCommand(nID);
}

void CMainView::OnTrackerLogin()
{
    g_Skin.OnTrackerLogin();
}

void CMainView::OnFileNew()
{
    g_Skin.LaunchHomeAction();
}

void CMainView::OnHelpPage()
{
    CMainFrame::ShowHelpPage();
}

// ---------------------------------------------------------------------------
// The end of the view

void CMainView::EndOfView()
{
    // The flag guards only the hook's removal. The log line and the stop request follow on every
    // call.
    if (!m_bEnded) {
        m_bEnded = true;
        // No thread of the download manager reaches this window any more.
        g_Downloads.SetViewHook(nullptr);
    }
    theApp.Log(LOG_INFO, L"Shutdown");
    g_Downloads.RequestStop();
}

BOOL CMainView::DestroyWindow()
{
    // Runs before the window goes away, while the manager can still be detached cleanly. OnDestroy
    // calls it as well, for a view destroyed with its parent without passing through this
    // override.
    EndOfView();
    return CWnd::DestroyWindow();
}

void CMainView::OnDestroy()
{
    CWnd::OnDestroy();
    EndOfView();
    if (g_pMainView == this)
        g_pMainView = nullptr;
}

// ---------------------------------------------------------------------------
// The download manager's hook

void CMainView::ViewHook::Invalidate()
{
    // GetSafeHwnd is null before the window exists and after it ends, so a call from the manager
    // then does nothing.
    if (m_pView->GetSafeHwnd())
        ::InvalidateRect(m_pView->GetSafeHwnd(), nullptr, TRUE);
}

void CMainView::ViewHook::Tell(const CString& text)
{
    // The copy's ownership passes with the posted message (OnTellMessage frees it). It is freed
    // here only when there is no window or the post fails.
    wchar_t* copy = _wcsdup(text);
    if (copy && !(m_pView->GetSafeHwnd() && ::PostMessageW(m_pView->GetSafeHwnd(), WM_QVX_TELL, 0,
                                                           reinterpret_cast<LPARAM>(copy))))
        free(copy);
}

void CMainView::ViewHook::BeginWaitCursor()
{
    // DoWaitCursor counts up and down, so each BeginWaitCursor must be matched by one
    // EndWaitCursor.
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(1);
}

void CMainView::ViewHook::EndWaitCursor()
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(-1);
}

// ---------------------------------------------------------------------------
// The add dialogs.

CMainView::AddDialogFn CMainView::s_pfnAddDialogForTests = nullptr;

INT_PTR CMainView::RunAddDialog(int nKind, const CString& strPath, vqvObjectSPtr<qvDownload> spDownload,
                                CString& strName, BOOL& bTopOfQueue)
{
    // The test function replaces only the dialog. Its OK still goes through AcceptAdd, whose
    // result decides IDOK or IDCANCEL.
    if (s_pfnAddDialogForTests) {
        const INT_PTR result = s_pfnAddDialogForTests(nKind, strPath, spDownload, strName, bTopOfQueue);
        if (result != IDOK)
            return result;
        // As the dialog's OK would: the add is made before the dialog would close.
        return AcceptAdd(g_pMainView, nKind, strPath, spDownload, bTopOfQueue) == IDOK ? IDOK : IDCANCEL;
    }
    // Kind, path and download are captured by value. The dialog passes itself as the owner for
    // messages, along with its own top-of-queue choice.
    const auto accept = [nKind, strPath, spDownload](CWnd* pDialog, BOOL bTop) {
        return AcceptAdd(pDialog, nKind, strPath, spDownload, bTop);
    };
    if (nKind == 0) {
        // The download dialog is owned by the view, while the seeding dialog below has no parent.
        CAddNewBtDownloadDlg dlg(g_pMainView);
        dlg.m_strTorrentPath = strPath;
        dlg.m_spDownload = spDownload;
        dlg.m_fnAccept = accept;
        const INT_PTR result = dlg.DoModal();
        if (result == IDOK) {
            strName = dlg.m_strName;
            // The name and queue choice are returned only on IDOK. The seeding dialog returns only
            // the name, leaving bTopOfQueue as the caller set it.
            bTopOfQueue = dlg.m_bTopOfQueue;
        }
        return result;
    }
    CAddNewTorrentSeeding dlg(nullptr);
    dlg.m_strTorrentPath = strPath;
    dlg.m_spDownload = spDownload;
    dlg.m_fnAccept = accept;
    const INT_PTR result = dlg.DoModal();
    if (result == IDOK)
        strName = dlg.m_strName;
    return result;
}
