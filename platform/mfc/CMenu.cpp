// CMenu: the menu wrapper and its handle maps.
#include "mfc/detail/afx_state.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

using namespace pl::mfc;

// Works like the GDI maps. The temporary callback clears m_hMenu, so discarding a temporary
// wrapper leaves the borrowed menu alive, because DestroyMenu returns FALSE on a null handle.
struct MenuMaps {
    PermanentMap<CMenu> permanent;
    TempMap<CMenu> temporary{[](CMenu* m) { m->m_hMenu = nullptr; }};
};

MenuMaps& Maps()
{
    thread_local MenuMaps maps;
    return maps;
}

}  // namespace

namespace pl::mfc {
size_t MenuTempCount()
{
    return Maps().temporary.Size();
}
}  // namespace pl::mfc

CMenu::~CMenu()
{
    DestroyMenu();
}

// Temporary wrappers made here belong to the calling thread's map and last until DeleteTempMap.
CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu)
        return nullptr;
    MenuMaps& m = Maps();
    if (CMenu* p = m.permanent.Find(hMenu))
        return p;
    if (CMenu* t = m.temporary.Find(hMenu))
        return t;
    auto menu = std::make_unique<CMenu>();
    menu->m_hMenu = hMenu;
    return m.temporary.Add(hMenu, std::move(menu));
}

void CMenu::DeleteTempMap()
{
    Maps().temporary.Clear();
}

BOOL CMenu::Attach(HMENU hMenu)
{
    if (!hMenu)
        return FALSE;
    m_hMenu = hMenu;
    Maps().permanent.Add(hMenu, this);
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    if (h)
        Maps().permanent.Remove(h, this);
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName)
{
    return Attach(::LoadMenuW(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // Detach first drops this object from the permanent map, then the menu itself is destroyed.
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    // The first call, with no buffer, asks for the length. GetBuffer(n) makes room for n
    // characters, n + 1 lets the terminator fit, and ReleaseBuffer trims to what was copied. An
    // empty or missing item yields an empty string and 0.
    int n = ::GetMenuStringW(m_hMenu, nIDItem, nullptr, 0, nFlags);
    if (n <= 0) {
        rString.Empty();
        return 0;
    }
    LPWSTR buf = rString.GetBuffer(n);
    n = ::GetMenuStringW(m_hMenu, nIDItem, buf, n + 1, nFlags);
    rString.ReleaseBuffer(n);
    return n;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, AfxHwndOf(pWnd), lpRect);
}

BOOL CMenu::TrackPopupMenuEx(UINT fuFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm)
{
    return ::TrackPopupMenuEx(m_hMenu, fuFlags, x, y, AfxHwndOf(pWnd), lptpm);
}
