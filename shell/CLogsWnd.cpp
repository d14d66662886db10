/*
 * Keeps the log lines for the Logs screen, wraps them into rows, paints them bottom-up above a tab
 * bar, and moves focus and scroll position for keys, taps and the scroll bar. AddLine appends a
 * CTextLine with zero rows. The next paint wraps only such lines, or every line when m_bRewrap was
 * set by construction, a resize, a setting change or a drop of old lines, and adds their rows to
 * m_nTotalRows. That total and m_nScrollPos drive both the scroll bar, through UpdateScroll, and
 * where DrawLines places the newest line. DrawFrame records the icon rectangles that taps are
 * tested against, so tab hit tests work only after a paint.
 */
#include "shell/CLogsWnd.h"

#include <cstring>

#include "app/qvxOptions.h"
#include "framework/qvBase64Coder.h"
#include "framework/qvDraw.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "shell/COptionsWnd.h"
#include "shell/qvxSkin.h"

namespace {

// Once the list holds this many lines, AddLine drops the oldest kDropLines before appending, so
// 961 lines remain after a drop (1024 - 64 + 1).
const int kMaxLines = 1024;
const int kDropLines = 64;

// Maps a tab bar icon's focus code to the screen it opens; any other focus, such as a text row,
// gives -1, which ActivateFocus ignores.
int ScreenOfFocus(int nFocus)
{
    switch (nFocus) {
    case FOCUS_HOME_ICON: return SCREEN_HOME;
    case FOCUS_TORRENTS_ICON: return SCREEN_TORRENTS;
    case FOCUS_LOGS_ICON: return SCREEN_LOGS;
    case FOCUS_OPTIONS_ICON: return SCREEN_OPTIONS;
    default: return -1;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// CTextLine

CTextLine::CTextLine(int nLevel, LPCWSTR pszText)
    : m_strText(pszText ? pszText : L""), m_pRowLengths(nullptr), m_nRows(0), m_nLevel(nLevel)
{
}

CTextLine::~CTextLine()
{
    delete[] m_pRowLengths;
}

// Grows the row-length array by one, copying the old entries into a fresh block, so m_pRowLengths
// holds exactly m_nRows entries.
void CTextLine::AddBreak(int nLength)
{
    int* pRows = new int[static_cast<size_t>(m_nRows) + 1];
    if (m_nRows)
        std::memcpy(pRows, m_pRowLengths, sizeof(int) * static_cast<size_t>(m_nRows));
    pRows[m_nRows] = nLength;
    delete[] m_pRowLengths;
    m_pRowLengths = pRows;
    ++m_nRows;
}

// Frees the previous rows first, so a rewrap starts from nothing. Example with nChars 10 and "aaaa
// bbbb cccc": the blanks at 4 and 9 fit; at the end 14 - 0 exceeds 10, so a row of 9 ends at blank
// 9, and the rest gives " cccc" of 5, for 2 rows.
int CTextLine::WrapText(int nChars)
{
    delete[] m_pRowLengths;
    m_pRowLengths = nullptr;
    m_nRows = 0;
    const int length = m_strText.GetLength();
    LPCWSTR text = m_strText;
    int rowStart = 0;
    int prevBlank = -1;
    // The loop runs to i == length so that the end of the text is tested like a blank.
    for (int i = 0; i <= length; ++i) {
        if (i < length && text[i] != L' ')
            continue;
        // At a blank or at the end: a row grown too long ends at the blank
        // before, and the next row starts with that blank.
        if (i - rowStart > nChars && prevBlank > rowStart) {
            AddBreak(prevBlank - rowStart);
            rowStart = prevBlank;
        }
        prevBlank = i;
    }
    // The remainder, which is the whole text when nothing broke, so even an empty text gives one
    // row of length 0.
    AddBreak(length - rowStart);
    return m_nRows;
}

void CTextLine::Draw(CDC* pDC, const RECT& rcLastRow, int nLimit)
{
    const int height = rcLastRow.bottom - rcLastRow.top;
    int start = 0;
    for (int k = 0; k < m_nRows; ++k) {
        int len = m_pRowLengths[k];
        CRect rc(rcLastRow);
        // Row k sits (m_nRows - 1 - k) row heights above the last row; with 3 rows of height 12,
        // row 0 moves up 24.
        rc.OffsetRect(0, -(m_nRows - 1 - k) * height);
        // The length check keeps a row from reading past the text; rows pushed down to the limit
        // by scrolling are not drawn.
        if (rc.bottom < nLimit && start + len <= m_strText.GetLength())
            pDC->ExtTextOut(rc.left + 2, rc.top, ETO_CLIPPED, &rc, static_cast<LPCWSTR>(m_strText) + start,
                            static_cast<UINT>(len), nullptr);
        start += len;
    }
}

// ---------------------------------------------------------------------------
// CLogsWnd

CLogsWnd::CLogsWnd()
    : m_clrLevels{RGB(255, 255, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(192, 192, 192), RGB(0, 0, 255)},
      m_nFocus(FOCUS_HOME_ICON),
      m_nScrollPos(0),
      m_nTotalRows(0),
      m_nCharWidth(0),
      m_nLineHeight(0),
      m_bRewrap(TRUE)
{
}

CLogsWnd::~CLogsWnd()
{
    // Without repaint, the scroll bar is left alone.
    Clear(FALSE);
}

int CLogsWnd::GetLineCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return static_cast<int>(m_Lines.size());
}

CTextLine* CLogsWnd::GetLine(int nIndex)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return nIndex >= 0 && nIndex < static_cast<int>(m_Lines.size()) ? m_Lines[static_cast<size_t>(nIndex)] : nullptr;
}

void CLogsWnd::AddLine(int nLevel, LPCWSTR pszText)
{
    if (!g_Options.bVerbose)
        return;
    if (nLevel == 3 && !g_Options.bDebug)
        return;
    CString text;
    if (g_Options.bShowTimeStamp) {
        SYSTEMTIME st{};
        GetLocalTime(&st);
        text.Format(L"[%.2i:%.2i:%.2i] %s", static_cast<int>(st.wHour), static_cast<int>(st.wMinute),
                    static_cast<int>(st.wSecond), pszText ? pszText : L"");
    } else {
        text = pszText ? pszText : L"";
    }

    // Only the list change is locked; the text is filtered and formatted before.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (m_Lines.size() > static_cast<size_t>(kMaxLines - 1)) {
        for (int i = 0; i < kDropLines; ++i)
            delete m_Lines[static_cast<size_t>(i)];
        m_Lines.erase(m_Lines.begin(), m_Lines.begin() + kDropLines);
        // The dropped lines' rows are still counted in m_nTotalRows, so the next paint rewraps and
        // recounts every line.
        m_bRewrap = TRUE;
    }
    // A new line has m_nRows 0, which makes DrawLines wrap it and add its rows to the total at the
    // next paint.
    m_Lines.push_back(new CTextLine(nLevel, text));
    qvxSkin::InvalidateView(TRUE);
}

void CLogsWnd::Clear(BOOL bRepaint)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        for (CTextLine* pLine : m_Lines)
            delete pLine;
        m_Lines.clear();
        // Gives back the vector's capacity as well as emptying it.
        m_Lines.shrink_to_fit();
        m_nTotalRows = 0;
        m_nScrollPos = 0;
    }
    if (bRepaint) {
        // Before the first paint m_nLineHeight is 0, so only position 0 is written.
        UpdateScroll(TRUE);
        qvxSkin::InvalidateView(TRUE);
    }
}

