// Device-context wrappers: CDC and the DCs of a window's paint, client area
// and whole window.
#include "mfc/detail/afx_state.h"

// Wraps device contexts in CDC objects and keeps, per thread, a map from each handle to its
// wrapper. Objects that Attach a handle are permanent entries. FromHandle makes temporary wrappers
// for handles nobody attached, and these live until DeleteTempMap. The paint, client and window DC
// classes get their handle in the constructor, attach it, and give it back to the system in the
// destructor. Output calls go to m_hDC and queries to m_hAttribDC, both set to the same handle
// here.
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {

using namespace pl::mfc;

struct DcMaps {
    PermanentMap<CDC> permanent;
    // Before a temporary wrapper is destroyed its handles are cleared, so ~CDC does not delete a
    // DC it only borrowed.
    TempMap<CDC> temporary{[](CDC* dc) {
        dc->m_hDC = nullptr;
        dc->m_hAttribDC = nullptr;
    }};
};

DcMaps& Maps()
{
    // Each thread has its own maps; a handle wrapped on one thread is not found from another.
    thread_local DcMaps maps;
    return maps;
}

}  // namespace

namespace pl::mfc {
size_t DcTempCount()
{
    return Maps().temporary.Size();
}
}  // namespace pl::mfc

CDC::~CDC()
{
    if (m_hDC)
        ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hDC)
{
    if (!hDC)
        return nullptr;
    DcMaps& m = Maps();
    if (CDC* p = m.permanent.Find(hDC))
        return p;
    if (CDC* t = m.temporary.Find(hDC))
        return t;
    auto dc = std::make_unique<CDC>();
    dc->m_hDC = dc->m_hAttribDC = hDC;
    // The temporary map owns the new wrapper; the returned pointer stays valid only until
    // DeleteTempMap.
    return m.temporary.Add(hDC, std::move(dc));
}

void CDC::DeleteTempMap()
{
    Maps().temporary.Clear();
}

BOOL CDC::Attach(HDC hDC)
{
    if (!hDC)
        return FALSE;
    // A temporary wrapper of the same DC would outlive its meaning now.
    Maps().temporary.Remove(hDC);
    m_hDC = m_hAttribDC = hDC;
    Maps().permanent.Add(hDC, this);
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    if (h)
        Maps().permanent.Remove(h, this);
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

CGdiObject* CDC::SelectGdiObject(HGDIOBJ h)
{
    if (!m_hDC || !h)
        return nullptr;
    return CGdiObject::FromHandle(::SelectObject(m_hDC, h));
}

CPoint CDC::GetViewportOrg() const
{
    POINT pt{};
    ::GetViewportOrgEx(m_hAttribDC, &pt);
    return pt;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT pt{};
    ::SetViewportOrgEx(m_hDC, x, y, &pt);
    return pt;
}

CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight)
{
    POINT pt{};
    ::OffsetViewportOrgEx(m_hDC, nWidth, nHeight, &pt);
    return pt;
}

CPoint CDC::GetWindowOrg() const
{
    POINT pt{};
    ::GetWindowOrgEx(m_hAttribDC, &pt);
    return pt;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT pt{};
    ::SetWindowOrgEx(m_hDC, x, y, &pt);
    return pt;
}

CPoint CDC::OffsetWindowOrg(int nWidth, int nHeight)
{
    POINT pt{};
    ::OffsetWindowOrgEx(m_hDC, nWidth, nHeight, &pt);
    return pt;
}

CPoint CDC::GetCurrentPosition() const
{
    POINT pt{};
    ::GetCurrentPositionEx(m_hAttribDC, &pt);
    return pt;
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT pt{};
    ::MoveToEx(m_hDC, x, y, &pt);
    return pt;
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    ::SetBkColor(m_hDC, clr);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
               clrBottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    // The top and left edges stop one pixel short so the bottom-right edges draw the corners. At
    // 0,0 with cx 10 and cy 5, the top row covers x 0..8 and the right column is x 9, y 0..4.
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const
{
    SIZE sz{0, 0};
    ::GetTextExtentPoint32W(m_hAttribDC, lpszString, nCount, &sz);
    return sz;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(AfxHwndOf(pWnd))
{
    HDC hdc = ::BeginPaint(m_hWnd, &m_ps);
    if (hdc)
        Attach(hdc);
}

CPaintDC::~CPaintDC()
{
    // Detaching first takes the handle out of the map and keeps ~CDC from calling DeleteDC on a
    // paint DC, which EndPaint releases instead.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(AfxHwndOf(pWnd))
{
    HDC hdc = ::GetDC(m_hWnd);
    if (hdc)
        Attach(hdc);
}

CClientDC::~CClientDC()
{
    // Only a DC that was obtained is released; a failed GetDC leaves nothing to release.
    if (HDC hdc = Detach())
        ::ReleaseDC(m_hWnd, hdc);
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(AfxHwndOf(pWnd))
{
    HDC hdc = ::GetWindowDC(m_hWnd);
    if (hdc)
        Attach(hdc);
}

CWindowDC::~CWindowDC()
{
    if (HDC hdc = Detach())
        ::ReleaseDC(m_hWnd, hdc);
}
