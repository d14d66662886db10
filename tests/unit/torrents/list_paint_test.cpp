// The torrent list painted into images: where the rows, the header and the
// footer go, the selected row's fill, the footer with one and with two rows
// selected, names cut to their share of the row, and long, right-to-left and
// non-BMP names or ten thousand rows drawing nothing outside the rows.
#include "list_test_util.h"

#include "canvas.h"
#include "framework/qvInterface.h"
#include "framework/qvScreenMetrics.h"
#include "icon_test_util.h"
#include "torrents/CDownloadsWnd_Text.h"

#include <cairo.h>
#include <cstdlib>

using namespace listtest;
using gditest::Canvas;

namespace {

const COLORREF kBack = RGB(3, 5, 7);

class ListPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Options.SetDefaults();
        SetManagerList({});
    }
    void TearDown() override { SetManagerList({}); }

    void Prepare()
    {
        g_Interface.InitColors();
        g_Interface.CreateFonts(nullptr, 0);
    }

    std::vector<DL> Load(int count, const wchar_t* prefix = L"Download ")
    {
        std::vector<DL> all;
        for (int i = 0; i < count; ++i) {
            CString name;
            name.Format(L"%s%d", prefix, i);
            all.push_back(MakeDownload(name, 1000000 + i, 250000));
        }
        SetManagerList(all);
        list.Rebuild();
        return all;
    }

    void Paint(Canvas& canvas)
    {
        canvas.Fill(kBack);
        list.OnPaint(CDC::FromHandle(canvas.dc()), CRect(0, 0, canvas.width(), canvas.height()));
    }

    // With QVX_LIST_TEST_IMAGES set, the painted canvas is kept as a PNG there.
    static void Keep(const Canvas& canvas, const char* name)
    {
        const char* folder = std::getenv("QVX_LIST_TEST_IMAGES");
        if (!folder)
            return;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, canvas.width(), canvas.height());
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                COLORREF c = canvas.At(x, y);
                reinterpret_cast<uint32_t*>(data + y * stride)[x] =
                    uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
            }
        cairo_surface_mark_dirty(s);
        cairo_surface_write_to_png(s, (std::string(folder) + "/" + name + ".png").c_str());
        cairo_surface_destroy(s);
    }

    static int Drawn(const Canvas& canvas, const CRect& r)
    {
        int n = 0;
        for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, canvas.height()); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, canvas.width()); ++x)
                n += canvas.At(x, y) != kBack;
        return n;
    }

    CDownloadsWnd list;
};

TEST_F(ListPaintTest, RowLayoutAtHighResolution)
{
    icontest::ScreenDpi screen(192, 480, 640);
    Prepare();
    std::vector<DL> all = Load(3);
    list.SetItemSelected(1, TRUE);
    Canvas canvas(480, 640);
    Paint(canvas);
    Keep(canvas, "row-layout");

    const int Y24 = ScaleY(24), row = 2 * ScaleY(22);
    EXPECT_EQ(list.m_nTopMargin, Y24);
    EXPECT_EQ(list.m_nRowHeight, row);
    EXPECT_EQ(list.m_rcClient, CRect(0, 0, 480, 640));
    // Header: five filter tabs left to right, the sort button at the right.
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(list.m_rcFilterTab[i].IsRectEmpty());
        EXPECT_GT(Drawn(canvas, list.m_rcFilterTab[i]), 0) << i;
        if (i) {
            EXPECT_GT(list.m_rcFilterTab[i].left, list.m_rcFilterTab[i - 1].left);
        }
    }
    EXPECT_GT(list.m_rcSortButton.left, list.m_rcFilterTab[4].right);
    EXPECT_LE(list.m_rcSortButton.right, 480);
    // The selected row is filled edge to edge; the rows beside it are not.
    EXPECT_NE(canvas.At(470, Y24 + row + row / 2), kBack);
    EXPECT_EQ(canvas.At(476, Y24 + row - 8), kBack);
    EXPECT_EQ(canvas.At(476, Y24 + 2 * row + row - 8), kBack);
    // Status icons sit at the left of each row, centred.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(Drawn(canvas, CRect(ScaleX(4), Y24 + i * row + 10, ScaleX(4) + 22, Y24 + i * row + row - 10)), 0);
    // Below the last row nothing is drawn until the footer (whose Torrents
    // icon stands a little above the band).
    EXPECT_EQ(Drawn(canvas, CRect(0, Y24 + 3 * row + 2, 480, 640 - Y24 - ScaleY(5) - 2)), 0);
    // The footer: screen icons at both ends, the title between them.
    EXPECT_GT(Drawn(canvas, list.m_rcScreenIcon[0]), 0);
    EXPECT_GT(Drawn(canvas, list.m_rcScreenIcon[3]), 0);
    EXPECT_GT(Drawn(canvas, list.m_rcTitle), 0);
    EXPECT_LT(list.m_rcScreenIcon[1].right, list.m_rcTitle.left);
    EXPECT_GT(list.m_rcScreenIcon[2].left, list.m_rcTitle.right);
}

