/*
 * Draws and drives the Home screen: four rows (an add or create action picked with arrows, a
 * choice of three screens, the help page, the speed guide) beside or under a strip of session
 * figures. OnPaint recomputes the focus colours and the row height, then draws the strip and the
 * rows, storing the rectangles of the strip image, the action arrows and the screen icons;
 * HitTestRow and the tap handlers read those rectangles, so taps follow the last paint. Keys and
 * taps change m_nFocus, m_nAction and m_nScreenChoice, then repaint. Showing a screen leaves a
 * request in g_Options.m_nPendingFocus, which the next OnPaint turns back into m_nScreenChoice.
 * Adding actions run a modal dialog, then send WM_QVX_ADDTORRENT to the view with kind 0
 * (download) or 1 (seed).
 */
#include "shell/CHomeWnd.h"

#include "dialogs/CFileOpenDlg.h"

#include <algorithm>
#include <vector>

#include "app/qvxLogger.h"
#include "app/qvxDownloads.h"
#include "app/qvxMessages.h"
#include "app/qvxOptions.h"
#include "dialogs/CAddNewTorrentSeeding.h"
#include "dialogs/CCreateTorrentDlg.h"
#include "dialogs/CSpeedGuideDlg.h"
#include "dialogs/CTorrentURLDlg.h"
#include "framework/qvBase64Coder.h"
#include "framework/qvDraw.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "framework/qvUtils.h"
#include "shell/CMainFrame.h"
#include "drawing/qvPNGIcons.h"
#include "drawing/qvxImages.h"
#include "shell/qvxSkin.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);

// A text drawn with its extent as its rectangle (widened by nExtra) at (x, y).
CRect DrawTextAt(CDC* pDC, int x, int y, const CString& text, int nExtra = 0)
{
    // The rectangle is returned so that callers can place the next text below or beside it, as the
    // portrait strip does with rcD.Height() and rcD.Width().
    CSize size = pDC->GetTextExtent(text);
    CRect rc(x, y, x + size.cx + nExtra, y + size.cy);
    qvxSkin::DrawClippedText(pDC, x, y, rc, text);
    return rc;
}

// A text centred horizontally on nCentre with its top at y; its rectangle.
CRect DrawCentredText(CDC* pDC, int nCentre, int y, const CString& text)
{
    CSize size = pDC->GetTextExtent(text);
    // Integer halving: with a centre of 100 and a text 41 wide, x is 80 and the rectangle spans 80
    // to 121.
    int x = nCentre - size.cx / 2;
    CRect rc(x, y, x + size.cx, y + size.cy);
    qvxSkin::DrawClippedText(pDC, x, y, rc, text);
    return rc;
}

// The status strip's figures, all from one copy of the session status, which
// the worker replaces under a lock of its own: painting never waits for the
// worker's queue step.
struct StripTexts {
    CString down, up, totalDown, totalUp, nodes, in;
};

StripTexts FormatStripTexts()
{
    // Taken by value once, so all six figures of one paint come from the same moment.
    const qvxSessionStatus status = g_Downloads.GetSessionStatus();
    StripTexts texts;
    texts.down.Format(L"%s/s", (LPCWSTR)FormatByteSize(static_cast<INT64>(status.download_rate)));
    texts.up.Format(L"%s/s", (LPCWSTR)FormatByteSize(static_cast<INT64>(status.upload_rate)));
    texts.totalDown.Format(L"%s", (LPCWSTR)FormatByteSize(status.total_download));
    texts.totalUp.Format(L"%s", (LPCWSTR)FormatByteSize(status.total_upload));
    // The trailing space keeps the count apart from the text that follows it.
    texts.nodes.Format(L"%i ", status.dht_nodes);
    // Empty without incoming connections, so nothing is drawn in that place.
    texts.in = status.has_incoming_connections ? L"IN" : L"";
    return texts;
}

}  // namespace

// The action row starts at the saved choice; values outside 0 to 3 launch nothing, and GetRowTexts
// masks them into its table.
CHomeWnd::CHomeWnd()
    : m_clrFocusTop(0),
      m_clrFocusBottom(0),
      m_nRowHeight(0),
      m_nFocus(0),
      m_nAction(static_cast<int>(g_Options.dwHomeDLDS)),
      m_nScreenChoice(0)
{
}

