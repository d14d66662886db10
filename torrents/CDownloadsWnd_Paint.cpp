// The torrent list's painting: filter tabs, title and sort button at the top,
// the rows, and the footer with the screen icons and the detail navigation.
#include "torrents/CDownloadsWnd.h"

#include <algorithm>
#include <exception>

#include "app/qvxOptions.h"
#include "framework/qvBase64Coder.h"
#include "framework/qvDraw.h"
#include "framework/qvInterface.h"
#include "framework/qvRegion.h"
#include "framework/qvScreenMetrics.h"
#include "framework/qvUtils.h"
#include "drawing/qvPNGIcons.h"
#include "drawing/qvxImages.h"
#include "torrents/CDownloadsWnd_Text.h"
#include "torrents/CDownloadsWnd_View.h"

namespace {

// X and Y are short forms of ScaleX and ScaleY; the layout's pixel constants go through them, so
// the same numbers serve each screen density.
inline int X(int n)
{
    return ScaleX(n);
}
inline int Y(int n)
{
    return ScaleY(n);
}

// Wider than tall counts as landscape. It picks the lower blend of the row gradient, the share of
// the row given to the name and where the third text starts in DrawItem.
bool IsLandscape()
{
    return GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
}

// An id of 0 (a failed icon lookup) draws nothing, so callers pass a lookup's result straight in.
void DrawIcon(CDC* pDC, UINT nId, const CRect& rc)
{
    if (nId)
        g_Images.DrawResource(pDC->GetSafeHdc(), nId, L"PNG", &rc);
}

// White text with a transparent background, clipped to rcClip.
void DrawClippedText(CDC* pDC, int x, int y, const CRect& rcClip, const CString& text)
{
    pDC->ExtTextOut(x, y, ETO_CLIPPED, &rcClip, text, nullptr);
}

}  // namespace

// Long names jump close to the answer first and step from there, so a name of
// a thousand characters costs a few measurements, not hundreds.
CString FitRowName(CDC* pDC, const CString& name, int nMaxWidth)
{
    // The name comes back whole when it fits or has 3 characters or fewer. Otherwise it is a
    // prefix plus "...", with each pass dropping 3 more characters: for a length of 20, one pass
    // keeps 14 and two keep 11.
    const int len = name.GetLength();
    if (len <= 3 || pDC->GetTextExtent(name).cx <= nMaxWidth)
        return name;
    auto cut = [&](int passes) {
        int keep = len - 3 * passes - 3;
        return keep > 0 ? name.Left(keep) + L"..." : CString(L"...");
    };
    // A text of 3 characters or fewer counts as fitting, so the search below ends with a bare
    // "..." even when that is wider than nMaxWidth.
    auto done = [&](int passes) {
        CString text = cut(passes);
        return text.GetLength() <= 3 || pDC->GetTextExtent(text).cx <= nMaxWidth;
    };
    // How many characters of the name fit beside "...".
    int room = nMaxWidth - pDC->GetTextExtent(CString(L"...")).cx;
    // fit is the count of leading characters that fit within room. It stays 0 when room is 0 or
    // less, and the estimate then starts from dropping nearly the whole name.
    int fit = 0;
    SIZE size{};
    if (room > 0)
        pDC->GetTextExtentExPoint(name, len, room, &fit, nullptr, &size);
    // The estimate rounds the characters to drop up into passes of 3: with a length of 20 and fit
    // 10, (20 - 3 - 10 + 2) / 3 = 3 passes, keeping 8 characters. The first loop then gives passes
    // back while one fewer still fits, and the second adds passes until the text fits.
    int passes = std::max(1, (len - 3 - fit + 2) / 3);
    while (passes > 1 && done(passes - 1))
        --passes;
    while (!done(passes))
        ++passes;
    return cut(passes);
}

