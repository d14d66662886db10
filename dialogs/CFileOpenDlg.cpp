/*
 * Lets the user pick files from a folder. A tree of folders, filled one level at a time as nodes
 * expand, sits above a list of the chosen folder's files, with a draggable splitter between them.
 * Selecting a folder refills the list through FillFileList, which keeps one FileEntry per row in
 * m_Entries and stores its index as the row's data so the comparators can sort by name, size or
 * date. m_nSortColumn holds the column counted from 1, negated for descending order. Three view
 * modes show the tree, the list or both, and OK copies the selected file names into m_astrFiles.
 */
#include "dialogs/CFileOpenDlg.h"

#include <algorithm>

#include <aygshell.h>
#include <commctrl.h>
#include <winshell.h>

#include "dialogs/CDateTimeFormat.h"
#include "framework/qvInterface.h"
#include "res/resource.h"

// Commands of the view menu.
enum { ID_VIEW_STANDARD = 32871, ID_VIEW_FOLDERS = 32872, ID_VIEW_FILES = 32873 };
// The gap between tree and list that holds the splitter, in pixels (not scaled).
static const int SPLITTER_GAP = 7;
// The least height the splitter leaves the tree and the list, at 96 DPI.
static const int MIN_PANE = 20;

// Scales a length given at 96 DPI to the screen's vertical DPI, rounded to nearest: at 120 DPI,
// SY(22) = (2640 + 48) / 96 = 28. The DPI is read on the first call and kept afterwards.
static int SY(int n)
{
    static int dpi = 0;
    if (!dpi) {
        HDC dc = ::GetDC(nullptr);
        dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
        ::ReleaseDC(nullptr, dc);
    }
    return (n * dpi + 48) / 96;
}

// The horizontal counterpart of SY, using the screen's horizontal DPI.
static int SX(int n)
{
    static int dpi = 0;
    if (!dpi) {
        HDC dc = ::GetDC(nullptr);
        dpi = ::GetDeviceCaps(dc, LOGPIXELSX);
        ::ReleaseDC(nullptr, dc);
    }
    return (n * dpi + 48) / 96;
}

// Without SHGFI_USEFILEATTRIBUTES the shell looks at the item itself; if the call fails, sfi stays
// zeroed and index 0 is returned.
int GetSystemIconIndex(LPCWSTR pszPath)
{
    SHFILEINFO sfi{};
    ::SHGetFileInfo(pszPath, 0, &sfi, sizeof(sfi), SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    return sfi.iIcon;
}

// With SHGFI_USEFILEATTRIBUTES the shell picks the icon from the name and the given attributes
// without opening the file.
int GetSystemIconIndex(LPCWSTR pszPath, DWORD dwAttributes)
{
    SHFILEINFO sfi{};
    ::SHGetFileInfo(pszPath, dwAttributes, &sfi, sizeof(sfi),
                    SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    return sfi.iIcon;
}

IMPLEMENT_DYNAMIC(CFileOpenDlg, CDialog)

BEGIN_MESSAGE_MAP(CFileOpenDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_COMMAND(ID_VIEW_FILES, &CFileOpenDlg::OnViewFiles)
    ON_COMMAND(ID_VIEW_FOLDERS, &CFileOpenDlg::OnViewFolders)
    ON_COMMAND(ID_VIEW_STANDARD, &CFileOpenDlg::OnViewStandard)
    ON_WM_INITMENUPOPUP()
    ON_NOTIFY(TVN_GETDISPINFO, 1013, &CFileOpenDlg::OnTreeGetDispInfo)
    ON_NOTIFY(TVN_ITEMEXPANDING, 1013, &CFileOpenDlg::OnTreeItemExpanding)
    ON_NOTIFY(TVN_SELCHANGED, 1013, &CFileOpenDlg::OnTreeSelChanged)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_NOTIFY(HDN_ITEMCLICK, 0, &CFileOpenDlg::OnHeaderItemClick)
    ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

CFileOpenDlg::CFileOpenDlg(CWnd* pParent)
    : CDialog(IDD_FILE_OPEN, pParent), m_strFilter(L"*.*"), m_strFolder(L"\\"), m_nViewMode(VIEW_STANDARD),
      m_nSortColumn(SORT_NAME), m_bSplitterDrag(FALSE), m_nDragOffset(0), m_nSplitterY(0), m_bReady(FALSE)
{
    m_strTitle.LoadString(IDS_SELECT_TORRENT_FILE);
    // The buffer holds one character more than GetLocaleInfoW may fill, so it always ends in zero.
    WCHAR sz[65] = {0};
    // A failed lookup leaves m_strDateFormat empty, and an empty picture formats every date as
    // empty text.
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, sz, 64) > 0)
        m_strDateFormat = sz;
}

CFileOpenDlg::~CFileOpenDlg() = default;

void CFileOpenDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1013, m_Tree);
    DDX_Control(pDX, 1058, m_List);
}