CHomeWnd::~CHomeWnd() = default;

// ---------------------------------------------------------------------------
// Layout

CRect CHomeWnd::GetStripArea(const RECT& rc) const
{
    // The strip takes 2*ScaleX(24) on the right in landscape and 2*ScaleY(24) at the bottom in
    // portrait; GetRowsArea and GetPage subtract the same amount, so the three must change
    // together.
    if (qvxSkin::IsLandscape())
        return CRect(rc.right - 2 * ScaleX(24), rc.top + ScaleY(4), rc.right, rc.bottom);
    return CRect(rc.left + ScaleX(4), rc.bottom - 2 * ScaleY(24), rc.right, rc.bottom);
}

CRect CHomeWnd::GetRowsArea(const RECT& rc) const
{
    if (qvxSkin::IsLandscape())
        return CRect(rc.left, rc.top, rc.right - 2 * ScaleX(24), rc.bottom);
    return CRect(rc.left, rc.top, rc.right, rc.bottom - 2 * ScaleY(24));
}

// The screen's resolution is known only once the device is set up, after the
// program's global objects are built: the row height follows it at each layout.
void CHomeWnd::UpdateRowHeight()
{
    // If ScaleY(22) gives 22, each row is 44 pixels high.
    m_nRowHeight = 2 * ScaleY(22);
}

int CHomeWnd::GetPage()
{
    // The row height is refreshed first so that the division uses the current resolution. For a
    // 300-pixel portrait view with unscaled sizes, (300 - 48) / 44 gives 5 rows. A zero row height
    // yields 0 instead of dividing by zero.
    UpdateRowHeight();
    CRect rc = qvxSkin::GetViewClientRect();
    int height = rc.Height();
    if (!qvxSkin::IsLandscape())
        height -= 2 * ScaleY(24);
    return m_nRowHeight > 0 ? height / m_nRowHeight : 0;
}

void CHomeWnd::UpdateScroll()
{
    CWnd* pView = qvxSkin::GetView();
    if (!pView)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // Positions 0 to 3 stand for the four rows, and the page is the number of whole rows that fit;
    // a page of 4 or more leaves nothing to scroll.
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = 3;
    int page = GetPage();
    si.nPage = page > 0 ? static_cast<UINT>(page) : 0;
    pView->SetScrollInfo(SB_VERT, &si, TRUE);
}

void CHomeWnd::OnSize(UINT, int, int)
{
    // A new size can change the page, so the scroll range is set again before the repaint.
    UpdateScroll();
    qvxSkin::InvalidateView(TRUE);
}

BOOL CHomeWnd::OnSettingChange(UINT, LPCTSTR)
{
    UpdateScroll();
    qvxSkin::InvalidateView(TRUE);
    return 1;
}

void CHomeWnd::EnsureFocusVisible()
{
    CWnd* pView = qvxSkin::GetView();
    if (!pView)
        return;
    // Scrolls just far enough to show the focused row: with a page of 2, position 0 and focus 3,
    // the new position is 2, showing rows 2 and 3; focus 0 at position 2 scrolls back to 0.
    int page = GetPage();
    int pos = pView->GetScrollPos(SB_VERT);
    int newPos = pos;
    if (m_nFocus < pos)
        newPos = m_nFocus;
    else if (m_nFocus > pos + page - 1)
        newPos = m_nFocus - page + 1 < 0 ? 0 : m_nFocus - page + 1;
    if (newPos != pos)
        pView->SetScrollPos(SB_VERT, newPos, TRUE);
    qvxSkin::InvalidateView(TRUE);
}