TEST_F(ListPaintTest, FooterWithOneAndWithTwoRowsSelected)
{
    icontest::ScreenDpi screen(192, 480, 640);
    Prepare();
    Load(3);
    Canvas canvas(480, 640);

    list.SetItemSelected(0, TRUE);
    list.SetItemSelected(2, TRUE);
    Paint(canvas);
    ASSERT_FALSE(list.m_rcPrevTab.IsRectEmpty());
    EXPECT_EQ(Drawn(canvas, list.m_rcPrevTab), 0);
    EXPECT_EQ(Drawn(canvas, list.m_rcNextTab), 0);
    CPoint prev = list.m_rcPrevTab.CenterPoint();
    EXPECT_EQ(list.OnLButtonDown(MK_LBUTTON, prev.x, prev.y), 0);
    EXPECT_EQ(list.m_nDetailTab, 0);

    list.SetItemSelected(2, FALSE);
    Paint(canvas);
    EXPECT_GT(Drawn(canvas, list.m_rcPrevTab), 0);
    EXPECT_GT(Drawn(canvas, list.m_rcNextTab), 0);
    prev = list.m_rcPrevTab.CenterPoint();
    EXPECT_EQ(list.OnLButtonDown(MK_LBUTTON, prev.x, prev.y), 1);
    EXPECT_EQ(list.m_nDetailTab, 7);
    EXPECT_EQ(list.m_nFocus, -11);
    EXPECT_EQ(list.m_bDetail, 0);  // only the footer's tab changed
    CPoint title = list.m_rcTitle.CenterPoint();
    EXPECT_EQ(list.OnLButtonDown(MK_LBUTTON, title.x, title.y), 1);
    EXPECT_EQ(list.m_bDetail, 1);
}