BOOL CFileOpenDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SHMENUBARINFO mbi{};
    mbi.cbSize = 36;
    mbi.hwndParent = m_hWnd;
    mbi.nToolBarId = IDR_FILES_MENUBAR;
    mbi.hInstRes = AfxGetResourceHandle();
    // Without the menu bar, m_bReady stays FALSE and the method returns before the tree or list is
    // filled; ShowView then does nothing.
    if (!SHCreateMenuBar(&mbi))
        return TRUE;
    m_bReady = TRUE;

    if (m_strFolder.IsEmpty())
        m_strFolder = L"\\";
    // Layout computes the pane rectangles before anything is shown in them.
    Layout();

    SHFILEINFO sfi{};
    // A request with SHGFI_SYSICONINDEX returns the system's small image list; with
    // SHGFI_USEFILEATTRIBUTES no file is read. Tree and list share this list, so
    // GetSystemIconIndex results index both.
    HIMAGELIST hSystem = reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfo(L"\\MyText.txt", FILE_ATTRIBUTE_NORMAL, &sfi, sizeof(sfi),
                        SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
    ::SendMessageW(m_List.m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(hSystem));
    ::SendMessageW(m_Tree.m_hWnd, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(hSystem));
    m_Tree.SetFont(&g_Interface.m_fontNormal);

    TVINSERTSTRUCT tvi{};
    tvi.hParent = TVI_ROOT;
    tvi.hInsertAfter = TVI_LAST;
    tvi.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
    tvi.item.pszText = const_cast<LPWSTR>(L"My Device");
    tvi.item.iImage = tvi.item.iSelectedImage = GetSystemIconIndex(L"\\");
    tvi.item.cChildren = 1;
    // lParam -1 marks a node whose subfolders are not yet listed; it becomes 1 or 0 once
    // AddSubfolders has run. cChildren 1 gives the root its button before that.
    tvi.item.lParam = -1;
    HTREEITEM hRoot = m_Tree.InsertItem(&tvi);
    m_Tree.Expand(hRoot, TVE_EXPAND);
    // The control may expand without asking first: list the root's folders then.
    if (static_cast<LONG_PTR>(m_Tree.GetItemData(hRoot)) == -1) {
        const int n = AddSubfolders(hRoot, L"\\");
        m_Tree.SetItemData(hRoot, n > 0 ? 1 : 0);
        m_Tree.Expand(hRoot, TVE_EXPAND);
    }

    m_List.SetFont(&g_Interface.m_fontNormal);
    DWORD dwExStyle = LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE;
#ifdef LVS_EX_NOHSCROLL
    dwExStyle |= LVS_EX_NOHSCROLL;
#endif
    m_List.SetExtendedStyle(dwExStyle);
    CString str;
    str.LoadString(IDS_FILE_COLUMN_NAME);
    m_List.InsertColumn(0, str, LVCFMT_LEFT, SX(110));
    str.LoadString(IDS_FILE_COLUMN_SIZE);
    m_List.InsertColumn(1, str, LVCFMT_RIGHT, SX(50));
    str.LoadString(IDS_FILE_COLUMN_DATE);
    m_List.InsertColumn(2, str, LVCFMT_RIGHT, SX(60));

    // m_strFolder, which may be set before the dialog opens, must end in "\" because FillFileList
    // appends the pattern directly.
    FillFileList(m_strFolder, m_strFilter);

    CHeaderCtrl* pHeader = m_List.GetHeaderCtrl();
    // The sort marks are images 1 and 2 of this list (see UpdateSortMarks); if the list cannot be
    // made, the header shows no marks.
    if (pHeader && m_imlSortMarks.Create(IDB_SORT_MARKS, 16, 0, RGB(255, 0, 255)))
        pHeader->SetImageList(&m_imlSortMarks);
    UpdateSortMarks();

    // ShowView refills the list only when it leaves the folders view; -1 as the previous mode
    // keeps the list just filled from being filled a second time.
    const int nView = m_nViewMode;
    m_nViewMode = -1;
    ShowView(nView);
    return FALSE;
}

