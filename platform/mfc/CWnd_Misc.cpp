// CWnd's helpers that are more than one platform call: relatives, styles,
// placement, texts, scroll bars, data exchange and the control-bar layout.
#include "mfc/detail/afx_state.h"

#include <algorithm>
#include <cstdio>

#ifndef EM_SETSEL
#define EM_SETSEL 0x00B1  // the edit control's selection
#endif

CWnd* CWnd::GetTopLevelParent() const
{
    // A window object with no handle has no relatives, so each lookup here returns null instead of
    // asking the platform about a null handle.
    if (!m_hWnd)
        return nullptr;
    HWND h = m_hWnd;
    // Climbs parent links until GetParent returns null; a window with no parent is its own
    // top-level parent.
    for (HWND p; (p = ::GetParent(h)) != nullptr;)
        h = p;
    return FromHandle(h);
}

CFrameWnd* CWnd::GetParentFrame() const
{
    if (!m_hWnd)
        return nullptr;
    // Returns the nearest ancestor that is a CFrameWnd or derived from it; the window itself is
    // never tested.
    for (CWnd* p = GetParent(); p; p = p->GetParent())
        if (p->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(p);
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
    if (!m_hWnd)
        return nullptr;
    // Unlike GetParentFrame, the window itself counts: a frame with no enclosing frame is its own
    // top-level frame, while a non-frame with no frame ancestor gets null.
    CFrameWnd* top = IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(const_cast<CWnd*>(this)) : nullptr;
    for (CFrameWnd* f = GetParentFrame(); f; f = f->GetParentFrame())
        top = f;
    return top;
}

static BOOL ModifyStyleOf(HWND hWnd, int index, DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = static_cast<DWORD>(::GetWindowLongW(hWnd, index));
    // Removal comes before addition, so a bit named in both ends set; e.g. style 0x0C with remove
    // 0x04 and add 0x05 gives 0x0D.
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    // An unchanged style returns FALSE without writing or repositioning.
    if (style == newStyle)
        return FALSE;
    ::SetWindowLongW(hWnd, index, static_cast<LONG_PTR>(newStyle));
    // With size, position and z-order held, SetWindowPos only applies the caller's flags, such as
    // SWP_FRAMECHANGED, after the style change.
    if (nFlags)
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleOf(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleOf(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

// Built from the HWND_* pseudo handles so they can be passed as pWndInsertAfter.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    // The pseudo windows (wndTop, wndTopMost ...) are passed as their handle values.
    HWND after = pWndInsertAfter ? pWndInsertAfter->m_hWnd : HWND_TOP;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, nFlags);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    RECT area;
    // With no alternate owner, a child centres over its parent and a top-level window over its
    // owner.
    HWND over = pAlternateOwner ? pAlternateOwner->m_hWnd : nullptr;
    if (!over)
        over = (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    // A missing or hidden reference window falls back to the desktop work area.
    if (over && ::IsWindowVisible(over)) {
        ::GetWindowRect(over, &area);
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    RECT me;
    ::GetWindowRect(m_hWnd, &me);
    int w = me.right - me.left, h = me.bottom - me.top;
    // The offset is half the spare room; e.g. a 200-wide window in an area from 0 to 1000 gets x =
    // 400. A window wider than the area gets an offset that overhangs both sides equally.
    int x = area.left + (area.right - area.left - w) / 2;
    int y = area.top + (area.bottom - area.top - h) / 2;
    POINT pt{x, y};
    // Child positions are relative to the parent's client area, so the screen point is converted
    // first.
    if (GetStyle() & WS_CHILD)
        ::ScreenToClient(::GetParent(m_hWnd), &pt);
    ::SetWindowPos(m_hWnd, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::GetWindowText(CString& rString) const
{
    // The length is asked first to size the buffer; n + 1 leaves room for the terminator, and the
    // count actually copied is what ReleaseBuffer keeps.
    int n = ::GetWindowTextLengthW(m_hWnd);
    LPWSTR buf = rString.GetBuffer(n);
    n = ::GetWindowTextW(m_hWnd, buf, n + 1);
    rString.ReleaseBuffer(n);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // Emptied up front, so a missing control leaves an empty string and returns 0, like a control
    // with no text.
    rString.Empty();
    HWND item = ::GetDlgItem(m_hWnd, nID);
    if (!item)
        return 0;
    int n = ::GetWindowTextLengthW(item);
    LPWSTR buf = rString.GetBuffer(n);
    n = ::GetWindowTextW(item, buf, n + 1);
    rString.ReleaseBuffer(n);
    return n;
}

BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw)
{
    if (!lpScrollInfo)
        return FALSE;
    // The platform call returns the new position rather than success, so TRUE only means a
    // structure was given.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask)
{
    if (!lpScrollInfo)
        return FALSE;
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

int CWnd::GetScrollLimit(int nBar)
{
    SCROLLINFO si{};
    if (!GetScrollInfo(nBar, &si, SIF_RANGE | SIF_PAGE))
        return 0;
    // The largest reachable position is nMax - (nPage - 1); e.g. range 0..99 with a page of 10
    // gives 90. The result never drops below nMin.
    int limit = si.nMax;
    if (si.nPage > 1)
        limit -= static_cast<int>(si.nPage) - 1;
    return std::max(limit, si.nMin);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    return ::MessageBoxW(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    // Controls changed by the exchange notify this window; those echoes are dropped.
    HWND& lockout = pl::mfc::LockoutNotifyWindow();
    HWND saved = lockout;
    lockout = m_hWnd;
    BOOL ok = FALSE;
    // Failed fields are signalled by throwing; the lockout is restored after either handler, so
    // failure returns FALSE without leaving notifications blocked.
    try {
        DoDataExchange(&dx);
        ok = TRUE;
    } catch (CUserException* e) {
        e->Delete();  // the user has been told; the data stays as it was
    } catch (CException* e) {
        e->Delete();
    }
    lockout = saved;
    return ok;
}

void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType)
{
    DWORD style = GetStyle(), exStyle = GetExStyle();
    // Only child windows grow: one pixel for WS_BORDER and, when sizing outside, two more for the
    // client edge; e.g. both give 3 on each side.
    int n = 0;
    if (style & WS_CHILD) {
        if (style & WS_BORDER)
            n += 1;
        if ((exStyle & WS_EX_CLIENTEDGE) && nAdjustType == adjustOutside)
            n += 2;
    }
    ::InflateRect(lpClientRect, n, n);
}

void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch)
{
    AFX_SIZEPARENTPARAMS layout{};
    layout.bStretch = bStretch;
    if (lpRectClient)
        layout.rect = *lpRectClient;
    else
        ::GetClientRect(m_hWnd, &layout.rect);
    HWND leftOver = nullptr;
    // Children are visited in z-order; only those with a permanent CWnd and an ID in range get
    // WM_SIZEPARENT, while the leftover window is remembered and placed after all bars.
    for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        UINT id = static_cast<UINT>(::GetDlgCtrlID(child));
        if (id == nIDLeftOver)
            leftOver = child;
        else if (id >= nIDFirst && id <= nIDLast && FromHandlePermanent(child))
            ::SendMessageW(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }
    // A query moves nothing: with bStretch it reports the remaining rectangle, otherwise one at
    // the origin sized to layout.sizeTotal.
    if (nFlag == reposQuery) {
        if (lpRectParam) {
            if (bStretch)
                *lpRectParam = layout.rect;
            else
                *lpRectParam = RECT{0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy};
        }
        return;
    }
    if (nIDLeftOver && leftOver) {
        RECT r = layout.rect;
        // Here lpRectParam holds margins; e.g. {5,5,5,5} turns 0,0,100,100 into 5,5,95,95.
        if (nFlag == reposExtra && lpRectParam) {
            r.left += lpRectParam->left;
            r.top += lpRectParam->top;
            r.right -= lpRectParam->right;
            r.bottom -= lpRectParam->bottom;
        }
        // Sizes are clamped at 0 so a layout with no room left passes no negative width or height.
        if (CWnd* w = FromHandle(leftOver))
            w->CalcWindowRect(&r);
        ::SetWindowPos(leftOver, nullptr, r.left, r.top, std::max<LONG>(r.right - r.left, 0),
                       std::max<LONG>(r.bottom - r.top, 0), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// ---------------------------------------------------------------------------

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND h = ::GetDlgItem(AfxHwndOf(m_pDlgWnd), nIDC);
    if (!h) {
        // A data map naming a control the dialog lacks is a program error;
        // it fails the exchange instead of touching a wrong window.
        std::fprintf(stderr, "quorvelix: dialog data exchange: no control %d\n", nIDC);
        AfxThrowUserException();
    }
    // Remembered so Fail can return focus to the control; only PrepareEditCtrl sets the edit flag
    // again.
    m_hWndLastControl = h;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail()
{
    // Focus and selection move only while saving, when the user has a field to correct; 0 to -1
    // selects all of an edit control's text.
    if (m_bSaveAndValidate && m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl)
            ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    // The exception ends DoDataExchange and is caught in UpdateData, which returns FALSE.
    AfxThrowUserException();
}
