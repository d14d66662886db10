/*
 * Drives the picker's file list. A click or Enter chooses a file by posting IDOK to the picker,
 * and a right-drag selects from the drag's start row to the row under the pen. A tap-and-hold
 * opens a menu whose commands return through OnFileCommand. File operations join the picker's
 * m_strFolder to each row's text and reload the list through the picker. Cut and Copy only record
 * names and their folder; Paste later copies or moves them into the folder the picker then shows.
 */
#include "dialogs/qvListCtrl.h"

#include <aygshell.h>
#include <commctrl.h>
#include <winshell.h>

#include "dialogs/CFileOpenDlg.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(qvListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(qvListCtrl, CListCtrl)
    ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, &qvListCtrl::OnBeginLabelEdit)
    ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, &qvListCtrl::OnEndLabelEdit)
    ON_WM_LBUTTONDOWN()
    ON_NOTIFY_REFLECT(LVN_BEGINRDRAG, &qvListCtrl::OnBeginRDrag)
    ON_NOTIFY_REFLECT(NM_CLICK, &qvListCtrl::OnClick)
    ON_WM_MOUSEMOVE()
    ON_NOTIFY_REFLECT(GN_CONTEXTMENU, &qvListCtrl::OnTapAndHold)
    ON_COMMAND_RANGE(qvListCtrl::ID_RENAME_FILE, qvListCtrl::ID_OPEN, &qvListCtrl::OnFileCommand)
    ON_WM_LBUTTONUP()
    ON_WM_KEYUP()
END_MESSAGE_MAP()

qvListCtrl::qvListCtrl() : m_nDragStart(-1), m_bClipCopy(FALSE), m_bClipCut(FALSE) {}

qvListCtrl::~qvListCtrl() = default;

BOOL qvListCtrl::IsValidFileName(LPCWSTR pszName)
{
    // Rejects null, empty, and names of MAX_PATH characters or more, then the two directory
    // aliases, then any separator or wildcard character.
    if (!pszName || !*pszName || wcslen(pszName) >= MAX_PATH)
        return FALSE;
    if (wcscmp(pszName, L".") == 0 || wcscmp(pszName, L"..") == 0)
        return FALSE;
    return wcspbrk(pszName, L"\\/:*?\"<>|") == nullptr;
}

CFileOpenDlg* qvListCtrl::GetPicker() const
{
    // Null when the parent is not a CFileOpenDlg; each caller checks for that before it uses the
    // folder.
    return dynamic_cast<CFileOpenDlg*>(CWnd::FromHandle(::GetParent(m_hWnd)));
}

// ---- choosing ----

void qvListCtrl::OnClick(NMHDR*, LRESULT* pResult)
{
    // A click also ends any right-drag. IDOK is posted rather than sent, so the picker acts after
    // the control finishes its own click handling.
    m_nDragStart = -1;
    ::PostMessageW(::GetParent(m_hWnd), WM_COMMAND, IDOK, 0);
    *pResult = 0;
}

void qvListCtrl::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_RETURN)
        ::PostMessageW(::GetParent(m_hWnd), WM_COMMAND, IDOK, 0);
    CListCtrl::OnKeyUp(nChar, nRepCnt, nFlags);
}

// ---- drag selection ----

void qvListCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    CListCtrl::OnLButtonDown(nFlags, point);
}

void qvListCtrl::OnBeginRDrag(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLISTVIEW* pList = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    // Remembers the row the right-drag began on (-1 when it began off the rows). Capture keeps
    // mouse moves coming here while the pen leaves the control.
    m_nDragStart = pList->iItem;
    SetCapture();
    *pResult = 0;
}

void qvListCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_nDragStart != -1) {
        const int nRow = HitTest(point);
        if (nRow >= 0) {
            // Rows from the start row to the hovered row are selected in either direction: with
            // start 7 and the pen on row 3, rows 3 to 7 are selected. Rows passed while moving
            // back stay selected.
            const int nFirst = nRow < m_nDragStart ? nRow : m_nDragStart;
            const int nLast = nRow < m_nDragStart ? m_nDragStart : nRow;
            for (int i = nFirst; i <= nLast; ++i)
                SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
        }
    }
    CListCtrl::OnMouseMove(nFlags, point);
}