// ---------------------------------------------------------------------------
// Layout and scrolling

void CLogsWnd::SetClientRect(const RECT& rc)
{
    m_rcClient = rc;
    // The page is recomputed from the new height now; the rows are rewrapped only at the next
    // paint.
    UpdateScroll(TRUE);
    m_bRewrap = TRUE;
}

void CLogsWnd::OnSize(UINT, int, int)
{
    SetClientRect(qvxSkin::GetViewClientRect());
}

BOOL CLogsWnd::OnSettingChange(UINT, LPCTSTR)
{
    UpdateScroll(TRUE);
    m_bRewrap = TRUE;
    return 1;
}

void CLogsWnd::UpdateScroll(BOOL bFull)
{
    CWnd* pView = qvxSkin::GetView();
    if (!pView)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // The page is the whole rows in the client height. Example: 200 pixels, 20 per row, 35 rows
    // gives nMax 44 and nPage 10, so the bar's largest position is 44 - 10 + 1 = 35, the end.
    if (bFull && m_nLineHeight >= 1) {
        int page = m_rcClient.Height() / m_nLineHeight;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = page + m_nTotalRows - 1;
        si.nPage = page > 0 ? static_cast<UINT>(page) : 0;
    } else {
        si.fMask = SIF_POS;
    }
    si.nPos = m_nScrollPos;
    pView->SetScrollInfo(SB_VERT, &si, TRUE);
}

