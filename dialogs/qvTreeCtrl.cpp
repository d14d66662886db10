/*
 * Gives the picker's folder tree a tap-and-hold menu and carries out its three commands on the
 * device's file system. A GN_CONTEXTMENU notification opens a popup, and every choice arrives at
 * OnFolderCommand. New folder and rename both end in an in-place label edit. OnBeginLabelEdit
 * keeps the old label in m_strOldLabel, and OnEndLabelEdit uses it to build the old path for the
 * move and to restore the text when the move fails. Folder paths come from the parent picker
 * through GetPicker.
 */
#include "dialogs/qvTreeCtrl.h"

#include <aygshell.h>
#include <commctrl.h>

#include "dialogs/CFileOpenDlg.h"
#include "dialogs/CSelectFolderDlg.h"
#include "dialogs/CTreeCtrlExt.h"
#include "framework/qvBase64Coder.h"

IMPLEMENT_DYNAMIC(qvTreeCtrl, CTreeCtrl)

BEGIN_MESSAGE_MAP(qvTreeCtrl, CTreeCtrl)
    ON_WM_LBUTTONDOWN()
    ON_NOTIFY_REFLECT(GN_CONTEXTMENU, &qvTreeCtrl::OnTapAndHold)
    ON_COMMAND_RANGE(qvTreeCtrl::ID_NEW_FOLDER, qvTreeCtrl::ID_DELETE_FOLDER, &qvTreeCtrl::OnFolderCommand)
    ON_NOTIFY_REFLECT(TVN_BEGINLABELEDIT, &qvTreeCtrl::OnBeginLabelEdit)
    ON_NOTIFY_REFLECT(TVN_ENDLABELEDIT, &qvTreeCtrl::OnEndLabelEdit)
END_MESSAGE_MAP()

qvTreeCtrl::qvTreeCtrl() : m_hDeleteItem(nullptr), m_hNewFolderParent(nullptr) {}

qvTreeCtrl::~qvTreeCtrl() = default;

CFileOpenDlg* qvTreeCtrl::GetPicker() const
{
    // Null when the parent window is not a CFileOpenDlg; the callers that use it then skip their
    // work.
    return dynamic_cast<CFileOpenDlg*>(CWnd::FromHandle(::GetParent(m_hWnd)));
}

void qvTreeCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    // A press that RecognizeTapAndHold accepts is not passed on, so the tree's own click handling
    // does not run for it.
    if (!RecognizeTapAndHold(this, point))
        CTreeCtrl::OnLButtonDown(nFlags, point);
}

void qvTreeCtrl::OnTapAndHold(NMHDR* pNMHDR, LRESULT* pResult)
{
    const NMRGINFO* pInfo = reinterpret_cast<const NMRGINFO*>(pNMHDR);
    *pResult = 0;
    // SelectHeldItem runs before the menu opens, because every command works on GetSelectedItem.
    SelectHeldItem(*this, pInfo->ptAction);
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    // The menu texts are string resources read through LoadEncodedString. The command ids fall in
    // the range that the message map sends to OnFolderCommand.
    menu.AppendMenu(MF_STRING, ID_NEW_FOLDER, qvBase64Coder::LoadEncodedString(2001));
    menu.AppendMenu(MF_STRING, ID_RENAME_FOLDER, qvBase64Coder::LoadEncodedString(2003));
    menu.AppendMenu(MF_STRING, ID_DELETE_FOLDER, qvBase64Coder::LoadEncodedString(2002));
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN, pInfo->ptAction.x, pInfo->ptAction.y, this);
}

void qvTreeCtrl::OnFolderCommand(UINT nID)
{
    switch (nID) {
    case ID_NEW_FOLDER: OnNewFolder(); break;
    case ID_RENAME_FOLDER: OnRenameFolder(); break;
    case ID_DELETE_FOLDER: OnDeleteFolder(); break;
    default: break;
    }
}