void CFileOpenDlg::Layout()
{
    if (!m_Tree.m_hWnd || !m_List.m_hWnd)
        return;
    CRect rc;
    GetClientRect(&rc);
    // Every layout puts the splitter back at half the client height, so a dragged position is lost
    // on resize.
    m_nSplitterY = rc.Height() / 2;
    m_rcTree = rc;
    // The tree starts below the title band that DrawHeader draws, which is SY(22) high with its
    // line at SY(22).
    m_rcTree.top = SY(22) + SY(1);
    m_rcTree.bottom = m_nSplitterY;
    m_rcList = rc;
    m_rcList.top = m_nSplitterY + SPLITTER_GAP;
    const int nView = m_nViewMode;
    m_nViewMode = nView == VIEW_FOLDERS ? VIEW_FOLDERS : -1;  // no refill from a view that showed the list
    ShowView(nView);
}

void CFileOpenDlg::ShowView(int nViewMode)
{
    if (!m_bReady)
        return;
    // nPrevious decides the refill below: OnTreeSelChanged leaves the list alone in the folders
    // view, so the list may still hold another folder's files.
    const int nPrevious = m_nViewMode;
    // The one-pane views use the whole area from the tree's top to the list's bottom, gap
    // included.
    CRect rcAll(m_rcTree.left, m_rcTree.top, m_rcList.right, m_rcList.bottom);
    switch (nViewMode) {
    case VIEW_FOLDERS:
        m_Tree.ShowWindow(SW_SHOW);
        m_Tree.MoveWindow(&rcAll, TRUE);
        m_List.ShowWindow(SW_HIDE);
        break;
    case VIEW_FILES:
        m_Tree.ShowWindow(SW_HIDE);
        m_List.ShowWindow(SW_SHOW);
        m_List.MoveWindow(&rcAll, TRUE);
        if (nPrevious == VIEW_FOLDERS)
            FillFileList(m_strFolder, m_strFilter);
        break;
    default:
        // Any other mode, -1 included, ends as the standard view.
        nViewMode = VIEW_STANDARD;
        m_Tree.ShowWindow(SW_SHOW);
        m_Tree.MoveWindow(&m_rcTree, TRUE);
        m_List.ShowWindow(SW_SHOW);
        m_List.MoveWindow(&m_rcList, TRUE);
        if (nPrevious == VIEW_FOLDERS)
            FillFileList(m_strFolder, m_strFilter);
        break;
    }
    m_nViewMode = nViewMode;
    // The list's width changes with the view, so the columns are fitted again.
    FitColumns();
    Invalidate(TRUE);
}

void CFileOpenDlg::FitColumns()
{
    // There is nothing to fit before the three columns added in OnInitDialog exist.
    if (!m_List.m_hWnd || m_List.GetHeaderCtrl() == nullptr || m_List.GetHeaderCtrl()->GetItemCount() < 3)
        return;
    CRect rc;
    m_List.GetClientRect(&rc);
    if (rc.Width() <= 0)
        return;
    // Size and Date as wide as their longest texts need (never narrower than
    // their first widths), Name the rest: fixed widths cut the dates short on a
    // high-resolution screen and leave most of a wide one empty.
    const int nPad = SX(12);
    // A sample date formatted with the user's picture gives the width that the date column needs.
    SYSTEMTIME st{};
    st.wYear = 2088;
    st.wMonth = 12;
    st.wDay = 28;
    CDateTimeFormat date;
    date.SetDateTime(COleDateTime(st));
    date.Format(m_strDateFormat);
    const int cxDate = std::max(SX(60), m_List.GetStringWidth(date.GetText()) + nPad);
    // The sample follows FormatFileSize's form: a grouped number, one decimal and a unit letter.
    const int cxSize = std::max(SX(50), m_List.GetStringWidth(L"99 99.9K") + nPad);
    // Name takes what remains, at least SX(40): on a list 240 wide at 96 DPI, with Size at 50 and
    // Date at 60, Name gets 130.
    const int cxName = std::max(SX(40), rc.Width() - cxSize - cxDate);
    m_List.SetColumnWidth(0, cxName);
    m_List.SetColumnWidth(1, cxSize);
    m_List.SetColumnWidth(2, cxDate);
}

void CFileOpenDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    Layout();
}