void qvListCtrl::OnLButtonUp(UINT nFlags, CPoint point)
{
    CListCtrl::OnLButtonUp(nFlags, point);
    if (m_nDragStart != -1 && ::GetCapture() == m_hWnd)
        ReleaseCapture();
    m_nDragStart = -1;
}

// ---- the tap-and-hold menu ----

void qvListCtrl::OnTapAndHold(NMHDR* pNMHDR, LRESULT* pResult)
{
    const NMRGINFO* pInfo = reinterpret_cast<const NMRGINFO*>(pNMHDR);
    *pResult = 0;
    // The menu follows the selection. Rename and Open need exactly one row, Delete, Cut, Copy and
    // Invert need at least one, and Paste needs a recorded Cut or Copy.
    const UINT n = GetSelectedCount();
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    if (n == 1)
        menu.AppendMenu(MF_STRING, ID_RENAME_FILE, L"Rename File");
    if (n > 0) {
        menu.AppendMenu(MF_SEPARATOR, 0, static_cast<LPCWSTR>(nullptr));
        menu.AppendMenu(MF_STRING, ID_DELETE_FILES, L"Delete Files");
        menu.AppendMenu(MF_STRING, ID_CUT, L"Cut");
        menu.AppendMenu(MF_STRING, ID_COPY, L"Copy");
    }
    if (m_bClipCopy || m_bClipCut)
        menu.AppendMenu(MF_STRING, ID_PASTE, L"Paste");
    menu.AppendMenu(MF_STRING, ID_SELECT_ALL, L"Select All");
    if (n > 0)
        menu.AppendMenu(MF_STRING, ID_INVERT_SELECTION, L"Invert Selection");
    menu.AppendMenu(MF_STRING, ID_REFRESH, L"Refresh");
    if (n == 1) {
        menu.AppendMenu(MF_SEPARATOR, 0, static_cast<LPCWSTR>(nullptr));
        menu.AppendMenu(MF_STRING, ID_OPEN, L"Open");
    }
    // Without TPM_RETURNCMD, the chosen item arrives as WM_COMMAND to this control, and the
    // message map's command range routes it to OnFileCommand.
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN, pInfo->ptAction.x, pInfo->ptAction.y, this);
}

void qvListCtrl::OnFileCommand(UINT nID)
{
    switch (nID) {
    case ID_RENAME_FILE: OnRenameFile(); break;
    case ID_DELETE_FILES: OnDeleteFiles(); break;
    case ID_CUT:
    case ID_COPY:
        CollectSelection();
        // CollectSelection has just cleared both flags. Each is set again only when names were
        // collected, so an empty selection leaves nothing to paste.
        m_bClipCut = nID == ID_CUT && !m_astrClipFiles.empty();
        m_bClipCopy = nID == ID_COPY && !m_astrClipFiles.empty();
        break;
    case ID_PASTE: OnPaste(); break;
    case ID_SELECT_ALL: OnSelectAll(); break;
    case ID_INVERT_SELECTION: OnInvertSelection(); break;
    case ID_REFRESH: OnRefresh(); break;
    case ID_OPEN: OnOpen(); break;
    default: break;
    }
}

// ---- file commands ----

void qvListCtrl::OnRenameFile()
{
    const int nRow = GetNextItem(-1, LVNI_SELECTED);
    if (nRow < 0)
        return;
    SetFocus();
    CEdit* pEdit = EditLabel(nRow);
    if (!pEdit)
        return;
    // Selects the whole label (an end past the text stops at its end), so typing replaces the
    // name.
    pEdit->SendMessage(EM_SETSEL, 0, 1000);
    pEdit->SendMessage(EM_SCROLLCARET, 0, 0);
    pEdit->SetFocus();
}