int CHomeWnd::HitTestRow(int x, int y)
{
    // Repeats the layout loop of DrawRows on the rectangle saved by OnPaint, so a tap maps to the
    // row drawn there; it gives -1 below the last whole row.
    CRect area = GetRowsArea(m_rcClient);
    if (qvxSkin::IsLandscape())
        area.right = m_rcClient.right;  // the rows take taps across the strip too
    int top = area.top;
    for (int row = qvxSkin::GetViewScrollPos(); row < 4 && row >= 0; ++row) {
        CRect rc(area.left, top, area.right, top + m_nRowHeight);
        if (rc.bottom > area.bottom)
            break;
        if (rc.PtInRect(CPoint(x, y)))
            return row;
        top += m_nRowHeight;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Painting

void CHomeWnd::OnPaint(CDC* pDC, const RECT& rcClient)
{
    m_rcClient = rcClient;
    UpdateRowHeight();
    // A negative request left in the settings picks the framed screen icon, and any other negative
    // value picks the torrents icon; it is reset to 0, so it is applied only once.
    if (g_Options.m_nPendingFocus < 0) {
        switch (g_Options.m_nPendingFocus) {
        case FOCUS_LOGS_ICON: m_nScreenChoice = 1; break;
        case FOCUS_OPTIONS_ICON: m_nScreenChoice = 2; break;
        default: m_nScreenChoice = 0; break;
        }
        g_Options.m_nPendingFocus = 0;
    }
    BOOL bLandscape = qvxSkin::IsLandscape();
    // Computed before anything is drawn: both strip headers and DrawRow use these colours in the
    // same paint.
    m_clrFocusTop = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 255);
    m_clrFocusBottom = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, bLandscape ? 128 : 30);

    CRect strip = GetStripArea(rcClient);
    if (bLandscape)
        DrawHeaderLandscape(pDC, strip);
    else
        DrawHeaderPortrait(pDC, strip);
    DrawRows(pDC, GetRowsArea(rcClient));
}

void CHomeWnd::DrawStripImage(CDC* pDC, const RECT& strip, BOOL bLandscape)
{
    UINT nID;
    int square;
    // Up to 96 dpi draws a 32-pixel image, from 97 to 191 a 44-pixel one, and above that a
    // 64-pixel one.
    int dpi = GetScreenDpiX();
    if (dpi <= 96) {
        nID = 150;
        square = 32;
    } else if (dpi < 192) {
        nID = 179;
        square = 44;
    } else {
        nID = 149;
        square = 64;
    }
    int x, y;
    // Landscape centres the image across the top of the strip; portrait puts it at the left,
    // centred vertically. For example, a 48-pixel strip with a 32-pixel image gives y = top + 8.
    if (bLandscape) {
        x = strip.left + (strip.right - strip.left - square) / 2;
        y = strip.top;
    } else {
        x = strip.left;
        y = strip.top + (strip.bottom - strip.top - square) / 2;
    }
    // Kept because the header texts of both orientations are placed from it, so the image must be
    // drawn before them.
    m_rcImage.SetRect(x, y, x + square, y + square);
    g_Images.DrawResource(pDC->GetSafeHdc(), nID, L"PNG", &m_rcImage);
}

void CHomeWnd::DrawHeaderPortrait(CDC* pDC, const RECT& strip)
{
    COLORREF clrHalf = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 128);
    int lineTop = strip.top - ScaleY(4);
    int lineBottom = strip.top - ScaleY(3);
    int middle = strip.right / 2;
    qvxSkin::FillGradient(pDC, strip.left, lineTop, middle, lineBottom, m_clrFocusTop, g_Interface.m_clrFaceLight,
                          FALSE);
    qvxSkin::FillGradient(pDC, middle, lineTop, strip.right, lineBottom, g_Interface.m_clrFaceLight, clrHalf, FALSE);

    DrawStripImage(pDC, strip, FALSE);

    const StripTexts texts = FormatStripTexts();
    const CString &strDown = texts.down, &strUp = texts.up, &strTotalDown = texts.totalDown,
                  &strTotalUp = texts.totalUp, &strNodes = texts.nodes, &strIn = texts.in;

    CFont* pOldFont = pDC->SelectObject(&g_Interface.m_fontBold);
    COLORREF clrOld = pDC->SetTextColor(kWhite);
    int nOldMode = pDC->SetBkMode(TRANSPARENT);

    const CRect& img = m_rcImage;
    // Column 1: the labels.
    int x1 = img.right + ScaleX(8);
    CRect rcD = DrawTextAt(pDC, x1, img.top, L"D ");
    DrawTextAt(pDC, x1, img.top + rcD.Height() + ScaleY(4), L"U ");

    // Column 2: the rates.
    pDC->SelectObject(&g_Interface.m_fontSmall);
    int x2 = x1 + rcD.Width() + ScaleX(4);
    CRect rcDown = DrawTextAt(pDC, x2, img.top + ScaleY(4) - ScaleY(3), strDown);
    CRect rcUp = DrawTextAt(pDC, x2, rcDown.top + rcDown.Height() + ScaleY(6), strUp);

    // Column 3: the totals.
    int x3 = x2 + std::max(static_cast<int>(ScaleX(60)), rcUp.Width() + ScaleX(4));
    CRect rcTotalDown = DrawTextAt(pDC, x3, img.top + ScaleY(1), strTotalDown, ScaleX(4));
    DrawTextAt(pDC, x3, rcTotalDown.top + rcTotalDown.Height() + ScaleY(6), strTotalUp, ScaleX(4));

    // Column 4: DHT nodes and the incoming-connections mark.
    int x4 = x3 + std::max(static_cast<int>(ScaleX(60)), rcTotalDown.Width() - ScaleX(4));
    pDC->SelectObject(&g_Interface.m_fontBold);
    CRect rcDht = DrawTextAt(pDC, x4, img.top, L"DHT ", ScaleX(4));
    pDC->SelectObject(&g_Interface.m_fontSmall);
    CRect rcNodes = DrawTextAt(pDC, rcDht.right + ScaleX(6), img.top + ScaleY(1), strNodes, ScaleX(6));
    pDC->SelectObject(&g_Interface.m_fontBold);
    CRect rcIn = rcNodes;
    // The IN mark goes one line under the node count, 16 pixels to the left, clipped to the
    // count's rectangle size.
    rcIn.OffsetRect(-ScaleX(16), rcNodes.Height() + ScaleY(3));
    qvxSkin::DrawClippedText(pDC, rcIn.left, rcIn.top, rcIn, strIn);

    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
}

