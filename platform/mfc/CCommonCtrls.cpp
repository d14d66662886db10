// The class library's objects for the standard and common controls.
#include "afxcmn.h"

#include <map>
#include <memory>

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CImageList, CObject)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {

// Image lists owned by an object, and the temporary objects handed out for
// the others (they never destroy the list they stand for).
std::map<HIMAGELIST, CImageList*>& Permanent()
{
    // Per-thread map from a handle to the object that attached it, filled by Attach and cleared by
    // Detach; a handle attached on one thread is not found from another.
    thread_local std::map<HIMAGELIST, CImageList*> m;
    return m;
}

// Owns the temporary wrappers FromHandle creates; each is detached before its unique_ptr deletes
// it, so none has a list attached when destroyed.
struct TempImageLists {
    std::map<HIMAGELIST, std::unique_ptr<CImageList>> map;
    ~TempImageLists()
    {
        for (auto& [h, p] : map)
            p->Detach();
    }
};

TempImageLists& Temporary()
{
    // Temporary wrappers last until the thread exits, one per distinct handle asked for.
    thread_local TempImageLists t;
    return t;
}

// Points `edit` at the control's current label editor, routing the editor's
// messages through it so that it lets go when the editor goes.
CEdit* EditObject(CEdit& edit, HWND hEdit)
{
    if (!hEdit)
        return nullptr;
    // An existing permanent wrapper is returned only if it is a CEdit; any other kind yields null.
    if (CWnd* w = CWnd::FromHandlePermanent(hEdit)) {
        if (auto* e = dynamic_cast<CEdit*>(w))
            return e;
        return nullptr;
    }
    // The one edit object serves each editor in turn, so it lets go of the previous one before
    // taking the new handle.
    if (edit.m_hWnd)
        edit.UnsubclassWindow();
    return edit.SubclassWindow(hEdit) ? &edit : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// CImageList

CImageList* CImageList::FromHandle(HIMAGELIST h)
{
    if (!h)
        return nullptr;
    // A list attached by Attach returns its owning object; any other handle gets a per-thread
    // temporary reused for later calls with the same handle.
    if (auto it = Permanent().find(h); it != Permanent().end())
        return it->second;
    auto& temp = Temporary().map;
    // operator[] inserts an empty slot the first time a handle is seen.
    auto& slot = temp[h];
    if (!slot) {
        slot = std::make_unique<CImageList>();
        slot->m_hImageList = h;
    }
    return slot.get();
}

BOOL CImageList::Attach(HIMAGELIST h)
{
    // Fails for a null handle, including a failed ImageList_Create or ImageList_LoadBitmap, and
    // for an object that already holds a list.
    if (!h || m_hImageList)
        return FALSE;
    m_hImageList = h;
    // Replaces any earlier owner registered for the same handle.
    Permanent()[h] = this;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    HIMAGELIST h = m_hImageList;
    if (h) {
        auto it = Permanent().find(h);
        // Only the registered owner removes the entry, so detaching a temporary wrapper leaves the
        // owner's entry in place.
        if (it != Permanent().end() && it->second == this)
            Permanent().erase(it);
    }
    m_hImageList = nullptr;
    return h;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    // A temporary object never owns its list.
    auto it = Permanent().find(m_hImageList);
    // Ownership is checked before Detach, which would erase the entry; a temporary wrapper is
    // detached and returns FALSE without destroying anything.
    const bool owned = it != Permanent().end() && it->second == this;
    HIMAGELIST h = Detach();
    return owned ? ImageList_Destroy(h) : FALSE;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    return Create(MAKEINTRESOURCEW(nBitmapID), cx, nGrow, crMask);
}

BOOL CImageList::Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask)
{
    return Attach(ImageList_LoadBitmap(AfxGetResourceHandle(), lpszBitmapID, cx, nGrow, crMask));
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask)
{
    return ImageList_Add(m_hImageList, static_cast<HBITMAP>(AfxHandleOf(pbmImage)),
                         static_cast<HBITMAP>(AfxHandleOf(pbmMask)));
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask)
{
    return ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(AfxHandleOf(pbmImage)), crMask);
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
{
    // A null device context returns FALSE without drawing.
    return pDC ? ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle) : FALSE;
}

// ---------------------------------------------------------------------------
// CListCtrl