BOOL CLogsWnd::OnVScroll(UINT nSBCode, UINT, CScrollBar*)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CWnd* pView = qvxSkin::GetView();
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (pView)
        pView->GetScrollInfo(SB_VERT, &si, SIF_ALL);
    int page = static_cast<int>(si.nPage);
    int pos = si.nPos;
    switch (nSBCode) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    // A page moves one row less than the page, so one row stays in view.
    case SB_PAGEUP: pos -= page - 1; break;
    case SB_PAGEDOWN: pos += page - 1; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = si.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    // SB_BOTTOM lands one row short of m_nTotalRows, the value that shows the end.
    case SB_BOTTOM: pos = m_nTotalRows - 1; break;
    default: break;
    }
    if (pos > m_nTotalRows)
        pos = m_nTotalRows;
    if (pos < 0)
        pos = 0;
    m_nScrollPos = pos;
    if (pView)
        pView->SetScrollPos(SB_VERT, pos, TRUE);
    qvxSkin::InvalidateView(TRUE);
    return 1;
}

// ---------------------------------------------------------------------------
// Painting

void CLogsWnd::OnPaint(CDC* pDC, const RECT& rcClient)
{
    m_rcClient = rcClient;
    CRect area(rcClient);
    // The bottom 24 scaled pixels belong to the tab bar that DrawFrame paints.
    area.bottom -= ScaleY(24);
    DrawLines(pDC, area);
    // A negative pending focus (an icon code) left by OnLButtonDown or ActivateFocus is taken over
    // once and reset to 0.
    if (g_Options.m_nPendingFocus < 0) {
        m_nFocus = g_Options.m_nPendingFocus;
        g_Options.m_nPendingFocus = 0;
    }
    DrawFrame(pDC, rcClient);
}

void CLogsWnd::DrawLines(CDC* pDC, const RECT& rcArea)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    CFont* pOldFont = pDC->SelectObject(&g_Interface.m_fontNormal);
    // Rows are sized from the letter X: its width sets characters per row, its height the row
    // height the scroll math uses; 240 pixels at 8 per X gives 30 characters.
    CSize x = pDC->GetTextExtent(L"X", 1);
    m_nCharWidth = x.cx;
    m_nLineHeight = x.cy;

    int charsPerRow = m_nCharWidth > 0 ? (rcArea.right - rcArea.left) / m_nCharWidth : 0;
    const int oldTotal = m_nTotalRows;
    BOOL bWrapped = FALSE;
    if (m_bRewrap)
        m_nTotalRows = 0;
    for (CTextLine* pLine : m_Lines)
        if (m_bRewrap || pLine->m_nRows == 0) {
            m_nTotalRows += pLine->WrapText(charsPerRow);
            bWrapped = TRUE;
        }
    // Showing the end, the view follows the new lines.
    if (m_nScrollPos >= oldTotal)
        m_nScrollPos = m_nTotalRows;
    if (bWrapped)
        UpdateScroll(TRUE);
    m_bRewrap = FALSE;

    int nOldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF clrOld = pDC->GetTextColor();
    CRect rcText(rcArea);
    rcText.DeflateRect(ScaleX(4), 0);
    const int limit = rcArea.bottom - ScaleY(8);
    // At position == total the newest line's last row ends 16 scaled pixels above the area bottom;
    // each step back lowers every line by a row. Example: total 35, position 30, rows of 20: the
    // newest line ends 84 pixels below the area bottom and the limit skips it.
    int lastBottom = rcArea.bottom + (m_nTotalRows - m_nScrollPos) * m_nLineHeight - ScaleY(16);
    for (size_t i = m_Lines.size(); i-- > 0;) {
        CTextLine* pLine = m_Lines[i];
        // Walking from newest to oldest, drawing stops at the first line whose last row would
        // start at or above the area's top.
        if (lastBottom - m_nLineHeight <= rcArea.top)
            break;
        // Levels outside 0..4 take level 1's colour; level 3 lines exist only with debug logging.
        int level = pLine->m_nLevel >= 0 && pLine->m_nLevel < 5 ? pLine->m_nLevel : 1;
        pDC->SetTextColor(m_clrLevels[level]);
        CRect rcRow(rcText.left, lastBottom - m_nLineHeight, rcText.right, lastBottom);
        pLine->Draw(pDC, rcRow, limit);
        lastBottom -= pLine->m_nRows * m_nLineHeight;
    }
    pDC->SetTextColor(clrOld);
    pDC->SetBkMode(nOldMode);
    pDC->SelectObject(pOldFont);
}