// A drag selects every row the pen crossed, also when the moves the window did
// not take in time arrive as one; it only ever adds rows.
TEST_F(ListPaintTest, DragSelectsEveryRowThePenCrossed)
{
    icontest::ScreenDpi screen(192, 480, 640);
    Prepare();
    std::vector<DL> all = Load(5);
    Canvas canvas(480, 640);
    Paint(canvas);
    auto rowY = [&](int r) { return list.m_nTopMargin + r * list.m_nRowHeight + list.m_nRowHeight / 2; };
    const int below = list.m_nTopMargin + 5 * list.m_nRowHeight + 10;  // under the last row, above the footer
    ASSERT_LT(below, 640 - ScaleY(24));
    struct Case {
        const char* name;
        int down;                // row the pen goes down on (-1: below the rows)
        std::vector<int> moves;  // rows the pen is reported over
        const char* selected;
    };
    const Case cases[] = {
        {"one merged move down", 0, {3}, "Download 0 Download 1 Download 2 Download 3"},
        {"moves up, one skipped", 4, {3, 1}, "Download 1 Download 2 Download 3 Download 4"},
        {"back over rows already crossed", 1, {3, 2}, "Download 1 Download 2 Download 3"},
        {"from below the rows", -1, {4}, "Download 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.SelectAll(FALSE);
        list.SetItemSelected(4, TRUE);  // a tap on a row clears it; one below the rows too
        EXPECT_EQ(list.OnLButtonDown(MK_LBUTTON, 200, c.down < 0 ? below : rowY(c.down)), 1);
        for (int r : c.moves)
            EXPECT_EQ(list.OnMouseMove(MK_LBUTTON, 200, rowY(r)), 1);
        EXPECT_EQ(list.OnLButtonUp(0, 200, rowY(c.moves.back())), 1);
        EXPECT_EQ(Selected(all), c.selected);
        EXPECT_EQ(list.m_bDragging, 0);
    }
    // After the pen went up, a stray move adds only the row under it.
    list.SelectAll(FALSE);
    list.OnMouseMove(0, 200, rowY(2));
    EXPECT_EQ(Selected(all), "Download 2");
}

// The reference: the cut as a loop of passes, measured every time.
CString CutByPasses(CDC* pDC, CString text, int width)
{
    while (pDC->GetTextExtent(text).cx > width && text.GetLength() > 3)
        text = text.Left(std::max(0, text.GetLength() - 6)) + L"...";
    return text;
}

TEST_F(ListPaintTest, NamesAreCutInStepsOfThree)
{
    icontest::ScreenDpi screen(192, 480, 640);
    Prepare();
    Canvas canvas(480, 640);
    CDC* pDC = CDC::FromHandle(canvas.dc());
    std::wstring thousand;
    for (int i = 0; i < 1000; ++i)
        thousand += static_cast<wchar_t>(L'a' + i % 26);
    const std::wstring names[] = {
        L"ubuntu-24.04-desktop-amd64.iso",
        L"ab",
        L"abcdefg",
        thousand,
        L"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u05d6\u05d4 \u05e7\u05d5\u05d1\u05e5 \u05d0\u05e8\u05d5\u05da",
        L"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 \u0645\u0644\u0641 \u0637\u0648\u064a\u0644 \u062c\u062f\u0627",
        L"\U0001F600\U0001F680\U00020000\U00020001 emoji and CJK extension B \U0001F4BE\U0001F4BE\U0001F4BE",
    };
    for (CFont* font : {&g_Interface.m_fontNormal, &g_Interface.m_fontBold}) {
        pDC->SelectObject(font);
        for (const std::wstring& n : names) {
            for (int width : {0, 20, 60, 120, 219, 1000}) {
                CString name(n.c_str());
                CString cut = FitRowName(pDC, name, width);
                EXPECT_EQ(std::wstring(cut), std::wstring(CutByPasses(pDC, name, width))) << width;
                if (cut != name) {
                    EXPECT_EQ(cut.Right(3), CString(L"..."));
                }
                if (cut != name && cut != CString(L"...")) {
                    EXPECT_EQ((name.GetLength() - cut.GetLength()) % 3, 0);
                }
            }
        }
    }
}

TEST_F(ListPaintTest, OddNamesAndManyRowsStayInsideTheRows)
{
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        icontest::ScreenDpi screen(96, landscape ? 320 : 240, landscape ? 240 : 320);
        Prepare();
        std::vector<DL> all = Load(10000);
        std::wstring longName(1000, L'W');
        all[0]->m_strName = longName.c_str();
        all[1]->m_strName = L"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u202e\u0645\u0631\u062d\u0628\u0627";
        all[2]->m_strName = L"\U0001F600\U00020000\U0001F4BE non-BMP";
        all[1]->m_bSelected = TRUE;
        list.Rebuild();
        const int w = landscape ? 320 : 240, h = landscape ? 240 : 320;
        Canvas canvas(w, h);
        Paint(canvas);
        Keep(canvas, landscape ? "odd-names-landscape" : "odd-names-portrait");
        const int Y24 = ScaleY(24), row = list.m_nRowHeight;
        const int fit = (h - 2 * Y24) / row;
        // Rows end above the footer line; between the last drawn row and the
        // footer nothing is drawn.
        EXPECT_EQ(Drawn(canvas, CRect(0, Y24 + fit * row + 1, w, h - Y24 - ScaleY(5) - 1)), 0);
        // The long name stops at its share of the row: the column between the
        // name's clip and the size text stays empty.
        int s = 0;
        list.GetStatusIconId(all[0], &s);
        const int xn = ScaleX(4) + s + ScaleX(4);
        // The name's share of the row, less what the size and progress texts
        // after it need to end inside the row.
        HGDIOBJ oldFont = ::SelectObject(canvas.dc(), g_Interface.m_fontSmall.GetSafeHandle());
        CString progress;
        progress.Format(L"(%s %d%%)", (LPCWSTR)FormatByteSize(all[0]->GetTotalDone()),
                        static_cast<int>(all[0]->GetProgress() * 100.0));
        SIZE sz{}, sp{};
        CString sizeText = FormatByteSize(all[0]->GetTotalSize());
        ::GetTextExtentPoint32W(canvas.dc(), sizeText, sizeText.GetLength(), &sz);
        ::GetTextExtentPoint32W(canvas.dc(), progress, progress.GetLength(), &sp);
        ::SelectObject(canvas.dc(), oldFont);
        const int share = std::min(static_cast<int>((w - s) * (landscape ? 0.6 : 0.5)),
                                   w - ScaleX(4) - ScaleX(1) - int(sz.cx) - ScaleX(3) - int(sp.cx) - xn);
        EXPECT_GT(Drawn(canvas, CRect(xn, Y24 + 2, xn + share, Y24 + ScaleY(20))), 0);
        EXPECT_EQ(Drawn(canvas, CRect(xn + share, Y24 + 3, xn + share + ScaleX(1), Y24 + ScaleY(20))), 0)
            << "at " << xn + share;
    }
}