CListCtrl::~CListCtrl()
{
    // Releases the label editor's subclassing and the header wrapper without destroying either
    // window.
    if (m_edit.m_hWnd)
        m_edit.UnsubclassWindow();
    if (m_header.m_hWnd)
        m_header.Detach();
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam)
{
    LVITEM it{};
    it.mask = nMask;
    it.iItem = nItem;
    it.pszText = const_cast<LPTSTR>(lpszItem);
    it.state = nState;
    it.stateMask = nStateMask;
    it.iImage = nImage;
    it.lParam = lParam;
    return InsertItem(&it);
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState,
                        UINT nStateMask, LPARAM lParam)
{
    LVITEM it{};
    it.mask = nMask;
    it.iItem = nItem;
    it.iSubItem = nSubItem;
    it.pszText = const_cast<LPTSTR>(lpszItem);
    it.iImage = nImage;
    it.state = nState;
    it.stateMask = nStateMask;
    it.lParam = lParam;
    return SetItem(&it);
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const
{
    LVITEM it{};
    it.iSubItem = nSubItem;
    it.pszText = lpszText;
    it.cchTextMax = nLen;
    return (int)SendMessage(LVM_GETITEMTEXT, (WPARAM)nItem, (LPARAM)&it);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    CString s;
    // A truncated copy fills size - 1 characters, so the buffer doubles until the text is shorter;
    // for 300 characters, 256 returns 255 and 512 returns 300.
    for (int size = 256;; size *= 2) {
        LPTSTR p = s.GetBuffer(size);
        int n = GetItemText(nItem, nSubItem, p, size);
        // A negative count is treated as an empty string.
        s.ReleaseBuffer(n < 0 ? 0 : n);
        if (n < size - 1)
            return s;
    }
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    LVITEM it{};
    it.iSubItem = nSubItem;
    it.pszText = const_cast<LPTSTR>(lpszText);
    return (BOOL)SendMessage(LVM_SETITEMTEXT, (WPARAM)nItem, (LPARAM)&it);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = nItem;
    // A failed lookup also returns 0, indistinguishable from stored data of 0.
    return GetItem(&it) ? (DWORD_PTR)it.lParam : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, (LPARAM)dwData);
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEM it{};
    it.state = nState;
    it.stateMask = nMask;
    return (BOOL)SendMessage(LVM_SETITEMSTATE, (WPARAM)nItem, (LPARAM)&it);
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    LVHITTESTINFO hi{};
    hi.pt = pt;
    int row = HitTest(&hi);
    if (pFlags)
        *pFlags = hi.flags;
    return row;
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMN c{};
    c.mask = LVCF_TEXT | LVCF_FMT;
    c.pszText = const_cast<LPTSTR>(lpszColumnHeading);
    c.fmt = nFormat;
    // A width or subitem of -1 leaves that field out of the mask.
    if (nWidth != -1) {
        c.mask |= LVCF_WIDTH;
        c.cx = nWidth;
    }
    if (nSubItem != -1) {
        c.mask |= LVCF_SUBITEM;
        c.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &c);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    HWND h = (HWND)SendMessage(LVM_GETHEADER, 0, 0);
    if (!h)
        return nullptr;
    // An existing permanent wrapper is returned if it is a CHeaderCtrl, otherwise null.
    if (CWnd* w = CWnd::FromHandlePermanent(h))
        return dynamic_cast<CHeaderCtrl*>(w);
    // The member wrapper follows the header's current handle, dropping the old one if the control
    // now reports a different header.
    if (m_header.m_hWnd != h) {
        if (m_header.m_hWnd)
            m_header.Detach();
        m_header.Attach(h);
    }
    return &m_header;
}

CEdit* CListCtrl::EditLabel(int nItem)
{
    // The returned pointer may be the shared m_edit, which the next EditLabel or GetEditControl
    // call points at whatever editor is current.
    return EditObject(m_edit, (HWND)SendMessage(LVM_EDITLABEL, (WPARAM)nItem, 0));
}

CEdit* CListCtrl::GetEditControl() const
{
    return EditObject(m_edit, (HWND)SendMessage(LVM_GETEDITCONTROL, 0, 0));
}

// ---------------------------------------------------------------------------
// CTreeCtrl

CTreeCtrl::~CTreeCtrl()
{
    // Releases the label editor's subclassing without destroying the editor window.
    if (m_edit.m_hWnd)
        m_edit.UnsubclassWindow();
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCT is{};
    is.hParent = hParent;
    is.hInsertAfter = hInsertAfter;
    is.item.mask = nMask;
    is.item.pszText = const_cast<LPTSTR>(lpszItem);
    is.item.iImage = nImage;
    is.item.iSelectedImage = nSelectedImage;
    is.item.state = nState;
    is.item.stateMask = nStateMask;
    is.item.lParam = lParam;
    return InsertItem(&is);
}

BOOL CTreeCtrl::SetItem(HTREEITEM hItem, UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                        UINT nStateMask, LPARAM lParam)
{
    TVITEM it{};
    it.hItem = hItem;
    it.mask = nMask;
    it.pszText = const_cast<LPTSTR>(lpszItem);
    it.iImage = nImage;
    it.iSelectedImage = nSelectedImage;
    it.state = nState;
    it.stateMask = nStateMask;
    it.lParam = lParam;
    return SetItem(&it);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    CString s;
    for (int size = 256;; size *= 2) {
        TVITEM it{};
        it.hItem = hItem;
        it.mask = TVIF_TEXT;
        it.pszText = s.GetBuffer(size);
        it.cchTextMax = size;
        BOOL ok = GetItem(&it);
        // ReleaseBuffer(-1) measures up to the terminator; a failed GetItem yields an empty string
        // and stops the loop.
        s.ReleaseBuffer(ok ? -1 : 0);
        if (!ok || s.GetLength() < size - 1)
            return s;
    }
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const
{
    TVITEM it{};
    it.hItem = hItem;
    it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    BOOL ok = GetItem(&it);
    if (ok) {
        nImage = it.iImage;
        nSelectedImage = it.iSelectedImage;
    }
    return ok;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEM it{};
    it.hItem = hItem;
    it.mask = TVIF_PARAM;
    return GetItem(&it) ? (DWORD_PTR)it.lParam : 0;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const
{
    TVITEM it{};
    it.hItem = hItem;
    it.mask = TVIF_CHILDREN;
    // A failed lookup counts as having no children.
    return GetItem(&it) && it.cChildren != 0;
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    TVHITTESTINFO hi{};
    hi.pt = pt;
    HTREEITEM h = HitTest(&hi);
    if (pFlags)
        *pFlags = hi.flags;
    return h;
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem)
{
    // The returned pointer may be the shared m_edit, valid until the next EditLabel or
    // GetEditControl call.
    return EditObject(m_edit, (HWND)SendMessage(TVM_EDITLABEL, 0, (LPARAM)hItem));
}

CEdit* CTreeCtrl::GetEditControl() const
{
    return EditObject(m_edit, (HWND)SendMessage(TVM_GETEDITCONTROL, 0, 0));
}