void CHomeWnd::DrawHeaderLandscape(CDC* pDC, const RECT& strip)
{
    // A one-pixel vertical line on the strip's left edge, fading to the face colour at the middle
    // and back.
    int middle = (strip.top + strip.bottom) / 2;
    int lineRight = strip.left + ScaleX(1);
    qvxSkin::FillGradient(pDC, strip.left, strip.top - ScaleY(4), lineRight, middle, m_clrFocusBottom,
                          g_Interface.m_clrFaceLight, TRUE);
    qvxSkin::FillGradient(pDC, strip.left, middle, lineRight, strip.bottom, g_Interface.m_clrFaceLight,
                          m_clrFocusBottom, TRUE);

    DrawStripImage(pDC, strip, TRUE);

    const StripTexts texts = FormatStripTexts();
    const CString &strDown = texts.down, &strUp = texts.up, &strTotalDown = texts.totalDown,
                  &strTotalUp = texts.totalUp, &strNodes = texts.nodes, &strIn = texts.in;

    // Each line holds its own copy of the text; the array order is the top-to-bottom order, labels
    // in bold and figures in the small font.
    struct Line {
        const CString text;
        BOOL bLabel;
        int nGapAfter;
    };
    const Line lines[] = {
        {L"D", TRUE, 2},          {strDown, FALSE, 2},   {strTotalDown, FALSE, 2},
        {L"U ", TRUE, 2},         {strUp, FALSE, 2},     {strTotalUp, FALSE, 2},
        {L"DHT ", TRUE, 2},       {strNodes, FALSE, 4},  {strIn, TRUE, 2},
    };

    CFont* pOldFont = pDC->SelectObject(&g_Interface.m_fontBold);
    COLORREF clrOld = pDC->SetTextColor(kWhite);
    int nOldMode = pDC->SetBkMode(TRANSPARENT);
    int centre = (m_rcImage.left + m_rcImage.right) / 2;
    // Starts 4 below the image and moves down by each line's height plus its gap: a 16-pixel line
    // with gap 2 puts the next at y + 18 when sizes are unscaled.
    int y = m_rcImage.bottom + ScaleY(4);
    for (const Line& line : lines) {
        pDC->SelectObject(line.bLabel ? &g_Interface.m_fontBold : &g_Interface.m_fontSmall);
        CRect rc = DrawCentredText(pDC, centre, y, line.text);
        y += rc.Height() + ScaleY(line.nGapAfter);
    }
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
}

void CHomeWnd::DrawRows(CDC* pDC, const RECT& area)
{
    int top = area.top;
    // Starts at the scroll position and stops after row 3 or at the first row that would not fit
    // whole; row >= 0 guards against a negative position.
    for (int row = qvxSkin::GetViewScrollPos(); row < 4 && row >= 0; ++row) {
        CRect rc(area.left, top, area.right, top + m_nRowHeight);
        if (rc.bottom > area.bottom)
            break;
        DrawRow(pDC, rc, row == m_nFocus, row);
        top += m_nRowHeight;
    }
}

