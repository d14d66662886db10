/*
 * Draws rate series into the base class's memory bitmap. Each Sample call takes one value per
 * series, raises m_nMax and advances m_nSampleCount, which moves the vertical grid. DrawContent
 * fits every ring to the width and fills the background. It then draws the grid, the lines and the
 * legend, and restores the DC's font, pen and background mode. The series objects are created here
 * and deleted in DeleteAllSeries.
 */
#include "torrents/qvGraphLine.h"

#include <vector>

#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "framework/qvUtils.h"

qvGraphLine::qvGraphLine()
    : m_bShowLabels(1), m_bShowGrid(1), m_bShowLegend(1), m_clrBack(g_Interface.m_clrGraphBack), m_clrGrid(0x800000),
      m_nGridSpacing(32), m_nStep(2), m_nMax(0), m_nSampleCount(0), m_dwLastRescan(0), m_penGrid(nullptr)
{
}

qvGraphLine::~qvGraphLine()
{
    DeleteAllSeries();
    if (m_penGrid)
        ::DeleteObject(m_penGrid);
}

void qvGraphLine::Sample()
{
    DWORD now = GetTickCount();
    // Unsigned subtraction keeps the 10,000 ms interval correct across the tick counter's wrap.
    if (now - m_dwLastRescan > 10000) {
        m_dwLastRescan = now;
        RescanMax(TRUE);
    }
    for (qvGraphItem* item : m_Series) {
        DWORD v = item->TakeSample();
        if (v > m_nMax)
            m_nMax = v;
    }
    ++m_nSampleCount;
}

void qvGraphLine::RescanMax(BOOL bClear)
{
    DWORD m = 0;
    for (qvGraphItem* item : m_Series) {
        DWORD v = item->GetMaxSample();
        if (v > m)
            m = v;
    }
    // Without bClear, an all-zero ring keeps the old maximum instead of dropping to 0.
    if (m != 0 || bClear)
        m_nMax = m;
}

void qvGraphLine::Clear()
{
    for (qvGraphItem* item : m_Series)
        item->Clear();
    m_nMax = 0;
}

void qvGraphLine::AddSessionSeries()
{
    m_Series.push_back(new qvGraphItem(GRAPH_SERIES_GLOBAL_DOWNLOAD, 0x00FF00));
    m_Series.push_back(new qvGraphItem(GRAPH_SERIES_GLOBAL_UPLOAD, 0x0000FF));
}

void qvGraphLine::AddTorrentSeries()
{
    m_Series.push_back(new qvGraphItem(GRAPH_SERIES_TORRENT_DOWNLOAD, 0x00FF00));
    m_Series.push_back(new qvGraphItem(GRAPH_SERIES_TORRENT_UPLOAD, 0x0000FF));
}

void qvGraphLine::DeleteAllSeries()
{
    for (qvGraphItem* item : m_Series)
        delete item;
    m_Series.clear();
}

void qvGraphLine::DrawContent(CDC* pDC, const CRect& rect)
{
    const int W = rect.Width();
    const int H = rect.Height();
    if (!m_penGrid)
        m_penGrid = ::CreatePen(PS_SOLID, 1, m_clrGrid);
    const int fit = GetFitCount(W);
    // At 64 pixels or less the rings keep their size, so a narrow graph does not shrink them and
    // lose samples.
    if (W > 64) {
        for (qvGraphItem* item : m_Series)
            item->SetCapacity(fit, FALSE);
    }
    pDC->FillSolidRect(&rect, m_clrBack);
    // A zero maximum would divide by zero in the scaling below, so only the background is drawn.
    if (m_Series.empty() || m_nMax == 0)
        return;

    HDC hdc = pDC->GetSafeHdc();
    HGDIOBJ oldFont = ::SelectObject(hdc, static_cast<HFONT>(g_Interface.m_fontBold.GetSafeHandle()));
    HGDIOBJ oldPen = ::GetCurrentObject(hdc, OBJ_PEN);
    int oldMode = ::SetBkMode(hdc, TRANSPARENT);
    if (m_bShowGrid)
        DrawScale(pDC, rect);

    std::vector<POINT> points;
    for (qvGraphItem* item : m_Series) {
        // Only as many samples as fit the width are drawn: the newest at rect.right - 1, and each
        // older one m_nStep pixels further left.
        int k = item->m_nCount < fit ? item->m_nCount : fit;
        if (k <= 0)
            continue;
        points.resize(static_cast<size_t>(k));
        const unsigned span = H > 10 ? static_cast<unsigned>(H - 10) : 0u;
        for (int i = 0; i < k; ++i) {
            points[i].x = rect.right - 1 - i * m_nStep;
            // Computed in 64 bits because a rate times the span can exceed 32 bits; a sample of
            // half m_nMax over a span of 100 gives 50, so y is rect.bottom - 46.
            unsigned long long scaled = static_cast<unsigned long long>(item->GetSample(i)) * span / m_nMax;
            points[i].y = rect.bottom + 4 - static_cast<int>(scaled);
        }
        item->PreparePens(m_clrBack);
        // The shades are drawn first, each one pixel higher than the last, so pen 0, in the pure
        // colour, is drawn last, three pixels above the first stroke.
        for (int pen = 3; pen >= 0; --pen) {
            ::SelectObject(hdc, item->m_Pens[pen]);
            ::Polyline(hdc, points.data(), k);
            for (POINT& pt : points)
                pt.y -= 1;
        }
    }
    if (m_bShowLegend)
        DrawLegend(pDC, rect);
    ::SetBkMode(hdc, oldMode);
    ::SelectObject(hdc, oldPen);
    ::SelectObject(hdc, oldFont);
}

