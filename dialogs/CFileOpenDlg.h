// The program's own file picker: the device's folder tree above the files of
// the chosen folder, a movable splitter between them, three views (Standard,
// Folders, Files), a list sortable by name, size and date, and a small file
// manager in its two controls (qvListCtrl, qvTreeCtrl).
//
//     CFileOpenDlg dlg;
//     dlg.m_strTitle = L"Select a Torrent to Leach";
//     dlg.m_strFilter = L"*.Torrent";
//     dlg.DoModal();
//     if (dlg.m_astrFiles.size() == 1) ... dlg.m_strFolder + dlg.m_astrFiles[0] ...
//
// The openers look only at m_astrFiles (empty after Cancel), whatever the
// result. Nothing the picker does leaves the device's file system.
#pragma once

#include <afxcmn.h>
#include <afxstr.h>
#include <afxwin.h>
#include <winfile.h>

#include <vector>

#include "dialogs/qvListCtrl.h"
#include "dialogs/qvTreeCtrl.h"

// The index of the path's small icon in the shell's system image list.
int GetSystemIconIndex(LPCWSTR pszPath);
// The same for a path whose attributes are known already (nothing is looked up).
int GetSystemIconIndex(LPCWSTR pszPath, DWORD dwAttributes);

class CFileOpenDlg : public CDialog {
    DECLARE_DYNAMIC(CFileOpenDlg)
public:
    // What the list keeps of a find record: the parts it shows and sorts by.
    // The whole record is over a kilobyte; a folder of thousands of files would
    // spend most of its filling time on fresh memory.
    struct FileEntry {
        explicit FileEntry(const WIN32_FIND_DATA& fd)
            : dwFileAttributes(fd.dwFileAttributes), ftLastWriteTime(fd.ftLastWriteTime),
              nFileSize((static_cast<ULONGLONG>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow),
              cFileName(fd.cFileName)
        {
        }
        DWORD dwFileAttributes;
        FILETIME ftLastWriteTime;
        ULONGLONG nFileSize;  // all 64 bits: files of 4 GiB and more show and sort by their size
        CString cFileName;
    };

    explicit CFileOpenDlg(CWnd* pParent = nullptr);
    ~CFileOpenDlg() override;

    enum { VIEW_STANDARD = 0, VIEW_FOLDERS = 1, VIEW_FILES = 2 };
    enum { SORT_NAME = 1, SORT_SIZE = 2, SORT_DATE = 3 };

    // Fills the list with the files of folder (ending in "\") that match the
    // pattern, sorted by the current column. The controls call it too.
    void FillFileList(LPCWSTR pszFolder, LPCWSTR pszPattern);
    // The folder path of a tree item: "\" for the root, "\A\B\" below it; ""
    // for no item.
    CString GetTreeItemPath(HTREEITEM hItem);
    // A byte count as the list shows it: B, K or M, the number's characters
    // grouped by four from the end ("10 24.0M").
    static CString FormatFileSize(ULONGLONG nSize);

    virtual void DrawSplitter(CDC* pDC);

    CString m_strTitle;  // drawn in the title band; string 115 by default
    CImageList m_imlSortMarks;
    CString m_strFilter;                 // the list's file pattern, "*.*" by default
    std::vector<CString> m_astrFiles;    // result: names of the rows selected at OK, in row order
    CString m_strFolder;                 // the folder the list shows, ending in "\"
    CString m_strDateFormat;             // the user's short-date picture
    CRect m_rcTree;
    CRect m_rcList;
    int m_nViewMode;
    std::vector<FileEntry> m_Entries;  // one per row; a row's item data is its index here
    int m_nSortColumn;                 // SORT_*, negative: descending
    BOOL m_bSplitterDrag;
    int m_nDragOffset;
    int m_nSplitterY;
    qvTreeCtrl m_Tree;  // control 1013
    qvListCtrl m_List;  // control 1058

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    void Layout();
    void DrawHeader(CDC* pDC);
    int AddSubfolders(HTREEITEM hItem, LPCWSTR pszPath);
    void UpdateSortMarks();
    void SortList();
    void ShowView(int nViewMode);
    void FitColumns();

    static int CALLBACK CompareNameAsc(LPARAM a, LPARAM b, LPARAM self);
    static int CALLBACK CompareNameDesc(LPARAM a, LPARAM b, LPARAM self);
    static int CALLBACK CompareSizeAsc(LPARAM a, LPARAM b, LPARAM self);
    static int CALLBACK CompareSizeDesc(LPARAM a, LPARAM b, LPARAM self);
    static int CALLBACK CompareDateAsc(LPARAM a, LPARAM b, LPARAM self);
    static int CALLBACK CompareDateDesc(LPARAM a, LPARAM b, LPARAM self);

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnViewFiles();
    afx_msg void OnViewFolders();
    afx_msg void OnViewStandard();
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnTreeGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTreeItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnHeaderItemClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bReady;  // the menu bar was made and the controls set up
};
