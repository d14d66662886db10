// Detail tab 0: the download's identity and storage in seven rows: the header
// (drawn as the first scrolled row), the save folder (tap: move the data), size
// and pieces, info-hash, creation date, creator and the comment (tap: edit).
#pragma once

#include "torrents/CDownloadsWnd_Base.h"

class CDownloadsWnd_General : public CDownloadsWnd_Base {
public:
    CDownloadsWnd_General();
    ~CDownloadsWnd_General() override;

    void GetHeaderLines(CDC* pDC, const CRect& rect, CString& line1, CString& line2) override;
    void Paint(CDC* pDC, const CRect& rect) override;
    BOOL OnLButtonDown(UINT nFlags, int x, int y) override;
    void ActivateRow(int nRow) override;
    BOOL OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) override;

    void DrawRows(CDC* pDC, const CRect& rect);
    void DrawRow(CDC* pDC, int nRow, const CRect& rect, BOOL bFocused);
    // The two lines of drawn row i (0 header ... 6 comment).
    void GetRowTexts(CDC* pDC, int nRow, const CRect& rect, CString& line1, CString& line2);
    void GetSavePathTexts(CDC* pDC, const CRect& rect, CString& line1, CString& line2);
    void GetSizeTexts(CString& line1, CString& line2);
    void GetCommentTexts(CDC* pDC, const CRect& rect, CString& line1, CString& line2);
    void GetHashTexts(CDC* pDC, const CRect& rect, CString& line1, CString& line2);

    BOOL m_bHashInTwo = FALSE;  // the last GetRowTexts of row 3 broke the hash in two
};