int qvGraphLine::GetFirstGridX(int nRight) const
{
    int s = m_nStep > 16 ? m_nStep : 16;
    int per = s / m_nStep;
    // The sample count modulo the samples per spacing gives the phase. With step 2, s is 16 and
    // per is 8, so x is nRight + 2 at count 0 and nRight - 4 at count 3, moving one step left per
    // sample.
    int phase = per > 0 ? static_cast<int>(m_nSampleCount % static_cast<DWORD>(per)) : 0;
    return nRight + (1 - phase) * m_nStep;
}

void qvGraphLine::DrawScale(CDC* pDC, const CRect& rect)
{
    const int W = rect.Width();
    const int H = rect.Height();
    if (H <= 10)
        return;
    HDC hdc = pDC->GetSafeHdc();
    ::SelectObject(hdc, m_penGrid);
    // Vertical lines are at least 16 pixels apart, or one step apart when the step is wider.
    int s = m_nStep > 16 ? m_nStep : 16;
    int x = GetFirstGridX(rect.right);
    for (int i = 0; i < W / s + 1; ++i) {
        ::MoveToEx(hdc, x, rect.top, nullptr);
        ::LineTo(hdc, x, rect.bottom);
        x -= s;
    }
    if (m_bShowLabels)
        ::SetTextColor(hdc, RGB(193, 196, 255));
    const unsigned span = static_cast<unsigned>(H - 10);
    // The spacing is given for a 96-DPI screen. The labels' font grows with the
    // DPI, so the spacing does too: the step is rounded down, which can bring
    // the lines to half the spacing, and each label needs a text line of room.
    const unsigned spacing = static_cast<unsigned>(ScaleY(m_nGridSpacing));
    // Converts the pixel spacing into a value per line: with m_nMax 100000, spacing 32 and span
    // 100, vstep is 32000 and lines fall every 32 px.
    unsigned vstep = static_cast<unsigned>((static_cast<unsigned long long>(m_nMax) * spacing) / span);
    if (vstep < 1)
        vstep = 1;
    int previous = rect.bottom;
    for (unsigned k = 1;; ++k) {
        long long y = rect.bottom - static_cast<long long>((static_cast<unsigned long long>(span) * k * vstep) / m_nMax);
        // Stops above the top, or when rounding would bring a line within 5 px of the previous
        // one.
        if (y < 0 || y > previous - 5)
            break;
        ::MoveToEx(hdc, rect.left, static_cast<int>(y), nullptr);
        ::LineTo(hdc, rect.right, static_cast<int>(y));
        if (m_bShowLabels) {
            CString label;
            label.Format(L"%s/s", (LPCWSTR)FormatByteSize(static_cast<INT64>(k) * vstep));
            ::ExtTextOutW(hdc, rect.left + 4, static_cast<int>(y) + 1, 0, nullptr, label, label.GetLength(), nullptr);
        }
        previous = static_cast<int>(y);
    }
}

void qvGraphLine::DrawLegend(CDC* pDC, const CRect& rect)
{
    HDC hdc = pDC->GetSafeHdc();
    SIZE cy = {};
    ::GetTextExtentPoint32W(hdc, L"Cy", 2, &cy);
    // 40 px is the room of two lines at 96 DPI; the fonts grow with the
    // screen's DPI, so the room does too, or the second line falls off.
    int y = rect.bottom - ScaleY(40);
    for (qvGraphItem* item : m_Series) {
        CString text;
        text.Format(L"- %s  ", (LPCWSTR)item->m_strName);
        SIZE ext = {};
        ::GetTextExtentPoint32W(hdc, text, text.GetLength(), &ext);
        ::SetTextColor(hdc, item->m_clrLine);
        ::ExtTextOutW(hdc, rect.right - ext.cx, y, 0, nullptr, text, text.GetLength(), nullptr);
        // Each legend line moves down by the height of "Cy" and is right-aligned to the graph's
        // edge.
        y += cy.cy;
    }
}