UINT CHomeWnd::GetRowIconId(int nRow, BOOL bFocused, int* pnSize)
{
    // Focused rows get 22-size icons, with row 1 showing the chosen screen's icon. Unfocused rows
    // get a fixed 16-size icon per row, and nRow & 3 keeps the index inside the table.
    if (bFocused) {
        int type = ICON_TORRENTS;
        if (nRow == 1)
            type = m_nScreenChoice == 1 ? ICON_LOGS : m_nScreenChoice == 2 ? ICON_OPTIONS : ICON_TORRENTS;
        return g_PNGIcons.GetIconId(type, 22, pnSize);
    }
    static const int kTypes[4] = {ICON_STATE_RUNNABLE, ICON_STATE_IDLE, ICON_STATE_COMPLETED, ICON_ARROW_RIGHT};
    return g_PNGIcons.GetIconId(kTypes[nRow & 3], 16, pnSize);
}

void CHomeWnd::GetRowTexts(int nRow, BOOL bFocused, CString& strTitle, CString& strDescription)
{
    // Row 0 depends on the action: m_nAction & 3 keeps the table index in range (5 gives 1), and
    // the second title is used only for action 3. Row 1's texts change with focus and the screen
    // choice.
    UINT title = 0, description = 0;
    switch (nRow) {
    case 0: {
        static const UINT kDescriptions[4] = {3060, 3061, 3062, 3063};
        title = m_nAction == 3 ? 3059 : 3055;
        description = kDescriptions[m_nAction & 3];
        break;
    }
    case 1:
        if (bFocused) {
            title = 3073;
            description = m_nScreenChoice == 1 ? 3003 : m_nScreenChoice == 2 ? 3004 : 3002;
        } else {
            title = 3069;
            description = 3070;
        }
        break;
    case 2:
        title = 3071;
        description = 3072;
        break;
    default:
        title = 3067;
        description = 3068;
        break;
    }
    strTitle = qvBase64Coder::LoadEncodedString(title);
    strDescription = qvBase64Coder::LoadEncodedString(description);
}

void CHomeWnd::DrawRow(CDC* pDC, const RECT& rcRow, BOOL bFocused, int nRow)
{
    // The background is drawn first, so the icon and texts lie on top of it.
    if (bFocused)
        qvxSkin::DrawFocusedRow(pDC, rcRow, m_clrFocusTop, m_clrFocusBottom);

    COLORREF clrOld = pDC->SetTextColor(kWhite);
    int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CFont* pOldFont = pDC->SelectObject(&g_Interface.m_fontBold);

    int height = rcRow.bottom - rcRow.top;
    int iconSize = 0;
    UINT nIcon = GetRowIconId(nRow, bFocused, &iconSize);
    int iconX = rcRow.left + ScaleX(4);
    // Centred vertically: a 44-pixel row with a 22-pixel icon puts its top 11 pixels down.
    CRect rcIcon(iconX, rcRow.top + (height - iconSize) / 2, iconX + iconSize, 0);
    rcIcon.bottom = rcIcon.top + iconSize;
    if (nIcon)
        g_Images.DrawResource(pDC->GetSafeHdc(), nIcon, L"PNG", &rcIcon);

    int textRight = rcRow.right;
    // Both calls write the arrow size into the same variable. The next arrow sits at the far right
    // with the previous arrow just left of it, and their rectangles are kept for OnActionRowTap;
    // row 0's text stops 2 pixels short of them.
    if (nRow == 0) {
        int arrow = 0;
        UINT nLeft = g_PNGIcons.GetIconId(ICON_ARROW_LEFT, 16, &arrow);
        UINT nRight = g_PNGIcons.GetIconId(ICON_ARROW_RIGHT, 16, &arrow);
        int y = rcRow.top + (height - arrow) / 2;
        int nextLeft = rcRow.right - ScaleX(4) - arrow;
        m_rcNextAction.SetRect(nextLeft, y, nextLeft + arrow, y + arrow);
        m_rcPrevAction.SetRect(nextLeft - arrow, y, nextLeft, y + arrow);
        if (nLeft)
            g_Images.DrawResource(pDC->GetSafeHdc(), nLeft, L"PNG", &m_rcPrevAction);
        if (nRight)
            g_Images.DrawResource(pDC->GetSafeHdc(), nRight, L"PNG", &m_rcNextAction);
        textRight = m_rcPrevAction.left - ScaleX(2);
    }

    CString strTitle, strDescription;
    GetRowTexts(nRow, bFocused, strTitle, strDescription);
    int textLeft = rcIcon.right + ScaleX(2);
    CSize size = pDC->GetTextExtent(strTitle);
    // The title is centred on the line a quarter down the row and the description on the line
    // three quarters down: a 44-pixel row at 0 with 16-pixel texts puts them at 3 and 25.
    int y = rcRow.top + height / 4 - size.cy / 2;
    // Row 1's screen icons sit on the title's line, which is short, so that the
    // description under them stays whole on a narrow screen.
    const int titleRight = nRow == 1 ? ScreenIconsLeft(rcRow) - ScaleX(2) : textRight;
    qvxSkin::DrawClippedText(pDC, textLeft, y, CRect(textLeft, y, titleRight, y + size.cy), strTitle);
    pDC->SelectObject(&g_Interface.m_fontItalic);
    size = pDC->GetTextExtent(strDescription);
    y = rcRow.bottom - height / 4 - size.cy / 2;
    qvxSkin::DrawClippedText(pDC, textLeft, y, CRect(textLeft, y, textRight, y + size.cy), strDescription);

    if (nRow == 1)
        DrawScreenIcons(pDC, rcRow);

    pDC->SelectObject(pOldFont);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
}

