// The file picker's list of files (control 1058 of CFileOpenDlg): a tap or
// Enter chooses the selected files; a tap-and-hold offers rename, delete, cut,
// copy, paste, select all, invert selection, refresh and open. The list
// reaches the picker as its parent window.
#pragma once

#include <afxcmn.h>
#include <afxstr.h>

#include <vector>

class CFileOpenDlg;

class qvListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(qvListCtrl)
public:
    qvListCtrl();
    ~qvListCtrl() override;

    enum {
        ID_RENAME_FILE = 10010,
        ID_DELETE_FILES = 10011,
        ID_CUT = 10012,
        ID_COPY = 10013,
        ID_PASTE = 10014,
        ID_SELECT_ALL = 10015,
        ID_INVERT_SELECTION = 10016,
        ID_REFRESH = 10017,
        ID_OPEN = 10018,
    };

    // Whether a name may be given to a file or folder: not empty, no path
    // separator or other character the device's file system refuses, at most
    // MAX_PATH - 1 characters.
    static BOOL IsValidFileName(LPCWSTR pszName);

    int m_nDragStart;                      // row where a drag selection began, -1 none
    CString m_strClipFolder;               // folder of the files on the clipboard (ends in "\")
    std::vector<CString> m_astrClipFiles;  // names of the files on the clipboard
    CString m_strOldExt;                   // extension of the name being renamed, from its last "."
    BOOL m_bClipCopy;
    BOOL m_bClipCut;
    CString m_strOldName;

    void OnRenameFile();
    void OnDeleteFiles();
    void CollectSelection();
    void OnPaste();
    void OnSelectAll();
    void OnInvertSelection();
    void OnRefresh();
    void OnOpen();
    static BOOL FileExists(LPCWSTR pszPath);
    static BOOL ShellOpen(LPCWSTR pszPath);

protected:
    CFileOpenDlg* GetPicker() const;
    void ClearClipboard();
    // A message box of the picker's, captioned like the program's others.
    int Ask(LPCWSTR pszText, UINT nType);

    afx_msg void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnBeginRDrag(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnTapAndHold(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnFileCommand(UINT nID);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()
};
