/*
 * Lets the user pick a device folder in a tree that is filled lazily. A folder's children are read
 * from the file system only when it is first expanded, and collapsing drops them so the next
 * expansion reads the folder again. An item's path is rebuilt from the tree by joining item texts
 * up to the root, which itself contributes nothing, so the root is "" and its child is "\Name".
 * OnInitDialog inserts the root and walks to m_szPath, and OnOK writes the selected path back. The
 * menu commands and label edits change folders on disk and then mirror the change in the tree,
 * while m_bLayout suspends layout during initialization and label editing.
 */
#include "dialogs/CSelectFolderDlg.h"

#include <aygshell.h>
#include <commctrl.h>
#include <winshell.h>

#include "app/qvxLogger.h"
#include "dialogs/CFileOpenDlg.h"
#include "dialogs/qvDialogPattern.h"
#include "framework/qvInterface.h"
#include "framework/qvLayout.h"
#include "res/resource.h"

// The size type with which a screen asks for a new layout; the class
// library's size handling is skipped for it.
static const UINT SIZE_RELAYOUT_REQUEST = 1961;

IMPLEMENT_DYNAMIC(CSelectFolderDlg, CDialog)

BEGIN_MESSAGE_MAP(CSelectFolderDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_SETTINGCHANGE()
    ON_NOTIFY(TVN_ITEMEXPANDING, 1013, &CSelectFolderDlg::OnItemExpanding)
    ON_NOTIFY(TVN_BEGINLABELEDIT, 1013, &CSelectFolderDlg::OnBeginLabelEdit)
    ON_NOTIFY(TVN_ENDLABELEDIT, 1013, &CSelectFolderDlg::OnEndLabelEdit)
    ON_COMMAND_RANGE(CTreeCtrlExt::ID_NEW_FOLDER, CTreeCtrlExt::ID_DELETE_FOLDER, &CSelectFolderDlg::OnFolderCommand)
END_MESSAGE_MAP()

CSelectFolderDlg::CSelectFolderDlg(CWnd* pParent) : CDialog(IDD_SELECT_FOLDER, pParent), m_bLayout(TRUE)
{
    // An empty m_szPath makes SelectPath stop at the root.
    m_szOldName[0] = 0;
    m_szPath[0] = 0;
}

void CSelectFolderDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1013, m_Tree);
}

// Lists the item's folders unless they are listed already, then expands it.
static void ExpandFolder(CSelectFolderDlg& dlg, CTreeCtrl& tree, HTREEITEM hItem)
{
    // Any existing child skips the read, so repeated calls never list the same folders twice.
    if (!tree.GetChildItem(hItem)) {
        CString strPath;
        dlg.GetItemPath(tree, hItem, strPath);
        dlg.AddSubfolders(tree, hItem, strPath);
    }
    tree.Expand(hItem, TVE_EXPAND);
}