int CHomeWnd::ScreenIconsLeft(const RECT& rcRow)
{
    // The icons start just right of the row's middle, so ScreenIconsLeft bounds the title of row 1
    // too.
    return (rcRow.left + rcRow.right) / 2 + ScaleX(4) + ScaleX(2);
}

void CHomeWnd::DrawScreenIcons(CDC* pDC, const RECT& rcRow)
{
    static const int kTypes[3] = {ICON_TORRENTS, ICON_LOGS, ICON_OPTIONS};
    int x = ScreenIconsLeft(rcRow);
    for (int i = 0; i < 3; ++i) {
        int size = 0;
        UINT nID = g_PNGIcons.GetIconId(kTypes[i], 22, &size);
        // Centred on the title's line, a quarter of the row below its top.
        int y = std::max<int>(rcRow.top, rcRow.top + (rcRow.bottom - rcRow.top) / 4 - size / 2);
        // The rectangles are kept for OnScreenRowTap; the chosen icon gets a frame, and each next
        // icon starts ScaleX(4) after the last.
        m_rcScreenIcons[i].SetRect(x, y, x + size, y + size);
        if (nID)
            g_Images.DrawResource(pDC->GetSafeHdc(), nID, L"PNG", &m_rcScreenIcons[i]);
        if (i == m_nScreenChoice)
            DrawRoundedFrame(pDC->GetSafeHdc(), &m_rcScreenIcons[i], TRUE);
        x += size + ScaleX(4);
    }
}

// ---------------------------------------------------------------------------
// Input

BOOL CHomeWnd::OnLButtonDown(UINT, int x, int y)
{
    // Taps on rows 0 and 1 act without moving the focus, while rows 2 and 3 take the focus first;
    // every tap returns 1.
    int row = HitTestRow(x, y);
    switch (row) {
    case 0: OnActionRowTap(x, y); break;
    case 1: OnScreenRowTap(x, y); break;
    case 2:
        m_nFocus = 2;
        OpenHelpPage();
        break;
    case 3:
        m_nFocus = 3;
        OpenSpeedGuide();
        break;
    default: break;
    }
    return 1;
}

void CHomeWnd::OnActionRowTap(int x, int y)
{
    CPoint pt(x, y);
    if (m_rcPrevAction.PtInRect(pt)) {
        // Wraps within 0 to 3: previous from 0 gives 3, and next from 3 gives 0.
        m_nAction = m_nAction <= 0 ? 3 : m_nAction - 1;
        qvxSkin::InvalidateView(TRUE);
    } else if (m_rcNextAction.PtInRect(pt)) {
        m_nAction = m_nAction >= 3 ? 0 : m_nAction + 1;
        qvxSkin::InvalidateView(TRUE);
    } else {
        // Any other point of row 0, its icon or texts, runs the current action.
        LaunchAction();
    }
}

