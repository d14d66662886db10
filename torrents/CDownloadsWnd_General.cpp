/*
 * Draws the General tab as seven two-line rows and answers taps, keys and the pane menu on it.
 * Paint draws the base, then DrawRows, which skips the rows scrolled away and draws the rest with
 * DrawRow. DrawRow takes both lines from GetRowTexts, which hands each row to a helper that reads
 * the shown download (m_pDownload) and, where text is long, splits or halves it to the row's
 * width. GetHashTexts leaves m_bHashInTwo for the DrawRow call that asked for row 3, so a row's
 * texts must be fetched before its fonts are picked.
 */
#include "torrents/CDownloadsWnd_General.h"

#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "framework/qvUtils.h"
#include "drawing/qvPNGIcons.h"
#include "res/resource.h"
#include "torrents/CDownloadsWnd.h"
#include "torrents/CDownloadsWnd_Text.h"

CDownloadsWnd_General::CDownloadsWnd_General()
{
    m_nRows = 7;
    m_bHeaderScrolls = TRUE;
}

CDownloadsWnd_General::~CDownloadsWnd_General() = default;

void CDownloadsWnd_General::GetHeaderLines(CDC* pDC, const CRect& rect, CString& line1, CString& line2)
{
    CDownloadsWnd_Base::GetHeaderLines(pDC, rect, line1, line2);
}

void CDownloadsWnd_General::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
    DrawRows(pDC, rect);
}

void CDownloadsWnd_General::DrawRows(CDC* pDC, const CRect& rect)
{
    // Row 0, the header, is scrolled like any other row: skip counts it too.
    CRect row(rect.left, rect.top, rect.right, rect.top + m_nRowHeight);
    int skip = GetScrollPosition();
    const int barTop = rect.bottom - GetTabBarHeight();
    for (int i = 0; i < 7; ++i) {
        if (skip > 0) {
            --skip;
            continue;
        }
        // A row that would reach into the tab bar is not drawn at all, and nor is any row after
        // it.
        if (row.bottom > barTop)
            break;
        // Focus counts one behind the drawn row, so m_nFocus 0 highlights drawn row 1.
        DrawRow(pDC, i, row, i == m_nFocus + 1);
        row.OffsetRect(0, m_nRowHeight);
    }
}

