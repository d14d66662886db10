// CFrameWnd: the main window's frame, its layout, command routing and
// accelerators.
#include "mfc/detail/afx_state.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_CLOSE()
    ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // When the caller gives no window class, every frame shares one class, registered on the first
    // call because the static is set only once. It takes double-click messages and paints with the
    // system window colour, passed as COLOR_WINDOW + 1 as brush handles for system colours must
    // be.
    if (!cs.lpszClass) {
        static LPCTSTR frameClass =
            AfxRegisterWndClass(CS_DBLCLKS, nullptr, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), nullptr);
        cs.lpszClass = frameClass;
    }
    return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR, DWORD dwExStyle, CCreateContext* pContext)
{
    // No menu bar: the device's menus are soft keys and popups.
    m_strTitle = lpszWindowName;
    // The menu-name argument is dropped and 0 is passed in its place.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, 0, pContext);
}

// One resource ID names the help context, the title string, the create argument and the
// accelerator table. Only the text before the first newline becomes the title, so "Notes", a
// newline, then "Note" gives "Notes". If the string does not load, m_strTitle keeps its earlier
// value.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    CString full;
    if (full.LoadString(nIDResource)) {
        int nl = full.Find(L'\n');
        m_strTitle = nl < 0 ? full : full.Left(nl);
    }
    // Create assigns m_strTitle from the name it is given, so a copy is passed rather than a
    // pointer into m_strTitle itself.
    CString title = m_strTitle;
    if (!Create(nullptr, title, dwDefaultStyle, rectDefault, pParentWnd, MAKEINTRESOURCEW(nIDResource), 0, pContext))
        return FALSE;  // the frame deleted itself if its window was made and went
    // The result is ignored, so a frame with no accelerator resource still loads, and a table
    // already held is kept.
    LoadAccelTable(MAKEINTRESOURCEW(nIDResource));
    // Sent only once the window and its accelerators exist.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(LPCTSTR lpszResourceName)
{
    // The first table loaded stays until OnDestroy frees it; later calls return FALSE without
    // loading anything.
    if (m_hAccelTable)
        return FALSE;
    m_hAccelTable = ::LoadAcceleratorsW(AfxGetResourceHandle(), lpszResourceName);
    return m_hAccelTable != nullptr;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // The BOOL argument is ignored. Each call lays the children out again, with m_rectBorder
    // passed as the extra border.
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposExtra, &m_rectBorder);
}

void CFrameWnd::SetActiveView(CWnd* pViewNew, BOOL)
{
    // Only the pointer is stored and no view is notified. OnCmdMsg and OnSetFocus dereference it,
    // so it must be replaced or cleared before the view it names goes away.
    m_pViewActive = pViewNew;
}

// Each stage that handles the command returns TRUE and stops the search. With no application
// object, an unhandled command yields FALSE.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active view first, then the frame, then the application.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // Accelerators apply only to keyboard messages and only once a table is loaded. A translated
    // key returns TRUE so the message is not dispatched a second time.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable)
        return ::TranslateAcceleratorW(m_hWnd, m_hAccelTable, pMsg) != 0;
    return FALSE;
}

void CFrameWnd::PostNcDestroy()
{
    // The frame deletes itself once its window is gone. Frames must therefore be made with new,
    // and no pointer to one may be used after DestroyWindow.
    delete this;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // Layout runs once when the window is made, before any size change.
    RecalcLayout();
    return 0;
}

void CFrameWnd::OnDestroy()
{
    // The table is freed and its handle cleared before the base class runs. PreTranslateMessage
    // then stops using it, and a later LoadAccelTable may load again.
    if (m_hAccelTable) {
        ::DestroyAcceleratorTable(m_hAccelTable);
        m_hAccelTable = nullptr;
    }
    CWnd::OnDestroy();
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // There is no layout while minimized; the next non-minimized size change lays the children out
    // again.
    if (nType != SIZE_MINIMIZED)
        RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd)
{
    // Focus passes to the active view only while that view still has a window; otherwise the frame
    // takes it.
    if (m_pViewActive && m_pViewActive->m_hWnd)
        m_pViewActive->SetFocus();
    else
        CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnClose()
{
    // Closing destroys the window at once, with no prompt; PostNcDestroy then deletes the frame.
    DestroyWindow();
}

// Before a popup shows, each command item gets a CCmdUI and a DoUpdate call, so handlers can
// enable, check or rename it. The system menu is left alone.
void CFrameWnd::OnInitMenuPopup(CMenu* pMenu, UINT, BOOL bSysMenu)
{
    if (bSysMenu || !pMenu)
        return;
    CCmdUI state;
    state.m_pMenu = pMenu;
    state.m_nIndexMax = pMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = pMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0)
            continue;  // a separator
        // An ID of -1 marks an item that opens a submenu.
        if (state.m_nID == static_cast<UINT>(-1)) {
            // A submenu is updated through its first item; it is never greyed for want of a handler.
            state.m_pSubMenu = pMenu->GetSubMenu(static_cast<int>(state.m_nIndex));
            // A submenu whose first item is missing, a separator or another submenu gets no
            // update.
            if (!state.m_pSubMenu || (state.m_nID = state.m_pSubMenu->GetMenuItemID(0)) == 0 ||
                state.m_nID == static_cast<UINT>(-1))
                continue;
            state.DoUpdate(this, FALSE);
        } else {
            state.m_pSubMenu = nullptr;
            // The second argument lets an item with no handler be greyed. That happens only with
            // m_bAutoMenuEnable set and only for IDs below 0xF000, where system command IDs begin.
            state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
        }
        // An update handler may have added or removed items.
        UINT count = pMenu->GetMenuItemCount();
        // When items were removed, the index moves back by the number removed, then skips items
        // that still carry the ID just updated. Example: five items, index 2, one removed gives
        // count 4 and index 1; the index moves past item 1 if it has that ID, and the loop steps
        // on. Added items only raise the limit, so they are visited too.
        if (count < state.m_nIndexMax) {
            state.m_nIndex -= state.m_nIndexMax - count;
            while (state.m_nIndex < count && pMenu->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        }
        state.m_nIndexMax = count;
    }
}