void CDownloadsWnd::OnPaint(CDC* pDC, const CRect& rcClient)
{
    if (!pDC)
        return;
    UpdateMetrics();
    const bool landscape = IsLandscape();
    // The selected-row gradient is rebuilt from the interface colours on each paint, with a lower
    // blend of 128 in landscape and 30 in portrait, so a theme change or a rotation shows at the
    // next paint.
    m_clrRowTop = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 255);
    m_clrRowBottom = BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, landscape ? 128 : 30);
    m_rcClient = rcClient;

    // The DC's font, text colour and background mode are saved here and put back at the end, so
    // the caller gets the DC back as it passed it.
    CFont* pOldFont = pDC->GetCurrentFont();
    COLORREF clrOldText = pDC->SetTextColor(RGB(255, 255, 255));
    int nOldMode = pDC->SetBkMode(TRANSPARENT);

    // The header goes first because DrawTitle places the title against m_rcFilterTab[4], which
    // DrawHeader sets during this same paint.
    DrawHeader(pDC, rcClient);
    DrawItems(pDC, rcClient);
    // A negative pending focus is taken over after the rows are drawn and then reset to 0. The
    // rows of this paint still show the old focus, while the footer already shows the new one.
    if (g_Options.m_nPendingFocus < 0) {
        m_nFocus = g_Options.m_nPendingFocus;
        g_Options.m_nPendingFocus = 0;
    }
    DrawBottomBar(pDC, rcClient);

    pDC->SelectObject(pOldFont);
    pDC->SetTextColor(clrOldText);
    pDC->SetBkMode(nOldMode);
}

void CDownloadsWnd::OnSize(UINT /*nType*/, int /*cx*/, int /*cy*/)
{
    Relayout();
}

int CDownloadsWnd::OnSettingChange(UINT /*uFlags*/, LPCWSTR /*lpszSection*/)
{
    // A system setting change recomputes the scroll range and repaints the list; the return value
    // is always 1.
    UpdateScroll(listview::ClientRect());
    listview::Invalidate();
    return 1;
}

void CDownloadsWnd::UpdateScroll(const CRect& rcClient)
{
    UpdateMetrics();
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // m_Items is read under m_Lock, as DrawItems and DrawFooter also read it.
        m_nRows = static_cast<int>(m_Items.size());
    }
    // The page is the number of rows that fit between the Y(24) header and the Y(24) footer. A
    // 400-pixel client with Y(24) = 24 and 44-pixel rows gives 352 / 44 = 8 rows. A row height of
    // 0 gives a page of 0 instead of a division by zero.
    int page = m_nRowHeight > 0 ? (rcClient.Height() - 2 * Y(24)) / m_nRowHeight : 0;
    listview::SetScrollRange(m_nRows - 1, page);
}

UINT CDownloadsWnd::GetArrowIconId(BOOL bPrevious, int* pnSize)
{
    return g_PNGIcons.GetIconId(bPrevious ? ICON_ARROW_LEFT : ICON_ARROW_RIGHT, 16, pnSize);
}

void CDownloadsWnd::DrawSeparator(CDC* pDC, const CRect& rc, BOOL bAtTop)
{
    DrawGradientLine(pDC->GetSafeHdc(), rc.left, rc.top, rc.right, rc.bottom, bAtTop, m_clrRowTop,
                     g_Interface.m_clrFaceLight, BlendColors(g_Interface.m_clrFace, g_Interface.m_clrAccent, 128));
}

void CDownloadsWnd::DrawHeader(CDC* pDC, const CRect& rc)
{
    const int T = rc.top;
    // Five filter tabs, one for each state icon from ICON_STATE_IDLE on, each placed s + X(2) to
    // the right of the one before. A tab whose icon lookup fails keeps the rectangle it had
    // before.
    for (int i = 0; i < 5; ++i) {
        int s = 0;
        UINT id = g_PNGIcons.GetIconId(ICON_STATE_IDLE + i, 16, &s);
        if (!id)
            continue;
        CRect r;
        r.left = rc.left + X(4) + i * (s + X(2));
        r.right = r.left + s;
        r.top = T + Y(24) / 2 - s / 2;
        r.bottom = T + Y(4) + s;
        DrawIcon(pDC, id, r);
        m_rcFilterTab[i] = r;
        // The focus values of the tabs run from -6 (tab 0) to -2 (tab 4). A focused tab gets the
        // focus frame; otherwise the current filter's tab gets the plain frame.
        if (m_nFocus == i - 6)
            DrawRoundedFrame(pDC->GetSafeHdc(), &r, TRUE);
        else if (m_nFilter == i)
            DrawRoundedFrame(pDC->GetSafeHdc(), &r, FALSE);
    }
    DrawTitle(pDC, rc);
    DrawSortButton(pDC, rc);
    DrawSeparator(pDC, CRect(rc.left + X(4), T, rc.right, T + Y(24)), FALSE);
}