// A finished download's size and progress texts end inside the row at both
// screen classes upright: the name gives up room so the percentage shows.
TEST_F(ListPaintTest, ProgressTextEndsInsideTheRowUpright)
{
    const struct {
        int dpi, w, h;
    } screens[] = {{96, 240, 320}, {192, 480, 640}};
    for (const auto& sc : screens) {
        SCOPED_TRACE(sc.w);
        icontest::ScreenDpi screen(sc.dpi, sc.w, sc.h);
        Prepare();
        SetManagerList({MakeDownload(L"A finished download with a long name", 3996000, 3996000),
                        MakeDownload(L"Short", 3996000, 1998000)});
        list.Rebuild();
        Canvas canvas(sc.w, sc.h);
        Paint(canvas);
        Keep(canvas, sc.w == 240 ? "progress-240" : "progress-480");
        const int Y24 = ScaleY(24), row = list.m_nRowHeight;
        for (int r = 0; r < 2; ++r) {
            const int top = Y24 + r * row + ScaleY(3), bottom = Y24 + r * row + ScaleY(20);
            EXPECT_GT(Drawn(canvas, CRect(sc.w - ScaleX(20), top, sc.w - ScaleX(3), bottom)), 0) << r;
            EXPECT_EQ(Drawn(canvas, CRect(sc.w - ScaleX(3), top, sc.w, bottom)), 0) << "row " << r << " runs off";
        }
    }
}

TEST_F(ListPaintTest, ARowTallerThanTheRoomIsNotDrawnOverTheFooter)
{
    icontest::ScreenDpi screen(192, 480, 640);
    Prepare();
    Load(2);
    // Room for the header, the footer and less than one row.
    Canvas canvas(480, 2 * ScaleY(24) + 60);
    list.m_nFocus = 0;  // the first row, had it room; the sort button's frame reaches below the header
    Paint(canvas);
    Keep(canvas, "tiny");
    EXPECT_EQ(Drawn(canvas, CRect(0, ScaleY(24) + 2, 480, canvas.height() - ScaleY(24) - ScaleY(5) - 2)), 0);
}

}  // namespace
