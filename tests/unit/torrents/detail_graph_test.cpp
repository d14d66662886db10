// The speed graph: sample rings, the running maximum and its rescans, the
// scrolling grid, and what is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "detail_test_util.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "gdi/detail/screen.h"
#include "kernel/detail/clock.h"
#include "torrents/qvGraphLine.h"

namespace {

// A series whose values the test gives.
class FixedSeries : public qvGraphItem {
public:
    FixedSeries() : qvGraphItem(0, RGB(0, 255, 0)) {}
};

// The screen at a DPI, with the program's fonts made for it, for a test's time.
struct ScreenAt {
    explicit ScreenAt(int dpi) : old(pl::gdi::GetScreenMetrics())
    {
        pl::gdi::SetScreenMetrics({480, 640, dpi, dpi});
        ResetScreenResolutionForTests();
        g_Interface.CreateFonts(nullptr, 0);
    }
    ~ScreenAt()
    {
        pl::gdi::SetScreenMetrics(old);
        ResetScreenResolutionForTests();
        g_Interface.CreateFonts(nullptr, 0);
    }
    pl::gdi::ScreenMetrics old;
};

// A text line's height in the bold font the graph's labels and legend use.
int BoldLineHeight()
{
    gfxtest::Canvas probe(10, 10);
    CDC* pDC = CDC::FromHandle(probe.dc());
    CFont* old = pDC->SelectObject(&g_Interface.m_fontBold);
    const int cy = pDC->GetTextExtent(L"Cy").cy;
    pDC->SelectObject(old);
    return cy;
}

struct Clock {
    Clock()
    {
        pl::SetTickSourceForTests([this] { return now; });
    }
    ~Clock() { pl::SetTickSourceForTests({}); }
    DWORD now = 100000;
};

}  // namespace

TEST(GraphItem, RingKeepsTheNewestSamples)
{
    qvGraphItem item;
    EXPECT_EQ(item.m_nCapacity, 64);
    EXPECT_EQ(item.GetMaxSample(), 0u);
    for (DWORD v = 1; v <= 70; ++v)
        item.AddSample(v);
    EXPECT_EQ(item.m_nCount, 64);
    EXPECT_EQ(item.GetSample(0), 70u);
    EXPECT_EQ(item.GetSample(63), 7u);
    EXPECT_EQ(item.GetSample(64), 0u);
    EXPECT_EQ(item.GetMaxSample(), 70u);

    item.SetCapacity(10, FALSE);
    EXPECT_EQ(item.m_nCapacity, 10);
    EXPECT_EQ(item.m_nCount, 10);
    EXPECT_EQ(item.GetSample(0), 70u);
    EXPECT_EQ(item.GetSample(9), 61u);
    item.SetCapacity(5, TRUE);  // grow-only: stays
    EXPECT_EQ(item.m_nCapacity, 10);
    item.SetCapacity(102, TRUE);
    EXPECT_EQ(item.m_nCapacity, 102);
    EXPECT_EQ(item.m_nCount, 10);
    EXPECT_EQ(item.GetSample(0), 70u);
    item.Clear();
    EXPECT_EQ(item.GetMaxSample(), 0u);
}

TEST(GraphItem, TypesHaveNames)
{
    qvGraphItem item(GRAPH_SERIES_TORRENT_DOWNLOAD, 0x00FF00);
    EXPECT_EQ(item.m_strName, CString(L"Torrent Download"));
    item.AddSample(5);
    item.SetType(GRAPH_SERIES_TORRENT_UPLOAD);
    EXPECT_EQ(item.m_nCount, 0);
    EXPECT_EQ(item.m_strName, CString(L"Torrent Upload"));
    EXPECT_EQ(FindSeriesName(9), 0u);
    EXPECT_EQ(GetSeriesValue(9), 0u);
}

TEST(GraphItem, PensFadeTowardTheBackground)
{
    qvGraphItem item(0, RGB(0, 255, 0));
    item.PreparePens(RGB(0, 0, 100));
    EXPECT_EQ(item.m_PenColors[0], RGB(0, 255, 0));
    EXPECT_EQ(item.m_PenColors[1], BlendColors(RGB(0, 255, 0), RGB(0, 0, 100), 102));
    EXPECT_EQ(item.m_PenColors[3], BlendColors(RGB(0, 255, 0), RGB(0, 0, 100), 204));
    HPEN first = item.m_Pens[1];
    item.PreparePens(RGB(0, 0, 100));
    EXPECT_EQ(item.m_Pens[1], first);  // same colour: same pen
    item.PreparePens(0);
    EXPECT_EQ(item.m_PenColors[1], BlendColors(RGB(0, 255, 0), 0, 51));
}

