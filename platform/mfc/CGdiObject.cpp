// The GDI object wrappers and their handle maps.
#include "mfc/detail/afx_state.h"

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

namespace {

using namespace pl::mfc;

// Permanent entries are objects that attached their own handles. Temporary entries are wrappers
// that FromHandle made for handles nobody attached, and the map owns them. The temporary callback
// clears a wrapper's handle, so the destructor's DeleteObject returns FALSE without deleting the
// GDI object.
struct GdiMaps {
    PermanentMap<CGdiObject> permanent;
    TempMap<CGdiObject> temporary{[](CGdiObject* o) { o->m_hObject = nullptr; }};
};

GdiMaps& Maps()
{
    // Each thread has its own pair of maps. A handle wrapped on one thread is not found from
    // another, and DeleteTempMap clears only the calling thread's wrappers.
    thread_local GdiMaps maps;
    return maps;
}

// The wrapper's class follows the handle's GDI type, so IsKindOf works on a wrapper. An unknown
// type gets a plain CGdiObject.
std::unique_ptr<CGdiObject> MakeFor(HGDIOBJ h)
{
    switch (::GetObjectType(h)) {
    case OBJ_PEN: return std::make_unique<CPen>();
    case OBJ_BRUSH: return std::make_unique<CBrush>();
    case OBJ_FONT: return std::make_unique<CFont>();
    case OBJ_BITMAP: return std::make_unique<CBitmap>();
    case OBJ_REGION: return std::make_unique<CRgn>();
    default: return std::make_unique<CGdiObject>();
    }
}

}  // namespace

namespace pl::mfc {
size_t GdiTempCount()
{
    return Maps().temporary.Size();
}
}  // namespace pl::mfc

CGdiObject::~CGdiObject()
{
    DeleteObject();
}

// Looks in the permanent map, then the temporary one, and only then makes a temporary wrapper.
// That pointer stays usable only until DeleteTempMap runs on this thread, so it should not be
// kept.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    if (!hObject)
        return nullptr;
    GdiMaps& m = Maps();
    if (CGdiObject* p = m.permanent.Find(hObject))
        return p;
    if (CGdiObject* t = m.temporary.Find(hObject))
        return t;
    auto obj = MakeFor(hObject);
    obj->m_hObject = hObject;
    return m.temporary.Add(hObject, std::move(obj));
}

void CGdiObject::DeleteTempMap()
{
    Maps().temporary.Clear();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    // A null handle is refused and leaves the object as it was.
    if (!hObject)
        return FALSE;
    m_hObject = hObject;
    Maps().permanent.Add(hObject, this);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    if (h)
        Maps().permanent.Remove(h, this);
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detach comes first, so the permanent map drops this object before the handle is deleted.
    // With no handle the call returns FALSE, which lets the destructor run on an empty object.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const
{
    return ::GetObjectW(m_hObject, nCount, lpObject);
}

UINT CGdiObject::GetObjectType() const
{
    return static_cast<UINT>(::GetObjectType(m_hObject));
}

BOOL CGdiObject::CreateStockObject(int nIndex)
{
    return Attach(::GetStockObject(nIndex));
}

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor)
{
    // These constructors throw on failure instead of returning a status.
    if (!CreatePen(nPenStyle, nWidth, crColor))
        AfxThrowResourceException();
}

CBrush::CBrush(COLORREF crColor)
{
    if (!CreateSolidBrush(crColor))
        AfxThrowResourceException();
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush)
{
    if (!lpLogBrush)
        return FALSE;
    // A null brush style maps to the stock null brush; any style other than solid is refused.
    if (lpLogBrush->lbStyle == BS_NULL)
        return Attach(::GetStockObject(NULL_BRUSH));
    if (lpLogBrush->lbStyle != BS_SOLID)
        return FALSE;  // hatched and pattern brushes are not supported
    return CreateSolidBrush(lpLogBrush->lbColor);
}

// nPointSize is in tenths of a point. The dpi comes from the DC's attribute DC, else the screen,
// else 96. Example: 120 at 96 dpi gives (11520 + 360) / 720 = 16, stored as -16, which asks for
// character height rather than cell height.
BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC)
{
    HDC hdc = pDC ? pDC->m_hAttribDC : nullptr;
    HDC screen = hdc ? nullptr : ::GetDC(nullptr);
    int dpi = ::GetDeviceCaps(hdc ? hdc : screen, LOGPIXELSY);
    if (screen)
        ::ReleaseDC(nullptr, screen);
    if (dpi <= 0)
        dpi = 96;
    LOGFONTW lf{};
    // Tenths of a point to pixels: points * dpi / 72, rounded.
    lf.lfHeight = -static_cast<LONG>((static_cast<long long>(nPointSize) * dpi + 360) / 720);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    // At most LF_FACESIZE - 1 characters are copied and lf was zeroed, so the name always ends
    // with a terminator.
    if (lpszFaceName)
        wcsncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}

void AfxThrowResourceException()
{
    // Exceptions are thrown as heap pointers, so callers catch them by pointer.
    throw new CResourceException();
}

void AfxThrowUserException()
{
    throw new CUserException();
}