void CFileOpenDlg::OnSettingChange(UINT uFlags, LPCTSTR lpszSection)
{
    CDialog::OnSettingChange(uFlags, lpszSection);
}

void CFileOpenDlg::OnViewStandard()
{
    ShowView(VIEW_STANDARD);
}

void CFileOpenDlg::OnViewFolders()
{
    ShowView(VIEW_FOLDERS);
}

void CFileOpenDlg::OnViewFiles()
{
    ShowView(VIEW_FILES);
}

void CFileOpenDlg::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CDialog::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    // Only the soft-key menu is handled. It is emptied and refilled with the three view commands
    // and OK each time it opens, so no item appears twice.
    if (nIndex != ID_SOFTKEY_MENU || !pPopupMenu)
        return;
    while (pPopupMenu->GetMenuItemCount() > 0)
        pPopupMenu->RemoveMenu(0, MF_BYPOSITION);
    const struct {
        UINT nText;
        UINT nCommand;
    } items[] = {{2035, ID_VIEW_STANDARD}, {2036, ID_VIEW_FOLDERS}, {2037, ID_VIEW_FILES}, {303, IDOK}};
    for (const auto& item : items) {
        CString text;
        text.LoadString(item.nText);
        pPopupMenu->AppendMenu(MF_STRING, item.nCommand, text);
    }
}

// ---- painting and the splitter ----

void CFileOpenDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawSplitter(&dc);
}

void CFileOpenDlg::DrawSplitter(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    // The two lines mark the top and bottom of the SPLITTER_GAP strip; the other views have no
    // splitter.
    if (m_nViewMode == VIEW_STANDARD) {
        pDC->MoveTo(0, m_nSplitterY);
        pDC->LineTo(rc.right, m_nSplitterY);
        pDC->MoveTo(0, m_nSplitterY + SPLITTER_GAP - 1);
        pDC->LineTo(rc.right, m_nSplitterY + SPLITTER_GAP - 1);
    }
    DrawHeader(pDC);
}

void CFileOpenDlg::DrawHeader(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    // Font, colour, background mode and pen are put back afterwards, so the paint DC leaves in the
    // state it came.
    CFont* pOldFont = pDC->SelectObject(&g_Interface.m_fontNormal);
    const COLORREF clrOld = pDC->SetTextColor(RGB(156, 156, 156));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CRect rcText(SX(8), 0, rc.right, SY(22));
    pDC->DrawText(m_strTitle, &rcText, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* pOldPen = pDC->SelectObject(&pen);
    pDC->MoveTo(0, SY(22));
    pDC->LineTo(rc.right, SY(22));
    pDC->SelectObject(pOldPen);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
}

void CFileOpenDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The dialog gets this message only for presses on its own surface, since presses on the tree
    // or list go to those controls. In the standard view such a press starts a drag.
    if (m_nViewMode != VIEW_STANDARD || !m_bReady) {
        CDialog::OnLButtonDown(nFlags, point);
        return;
    }
    SetCapture();
    m_bSplitterDrag = TRUE;
    // The offset keeps the grab point under the pointer, so the splitter does not jump to the
    // pointer's y.
    m_nDragOffset = point.y - m_nSplitterY;
}

void CFileOpenDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bSplitterDrag) {
        CDialog::OnMouseMove(nFlags, point);
        return;
    }
    CRect rc;
    GetClientRect(&rc);
    // The splitter stays where both panes keep a usable height.
    int y = point.y - m_nDragOffset;
    // At 96 DPI, with the tree's top at 23 and a client 300 high, y stays between 43 and 273.
    const int yMin = m_rcTree.top + SY(MIN_PANE);
    const int yMax = rc.bottom - SPLITTER_GAP - SY(MIN_PANE);
    if (y > yMax)
        y = yMax;
    if (y < yMin)
        y = yMin;
    m_nSplitterY = y;
    m_rcTree.bottom = y;
    m_rcList.top = y + SPLITTER_GAP;
    m_Tree.MoveWindow(&m_rcTree, TRUE);
    m_List.MoveWindow(&m_rcList, TRUE);
    Invalidate(TRUE);
    // Repainting at once makes the gap lines follow the drag.
    UpdateWindow();
}

void CFileOpenDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    // Capture has been held since the press, so the release arrives here even outside the dialog.
    if (m_bSplitterDrag && m_nViewMode == VIEW_STANDARD) {
        ReleaseCapture();
        m_bSplitterDrag = FALSE;
        Invalidate(TRUE);
        UpdateWindow();
        return;
    }
    CDialog::OnLButtonUp(nFlags, point);
}