void CDownloadsWnd::DrawTitle(CDC* pDC, const CRect& rc)
{
    const int T = rc.top;
    // The title string is picked by the filter index, added to a base id.
    CString text = qvBase64Coder::LoadEncodedString(3018 + m_nFilter);
    pDC->SelectObject(&g_Interface.m_fontBold);
    CSize size = pDC->GetTextExtent(text);
    int x = rc.left + rc.Width() / 2 - size.cx / 2;
    // When centring would start the title at or left of the last filter tab, the title starts X(2)
    // after that tab, in the small font. Its clip width stays the one measured in the bold font.
    if (x <= m_rcFilterTab[4].right) {
        x = m_rcFilterTab[4].right + X(2);
        pDC->SelectObject(&g_Interface.m_fontSmall);
    }
    int y = T + Y(24) / 2 - size.cy / 2;
    DrawClippedText(pDC, x, y + Y(1), CRect(x, y, x + size.cx, y + size.cy), text);
}

void CDownloadsWnd::DrawSortButton(CDC* pDC, const CRect& rc)
{
    const int T = rc.top;
    int s = 0;
    g_PNGIcons.GetIconId(ICON_STATE_IDLE, 16, &s);
    // The arrow is half the size of a 16-pixel state icon and sits at the right edge, after the
    // label.
    const int h = s / 2;
    const int x0 = rc.right - X(4) - s;
    const int yc = T + Y(24) / 2;
    // Sort column 12 draws the arrow white with a fixed label. Any other column draws it in the
    // highlight colour, with a label picked by the column index.
    DrawArrow(pDC, CRect(x0, yc, x0 + h, yc + h),
              m_nSortColumn == 12 ? RGB(255, 255, 255) : g_Interface.m_clrHighlight, 0, h);

    CString text = qvBase64Coder::LoadEncodedString(m_nSortColumn == 12 ? 3017 : 3005 + m_nSortColumn);
    pDC->SelectObject(&g_Interface.m_fontBold);
    CSize size = pDC->GetTextExtent(text);
    int x = rc.right - X(6) - size.cx - s;
    int y = T + Y(24) / 2 - size.cy / 2;
    DrawClippedText(pDC, x, y + Y(1), CRect(x, y, x + X(2) + size.cx, y + Y(4) + size.cy), text);
    // m_rcSortButton spans the label and the arrow plus a margin; focus value -1 frames it.
    m_rcSortButton.SetRect(x - X(2), y, x0 + h + X(4), y + Y(4) + size.cy + Y(2));
    if (m_nFocus == -1)
        DrawRoundedFrame(pDC->GetSafeHdc(), &m_rcSortButton, TRUE);
}

void CDownloadsWnd::DrawArrow(CDC* pDC, const CRect& rc, COLORREF clr, int nDirection, int nSize)
{
    // The triangle points down for direction 0 and any unlisted value, up for 1, right for 2 and
    // left for 3. Its apex sits d / 2 along the base, so when d equals the side the apex is
    // centred.
    const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom, d = nSize;
    POINT pts[3];
    switch (nDirection) {
    case 1: pts[0] = {l + d / 2, t}; pts[1] = {r, b}; pts[2] = {l, b}; break;
    case 2: pts[0] = {l, t}; pts[1] = {r, t + d / 2}; pts[2] = {l, b}; break;
    case 3: pts[0] = {l, t + d / 2}; pts[1] = {r, t}; pts[2] = {r, b}; break;
    default: pts[0] = {l, t}; pts[1] = {r, t}; pts[2] = {l + d / 2, b}; break;
    }
    // When no region can be made, nothing is drawn. The brush and the region are deleted right
    // after the fill.
    HRGN hRgn = RegionFromPolygon(pts, 3, ALTERNATE);
    if (!hRgn)
        return;
    HBRUSH hBrush = CreateSolidBrush(clr);
    FillRgn(pDC->GetSafeHdc(), hRgn, hBrush);
    DeleteObject(hBrush);
    DeleteObject(hRgn);
}