void CHomeWnd::OnScreenRowTap(int x, int y)
{
    // A tap that misses all three icons keeps the current choice and shows that screen anyway.
    for (int i = 0; i < 3; ++i)
        if (m_rcScreenIcons[i].PtInRect(CPoint(x, y))) {
            m_nScreenChoice = i;
            break;
        }
    ShowChosenScreen();
}

BOOL CHomeWnd::OnKeyDown(UINT nChar, UINT, UINT)
{
    switch (nChar) {
    case VK_RETURN:
        switch (m_nFocus) {
        case 0:
            LaunchAction();
            return 1;
        case 1:
            // The view's position is the chosen screen's from here on; keeping
            // Home's focus in view would scroll that screen instead.
            ShowChosenScreen();
            return 1;
        case 2: OpenHelpPage(); break;
        default: OpenSpeedGuide(); break;
        }
        break;
    case VK_LEFT:
        // Left and right change only the action (0 to 3) or the screen choice (0 to 2), each
        // wrapping; on rows 2 and 3 they only repaint.
        if (m_nFocus == 0)
            m_nAction = m_nAction <= 0 ? 3 : m_nAction - 1;
        else if (m_nFocus == 1)
            m_nScreenChoice = m_nScreenChoice <= 0 ? 2 : m_nScreenChoice - 1;
        break;
    case VK_RIGHT:
        if (m_nFocus == 0)
            m_nAction = m_nAction >= 3 ? 0 : m_nAction + 1;
        else if (m_nFocus == 1)
            m_nScreenChoice = m_nScreenChoice >= 2 ? 0 : m_nScreenChoice + 1;
        break;
    // Focus wraps within the four rows; EnsureFocusVisible below scrolls to it.
    case VK_UP: m_nFocus = m_nFocus <= 0 ? 3 : m_nFocus - 1; break;
    case VK_DOWN: m_nFocus = m_nFocus >= 3 ? 0 : m_nFocus + 1; break;
    // Keys not handled return 0 and leave the state and view as they were.
    default: return 0;
    }
    EnsureFocusVisible();
    qvxSkin::InvalidateView(TRUE);
    return 1;
}

BOOL CHomeWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    CWnd* pView = qvxSkin::GetView();
    if (!pView)
        return 1;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    pView->GetScrollInfo(SB_VERT, &si, SIF_RANGE | SIF_PAGE | SIF_POS);
    int page = static_cast<int>(si.nPage);
    int pos = si.nPos;
    switch (nSBCode) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = static_cast<int>(nPos); break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = si.nMax - page; break;
    default: break;
    }
    // The highest position is nMax - page + 1: with 4 rows (nMax 3) and a page of 2 it is 2. A
    // page larger than the rows gives a negative limit, which the next test raises to 0.
    if (pos >= si.nMax - page + 1)
        pos = si.nMax - page + 1;
    if (pos < 0)
        pos = 0;
    // Repaints only when the position changed.
    if (pos != si.nPos) {
        pView->SetScrollPos(SB_VERT, pos, TRUE);
        qvxSkin::InvalidateView(TRUE);
    }
    return 1;
}

void CHomeWnd::ShowChosenScreen()
{
    static const int kFocus[3] = {FOCUS_TORRENTS_ICON, FOCUS_LOGS_ICON, FOCUS_OPTIONS_ICON};
    // An out-of-range choice falls back to the torrents screen; the screen index passed is one
    // above the choice.
    int choice = m_nScreenChoice < 0 || m_nScreenChoice > 2 ? 0 : m_nScreenChoice;
    g_Skin.SetCurrentScreen(choice + 1);
    // Left for the next Home paint, which maps it back to the same framed icon.
    g_Options.m_nPendingFocus = kFocus[choice];
    qvxSkin::InvalidateView(TRUE);
    qvxSkin::RelayoutView();
}

// ---------------------------------------------------------------------------
// Actions. Each dialog is opened in one function of its own below.

void CHomeWnd::LaunchAction()
{
    // Any other value does nothing.
    switch (m_nAction) {
    case 0: AddTorrentFile(); break;
    case 1: AddTorrentFromUrl(); break;
    case 2: AddTorrentForSeeding(); break;
    case 3: CreateTorrent(); break;
    default: break;
    }
}