void CLogsWnd::DrawFrame(CDC* pDC, const RECT& rc)
{
    CRect bar(rc.left + ScaleX(4), rc.bottom - ScaleY(24), rc.right, rc.bottom);
    DrawGradientLine(pDC->GetSafeHdc(), bar.left, bar.top, bar.right, bar.bottom, TRUE, g_Interface.m_clrAccent,
                     g_Interface.m_clrFaceLight, BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 128));
    // Fills m_rcScreenIcons and m_rcTitle, which HitTestScreenIcons reads.
    DrawScreenTabBar(pDC, bar, 3003, m_nFocus, m_rcScreenIcons, &m_rcTitle);
}

// ---------------------------------------------------------------------------
// Input

int CLogsWnd::HitTestScreenIcons(int x, int y)
{
    // Before the first paint the rectangles are empty, and every point gives 0.
    for (int i = 0; i < 4; ++i)
        if (m_rcScreenIcons[i].PtInRect(CPoint(x, y)))
            return g_nScreenIconFocus[i];
    return 0;
}

BOOL CLogsWnd::OnLButtonDown(UINT, int x, int y)
{
    // Only taps inside the client and below the tab bar's top edge are handled; others return 0.
    if (!m_rcClient.PtInRect(CPoint(x, y)) || y <= m_rcClient.bottom - ScaleY(24))
        return 0;
    int code = HitTestScreenIcons(x, y);
    if (!code)
        return 0;
    // Another screen's icon moves the focus there and switches screens; the Logs icon only
    // repaints.
    if (code != FOCUS_LOGS_ICON) {
        m_nFocus = code;
        g_Options.m_nPendingFocus = code;
        g_Skin.SetCurrentScreen(ScreenOfFocus(code));
    } else {
        qvxSkin::InvalidateView(TRUE);
    }
    // Either way the pending focus becomes this screen's focus, which OnPaint takes over only when
    // it is an icon code.
    g_Options.m_nPendingFocus = m_nFocus;
    qvxSkin::InvalidateView(TRUE);
    qvxSkin::RelayoutView();
    return 1;
}

void CLogsWnd::ActivateFocus()
{
    int screen = ScreenOfFocus(m_nFocus);
    if (screen < 0)
        return;
    g_Skin.SetCurrentScreen(screen);
    // Staying on the Logs screen needs no pending focus or relayout.
    if (screen == SCREEN_LOGS)
        return;
    g_Options.m_nPendingFocus = m_nFocus;
    qvxSkin::InvalidateView(TRUE);
    qvxSkin::RelayoutView();
}