// Starts an in-place edit of the item's label with its text selected, so typing replaces the name
// at once. The end value 1000 selects up to 1000 characters, which covers the whole of a shorter
// label.
static void EditWholeLabel(CTreeCtrl& tree, HTREEITEM hItem)
{
    tree.SetFocus();
    CEdit* pEdit = tree.EditLabel(hItem);
    if (!pEdit)
        return;
    pEdit->SendMessage(EM_SETSEL, 0, 1000);
    pEdit->SendMessage(EM_SCROLLCARET, 0, 0);
    // The edit box gets the focus last, so keys go to it rather than to the tree.
    pEdit->SetFocus();
}

// Creates a folder under the selected one, shows it in the tree and opens its name for editing.
// The name the user types is applied later by OnEndLabelEdit as an ordinary rename.
void qvTreeCtrl::OnNewFolder()
{
    CFileOpenDlg* pPicker = GetPicker();
    m_hNewFolderParent = GetSelectedItem();
    if (!pPicker || !m_hNewFolderParent)
        return;
    m_strNewFolderBase = L"New Folder";
    const CString strParent = pPicker->GetTreeItemPath(m_hNewFolderParent);

    // The first name no file or folder holds yet: counting the folders named
    // like it tried a taken name whenever the numbers had a gap.
    CString strName, strPath;
    // Paths from GetTreeItemPath end in a backslash, so the base is, for example, \Temp\New
    // Folder. MakeUniqueName returns the full path to create in strPath and the leaf name to look
    // for among the labels in strName.
    CSelectFolderDlg::MakeUniqueName(strParent + m_strNewFolderBase, m_strNewFolderBase, strPath, strName);
    // If the folder cannot be created, nothing in the tree changes.
    if (!::CreateDirectoryW(strPath, nullptr))
        return;

    // Expanding a folder listed for the first time already finds the new one.
    Expand(m_hNewFolderParent, TVE_EXPAND);
    SetItemState(m_hNewFolderParent, TVIS_EXPANDED, TVIS_EXPANDED);
    HTREEITEM hNew = nullptr;
    // The new folder is found by name without regard to case, as file names on the platform
    // compare.
    for (HTREEITEM h = GetChildItem(m_hNewFolderParent); h; h = GetNextSiblingItem(h)) {
        if (GetItemText(h).CompareNoCase(strName) == 0) {
            hNew = h;
            break;
        }
    }
    // If the expand did not list the folder, because the parent had been listed before, the item
    // is added at the end by hand. Its children are left to a callback, so the tree asks for them
    // later.
    if (!hNew) {
        TVINSERTSTRUCT tvi{};
        tvi.hParent = m_hNewFolderParent;
        tvi.hInsertAfter = TVI_LAST;
        tvi.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
        tvi.item.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(strName));
        tvi.item.iImage = tvi.item.iSelectedImage = GetSystemIconIndex(strPath);
        tvi.item.cChildren = I_CHILDRENCALLBACK;
        tvi.item.lParam = -1;
        hNew = InsertItem(&tvi);
        // The parent now has a folder: it shows its expand button.
        SetItemData(m_hNewFolderParent, 1);
    }
    if (!hNew)
        return;
    // The item is selected and repainted before the edit starts, so the edit box opens over a
    // visible item.
    SetItemState(hNew, TVIS_SELECTED, TVIS_SELECTED);
    UpdateWindow();
    SelectItem(hNew);
    EditWholeLabel(*this, hNew);
    // The soft input panel comes up for typing the name; OnEndLabelEdit lowers it again.
    SHSipPreference(m_hWnd, SIP_UP);
}

// Only opens the label for editing. The rename on disk happens in OnEndLabelEdit, and
// OnBeginLabelEdit refuses the root.
void qvTreeCtrl::OnRenameFolder()
{
    HTREEITEM hItem = GetSelectedItem();
    if (!hItem)
        return;
    EditWholeLabel(*this, hItem);
    SHSipPreference(m_hWnd, SIP_UP);
}

