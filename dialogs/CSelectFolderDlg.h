// The folder picker: the user chooses a folder of the device in a tree, and
// may create, rename or delete folders on the way.
//
//     CSelectFolderDlg dlg;
//     wcsncpy(dlg.m_szPath, L"\\Storage Card\\Downloads", MAX_FOLDER_PATH - 1);
//     if (dlg.DoModal() == IDOK) ... dlg.m_szPath ...  // "" for the device's root
//
// Paths use "\" separators and begin with "\" below the root.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include "dialogs/CTreeCtrlExt.h"

class CSelectFolderDlg : public CDialog {
    DECLARE_DYNAMIC(CSelectFolderDlg)
public:
    enum { MAX_FOLDER_PATH = 5000 };

    explicit CSelectFolderDlg(CWnd* pParent = nullptr);

    virtual void SelectPath(CTreeCtrl& tree, LPCWSTR pszPath);
    virtual void GetItemPath(CTreeCtrl& tree, HTREEITEM hItem, CString& strPath);
    virtual BOOL HasSubfolders(LPCWSTR pszParentPath, LPCWSTR pszName);
    virtual int AddSubfolders(CTreeCtrl& tree, HTREEITEM hItem, LPCWSTR pszPath);
    BOOL GetParentItemPath(CTreeCtrl& tree, HTREEITEM hItem, CString& strPath);

    // A name, not empty, without any of \ / : * ? " < > | ; a refused name is logged.
    static BOOL IsValidFolderName(LPCWSTR pszName);
    // While strPath exists, appends 1, 2, 3 ... to the path and the name.
    static void MakeUniqueName(LPCWSTR pszPath, LPCWSTR pszName, CString& strOutPath, CString& strOutName);

    WCHAR m_szOldName[MAX_FOLDER_PATH];
    BOOL m_bLayout;
    WCHAR m_szPath[MAX_FOLDER_PATH];  // start folder in, chosen folder out
    CTreeCtrlExt m_Tree;              // control 1013

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void Layout();

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    afx_msg void OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnFolderCommand(UINT nID);
    DECLARE_MESSAGE_MAP()
};