// ---- the tree ----

CString CFileOpenDlg::GetTreeItemPath(HTREEITEM hItem)
{
    if (!hItem)
        return CString();
    CString strPath;
    // Walks from the item up to the root, putting each name in front: root > Storage > Music gives
    // "\Storage\Music\", and the root alone gives "\". The trailing "\" is needed because callers
    // append "*" or a pattern directly.
    for (HTREEITEM h = hItem; h; h = m_Tree.GetParentItem(h)) {
        // Only the root stands for the device; a folder of the same name is a folder.
        if (!m_Tree.GetParentItem(h))
            break;
        strPath = m_Tree.GetItemText(h) + L"\\" + strPath;
    }
    return L"\\" + strPath;
}

int CFileOpenDlg::AddSubfolders(HTREEITEM hItem, LPCWSTR pszPath)
{
    CWaitCursor wait;
    int nAdded = 0;
    // pszPath must end in "\": "\Music\" searches "\Music\*".
    CString strSearch = CString(pszPath) + L"*";
    WIN32_FIND_DATA fd;
    HANDLE hFind = ::FindFirstFileW(strSearch, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return 0;
    do {
        // Files and hidden folders are not added to the tree.
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
            continue;
        TVINSERTSTRUCT tvi{};
        tvi.hParent = hItem;
        tvi.hInsertAfter = TVI_LAST;
        tvi.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
        tvi.item.pszText = fd.cFileName;
        tvi.item.iImage = tvi.item.iSelectedImage = GetSystemIconIndex(CString(pszPath) + fd.cFileName);
        // The control asks for the child count through TVN_GETDISPINFO, where the new node's -1
        // makes OnTreeGetDispInfo report a button until the node is expanded.
        tvi.item.cChildren = I_CHILDRENCALLBACK;
        tvi.item.lParam = -1;
        // nAdded counts only inserted folders, so a folder that holds only files reports 0.
        if (m_Tree.InsertItem(&tvi))
            ++nAdded;
    } while (::FindNextFileW(hFind, &fd));
    ::FindClose(hFind);
    return nAdded;
}

void CFileOpenDlg::OnTreeGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMTVDISPINFO* pInfo = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    // Item data -1 (not yet listed) and 1 both count as having children; only 0 removes the
    // button.
    if (pInfo->item.mask & TVIF_CHILDREN)
        pInfo->item.cChildren = m_Tree.GetItemData(pInfo->item.hItem) != 0 ? 1 : 0;
    *pResult = 0;
}

void CFileOpenDlg::OnTreeItemExpanding(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMTREEVIEW* pTree = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    *pResult = 0;
    if (!(pTree->action & TVE_EXPAND))
        return;
    HTREEITEM hItem = pTree->itemNew.hItem;
    // Only the first expansion lists the folder; later expansions reuse the nodes already added.
    if (static_cast<LONG_PTR>(m_Tree.GetItemData(hItem)) != -1)
        return;
    const int n = AddSubfolders(hItem, GetTreeItemPath(hItem));
    // 0 removes the button, and the item is repainted at once so the button disappears now.
    m_Tree.SetItemData(hItem, n > 0 ? 1 : 0);
    CRect rc;
    if (m_Tree.GetItemRect(hItem, &rc, FALSE))
        m_Tree.InvalidateRect(&rc);
    m_Tree.UpdateWindow();
}

void CFileOpenDlg::OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMTREEVIEW* pTree = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    *pResult = 0;
    if (!pTree->itemNew.hItem)
        return;
    m_strFolder = GetTreeItemPath(pTree->itemNew.hItem);
    // In the folders view the hidden list is left as it was, and ShowView refills it when the list
    // is shown again.
    if (m_nViewMode != VIEW_FOLDERS)
        FillFileList(m_strFolder, m_strFilter);
}

// ---- the list ----