// Ring sizes follow the width: W / step + 2 once the graph is wider than 64.
TEST(GraphLine, RingSizesFromTheWidth)
{
    const int cases[][2] = {{200, 102}, {65, 34}, {480, 242}, {64, 64}, {10, 64}};
    for (const auto& c : cases) {
        qvGraphLine graph;
        graph.m_Series.push_back(new FixedSeries());
        gfxtest::Canvas canvas(c[0], 50);
        graph.DrawContent(CDC::FromHandle(canvas.dc()), CRect(0, 0, c[0], 50));
        EXPECT_EQ(graph.m_Series.front()->m_nCapacity, c[1]) << "width " << c[0];
    }
}

// The grid moves one step (2 px) left per sampling and is back after 8.
TEST(GraphLine, GridShiftsTwoPixelsAPaintAndReturnsAfterEight)
{
    qvGraphLine graph;
    const int expected[] = {202, 200, 198, 196, 194, 192, 190, 188, 202, 200};
    for (int x : expected) {
        EXPECT_EQ(graph.GetFirstGridX(200), x) << graph.m_nSampleCount;
        ++graph.m_nSampleCount;
    }
}

TEST(GraphLine, MaximumGrowsAtOnceAndFallsOnlyAtARescan)
{
    Clock clock;
    qvGraphLine graph;
    qvGraphItem* series = new FixedSeries();
    graph.m_Series.push_back(series);
    // The first sampling rescans (the last rescan is at 0).
    graph.m_nMax = 77;
    graph.Sample();
    EXPECT_EQ(graph.m_dwLastRescan, clock.now);
    EXPECT_EQ(graph.m_nMax, 0u);  // type 0 reads 0; the rescan cleared the old maximum
    series->AddSample(5000);      // a burst
    graph.RescanMax(FALSE);
    EXPECT_EQ(graph.m_nMax, 5000u);
    for (int i = 0; i < 80; ++i)  // the burst leaves the ring (64 samples)
        series->AddSample(100);
    clock.now += 10000;  // not above 10,000 ms: no rescan
    graph.Sample();
    EXPECT_EQ(graph.m_nMax, 5000u);
    clock.now += 1;
    graph.Sample();
    EXPECT_EQ(graph.m_nMax, 100u);
    EXPECT_EQ(graph.m_nSampleCount, 3u);
    graph.Clear();
    EXPECT_EQ(graph.m_nMax, 0u);
}

TEST(GraphLine, NothingButTheBackgroundWhileAllSamplesAreZero)
{
    qvGraphLine graph;
    graph.m_clrBack = RGB(10, 20, 30);
    graph.m_Series.push_back(new FixedSeries());
    graph.m_Series.front()->AddSample(0);
    gfxtest::Canvas canvas(200, 100);
    graph.DrawContent(CDC::FromHandle(canvas.dc()), CRect(0, 0, 200, 100));
    EXPECT_EQ(detailtest::CountOther(canvas, RECT{0, 0, 200, 100}, RGB(10, 20, 30)), 0);
}

TEST(GraphLine, CurveGridAndLegend)
{
    ScreenAt screen(96);
    qvGraphLine graph;
    graph.m_clrBack = RGB(10, 20, 30);
    graph.m_clrGrid = RGB(0, 0, 128);
    qvGraphItem* series = new qvGraphItem(GRAPH_SERIES_TORRENT_DOWNLOAD, RGB(0, 255, 0));
    graph.m_Series.push_back(series);
    for (DWORD v : {0u, 1000u, 2000u, 4000u})
        series->AddSample(v);
    graph.m_nMax = 4000;
    gfxtest::Canvas canvas(200, 110);
    graph.DrawContent(CDC::FromHandle(canvas.dc()), CRect(0, 0, 200, 110));
    // The newest sample, the maximum, has its top edge 11 px below the top.
    EXPECT_EQ(canvas.At(199, 11), RGB(0, 255, 0));
    EXPECT_NE(canvas.At(199, 10), RGB(0, 255, 0));
    // Vertical grid lines every 16 px from the right edge + 2.
    EXPECT_EQ(canvas.At(186, 0), RGB(0, 0, 128));
    EXPECT_EQ(canvas.At(170, 0), RGB(0, 0, 128));
    // A horizontal grid line with a label (vstep 4000*32/100 = 1280: y = 110 - 32).
    EXPECT_EQ(canvas.At(30, 78), RGB(0, 0, 128));
    EXPECT_GT(detailtest::CountColor(canvas, RECT{4, 79, 80, 95}, RGB(193, 196, 255)), 0);
    // The legend, right-aligned in the series colour, 40 px above the bottom.
    EXPECT_GT(detailtest::CountColor(canvas, RECT{60, 70, 190, 90}, RGB(0, 255, 0)), 0);
}

