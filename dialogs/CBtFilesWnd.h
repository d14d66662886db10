// The Files page's list: an owner-drawn, scrollable list of the torrent's
// files (priority icon, name, size) with tap, Shift/Ctrl tap, drag and key
// selection, and the priority commands of the page's menus.
#pragma once

#include <afxwin.h>

#include <libtorrent/fwd.hpp>

#include <vector>

#include "app/qvDownload.h"
#include "framework/vqvObject.h"

// One row of the list (in memory only).
struct FileRow {
    CString m_strName;  // last component of the file's path
    INT64 m_nSize = 0;
    int m_nFileIndex = 0;
    int m_nPriority = 3;  // 0, 1, 3 or 7
    int m_bSelected = 0;
};

class CBtFilesWnd : public CWnd {
    DECLARE_DYNAMIC(CBtFilesWnd)
public:
    CBtFilesWnd();
    ~CBtFilesWnd() override;

    vqvObjectSPtr<qvDownload> m_pDownload;
    std::vector<FileRow> m_Rows;
    int m_bDragging;
    int m_nFocus;
    int m_nRowCount;
    int m_nSelected;
    RECT m_rcPaint;
    int m_nRowHeight;
    const lt::torrent_info* m_pTorrentInfo;

    void BuildRows();
    void AddFileRow(const CString& path, int index, int priority);
    void UpdateScrollInfo();
    void SetAllSelected(int bSelected);
    void SetSelectedPriority(int priority);
    void ApplyPriorities();
    void SelectRow(int row);
    void EnsureFocusVisible();
    int HitTestRow(int x, int y);
    void ShowContextMenu(int x, int y);

    // The text a name is shortened to so that it fits in width pixels of dc.
    static CString FitName(CDC& dc, const CString& name, int width);
    // The row's name: the last non-empty component of a path cut at "\" and "/".
    static CString LastPathComponent(const CString& path);

    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void DrawContent(CDC& dc);
    void DrawHeader(CDC& dc, const CRect& rc);
    void DrawRows(CDC& dc, const CRect& rc);
    void DrawRow(CDC& dc, const CRect& rc, const FileRow& row, int index, BOOL bSeparator);
    int ScrollPos();
    int PageRows();
    CRect ListRect();

    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnSelectAll();
    afx_msg void OnDeselectAll();
    afx_msg void OnInvertSelection();
    afx_msg void OnHighPriority();
    afx_msg void OnNormalPriority();
    afx_msg void OnLowPriority();
    afx_msg void OnDontDownload();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);

    DECLARE_MESSAGE_MAP()
};