BOOL CSelectFolderDlg::OnInitDialog()
{
    // While the base class initializes and the tree fills, OnSize does nothing. Layout is switched
    // back on just before the menu bar is created, and Layout then runs once by hand.
    m_bLayout = FALSE;
    CDialog::OnInitDialog();

    SHFILEINFO sfi{};
    // The system small-icon list is fetched through an attribute-only query, which needs no real
    // file; only the returned list handle is used, not sfi.
    HIMAGELIST hSystem = reinterpret_cast<HIMAGELIST>(
        ::SHGetFileInfo(L"\\MyText.txt", FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY, &sfi, sizeof(sfi),
                        SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
    ::SendMessageW(m_Tree.m_hWnd, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(hSystem));
    m_Tree.SetFont(&g_Interface.m_fontNormal);
    SetDialogFonts(this, 1, {1012});

    {
        CWaitCursor wait;
        CString strRoot;
        strRoot.LoadString(IDS_MY_DEVICE);
        TVINSERTSTRUCT tvi{};
        tvi.hParent = TVI_ROOT;
        tvi.hInsertAfter = TVI_LAST;
        tvi.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
        tvi.item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(strRoot));
        tvi.item.iImage = tvi.item.iSelectedImage = GetSystemIconIndex(L"\\");
        // The root claims children before any are read so that it shows an expand button;
        // AddSubfolders later sets the real count.
        tvi.item.cChildren = 1;
        HTREEITEM hRoot = m_Tree.InsertItem(&tvi);
        if (hRoot)
            ExpandFolder(*this, m_Tree, hRoot);
        // A path part not found among the children stops the walk, and the deepest match stays
        // selected.
        SelectPath(m_Tree, m_szPath);
    }
    m_bLayout = TRUE;
    const BOOL bBar = CreateDialogMenuBar(this, IDR_OKCANCEL_MENUBAR);
    Layout();
    return bBar;
}

void CSelectFolderDlg::GetItemPath(CTreeCtrl& tree, HTREEITEM hItem, CString& strPath)
{
    // The loop walks up to the item without a parent (the root) and never adds the root's text.
    // For example, root > Storage Card > Downloads gives "\Storage Card\Downloads".
    strPath.Empty();
    // The root stands for the whole device: its path is empty.
    for (HTREEITEM h = hItem; h && tree.GetParentItem(h); h = tree.GetParentItem(h))
        strPath = L"\\" + tree.GetItemText(h) + strPath;
}

BOOL CSelectFolderDlg::GetParentItemPath(CTreeCtrl& tree, HTREEITEM hItem, CString& strPath)
{
    // Returns FALSE for the root or a null item, which have no parent folder.
    HTREEITEM hParent = hItem ? tree.GetParentItem(hItem) : nullptr;
    if (!hParent)
        return FALSE;
    GetItemPath(tree, hParent, strPath);
    // The trailing backslash lets callers append a name directly. A child of the root gives "" +
    // "\", so its full path is "\Name".
    strPath += L"\\";
    return TRUE;
}

void CSelectFolderDlg::SelectPath(CTreeCtrl& tree, LPCWSTR pszPath)
{
    HTREEITEM hCurrent = tree.GetRootItem();
    if (!hCurrent)
        return;
    ExpandFolder(*this, tree, hCurrent);
    const CString strPath(pszPath ? pszPath : L"");
    // A path with no backslash, such as "", skips the loop and selects the root. For "\A\B", the
    // first pass has nStart 0 and nEnd 2 and matches "A"; the second has nStart 2 and nEnd -1 and
    // matches "B"; nStart then becomes -1 and the loop ends.
    int nStart = strPath.Find(L'\\');
    while (nStart >= 0 && nStart < strPath.GetLength()) {
        int nEnd = strPath.Find(L'\\', nStart + 1);
        const CString strPart = nEnd < 0 ? strPath.Mid(nStart + 1) : strPath.Mid(nStart + 1, nEnd - nStart - 1);
        HTREEITEM hFound = nullptr;
        for (HTREEITEM h = tree.GetChildItem(hCurrent); h; h = tree.GetNextSiblingItem(h)) {
            // CString == is case-sensitive, so a part that differs only in case stops the walk.
            if (tree.GetItemText(h) == strPart) {
                hFound = h;
                break;
            }
        }
        if (!hFound)
            break;
        ExpandFolder(*this, tree, hFound);
        hCurrent = hFound;
        nStart = nEnd;
    }
    tree.SelectItem(hCurrent);
}

BOOL CSelectFolderDlg::HasSubfolders(LPCWSTR pszParentPath, LPCWSTR pszName)
{
    CString strSearch;
    strSearch.Format(L"%s\\%s\\*.*", pszParentPath, pszName);
    WIN32_FIND_DATA fd;
    HANDLE hFind = ::FindFirstFileW(strSearch, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL bFound = FALSE;
    // The scan ends at the first directory found; ordinary files are passed over.
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            bFound = TRUE;
    } while (!bFound && ::FindNextFileW(hFind, &fd));
    ::FindClose(hFind);
    return bFound;
}

int CSelectFolderDlg::AddSubfolders(CTreeCtrl& tree, HTREEITEM hItem, LPCWSTR pszPath)
{
    int nAdded = 0;
    CString strSearch;
    strSearch.Format(L"%s\\*.*", pszPath);
    WIN32_FIND_DATA fd;
    HANDLE hFind = ::FindFirstFileW(strSearch, &fd);
    if (hFind != INVALID_HANDLE_VALUE) {
        // Each entry with the directory or temporary attribute becomes a sorted child. Its expand
        // button appears only if HasSubfolders finds a folder inside, which costs one extra search
        // per child.
        do {
            // Folders, and the top folders of storage cards.
            if (!(fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY)))
                continue;
            TVINSERTSTRUCT tvi{};
            tvi.hParent = hItem;
            tvi.hInsertAfter = TVI_SORT;
            tvi.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
            tvi.item.pszText = fd.cFileName;
            tvi.item.iImage = tvi.item.iSelectedImage = GetSystemIconIndex(CString(pszPath) + L"\\" + fd.cFileName);
            tvi.item.cChildren = HasSubfolders(pszPath, fd.cFileName) ? 1 : 0;
            if (tree.InsertItem(&tvi))
                ++nAdded;
        } while (::FindNextFileW(hFind, &fd));
        ::FindClose(hFind);
    }
    // The item's own button follows the real count, so a folder with no subfolders, or one whose
    // search failed, loses its expand button.
    TVITEM item{};
    item.mask = TVIF_CHILDREN;
    item.hItem = hItem;
    item.cChildren = nAdded > 0 ? 1 : 0;
    tree.SetItem(&item);
    tree.SortChildren(hItem);
    tree.Invalidate();
    return nAdded;
}