void qvListCtrl::OnDeleteFiles()
{
    CFileOpenDlg* pPicker = GetPicker();
    if (!pPicker)
        return;
    CString strQuestion;
    strQuestion.LoadString(IDS_ARE_YOU_SURE);
    if (Ask(strQuestion, MB_YESNO) != IDYES)
        return;
    {
        CWaitCursor wait;
        // The list is reloaded from the folder afterwards, so a file that could not be deleted
        // shows up again.
        for (int i = GetNextItem(-1, LVNI_SELECTED); i != -1; i = GetNextItem(i, LVNI_SELECTED))
            ::DeleteFileW(pPicker->m_strFolder + GetItemText(i, 0));
    }
    pPicker->FillFileList(pPicker->m_strFolder, pPicker->m_strFilter);
}

int qvListCtrl::Ask(LPCWSTR pszText, UINT nType)
{
    // Owned by the picker, which stays disabled while the box shows.
    return ::MessageBoxW(::GetParent(m_hWnd), pszText, L"Quorvelix", nType);
}

void qvListCtrl::CollectSelection()
{
    CFileOpenDlg* pPicker = GetPicker();
    // Names are stored with the folder they came from, so a paste after the picker changes folders
    // still finds the sources; with no picker the root is used.
    m_strClipFolder = pPicker ? pPicker->m_strFolder : CString(L"\\");
    m_astrClipFiles.clear();
    for (int i = GetNextItem(-1, LVNI_SELECTED); i != -1; i = GetNextItem(i, LVNI_SELECTED))
        m_astrClipFiles.push_back(GetItemText(i, 0));
    m_bClipCopy = m_bClipCut = FALSE;
}

void qvListCtrl::ClearClipboard()
{
    m_astrClipFiles.clear();
    m_bClipCopy = m_bClipCut = FALSE;
}

BOOL qvListCtrl::FileExists(LPCWSTR pszPath)
{
    WIN32_FIND_DATA fd;
    HANDLE hFind = ::FindFirstFileW(pszPath, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    ::FindClose(hFind);
    return TRUE;
}

void qvListCtrl::OnPaste()
{
    CFileOpenDlg* pPicker = GetPicker();
    if (!pPicker || !(m_bClipCopy || m_bClipCut))
        return;
    const CString strFolder = pPicker->m_strFolder;
    BOOL bOk = FALSE;
    for (const CString& strName : m_astrClipFiles) {
        const CString strSource = m_strClipFolder + strName;
        // A copy gets the prefix "Copy of " and a move keeps its name. Cutting a.txt and pasting
        // it in the same folder makes source equal target, which ends the paste and empties the
        // clipboard. Copying it there gives "Copy of a.txt".
        const CString strTarget = strFolder + (m_bClipCopy ? L"Copy of " : L"") + strName;
        if (strSource.CompareNoCase(strTarget) == 0) {
            ClearClipboard();
            return;
        }
        DWORD dwMove = 0;
        if (FileExists(strTarget)) {
            CString strQuestion;
            strQuestion.Format(113, static_cast<LPCWSTR>(strTarget));
            // Answering No stops the paste at this file; files pasted before it stay where they
            // are, and the clipboard is kept.
            if (Ask(strQuestion, MB_YESNO) != IDYES)
                return;
            // The user chose to overwrite: a plain move would refuse the existing target.
            dwMove = MOVEFILE_REPLACE_EXISTING;
        }
        // CopyFileW's FALSE lets it overwrite a target the user has just agreed to replace.
        bOk = m_bClipCopy ? ::CopyFileW(strSource, strTarget, FALSE)
                          : ::MoveFileExW(strSource, strTarget, dwMove);
    }
    // Success is taken from the last file handled. On success the list is reloaded and the
    // clipboard emptied, so a cut cannot be pasted a second time.
    if (bOk) {
        pPicker->FillFileList(strFolder, pPicker->m_strFilter);
        ClearClipboard();
    } else {
        CString strFailed;
        strFailed.LoadString(IDS_PASTE_FAILED);
        Ask(strFailed, MB_OK);
    }
}

void qvListCtrl::OnSelectAll()
{
    // Redraw is held off so the list repaints once after all rows change, not once per row.
    SetRedraw(FALSE);
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i)
        SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    SetRedraw(TRUE);
}

