/*
 * Shows the selected download's transfer figures as seven two-line rows. Row 0 repeats the header
 * lines beside a status icon, and rows 1 to 6 pair a label with a value read from the download.
 * DrawRows skips the rows scrolled out of view and hands each visible one to DrawRow, which takes
 * its texts from GetRowTexts. Focus codes run one below the drawn rows, so focus 2 highlights row
 * 3; activating 2 or 3 sets a rate limit.
 */
#include "torrents/CDownloadsWnd_Transfers.h"

#include "framework/qvBase64Coder.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "framework/qvUtils.h"
#include "drawing/qvPNGIcons.h"
#include "res/resource.h"
#include "torrents/CDownloadsWnd_Text.h"
#include "torrents/CDownloadsWnd.h"

CDownloadsWnd_Transfers::CDownloadsWnd_Transfers()
{
    // Seven rows, matching what DrawRows draws; the header scrolls with them.
    m_nRows = 7;
    m_bHeaderScrolls = TRUE;
}

CDownloadsWnd_Transfers::~CDownloadsWnd_Transfers() = default;

void CDownloadsWnd_Transfers::GetHeaderLines(CDC* pDC, const CRect& rect, CString& line1, CString& line2)
{
    CDownloadsWnd_Base::GetHeaderLines(pDC, rect, line1, line2);
}

void CDownloadsWnd_Transfers::Paint(CDC* pDC, const CRect& rect)
{
    CDownloadsWnd_Base::Paint(pDC, rect);
    DrawRows(pDC, rect);
}

void CDownloadsWnd_Transfers::DrawRows(CDC* pDC, const CRect& rect)
{
    CRect row(rect.left, rect.top, rect.right, rect.top + m_nRowHeight);
    // A scroll position of 2 skips rows 0 and 1, so row 2 is drawn at the top.
    int n = GetScrollPosition();
    // A row whose bottom would pass the point 24 scaled pixels above the bottom ends the drawing.
    const int limit = rect.bottom - ScaleY(24);
    for (int i = 0; i < 7; ++i) {
        if (n > 0) {
            --n;
            continue;
        }
        if (row.bottom > limit)
            break;
        // Focus -1 marks row 0, focus 0 marks row 1, and so on.
        DrawRow(pDC, row, i, i == m_nFocus + 1);
        row.OffsetRect(0, m_nRowHeight);
    }
}

void CDownloadsWnd_Transfers::DrawRow(CDC* pDC, const CRect& rect, int nRow, BOOL bFocused)
{
    // Row 0 always gets its box; other rows get one only when focused.
    if (bFocused || nRow == 0)
        DrawRowBox(pDC, rect, TRUE);
    CString label, value;
    GetRowTexts(pDC, rect, nRow, label, value);
    CFont* pOld = pDC->SelectObject(nRow == 0 ? &g_Interface.m_fontBold : &g_Interface.m_fontNormal);
    COLORREF oldColor = pDC->SetTextColor(RGB(255, 255, 255));
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    const int h = rect.Height();
    // A row without a value centres its label; otherwise the label and value sit on the quarter
    // and three-quarter heights.
    const int upper = value.IsEmpty() ? rect.top + h / 2 : rect.top + h / 4;
    const int lower = rect.bottom - h / 4;
    CRect clip(rect);

    if (nRow == 0) {
        int s = 0;
        UINT icon = GetStatusIcon(&s);
        DrawIcon(pDC, icon, rect.left + ScaleX(4), rect.top + h / 2 - s / 2, s);
        // The text starts 2 scaled pixels past the icon and is clipped from there.
        int x = rect.left + ScaleX(4) + s + ScaleX(2);
        clip.left = x;
        pDC->ExtTextOut(x, upper - pDC->GetTextExtent(label).cy / 2, ETO_CLIPPED, &clip, label, nullptr);
        if (!value.IsEmpty())
            pDC->ExtTextOut(x, lower - pDC->GetTextExtent(value).cy / 2, ETO_CLIPPED, &clip, value, nullptr);
    } else {
        if (nRow == 3 || nRow == 4) {
            int s = 0;
            // The two rate rows get a state icon: row 3 the runnable one, row 4 the completed one.
            UINT icon = g_PNGIcons.GetIconId(nRow == 3 ? ICON_STATE_RUNNABLE : ICON_STATE_COMPLETED, 16, &s);
            DrawIcon(pDC, icon, rect.left + ScaleX(4), rect.top + h / 2 - s / 2, s);
        }
        // A centred line too wide for the row ends in "..." inside it.
        const int room = rect.Width() - ScaleX(8);
        pDC->SelectObject(&g_Interface.m_fontBold);
        label = FitRowName(pDC, label, room);
        CSize e1 = pDC->GetTextExtent(label);
        pDC->ExtTextOut(rect.left + (rect.Width() - e1.cx) / 2, upper - e1.cy / 2, ETO_CLIPPED, &clip, label, nullptr);
        if (!value.IsEmpty()) {
            // The download-rate value uses the small font; the other values use the normal one.
            pDC->SelectObject(nRow == 3 ? &g_Interface.m_fontSmall : &g_Interface.m_fontNormal);
            value = FitRowName(pDC, value, room);
            CSize e2 = pDC->GetTextExtent(value);
            pDC->ExtTextOut(rect.left + (rect.Width() - e2.cx) / 2, lower - e2.cy / 2, ETO_CLIPPED, &clip, value,
                            nullptr);
        }
    }
    DrawSeparator(pDC, rect.left, rect.top, rect.right, rect.bottom, FALSE);
    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(oldColor);
    pDC->SelectObject(pOld);
}