CString CFileOpenDlg::FormatFileSize(ULONGLONG nSize)
{
    // For example, 500 gives "500B", 1024 gives "1024B" (K starts above 1024), 2048 gives "2.0K",
    // 204800 gives "200K" and 1234567 gives "1.2M".
    const double v = static_cast<double>(nSize);
    CString strNumber;
    WCHAR chUnit;
    if (v > 1024 && v < 102400) {
        strNumber.Format(L"%.1f", v / 1024);
        chUnit = L'K';
    } else if (v >= 102400 && v < 1048576) {
        strNumber.Format(L"%lu", static_cast<unsigned long>(v / 1024));
        chUnit = L'K';
    } else if (v >= 1048576) {
        strNumber.Format(L"%.1f", v / 1048576);
        chUnit = L'M';
    } else {
        strNumber.Format(L"%lu", static_cast<unsigned long>(nSize));
        chUnit = L'B';
    }
    // Groups of four characters counted from the end, decimals included.
    CString strGrouped;
    const int n = strNumber.GetLength();
    for (int i = 0; i < n; ++i) {
        // A space goes before each character that has a multiple of four characters after it:
        // "12345" becomes "1 2345" and "10000.0" becomes "100 00.0".
        if (i > 0 && (n - i) % 4 == 0)
            strGrouped += L' ';
        strGrouped += strNumber[i];
    }
    strGrouped += chUnit;
    return strGrouped;
}

void CFileOpenDlg::FillFileList(LPCWSTR pszFolder, LPCWSTR pszPattern)
{
    CWaitCursor wait;
    m_List.DeleteAllItems();
    m_Entries.clear();
    // Drawing stays off while rows are added and sorted, and is turned on again at the end.
    m_List.SetRedraw(FALSE);

    const CString strFolder(pszFolder);
    WIN32_FIND_DATA fd;
    HANDLE hFind = ::FindFirstFileW(strFolder + pszPattern, &fd);
    if (hFind != INVALID_HANDLE_VALUE) {
        CDateTimeFormat date;
        constexpr ULONGLONG kTicksPerDay = 24ULL * 60 * 60 * 10000000;
        ULONGLONG nLastDay = ~0ULL;
        CString strDate;
        int i = 0;
        do {
            // Folders and hidden files are left out of the list.
            if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN))
                continue;
            LVITEM item{};
            item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
            item.iItem = i;
            item.pszText = fd.cFileName;
            // The find record already holds what the icon depends on (name and
            // attributes): asking the file system again per row doubled the time.
            item.iImage = GetSystemIconIndex(strFolder + fd.cFileName, fd.dwFileAttributes);
            // lParam is the row's index in m_Entries, which gets its entry only once the row
            // exists. A failed insert adds no entry, so the indexes stay aligned for the
            // comparators.
            item.lParam = static_cast<LPARAM>(m_Entries.size());
            const int nRow = m_List.InsertItem(&item);
            if (nRow < 0)
                continue;
            m_List.SetItemText(nRow, 1,
                               FormatFileSize((static_cast<ULONGLONG>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow));
            FILETIME ftLocal;
            ::FileTimeToLocalFileTime(&fd.ftLastWriteTime, &ftLocal);
            // The short-date picture shows the day only, and the files of a folder
            // mostly share a few days: a day already formatted is not formatted again.
            const ULONGLONG nDay =
                ((static_cast<ULONGLONG>(ftLocal.dwHighDateTime) << 32) | ftLocal.dwLowDateTime) / kTicksPerDay;
            // FILETIME counts 100-nanosecond ticks, so dividing by kTicksPerDay numbers the local
            // day; nLastDay starts at a value that no day number reaches.
            if (nDay != nLastDay) {
                date.SetDateTime(COleDateTime(ftLocal));
                date.Format(m_strDateFormat);
                strDate = date.GetText();
                nLastDay = nDay;
            }
            m_List.SetItemText(nRow, 2, strDate);
            m_Entries.emplace_back(fd);
            ++i;
        } while (::FindNextFileW(hFind, &fd));
        ::FindClose(hFind);
    }
    // Each fill is sorted by the current column and direction.
    SortList();
    m_List.SetRedraw(TRUE);
    FitColumns();  // a scroll bar may have come or gone
}

void CFileOpenDlg::OnHeaderItemClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMHEADER* pHeader = reinterpret_cast<NMHEADER*>(pNMHDR);
    *pResult = 0;
    // Only the list's own header.
    CHeaderCtrl* pCtrl = m_List.m_hWnd ? m_List.GetHeaderCtrl() : nullptr;
    if (!pCtrl || pNMHDR->hwndFrom != pCtrl->m_hWnd)
        return;
    // c is the clicked column counted from 1, and clicking the same column again negates it: Name
    // ascending (1) becomes -1, descending.
    const int c = pHeader->iItem + 1;
    m_nSortColumn = m_nSortColumn == c ? -c : c;
    UpdateSortMarks();
    SortList();
}