// The legend's room above the bottom grows with the DPI as its font does: at
// both screen classes the last series' line is whole inside the graph.
TEST(GraphLine, LegendFitsAtBothScreenClasses)
{
    for (int dpi : {96, 192}) {
        ScreenAt screen(dpi);
        qvGraphLine graph;
        graph.m_clrBack = RGB(10, 20, 30);
        graph.m_bShowGrid = 0;
        qvGraphItem* down = new FixedSeries();
        down->AddSample(1000);
        graph.m_Series.push_back(down);
        // No samples: its colour on the image is the legend's alone.
        graph.m_Series.push_back(new qvGraphItem(GRAPH_SERIES_TORRENT_UPLOAD, RGB(255, 0, 0)));
        graph.m_nMax = 1000;
        const int H = ScaleY(150);
        gfxtest::Canvas canvas(ScaleX(220), H + 20, RGB(10, 20, 30));
        graph.DrawContent(CDC::FromHandle(canvas.dc()), CRect(0, 0, ScaleX(220), H));
        int top = H, bottom = -1;
        for (int y = 0; y < H + 20; ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (canvas.At(x, y) == RGB(255, 0, 0)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        const int cy = BoldLineHeight();
        ASSERT_GE(bottom, 0) << dpi;
        EXPECT_LT(bottom, H) << dpi << " DPI: the legend's last line runs below the graph";
        EXPECT_GT(bottom - top + 1, cy / 2) << dpi;
    }
}

TEST(GraphLine, GridLinesCloserThanFivePixelsAreLeftOut)
{
    ScreenAt screen(96);  // the spacings are 96-DPI pixels
    const int cases[][2] = {{4, 0}, {5, 6}, {32, 0}};  // spacing, lines in a 30 px high graph
    for (const auto& c : cases) {
        qvGraphLine graph;
        graph.m_clrBack = RGB(10, 20, 30);
        graph.m_clrGrid = RGB(0, 0, 128);
        graph.m_bShowLabels = 0;
        graph.m_bShowLegend = 0;
        graph.m_nGridSpacing = c[0];
        qvGraphItem* series = new FixedSeries();
        graph.m_Series.push_back(series);
        graph.m_nMax = 1000;
        gfxtest::Canvas canvas(100, 30);
        graph.DrawContent(CDC::FromHandle(canvas.dc()), CRect(0, 0, 100, 30));
        int lines = 0;
        for (int y = 0; y < 30; ++y)
            lines += canvas.At(49, y) == RGB(0, 0, 128) && canvas.At(50, y) == RGB(0, 0, 128);
        EXPECT_EQ(lines, c[1]) << "spacing " << c[0];
    }
}

// Each grid line's label hangs below it; the next line up must leave it a
// whole text line, at both screen classes and for a top rate of a few bytes as
// much as for megabytes, where the step to the next line is rounded down.
TEST(GraphLine, ScaleLabelsNeverOverlap)
{
    for (int dpi : {96, 192}) {
        ScreenAt screen(dpi);
        const int W = ScaleX(220), H = ScaleY(180);
        const int cy = BoldLineHeight();
        for (DWORD max : {3u, 5u, 12u, 20u, 21u, 39u, 1000u, 4000u, 15360u, 1u << 20}) {
            qvGraphLine graph;
            graph.m_clrBack = RGB(10, 20, 30);
            graph.m_clrGrid = RGB(0, 0, 128);
            graph.m_bShowLegend = 0;
            graph.m_Series.push_back(new FixedSeries());  // no samples: no curve
            graph.m_nMax = max;
            gfxtest::Canvas canvas(W, H);
            graph.DrawContent(CDC::FromHandle(canvas.dc()), CRect(0, 0, W, H));
            // Right of every label and clear of the vertical lines.
            std::vector<int> lines;
            for (int y = H - 1; y >= 0; --y)
                if (canvas.At(W - 5, y) == RGB(0, 0, 128))
                    lines.push_back(y);
            ASSERT_FALSE(lines.empty()) << dpi << " DPI, top " << max;
            for (size_t k = 1; k < lines.size(); ++k)
                EXPECT_GE(lines[k - 1] - lines[k], cy)
                    << dpi << " DPI, top " << max << " B/s: lines at " << lines[k - 1] << " and " << lines[k];
        }
    }
}