void CDownloadsWnd::DrawItems(CDC* pDC, const CRect& rc)
{
    // The lock is held for the whole loop, so m_Items cannot change size between reading the count
    // and indexing it.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    const int footerLine = rc.bottom - Y(24);
    CRect r(rc.left, rc.top + Y(24), rc.right, rc.top + Y(24) + m_nRowHeight);
    m_nTopMargin = r.top;
    const int P = listview::GetScrollPos();
    const int n = static_cast<int>(m_Items.size());
    // Items before the scroll position P are skipped without moving r, so item P is drawn in the
    // first row under the header.
    for (int i = 0; i < n; ++i) {
        if (i < P)
            continue;
        // A row that would reach into the footer is not drawn.
        if (r.bottom > footerLine)
            break;
        // The last item gets no separator when less than a row of space is left below it. For
        // example, with the footer line at 500, r.bottom at 480 and 40-pixel rows, 20 < 40, so no
        // separator is drawn.
        BOOL bSeparator = !(i == n - 1 && footerLine - r.bottom < m_nRowHeight);
        vqvObjectSPtr<qvDownload> d = m_Items[static_cast<size_t>(i)];
        // A torrent leaving the engine while its row is drawn makes an engine
        // call throw; the row is drawn again at the next paint.
        int nSaved = SaveDC(pDC->GetSafeHdc());
        try {
            DrawItem(pDC, r, d, d->m_bSelected, i == m_nFocus, bSeparator);
        } catch (const std::exception&) {
        }
        RestoreDC(pDC->GetSafeHdc(), nSaved);
        r.OffsetRect(0, m_nRowHeight);
        if (r.bottom > footerLine)
            break;
    }
}