void CDownloadsWnd_General::DrawRow(CDC* pDC, int nRow, const CRect& rect, BOOL bFocused)
{
    if (bFocused || nRow == 0)
        DrawRowBox(pDC, rect, TRUE);
    CString line1, line2;
    GetRowTexts(pDC, nRow, rect, line1, line2);
    CFont* pOld = pDC->SelectObject(nRow == 0 ? &g_Interface.m_fontBold : &g_Interface.m_fontNormal);
    COLORREF oldColor = pDC->SetTextColor(RGB(255, 255, 255));
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    const int h = rect.Height();

    auto lineY = [&](const CString& text, int centre) { return centre - pDC->GetTextExtent(text).cy / 2; };
    // The text's vertical centre: a lone line sits at half height, two lines at one and three
    // quarters. For example, h 40 gives centres 20, or 10 and 30.
    int upper = line2.IsEmpty() ? rect.top + h / 2 : rect.top + h / 4;
    int lower = rect.bottom - h / 4;

    // Rows 0, 1 and 6 show an icon, centred vertically, with left-aligned text after it. The clip
    // rectangle keeps the text from running past the row's right edge.
    if (nRow == 0 || nRow == 1 || nRow == 6) {
        int s = 0;
        UINT icon;
        if (nRow == 0)
            icon = GetStatusIcon(&s);
        else
            icon = g_PNGIcons.GetIconId(nRow == 1 ? ICON_FOLDER : ICON_COMMENT, 16, &s);
        DrawIcon(pDC, icon, rect.left + ScaleX(4), rect.top + h / 2 - s / 2, s);
        int x = rect.left + ScaleX(4) + s + ScaleX(2);
        CRect clip(x, rect.top, rect.right, rect.bottom);
        pDC->ExtTextOut(x, lineY(line1, upper), ETO_CLIPPED, &clip, line1, nullptr);
        if (!line2.IsEmpty())
            pDC->ExtTextOut(x, lineY(line2, lower), ETO_CLIPPED, &clip, line2, nullptr);
    } else {
        // Centred lines; one too wide for the row ends in "..." inside it
        // (the hash never does: GetRowTexts breaks it in two instead).
        const int room = rect.Width() - ScaleX(8);
        auto centred = [&](const CString& text, int centre) {
            CString shown = FitRowName(pDC, text, room);
            CSize e = pDC->GetTextExtent(shown);
            pDC->ExtTextOut(rect.left + (rect.Width() - e.cx) / 2, centre - e.cy / 2, ETO_CLIPPED, &rect, shown,
                            nullptr);
        };
        const bool hashInTwo = nRow == 3 && m_bHashInTwo;
        // The font is picked after GetRowTexts so that it can read m_bHashInTwo. A split hash is
        // small on both lines. Row 2's first line is normal, and every other first line is a bold
        // title.
        pDC->SelectObject(hashInTwo ? &g_Interface.m_fontSmall
                                    : (nRow == 2 ? &g_Interface.m_fontNormal : &g_Interface.m_fontBold));
        centred(line1, upper);
        if (!line2.IsEmpty()) {
            pDC->SelectObject(nRow == 3 ? &g_Interface.m_fontSmall : &g_Interface.m_fontNormal);
            centred(line2, lower);
        }
    }
    DrawSeparator(pDC, rect.left, rect.top, rect.right, rect.bottom, FALSE);
    // The DC's mode, colour and font go back in reverse order, so the caller's DC is left as it
    // was.
    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(oldColor);
    pDC->SelectObject(pOld);
}

void CDownloadsWnd_General::GetRowTexts(CDC* pDC, int nRow, const CRect& rect, CString& line1, CString& line2)
{
    // Both lines are emptied first. Without a download, rows 4 and 5 keep only their title, and
    // the helpers that return early leave blanks.
    line1.Empty();
    line2.Empty();
    qvDownload* dl = m_pDownload.m_pObject;
    switch (nRow) {
    case 0: GetHeaderLines(pDC, rect, line1, line2); break;
    case 1: GetSavePathTexts(pDC, rect, line1, line2); break;
    case 2: GetSizeTexts(line1, line2); break;
    case 3: GetHashTexts(pDC, rect, line1, line2); break;
    case 4:
        line1.LoadString(IDS_GENERAL_CREATED_ON);
        if (dl)
            line2 = dl->GetCreationDateText();
        break;
    case 5:
        line1.LoadString(IDS_GENERAL_CREATED_BY);
        if (dl)
            line2 = dl->m_strCreatedBy;
        break;
    case 6: GetCommentTexts(pDC, rect, line1, line2); break;
    default: break;
    }
}

void CDownloadsWnd_General::GetSavePathTexts(CDC* pDC, const CRect& rect, CString& line1, CString& line2)
{
    qvDownload* dl = m_pDownload.m_pObject;
    CString text;
    if (dl) {
        text = dl->m_strSavePath;
        // A download of one file (or none) adds that file's path to the save path, so the row
        // names the file itself. A multi-file download shows only the folder.
        if (dl->GetFileCount() <= 1)
            text += dl->GetFilePath(0);
    }
    CFont* pOld = pDC->SelectObject(&g_Interface.m_fontNormal);
    int s = 0;
    GetStatusIcon(&s);
    // The width given for splitting is the row less ScaleX(8) and the status icon's size s.
    SplitTwoLines(pDC, text, rect.Width() - ScaleX(8) - s, line1, line2);
    pDC->SelectObject(pOld);
}