BOOL CLogsWnd::OnKeyDown(UINT nChar, UINT, UINT)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // A negative focus is a tab bar icon; zero or more is a text row, kept equal to the scroll
    // position by the Up and Down cases.
    const BOOL bIcon = m_nFocus < 0;
    switch (nChar) {
    case VK_RETURN:
        if (bIcon)
            ActivateFocus();
        break;
    case VK_LEFT:
        // Left steps one code down, except that Home wraps to Options and Logs goes to Torrents;
        // Right mirrors this.
        if (bIcon)
            m_nFocus = m_nFocus == FOCUS_HOME_ICON   ? FOCUS_OPTIONS_ICON
                       : m_nFocus == FOCUS_LOGS_ICON ? FOCUS_TORRENTS_ICON
                                                     : m_nFocus - 1;
        break;
    case VK_RIGHT:
        if (bIcon)
            m_nFocus = m_nFocus == FOCUS_OPTIONS_ICON      ? FOCUS_HOME_ICON
                       : m_nFocus == FOCUS_TORRENTS_ICON ? FOCUS_LOGS_ICON
                                                         : m_nFocus + 1;
        break;
    case VK_UP:
        if (bIcon) {
            // Up from an icon enters the text at its end, focus and position both at the total; Up
            // at position 0 returns to the Home icon.
            m_nScrollPos = m_nFocus = m_nTotalRows;
        } else if (m_nScrollPos != 0) {
            --m_nScrollPos;
            --m_nFocus;
        } else {
            m_nFocus = FOCUS_HOME_ICON;
        }
        // Only the position is written to the bar; range and page stay as they are.
        UpdateScroll(FALSE);
        break;
    case VK_DOWN:
        // Down from an icon starts at position 0, the empty first page; Down at the end returns to
        // the Home icon.
        if (bIcon) {
            m_nScrollPos = m_nFocus = 0;
        } else if (m_nFocus == m_nTotalRows) {
            m_nFocus = FOCUS_HOME_ICON;
        } else {
            ++m_nScrollPos;
            ++m_nFocus;
        }
        UpdateScroll(FALSE);
        break;
    // Other keys return 0 without repainting.
    default: return 0;
    }
    qvxSkin::InvalidateView(TRUE);
    return 1;
}

// ---------------------------------------------------------------------------
// Menus

void CLogsWnd::AppendLogItems(CMenu* pMenu, BOOL bCheckVerbose)
{
    pMenu->AppendMenu(MF_STRING | (g_Options.bShowTimeStamp ? MF_CHECKED : MF_UNCHECKED), 32858,
                      qvBase64Coder::LoadEncodedString(2028));
    pMenu->AppendMenu(MF_STRING | (g_Options.bAutoScroll ? MF_CHECKED : MF_UNCHECKED), 32859,
                      qvBase64Coder::LoadEncodedString(2029));
    pMenu->AppendMenu(MF_STRING, 32867, qvBase64Coder::LoadEncodedString(2030));
    // Logging shows checked only when the caller asks and verbose logging is on; the tap-and-hold
    // menu passes FALSE.
    pMenu->AppendMenu(MF_STRING | (bCheckVerbose && g_Options.bVerbose ? MF_CHECKED : MF_UNCHECKED), 32868,
                      qvBase64Coder::LoadEncodedString(2032));
}

BOOL CLogsWnd::OnTapAndHold(int x, int y)
{
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return 1;
    AppendLogItems(&menu, FALSE);
    CWnd* pView = qvxSkin::GetView();
    CPoint pt(x, y);
    if (pView) {
        // TrackPopupMenu takes screen coordinates, and the chosen command goes to the view.
        pView->ClientToScreen(&pt);
        menu.TrackPopupMenu(0, pt.x, pt.y, pView);
    }
    menu.DestroyMenu();
    return 1;
}

void CLogsWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL)
{
    // Only the soft key menu is rebuilt; other popups are left as they are.
    if (nIndex != ID_SOFTKEY_MENU || !pPopupMenu)
        return;
    // Empties the menu from the front; the loop also ends if a delete fails, so it cannot spin.
    while (pPopupMenu->GetMenuItemCount() > 0 && pPopupMenu->DeleteMenu(0, MF_BYPOSITION)) {
    }
    AppendLogItems(pPopupMenu, TRUE);
    COptionsWnd::AppendStandardItems(pPopupMenu);
}