void CDownloadsWnd::DrawItem(CDC* pDC, const CRect& R, vqvObjectSPtr<qvDownload> download, BOOL bSelected,
                             BOOL bFocused, BOOL bSeparator)
{
    qvDownload* d = download.m_pObject;
    HDC hdc = pDC->GetSafeHdc();
    const bool landscape = IsLandscape();
    // Nothing of a row leaves its rectangle, whatever the font size or the name.
    int nSaved = SaveDC(hdc);
    IntersectClipRect(hdc, R.left, R.top, R.right, R.bottom);

    // 1. Box.
    if (bSelected || bFocused) {
        // Only selected or focused rows get the rounded box. The gradient fills selected rows
        // only; the frame is drawn for both.
        HRGN hRgn = RoundRectRegion(R.left + 1, R.top + 1, R.right - 1, R.bottom - 1, X(10), Y(4));
        if (hRgn) {
            if (bSelected) {
                int nInner = SaveDC(hdc);
                // The gradient is clipped to the rounded region, and RestoreDC(nInner) removes
                // that clip again before the frame is drawn.
                ExtSelectClipRgn(hdc, hRgn, RGN_AND);
                TRIVERTEX v[2];
                v[0].x = R.left;
                v[0].y = R.bottom;
                // TRIVERTEX channels are 16 bits wide, so each 8-bit value is shifted up by 8:
                // 0x80 becomes 0x8000. The bottom vertex takes m_clrRowBottom, the top vertex
                // takes m_clrRowTop, and the fill runs vertically.
                v[0].Red = static_cast<COLOR16>(GetRValue(m_clrRowBottom) << 8);
                v[0].Green = static_cast<COLOR16>(GetGValue(m_clrRowBottom) << 8);
                v[0].Blue = static_cast<COLOR16>(GetBValue(m_clrRowBottom) << 8);
                v[0].Alpha = 0;
                v[1].x = R.right;
                v[1].y = R.top;
                v[1].Red = static_cast<COLOR16>(GetRValue(m_clrRowTop) << 8);
                v[1].Green = static_cast<COLOR16>(GetGValue(m_clrRowTop) << 8);
                v[1].Blue = static_cast<COLOR16>(GetBValue(m_clrRowTop) << 8);
                v[1].Alpha = 0;
                GRADIENT_RECT mesh = {0, 1};
                GradientFill(hdc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
                RestoreDC(hdc, nInner);
            }
            HBRUSH hBrush = CreateSolidBrush(g_Interface.m_clrFace);
            FillRegionFrame(hdc, hRgn, hBrush, 1, 1);
            DeleteObject(hBrush);
            DeleteObject(hRgn);
        }
    }

    // 2. Status icon.
    int s = 0;
    UINT nIcon = GetStatusIconId(download, &s);
    int yIcon = R.top + R.Height() / 2 - s / 2;
    DrawIcon(pDC, nIcon, CRect(R.left + X(4), yIcon, R.left + X(4) + s, yIcon + s));

    // 3. Name. The size and progress texts after it are measured first: when
    // the name's share would push them past the row's right edge (a narrow
    // portrait screen), the name gives up room so that the percentage shows.
    pDC->SelectObject(&g_Interface.m_fontSmall);
    CString sizeText = FormatByteSize(d->GetTotalSize());
    CSize sz = pDC->GetTextExtent(sizeText);
    CString progress;
    // The percentage is truncated, not rounded: a progress of 0.999 shows 99%.
    progress.Format(L"(%s %d%%)", (LPCWSTR)FormatByteSize(d->GetTotalDone()),
                    static_cast<int>(d->GetProgress() * 100.0));
    CSize sp = pDC->GetTextExtent(progress);
    const int xn = R.left + X(4) + s + X(4);
    // The name's share is 60% (landscape) or 50% (portrait) of the row width less the icon, cut
    // back to room when room is smaller, and never below 0. With a 400-pixel row and a 20-pixel
    // icon in portrait, W = 190; if room is 150, W becomes 150.
    int W = static_cast<int>(static_cast<double>(R.Width() - s) * (landscape ? 0.6 : 0.5));
    const int room = R.right - X(4) - X(1) - sz.cx - X(3) - sp.cx - xn;
    if (W > room)
        W = std::max(0, room);
    pDC->SelectObject(bSelected ? &g_Interface.m_fontBold : &g_Interface.m_fontNormal);
    // A name cut to the whole share would run into the size text after it.
    CString name = FitRowName(pDC, d->m_strName, W - X(4));
    const int yn = R.top + Y(4);
    CSize nameSize = pDC->GetTextExtent(name);
    // An empty name measures 0 high, so the height of "X" is used instead; the size text is
    // centred on that height.
    if (nameSize.cy == 0)
        nameSize.cy = pDC->GetTextExtent(CString(L"X")).cy;
    DrawClippedText(pDC, xn, yn, CRect(xn, yn, xn + W, yn + nameSize.cy), name);

    // 4. Size and progress.
    pDC->SelectObject(&g_Interface.m_fontSmall);
    int xs = xn + W + X(1);
    int ys = yn + nameSize.cy / 2 - sz.cy / 2;
    // std::max keeps the clip rectangle from turning inside out when the text starts past the
    // row's right edge.
    DrawClippedText(pDC, xs, ys, CRect(xs, ys, std::max<int>(xs, R.right), ys + sz.cy), sizeText);
    int xp = xs + sz.cx + X(3);
    DrawClippedText(pDC, xp, ys, CRect(xp, ys, std::max<int>(xp, R.right), ys + sp.cy), progress);

    // 5. Line 2.
    const int y2 = R.top + Y(22) + Y(3);
    int x = xn;
    // Each piece moves x on by at least minWidth plus X(4), so a short text still takes a fixed
    // column and the next piece lines up across rows.
    auto drawPiece = [&](const CString& text, int minWidth) {
        CSize e = pDC->GetTextExtent(text);
        int right = x + std::max<int>(e.cx, minWidth);
        DrawClippedText(pDC, x, y2, CRect(x, y2, right, y2 + e.cy), text);
        x = right + X(4);
    };
    const bool inactive = !!d->IsInactive();
    // A download the engine stopped writing (a full disk among the causes) says
    // so in place of its rate, which only decays from there.
    const bool transferring =
        !d->IsCompleted() && !d->IsFinishedOrSeeding() && !inactive && d->GetEngineError() == DOWNLOAD_ERROR_NONE;
    const float downRate = d->GetDownloadRate();
    CString first;
    // The download rate replaces the status text only while transferring at a nonzero rate. The
    // downloaded total follows only when that rate is positive.
    if (transferring && downRate != 0.0f)
        first.Format(L"D %s/s", (LPCWSTR)FormatByteSize(static_cast<INT64>(downRate)));
    else
        first = GetStatusText(download);
    drawPiece(first, X(26));
    if (transferring && downRate > 0.0f) {
        CString downloaded;
        downloaded.Format(L" %s", (LPCWSTR)FormatByteSize(d->GetTotalDownloaded()));
        drawPiece(downloaded, X(26));
    }

    // 6. The third text, rotating with the cycle tick.
    if (!inactive) {
        // The third text starts at 40% (landscape) or 50% (portrait) of the row width, or after
        // the line-2 texts when they reach further.
        int x3 = R.left + static_cast<int>(R.Width() * (landscape ? 0.4 : 0.5));
        x = std::max(x3, x);
        const DWORD now = GetTickCount();
        // Unsigned subtraction keeps delta correct across GetTickCount wrapping around.
        // m_dwCycleTick is a single member, so every row rotates in step.
        const DWORD delta = now - m_dwCycleTick;
        const float upRate = d->GetUploadRate();
        auto timeLeft = [&]() {
            CString left = GetTimeLeftText(download);
            return left.IsEmpty() ? left : CString(L"E ") + left;
        };
        auto peersAndSeeds = [&]() {
            CString ps;
            ps.Format(L"P %i S %i", d->GetNumPeers(), d->GetNumSeeds());
            return ps;
        };
        CString third;
        // For the first 5 s of a cycle, an uploading download shows its upload rate. After that,
        // landscape shows the time left and restarts the cycle past 10 s. Portrait shows the time
        // left until 10 s, then the peer and seed counts for an active download, and restarts past
        // 15 s. For example, at delta 12000 an active portrait row shows "P 4 S 2".
        if (delta < 5000 && upRate > 0.0f) {
            third.Format(L"U %s/s", (LPCWSTR)FormatByteSize(static_cast<INT64>(upRate)));
        } else if (landscape) {
            if (delta > 10000)
                m_dwCycleTick = now;
            third = timeLeft();
        } else if (delta < 10000) {
            third = timeLeft();
        } else {
            if (delta > 15000)
                m_dwCycleTick = now;
            third = d->IsActive() ? peersAndSeeds() : timeLeft();
        }
        drawPiece(third, X(30));
        // This check uses the tick after any reset above, so a row that has just restarted the
        // cycle adds its uploaded total at once.
        if (now - m_dwCycleTick < 5000 && upRate > 0.0f) {
            CString uploaded;
            uploaded.Format(L" %s", (LPCWSTR)FormatByteSize(d->GetTotalUploaded()));
            drawPiece(uploaded, X(30));
        }
        // In landscape, active downloads always add their peer and seed counts after the rotating
        // text.
        if (landscape && d->IsActive())
            drawPiece(peersAndSeeds(), X(30));
    }

    // 7. Separator.
    if (bSeparator && !bSelected && !bFocused)
        DrawSeparator(pDC, R, FALSE);
    RestoreDC(hdc, nSaved);
}

void CDownloadsWnd::DrawBottomBar(CDC* pDC, const CRect& rc)
{
    // The footer band is Y(24) high at the client's bottom, with its separator drawn along the
    // band's top.
    CRect band(rc.left + X(4), rc.bottom - Y(24), rc.right, rc.bottom);
    DrawSeparator(pDC, band, TRUE);
    pDC->SelectObject(&g_Interface.m_fontBold);
    DrawFooter(pDC, band);
}

void CDownloadsWnd::DrawFooter(CDC* pDC, const CRect& B)
{
    HDC hdc = pDC->GetSafeHdc();
    int s = 0;
    g_PNGIcons.GetIconId(ICON_TORRENTS, 22, &s);

    CString title;
    // With exactly one download selected, the title names the current detail tab (m_nDetailTab
    // added to a base id). Otherwise it is a fixed label with the row count, read under m_Lock.
    if (m_nSelected == 1) {
        title = qvBase64Coder::LoadEncodedString(3023 + m_nDetailTab);
    } else {
        int rows;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Lock);
            rows = static_cast<int>(m_Items.size());
        }
        title.Format(L"%s (%i) ", (LPCWSTR)qvBase64Coder::LoadEncodedString(3002), rows);
    }
    CSize size = pDC->GetTextExtent(title);
    int left = B.left + B.Width() / 2 - size.cx / 2;
    // m_rcTitle is the centred title widened by X(4), and focus value -10 frames it. The previous
    // and next tab arrows are placed against its two sides.
    m_rcTitle.SetRect(left, B.top, left + X(4) + size.cx, B.bottom);
    DrawClippedText(pDC, m_rcTitle.left, B.top + B.Height() / 2 - size.cy / 2, m_rcTitle, title);
    if (m_nFocus == -10)
        DrawRoundedFrame(hdc, &m_rcTitle, TRUE);

    const int ya = B.top + B.Height() / 2 - s / 2 + Y(4);
    m_rcPrevTab.SetRect(m_rcTitle.left - X(2) - s, ya, m_rcTitle.left, ya + s - Y(4));
    m_rcNextTab.SetRect(m_rcTitle.right + X(2), ya, m_rcTitle.right + X(2) + X(4) + s, ya + s - Y(4));

    // Screen icons 0 and 1 sit at the left, with icon 1 raised by Y(5); icons 2 and 3 sit at the
    // right. Each is as wide as a 22-pixel torrents icon.
    m_rcScreenIcon[0].SetRect(B.left, B.top + Y(2), B.left + s, B.bottom);
    m_rcScreenIcon[1] = m_rcScreenIcon[0];
    m_rcScreenIcon[1].OffsetRect(s + X(4), -Y(5));
    m_rcScreenIcon[3].SetRect(B.right - s, B.top + Y(2), B.right, B.bottom);
    m_rcScreenIcon[2] = m_rcScreenIcon[3];
    m_rcScreenIcon[2].OffsetRect(-(s + X(4)), 0);
    for (int i = 0; i < 4; ++i) {
        int size22 = 0;
        DrawIcon(pDC, g_PNGIcons.GetIconId(ICON_HOME + i, 22, &size22), m_rcScreenIcon[i]);
        if (m_nFocus == ScreenIconFocus(i))
            DrawRoundedFrame(hdc, &m_rcScreenIcon[i], TRUE);
    }

    // The tab arrows are drawn only for a single selection, but their rectangles are set either
    // way. Focus value -11 frames the previous arrow and -9 the next.
    if (m_nSelected == 1) {
        int a = 0;
        DrawIcon(pDC, GetArrowIconId(TRUE, &a), m_rcPrevTab);
        if (m_nFocus == -11)
            DrawRoundedFrame(hdc, &m_rcPrevTab, TRUE);
        DrawIcon(pDC, GetArrowIconId(FALSE, &a), m_rcNextTab);
        if (m_nFocus == -9)
            DrawRoundedFrame(hdc, &m_rcNextTab, TRUE);
    }
}