void CFileOpenDlg::UpdateSortMarks()
{
    CHeaderCtrl* pHeader = m_List.m_hWnd ? m_List.GetHeaderCtrl() : nullptr;
    if (!pHeader)
        return;
    const int n = pHeader->GetItemCount();
    for (int i = 0; i < n; ++i) {
        HDITEM hdi{};
        hdi.mask = HDI_FORMAT;
        // The current format is read first so that only the image flags change.
        pHeader->GetItem(i, &hdi);
        hdi.mask = HDI_FORMAT | HDI_IMAGE;
        hdi.fmt &= ~(HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
        if (m_nSortColumn == i + 1) {
            hdi.fmt |= HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
            // Image 1 marks ascending order and image 2 descending; every other column loses its
            // mark.
            hdi.iImage = 1;
        } else if (m_nSortColumn == -(i + 1)) {
            hdi.fmt |= HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
            hdi.iImage = 2;
        } else {
            hdi.iImage = 0;
        }
        pHeader->SetItem(i, &hdi);
    }
}

void CFileOpenDlg::SortList()
{
    PFNLVCOMPARE pfn = nullptr;
    switch (m_nSortColumn) {
    case SORT_NAME: pfn = &CompareNameAsc; break;
    case -SORT_NAME: pfn = &CompareNameDesc; break;
    case SORT_SIZE: pfn = &CompareSizeAsc; break;
    case -SORT_SIZE: pfn = &CompareSizeDesc; break;
    case SORT_DATE: pfn = &CompareDateAsc; break;
    case -SORT_DATE: pfn = &CompareDateDesc; break;
    // A value that matches no column leaves the rows as they are.
    default: return;
    }
    // SortItems hands each row's lParam, its m_Entries index, to the comparator, with this dialog
    // as the third argument.
    m_List.SortItems(pfn, reinterpret_cast<DWORD_PTR>(this));
}

namespace {

// self is the dialog passed to SortItems, and index is a row's lParam.
const CFileOpenDlg::FileEntry& EntryOf(LPARAM self, LPARAM index)
{
    return reinterpret_cast<CFileOpenDlg*>(self)->m_Entries[static_cast<size_t>(index)];
}

int Sign(int n)
{
    // _wcsicmp may return any negative or positive value, so it is reduced to -1, 0 or 1.
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

}  // namespace

int CALLBACK CFileOpenDlg::CompareNameAsc(LPARAM a, LPARAM b, LPARAM self)
{
    // Names are compared without regard to case.
    return Sign(_wcsicmp(EntryOf(self, a).cFileName, EntryOf(self, b).cFileName));
}

int CALLBACK CFileOpenDlg::CompareNameDesc(LPARAM a, LPARAM b, LPARAM self)
{
    return -CompareNameAsc(a, b, self);
}

int CALLBACK CFileOpenDlg::CompareSizeAsc(LPARAM a, LPARAM b, LPARAM self)
{
    const ULONGLONG x = EntryOf(self, a).nFileSize, y = EntryOf(self, b).nFileSize;
    return x < y ? -1 : (x > y ? 1 : 0);
}

int CALLBACK CFileOpenDlg::CompareSizeDesc(LPARAM a, LPARAM b, LPARAM self)
{
    return -CompareSizeAsc(a, b, self);
}

int CALLBACK CFileOpenDlg::CompareDateAsc(LPARAM a, LPARAM b, LPARAM self)
{
    // CompareFileTime already returns -1, 0 or 1.
    return ::CompareFileTime(&EntryOf(self, a).ftLastWriteTime, &EntryOf(self, b).ftLastWriteTime);
}

int CALLBACK CFileOpenDlg::CompareDateDesc(LPARAM a, LPARAM b, LPARAM self)
{
    return -CompareDateAsc(a, b, self);
}

// ---- the result ----

void CFileOpenDlg::OnOK()
{
    m_astrFiles.clear();
    if (m_List.m_hWnd) {
        // Only the names in column 0 are kept; the folder they are in stays in m_strFolder.
        for (int i = m_List.GetNextItem(-1, LVNI_SELECTED); i != -1; i = m_List.GetNextItem(i, LVNI_SELECTED))
            m_astrFiles.push_back(m_List.GetItemText(i, 0));
    }
    EndDialog(IDOK);
}
