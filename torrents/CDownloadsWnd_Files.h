// Detail tab 2: the download's files, one row each with priority icon, name,
// size, bytes done, percentage and pieces. Files are marked by tap, Shift/Ctrl
// taps, dragging and keys; a priority command applies to every marked file and
// reaches the engine at once. The marks are the file entries' own flags, so
// they stay with the download while the program runs.
#pragma once

#include <mutex>

#include "torrents/CDownloadsWnd_Base.h"

class CDownloadsWnd_Files : public CDownloadsWnd_Base {
public:
    CDownloadsWnd_Files();
    ~CDownloadsWnd_Files() override;

    void Paint(CDC* pDC, const CRect& rect) override;
    void UpdateScroll(int left, int top, int right, int bottom) override;
    BOOL OnLButtonDown(UINT nFlags, int x, int y) override;
    BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) override;

    // Routed by the screen container for this tab only.
    BOOL OnLButtonUp(UINT nFlags, int x, int y);
    BOOL OnMouseMove(UINT nFlags, int x, int y);
    BOOL OnTapAndHold(int x, int y);
    // Commands 32834-32840: select all, deselect all, invert, priorities.
    void OnCommand(UINT nId);

    void DrawFileList(CDC* pDC, const CRect& rect);
    void DrawFileRow(CDC* pDC, const CRect& rect, BOOL bMarked, BOOL bFocused, int nFile);
    // The text after the path's last "\", or the whole path.
    static CString GetFileNameTail(const CString& path);
    void SelectRow(int nRow);
    void SetFileChecked(int nRow, BOOL bChecked);
    void CheckAll(BOOL bChecked);
    void InvertChecks();
    void SetCheckedPriority(int nPriority);

    // Whole percentage of a file: 100 for an empty file.
    static int GetFilePercent(INT64 nDone, INT64 nSize);
    // The priority icon type of a file priority.
    static int GetPriorityIconType(int nPriority);

    std::recursive_mutex m_Lock;
    int m_nTabBarHeight;
    int m_bDragging;
    int m_nChecked;

    // Takes the list's selected download as the one shown, and its rows and
    // marks with it.
    void TakeDownload();
    // Rows and marked files of the download shown.
    void CountMarks();

private:
    // The shown download's lock (none without one): the worker writes the
    // entries' progress under it, so every use of an entry here holds it.
    std::unique_lock<std::recursive_mutex> LockFiles();
    // The shown download's file entry of a row, or null; under LockFiles.
    DownloadFileEntry* GetFile(int nRow);
    void DrawFileEntry(CDC* pDC, const CRect& rect, BOOL bMarked, BOOL bFocused, const DownloadFileEntry& entry);
};