// Asks first, then removes the item from the tree only after RemoveDirectoryW succeeds, and moves
// the selection to the parent.
void qvTreeCtrl::OnDeleteFolder()
{
    CFileOpenDlg* pPicker = GetPicker();
    m_hDeleteItem = GetSelectedItem();
    if (!pPicker || !m_hDeleteItem)
        return;
    CString strPath = pPicker->GetTreeItemPath(m_hDeleteItem);
    strPath = strPath.Left(strPath.GetLength() - 1);
    // The question names the folder, so the user sees which one goes; owned by
    // the picker, which stays disabled while it shows.
    CString strQuestion;
    // This Format overload takes a string resource id as its format.
    strQuestion.Format(6210, static_cast<LPCWSTR>(strPath.IsEmpty() ? CString(L"\\") : strPath));
    if (::MessageBoxW(::GetParent(m_hWnd), strQuestion, L"Quorvelix", MB_YESNO) != IDYES)
        return;
    // Only an empty folder goes; one that still holds files stays, silently.
    if (strPath.IsEmpty() || !::RemoveDirectoryW(strPath))
        return;
    // The parent is read before DeleteItem, because the handle is no longer valid afterwards.
    // m_hDeleteItem is cleared so that it never holds a deleted item.
    HTREEITEM hParent = GetParentItem(m_hDeleteItem);
    DeleteItem(m_hDeleteItem);
    m_hDeleteItem = nullptr;
    if (hParent) {
        SetItemState(hParent, TVIS_SELECTED, TVIS_SELECTED);
        SelectItem(hParent);
    }
    UpdateWindow();
}

void qvTreeCtrl::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMTVDISPINFO* pInfo = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    // Returning TRUE cancels the edit. Any item without a parent is refused. The current text is
    // kept as the name to rename from.
    m_strOldLabel = pInfo->item.pszText ? pInfo->item.pszText : L"";
    // The root stands for the whole device and has no name to change.
    *pResult = GetParentItem(pInfo->item.hItem) == nullptr ? TRUE : FALSE;
}

void qvTreeCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMTVDISPINFO* pInfo = reinterpret_cast<NMTVDISPINFO*>(pNMHDR);
    *pResult = 0;
    CFileOpenDlg* pPicker = GetPicker();
    // When the notification carries no item, the current selection stands in for it.
    HTREEITEM hItem = pInfo->item.hItem ? pInfo->item.hItem : GetSelectedItem();
    if (pInfo->item.pszText && pPicker && hItem) {
        const CString strNewName = pInfo->item.pszText;
        if (qvListCtrl::IsValidFileName(strNewName) && strNewName != m_strOldLabel) {
            SetItemText(hItem, strNewName);
            CString strNew = pPicker->GetTreeItemPath(hItem);
            // The trailing backslash is cut from every path except a one-character one.
            if (strNew.GetLength() > 1)
                strNew = strNew.Left(strNew.GetLength() - 1);
            const CString strOld = strNew.Left(strNew.ReverseFind(L'\\') + 1) + m_strOldLabel;
            if (::MoveFileW(strOld, strNew)) {
                // The list shows the renamed folder's files under its new path.
                if (hItem == GetSelectedItem()) {
                    // m_strFolder gets the path with its trailing backslash, in the form
                    // GetTreeItemPath returns.
                    pPicker->m_strFolder = pPicker->GetTreeItemPath(hItem);
                    pPicker->FillFileList(pPicker->m_strFolder, pPicker->m_strFilter);
                }
            } else {
                // A failed move restores the old label, so the tree keeps matching the disk.
                SetItemText(hItem, m_strOldLabel);
            }
        }
    }
    // Runs at the end of every edit, including a cancelled or refused one.
    SHSipPreference(m_hWnd, SIP_DOWN);
}