void CSelectFolderDlg::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMTREEVIEW* pTree = reinterpret_cast<NMTREEVIEW*>(pNMHDR);
    *pResult = 0;
    HTREEITEM hItem = pTree->itemNew.hItem;
    if (!hItem)
        return;
    // A folder is read only when it has no children yet, which after a collapse is always the
    // case.
    if (pTree->action & TVE_EXPAND) {
        if (!m_Tree.GetChildItem(hItem)) {
            CString strPath;
            GetItemPath(m_Tree, hItem, strPath);
            AddSubfolders(m_Tree, hItem, strPath);
        }
    } else if (pTree->action & TVE_COLLAPSE) {
        // The next expansion reads the folder again.
        while (HTREEITEM hChild = m_Tree.GetChildItem(hItem))
            m_Tree.DeleteItem(hChild);
        // cChildren stays 1 so the collapsed folder keeps its button without its contents being
        // known.
        TVITEM item{};
        item.mask = TVIF_CHILDREN;
        item.hItem = hItem;
        item.cChildren = 1;
        m_Tree.SetItem(&item);
    }
}

void CSelectFolderDlg::OnOK()
{
    // With no tree window or no selection, m_szPath keeps the value the caller gave.
    HTREEITEM hItem = m_Tree.m_hWnd ? m_Tree.GetSelectedItem() : nullptr;
    if (hItem) {
        CString strPath;
        GetItemPath(m_Tree, hItem, strPath);
        // The copy holds at most MAX_FOLDER_PATH - 1 characters and is terminated by hand, because
        // wcsncpy adds no terminator when it cuts a longer path.
        wcsncpy(m_szPath, strPath, MAX_FOLDER_PATH - 1);
        m_szPath[MAX_FOLDER_PATH - 1] = 0;
    }
    EndDialog(IDOK);
}

BOOL CSelectFolderDlg::IsValidFolderName(LPCWSTR pszName)
{
    // An empty name would name the parent itself (and be made unique as "1").
    if (pszName && *pszName && wcspbrk(pszName, L"\\/:*?\"<>|") == nullptr && wcscmp(pszName, L".") != 0 &&
        wcscmp(pszName, L"..") != 0)
        return TRUE;
    // Every refusal is logged, including an empty name, "." and "..".
    theApp.LogResource(1, IDS_LOG_BAD_FOLDER_NAME);
    return FALSE;
}

void CSelectFolderDlg::MakeUniqueName(LPCWSTR pszPath, LPCWSTR pszName, CString& strOutPath, CString& strOutName)
{
    strOutPath = pszPath;
    strOutName = pszName;
    // The path is tried as given, then with 1, 2 and so on appended. Any existing file or folder
    // counts as taken. For example, if "\New Folder" exists and "\New Folder1" is free, the name
    // becomes "New Folder1".
    for (int n = 1; ::GetFileAttributesW(strOutPath) != INVALID_FILE_ATTRIBUTES; ++n) {
        strOutPath.Format(L"%s%i", pszPath, n);
        strOutName.Format(L"%s%i", pszName, n);
    }
}

static void EditWholeLabel(CTreeCtrl& tree, HTREEITEM hItem)
{
    tree.SetFocus();
    CEdit* pEdit = tree.EditLabel(hItem);
    if (!pEdit)
        return;
    // Selects from the start through the end of any label up to 1000 characters; EM_SCROLLCARET
    // then brings the caret into view.
    pEdit->SendMessage(EM_SETSEL, 0, 1000);
    pEdit->SendMessage(EM_SCROLLCARET, 0, 0);
    pEdit->SetFocus();
}

