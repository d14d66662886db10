// The file picker's folder tree (control 1013 of CFileOpenDlg): a tap-and-hold
// offers new folder, rename and delete. The tree reaches the picker as its
// parent window.
#pragma once

#include <afxcmn.h>
#include <afxstr.h>

class CFileOpenDlg;

class qvTreeCtrl : public CTreeCtrl {
    DECLARE_DYNAMIC(qvTreeCtrl)
public:
    qvTreeCtrl();
    ~qvTreeCtrl() override;

    enum { ID_NEW_FOLDER = 20000, ID_RENAME_FOLDER = 20001, ID_DELETE_FOLDER = 20002 };

    HTREEITEM m_hDeleteItem;
    HTREEITEM m_hNewFolderParent;
    CString m_strNewFolderBase;  // "New Folder"
    CString m_strOldLabel;       // the label before an edit

    void OnNewFolder();
    void OnRenameFolder();
    void OnDeleteFolder();

protected:
    CFileOpenDlg* GetPicker() const;

    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnTapAndHold(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnFolderCommand(UINT nID);
    afx_msg void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};