void CHomeWnd::SendAddTorrent(int nKind, const CString& strPath)
{
    // SendMessage returns only after the view handles the message, so the LPARAM pointing into
    // strPath is valid during handling, and the handler must copy the text to keep it. Nothing is
    // sent without a view window.
    CWnd* pView = qvxSkin::GetView();
    if (pView && pView->GetSafeHwnd())
        pView->SendMessage(WM_QVX_ADDTORRENT, static_cast<WPARAM>(nKind),
                           reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(strPath)));
}

namespace {

// The file picker with a title and a filter, no parent, run modally; the folder
// it ends in (with its trailing backslash) and the names chosen there.
void PickTorrentFiles(LPCWSTR pszTitle, LPCWSTR pszFilter, CString& strFolder, std::vector<CString>& files)
{
    // The results are read whatever DoModal returns; callers decide by the number of names chosen.
    CFileOpenDlg dlg;
    dlg.m_strTitle = pszTitle;
    dlg.m_strFilter = pszFilter;
    dlg.DoModal();
    strFolder = dlg.m_strFolder;
    files = dlg.m_astrFiles;
}

}  // namespace

void CHomeWnd::AddTorrentFile()
{
    theApp.Log(LOG_DEBUG, L"Start Add New Torrent - File");
    CString strFolder;
    std::vector<CString> files;
    PickTorrentFiles(L"Select a Torrent to Leach", L"*.Torrent", strFolder, files);
    theApp.Log(LOG_DEBUG, L"Return from Add New Torrent -File");
    // Exactly one chosen file goes on; none or several add nothing. The folder already ends in a
    // backslash, so the name is simply appended.
    if (files.size() != 1)
        return;
    CString strPath = strFolder + files[0];
    theApp.Log(LOG_DEBUG, L"Add New Torrent Dialog start with ");
    SendAddTorrent(0, strPath);
}

void CHomeWnd::AddTorrentForSeeding()
{
    theApp.Log(LOG_DEBUG, L"Start Add New Torrent - Seed");
    CString strFolder;
    std::vector<CString> files;
    PickTorrentFiles(L"Select a Torrent to Seed", L"*.Torrent", strFolder, files);
    theApp.Log(LOG_DEBUG, L"Return from Add New Torrent -Seed");
    if (files.size() != 1)
        return;
    CString strPath = strFolder + files[0];
    theApp.Log(LOG_DEBUG, L"Add New Torrent Seed Dialog start with ");
    SendAddTorrent(1, strPath);
}

void CHomeWnd::AddTorrentFromUrl()
{
    theApp.Log(LOG_DEBUG, L"Start Torrent URL Dialog");
    CTorrentURLDlg dlg;
    dlg.DoModal();
    // The dialog's own flag, not the DoModal result, decides whether the fetched file is added.
    if (dlg.m_bDone) {
        theApp.Log(LOG_DEBUG, L"Add New Torrent Dialog start with ");
        SendAddTorrent(0, dlg.m_strResultPath);
    }
    theApp.Log(LOG_DEBUG, L"Return from Torrent URL Dialog");
}

void CHomeWnd::CreateTorrent()
{
    CCreateTorrentDlg dlg;
    // Continues only after OK with a result path and the seed option set; otherwise nothing is
    // added.
    if (dlg.DoModal() != IDOK || dlg.m_strResultPath.IsEmpty() || !dlg.m_bSeed)
        return;
    // The data lies beside the source, not in the folder the .torrent went to.
    CAddNewTorrentSeeding::OfferSourceFolder(dlg.m_strResultPath, CCreateTorrentDlg::SourceParentFolder(dlg.m_strSource));
    SendAddTorrent(1, dlg.m_strResultPath);
}

void CHomeWnd::OpenHelpPage()
{
    // The page shipped with the program, which is there whether or not the
    // device reaches any web site.
    CMainFrame::ShowHelpPage();
}

void CHomeWnd::OpenSpeedGuide()
{
    // Saved whatever the dialog returned.
    CSpeedGuideDlg dlg;
    dlg.DoModal();
    // Stored as it closes, as after a settings page: a kill keeps the choice.
    g_Options.SaveNow();
}
