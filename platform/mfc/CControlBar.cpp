// Control bars: their part of the frame's layout.
#include "afxext.h"

#include <algorithm>

// Docks control bars to an edge of their parent's client area. The parent sends WM_SIZEPARENT with
// the space still free. Each visible bar gets its thickness from CalcFixedLayout and takes a strip
// of that size from its edge. It then shrinks the free rectangle and adds the strip to the running
// total. Tool bars are one menu bar thick, while command bars and the base class ask for nothing.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CCommandBar, CToolBar)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_MESSAGE(WM_SIZEPARENT, &CControlBar::OnSizeParent)
END_MESSAGE_MAP()

CSize CControlBar::CalcFixedLayout(BOOL, BOOL)
{
    return CSize(0, 0);
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    // A hidden bar takes no room, so the bars after it get the whole rectangle.
    if (!layout || !(GetStyle() & WS_VISIBLE))
        return 0;
    RECT& r = layout->rect;
    const bool horz = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
    CSize size = CalcFixedLayout(layout->bStretch, horz);
    RECT place = r;
    if (m_dwStyle & CBRS_ALIGN_TOP) {
        // The strip is clamped to what is left. With r.top 0, r.bottom 300 and cy 26, the bar gets
        // 0..26 and the free area starts at 26; with only 10 pixels left it gets those 10.
        place.bottom = std::min<LONG>(r.top + size.cy, r.bottom);
        r.top = place.bottom;
        layout->sizeTotal.cy += place.bottom - place.top;
    } else if (m_dwStyle & CBRS_ALIGN_BOTTOM) {
        place.top = std::max<LONG>(r.bottom - size.cy, r.top);
        r.bottom = place.top;
        layout->sizeTotal.cy += place.bottom - place.top;
    } else if (m_dwStyle & CBRS_ALIGN_LEFT) {
        place.right = std::min<LONG>(r.left + size.cx, r.right);
        r.left = place.right;
        layout->sizeTotal.cx += place.right - place.left;
    } else if (m_dwStyle & CBRS_ALIGN_RIGHT) {
        place.left = std::max<LONG>(r.right - size.cx, r.left);
        r.right = place.left;
        layout->sizeTotal.cx += place.right - place.left;
    } else {
        // A bar with no alignment bit is neither moved nor counted in the total.
        return 0;
    }
    ::SetWindowPos(m_hWnd, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    m_dwStyle = dwStyle & CBRS_ALL;
    // The bar styles share bits with the window styles' low word: the window
    // gets only its WS_* part.
    DWORD wndStyle = (dwStyle & ~CBRS_ALL) | WS_CHILD;
    // The class is registered on the first Create only; later bars reuse it.
    static LPCTSTR barClass = AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    RECT none{0, 0, 0, 0};
    // The empty rectangle is replaced on the first layout pass.
    return CWnd::Create(barClass, nullptr, wndStyle, none, pParentWnd, nID);
}

CSize CToolBar::CalcFixedLayout(BOOL, BOOL bHorz)
{
    // A bar without buttons is one standard bar high.
    int h = ::GetSystemMetrics(SM_CYMENU);
    return bHorz ? CSize(0, h) : CSize(h, 0);
}

BOOL CCommandBar::AddAdornments(DWORD)
{
    return TRUE;
}

CSize CCommandBar::CalcFixedLayout(BOOL, BOOL)
{
    // A command bar asks for no room in the frame's layout.
    return CSize(0, 0);
}