void CSelectFolderDlg::OnFolderCommand(UINT nID)
{
    HTREEITEM hItem = m_Tree.GetSelectedItem();
    if (!hItem)
        return;
    switch (nID) {
    case CTreeCtrlExt::ID_NEW_FOLDER: {
        CString strParent, strPath, strName;
        GetItemPath(m_Tree, hItem, strParent);
        // Under the root the parent path is "", so the candidate path is "\New Folder".
        MakeUniqueName(strParent + L"\\New Folder", L"New Folder", strPath, strName);
        // If creation fails, the tree is left unchanged.
        if (!::CreateDirectoryW(strPath, nullptr))
            return;
        ExpandFolder(*this, m_Tree, hItem);
        m_Tree.SetItemState(hItem, TVIS_EXPANDED, TVIS_EXPANDED);
        // A folder listed for the first time just now already shows the new one.
        HTREEITEM hNew = nullptr;
        for (HTREEITEM h = m_Tree.GetChildItem(hItem); h; h = m_Tree.GetNextSiblingItem(h)) {
            if (m_Tree.GetItemText(h) == strName) {
                hNew = h;
                break;
            }
        }
        if (!hNew)
            hNew = m_Tree.InsertItem(strName, hItem, TVI_LAST);
        if (!hNew)
            return;
        m_Tree.SelectItem(hNew);
        m_Tree.Invalidate();
        EditWholeLabel(m_Tree, hNew);
        // Raises the input panel so the new name can be typed at once.
        SHSipPreference(m_hWnd, SIP_UP);
        break;
    }
    case CTreeCtrlExt::ID_RENAME_FOLDER:
        EditWholeLabel(m_Tree, hItem);
        SHSipPreference(m_hWnd, SIP_UP);
        break;
    case CTreeCtrlExt::ID_DELETE_FOLDER: {
        CString strPath;
        GetItemPath(m_Tree, hItem, strPath);
        // The question names the folder that goes.
        CString strQuestion;
        // The root's empty path is shown as "\" in the question.
        strQuestion.Format(6210, static_cast<LPCWSTR>(strPath.IsEmpty() ? CString(L"\\") : strPath));
        if (::MessageBoxW(m_hWnd, strQuestion, L"Quorvelix", MB_YESNO | MB_ICONSTOP) != IDYES)
            return;
        // Only an empty folder goes; the device's root never does.
        if (strPath.IsEmpty() || !::RemoveDirectoryW(strPath))
            return;
        // Taken before DeleteItem, because the item's handle is gone afterwards.
        HTREEITEM hParent = m_Tree.GetParentItem(hItem);
        m_Tree.DeleteItem(hItem);
        if (hParent)
            m_Tree.SelectItem(hParent);
        m_Tree.Invalidate();
        break;
    }
    default:
        break;
    }
}

void CSelectFolderDlg::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMTVDISPINFO* pInfo = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    // The root stands for the whole device and has no name to change.
    if (!m_Tree.GetParentItem(pInfo->item.hItem)) {
        *pResult = TRUE;
        return;
    }
    // pszText may be null in the notification, in which case the tree's own text is the old name.
    // OnEndLabelEdit needs it to build the source path of the move.
    CString strOld = pInfo->item.pszText ? CString(pInfo->item.pszText) : m_Tree.GetItemText(pInfo->item.hItem);
    wcsncpy(m_szOldName, strOld, MAX_FOLDER_PATH - 1);
    m_szOldName[MAX_FOLDER_PATH - 1] = 0;
    // Layout stays off during the edit, so size changes while the panel is up do not move controls
    // under the edit box; OnEndLabelEdit turns it back on.
    m_bLayout = FALSE;
    SHSipPreference(m_hWnd, SIP_UP);
    *pResult = FALSE;
}

void CSelectFolderDlg::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMTVDISPINFO* pInfo = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    HTREEITEM hItem = pInfo->item.hItem;
    // A null text means the edit was cancelled, and an unchanged name does nothing.
    if (pInfo->item.pszText && IsValidFolderName(pInfo->item.pszText) && wcscmp(pInfo->item.pszText, m_szOldName)) {
        CString strParent;
        if (GetParentItemPath(m_Tree, hItem, strParent)) {
            CString strPath, strName;
            // For example, renaming a folder to an existing "Docs" gives "Docs1".
            MakeUniqueName(strParent + pInfo->item.pszText, pInfo->item.pszText, strPath, strName);
            // Returning FALSE keeps the control from applying the typed text, so the label changes
            // only through SetItemText after a successful move.
            if (::MoveFileW(strParent + m_szOldName, strPath))
                m_Tree.SetItemText(hItem, strName);
        }
    }
    m_bLayout = TRUE;
    SHSipPreference(m_hWnd, SIP_DOWN);
    *pResult = FALSE;
}

void CSelectFolderDlg::Layout()
{
    // Skipped while layout is off or before the tree control exists.
    if (!m_bLayout || !::GetDlgItem(m_hWnd, 1013))
        return;
    AlignControls(m_hWnd, ALIGN_LEFT, 1, 1012, 1013);
    FitControlsToWidth(m_hWnd, 2, 1012, 1013);
    StretchControlToBottom(m_hWnd, 1013);
}

void CSelectFolderDlg::OnSize(UINT nType, int cx, int cy)
{
    // For the relayout request only Layout runs.
    if (nType != SIZE_RELAYOUT_REQUEST)
        CDialog::OnSize(nType, cx, cy);
    Layout();
}

void CSelectFolderDlg::OnSettingChange(UINT uFlags, LPCTSTR lpszSection)
{
    CDialog::OnSettingChange(uFlags, lpszSection);
    // A settings change forces layout back on, even in the middle of a label edit.
    m_bLayout = TRUE;
    Layout();
}