void CDownloadsWnd_Transfers::GetRowTexts(CDC* pDC, const CRect& rect, int nRow, CString& label, CString& value)
{
    label.Empty();
    value.Empty();
    if (nRow == 0) {
        GetHeaderLines(pDC, rect, label, value);
        return;
    }
    // Entry 0 is unused because row 0 takes its texts from the header.
    static const UINT kLabels[7] = {0, 3031, 3032, 3033, 3038, 3014, 3040};
    if (nRow < 1 || nRow > 6)
        return;
    label = qvBase64Coder::LoadEncodedString(kLabels[nRow]);
    qvDownload* dl = m_pDownload.m_pObject;
    // With no download the row shows its label alone.
    if (!dl)
        return;
    switch (nRow) {
    case 1:
        // Status first, then the total downloaded, with the total uploaded in brackets.
        value.Format(L"%s - %s (%s)", (LPCWSTR)g_DownloadsWnd.GetStatusText(dl),
                     (LPCWSTR)FormatByteSize(dl->GetTotalDownloaded()), (LPCWSTR)FormatByteSize(dl->GetTotalUploaded()));
        break;
    case 2: {
        CString left = g_DownloadsWnd.GetTimeLeftText(dl);
        if (left.IsEmpty())
            left.LoadString(IDS_NOT_AVAILABLE);
        // Active time first, then the time left in brackets, or the not-available text when
        // GetTimeLeftText returns nothing.
        value.Format(L"%s ( %s )", (LPCWSTR)FormatDuration(static_cast<DWORD>(dl->GetActiveTime())), (LPCWSTR)left);
        break;
    }
    case 3:
    case 4: {
        INT64 rate = static_cast<INT64>(nRow == 3 ? dl->GetDownloadRate() : dl->GetUploadRate());
        int limit = nRow == 3 ? dl->GetDownloadLimit() : dl->GetUploadLimit();
        // A negative limit shows string 3034 in place of a limit value.
        if (limit < 0)
            value.Format(L"%s/s (%s)", (LPCWSTR)FormatByteSize(rate), (LPCWSTR)qvBase64Coder::LoadEncodedString(3034));
        else
            value.Format(L"%s/s (%s/s)", (LPCWSTR)FormatByteSize(rate), (LPCWSTR)FormatByteSize(limit));
        break;
    }
    // GetNumPeers first, with GetListPeers in brackets; row 6 does the same for seeds.
    case 5: value.Format(L"%d (%d)", dl->GetNumPeers(), dl->GetListPeers()); break;
    case 6: value.Format(L"%d (%d)", dl->GetNumSeeds(), dl->GetListSeeds()); break;
    default: break;
    }
}

BOOL CDownloadsWnd_Transfers::OnLButtonDown(UINT nFlags, int x, int y)
{
    // The base handler gets the tap first; only when it declines does a hit row take focus and
    // activate.
    if (CDownloadsWnd_Base::OnLButtonDown(nFlags, x, y))
        return 1;
    int row = 0;
    if (HitTestRow(x, y, &row)) {
        m_nFocus = row;
        ActivateRow(row);
    }
    return 0;
}

void CDownloadsWnd_Transfers::ActivateRow(int nRow)
{
    CDownloadsWnd_Base::ActivateRow(nRow);
    // Focus 2 is drawn row 3, the download rate, and focus 3 is row 4, the upload rate;
    // SetRateLimit gets 0 for the first and 1 for the second.
    if (nRow == 2)
        g_DownloadsWnd.SetRateLimit(0);
    else if (nRow == 3)
        g_DownloadsWnd.SetRateLimit(1);
}

BOOL CDownloadsWnd_Transfers::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nRepCnt;
    (void)nFlags;
    return KeyB(nChar);
}

void CDownloadsWnd_Transfers::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)bSysMenu;
    if (!BeginPaneMenu(pPopupMenu, nIndex))
        return;
    AppendPaneItem(pPopupMenu, 32825, 2026);
    AppendPaneItem(pPopupMenu, 32826, 2027);
    AppendPaneItem(pPopupMenu, 0, 0);
    EndPaneMenu(pPopupMenu, 1);
}