// The title over the hash; when the hash is wider than the row in the small
// font, its two halves take both lines instead, so that every character of
// it stays readable (it is the download's only identity).
void CDownloadsWnd_General::GetHashTexts(CDC* pDC, const CRect& rect, CString& line1, CString& line2)
{
    // Cleared first, so a split from an earlier paint or a narrower row does not last.
    m_bHashInTwo = FALSE;
    line1.LoadString(IDS_GENERAL_HASH);
    qvDownload* dl = m_pDownload.m_pObject;
    if (!dl)
        return;
    line2 = dl->m_strInfoHash;
    // Measured in the small font because DrawRow draws the hash in it.
    CFont* pOld = pDC->SelectObject(&g_Interface.m_fontSmall);
    if (pDC->GetTextExtent(line2).cx > rect.Width() - ScaleX(8) && line2.GetLength() > 1) {
        // The first line gets the extra character: for example, 40 characters split 20/20, and 41
        // split 21/20.
        const int half = (line2.GetLength() + 1) / 2;
        line1 = line2.Left(half);
        line2 = line2.Mid(half);
        m_bHashInTwo = TRUE;
    }
    pDC->SelectObject(pOld);
}

void CDownloadsWnd_General::GetSizeTexts(CString& line1, CString& line2)
{
    qvDownload* dl = m_pDownload.m_pObject;
    if (!dl)
        return;
    CString format;
    format.LoadString(IDS_GENERAL_SIZE_FORMAT);
    line1.Format(format, (LPCWSTR)FormatByteSize(dl->GetTotalSize()), (LPCWSTR)FormatByteSize(dl->GetTotalDone()),
                 static_cast<int>(dl->GetProgress() * 100));
    format.LoadString(IDS_GENERAL_PIECES_FORMAT);
    line2.Format(format, dl->m_nNumPieces, (LPCWSTR)FormatByteSize(dl->m_nPieceLength), dl->GetLastPiecesHave());
}

void CDownloadsWnd_General::GetCommentTexts(CDC* pDC, const CRect& rect, CString& line1, CString& line2)
{
    CString text = m_pDownload.m_pObject ? m_pDownload.m_pObject->m_strComment : CString();
    CFont* pOld = pDC->SelectObject(&g_Interface.m_fontNormal);
    int s = 0;
    GetStatusIcon(&s);
    SplitTwoLines(pDC, text, rect.Width() - ScaleX(8) - s, line1, line2);
    pDC->SelectObject(pOld);
}

BOOL CDownloadsWnd_General::OnLButtonDown(UINT nFlags, int x, int y)
{
    // The base handler gets the tap first; a nonzero return there means it was used, and the row
    // logic is skipped.
    if (CDownloadsWnd_Base::OnLButtonDown(nFlags, x, y))
        return 1;
    int row = 0;
    if (HitTestRow(x, y, &row)) {
        m_nFocus = row;
        ActivateRow(row);
    }
    return 0;
}

void CDownloadsWnd_General::ActivateRow(int nRow)
{
    // nRow is in the focus numbering, one below the drawn row index.
    CDownloadsWnd_Base::ActivateRow(nRow);
    if (nRow == 0)
        g_DownloadsWnd.MoveStorage();
    else if (nRow == 5)
        g_DownloadsWnd.EditComment();
}

BOOL CDownloadsWnd_General::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nRepCnt;
    (void)nFlags;
    return KeyB(nChar);
}

void CDownloadsWnd_General::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)bSysMenu;
    // A false return means this popup is not the pane menu, and it is left alone.
    if (!BeginPaneMenu(pPopupMenu, nIndex))
        return;
    AppendPaneItem(pPopupMenu, 32822, 2024);
    AppendPaneItem(pPopupMenu, 32823, 2025);
    AppendPaneItem(pPopupMenu, 0, 0);
    EndPaneMenu(pPopupMenu, 0);
}