void qvListCtrl::OnInvertSelection()
{
    SetRedraw(FALSE);
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i)
        SetItemState(i, (GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
    SetRedraw(TRUE);
}

void qvListCtrl::OnRefresh()
{
    if (CFileOpenDlg* pPicker = GetPicker())
        pPicker->FillFileList(pPicker->m_strFolder, pPicker->m_strFilter);
}

BOOL qvListCtrl::ShellOpen(LPCWSTR pszPath)
{
#ifdef SEE_MASK_NOCLOSEPROCESS
    SHELLEXECUTEINFO sei{};
    sei.cbSize = sizeof(sei);
    sei.lpFile = pszPath;
    sei.nShow = SW_SHOW;
    return ::ShellExecuteEx(&sei);
#else
    // The shell cannot open documents on this platform yet.
    (void)pszPath;
    return FALSE;
#endif
}

void qvListCtrl::OnOpen()
{
    CFileOpenDlg* pPicker = GetPicker();
    const int nRow = GetNextItem(-1, LVNI_SELECTED);
    if (pPicker && nRow >= 0)
        ShellOpen(pPicker->m_strFolder + GetItemText(nRow, 0));
}

// ---- renaming by label edit ----

void qvListCtrl::OnBeginLabelEdit(NMHDR*, LRESULT* pResult)
{
    const int nRow = GetNextItem(-1, LVNI_SELECTED);
    m_strOldName = nRow >= 0 ? GetItemText(nRow, 0) : CString();
    const int nDot = m_strOldName.ReverseFind(L'.');
    // Keeps the old extension with its dot for the rename: "song.mp3" gives ".mp3", and a name
    // with no dot gives none.
    m_strOldExt = nDot >= 0 ? m_strOldName.Mid(nDot) : CString();
    *pResult = 0;
}

void qvListCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLVDISPINFO* pInfo = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    *pResult = 0;
    CFileOpenDlg* pPicker = GetPicker();
    if (!pInfo->item.pszText || !pPicker)
        return;  // cancelled
    const int nRow = pInfo->item.iItem;
    CString strNew = pInfo->item.pszText;
    // An empty name would become the bare extension: a hidden file that
    // vanishes from the list.
    if (strNew.IsEmpty()) {
        SetItemText(nRow, 0, m_strOldName);
        return;
    }
    // A typed name with no dot gets the old extension back, so "tune" becomes "tune.mp3", while
    // "tune.ogg" is kept as typed.
    if (strNew.Find(L'.') < 0)
        strNew += m_strOldExt;
    // A name that would lead elsewhere (a separator, "..") or that the device
    // cannot hold is refused: the row keeps its old name.
    if (!IsValidFileName(strNew) || strNew == m_strOldName) {
        SetItemText(nRow, 0, m_strOldName);
        return;
    }
    // MoveFileW refuses an existing target, so a rename onto another file's name leaves both files
    // in place and restores the row.
    if (!::MoveFileW(pPicker->m_strFolder + m_strOldName, pPicker->m_strFolder + strNew)) {
        SetItemText(nRow, 0, m_strOldName);
        return;
    }
    SetItemText(nRow, 0, strNew);
    // The row's item data indexes the picker's m_Entries; an index out of range updates only the
    // row.
    const size_t nEntry = static_cast<size_t>(GetItemData(nRow));
    if (nEntry < pPicker->m_Entries.size())
        pPicker->m_Entries[nEntry].cFileName = strNew;
    // The row shows the text set here; the control must not put the typed one back.
    *pResult = 0;
}
