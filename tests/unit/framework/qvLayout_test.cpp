// The dialog layout operations on real windows: a "dialog" with child controls,
// as a top-level window and as a bordered child (whose client area does not
// start at its window's corner), at 96 and 192 DPI.
#include "framework/qvLayout.h"

#include "framework/qvScreenMetrics.h"
#include "gdi/detail/screen.h"
#include "gfx_test_util.h"

#include <gtest/gtest.h>

#include <map>

using gfxtest::Str;

namespace {

class LayoutTest : public testing::TestWithParam<bool> {
protected:
    // A dialog whose client area is width x height, at the given resolution;
    // nested in a bordered child window when the parameter says so.
    void MakeDialog(int dpi, int width, int height)
    {
        pl::gdi::SetScreenMetrics({dpi * 5 / 2, dpi * 10 / 3, dpi, dpi});
        ResetScreenResolutionForTests();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = L"QvLayoutTest";
        RegisterClassW(&wc);
        if (GetParam()) {
            m_outer = CreateWindowExW(0, L"QvLayoutTest", L"", WS_POPUP | WS_VISIBLE, 0, 0, width + 40,
                                      height + 60, nullptr, nullptr, nullptr, nullptr);
            m_dlg = CreateWindowExW(0, L"QvLayoutTest", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 11, 23, width + 2,
                                    height + 2, m_outer, nullptr, nullptr, nullptr);
        } else {
            m_dlg = CreateWindowExW(0, L"QvLayoutTest", L"", WS_POPUP | WS_VISIBLE, 0, 26, width, height, nullptr,
                                    nullptr, nullptr, nullptr);
        }
        ASSERT_TRUE(m_dlg);
        RECT client;
        GetClientRect(m_dlg, &client);
        ASSERT_EQ(client.right, width);
        ASSERT_EQ(client.bottom, height);
    }
    void TearDown() override
    {
        if (m_outer)
            DestroyWindow(m_outer);
        else if (m_dlg)
            DestroyWindow(m_dlg);
        pl::gdi::SetScreenMetrics({});
        ResetScreenResolutionForTests();
    }
    void Add(int id, int x, int y, int w, int h)
    {
        ASSERT_TRUE(CreateWindowExW(0, L"QvLayoutTest", L"", WS_CHILD | WS_VISIBLE, x, y, w, h, m_dlg,
                                    reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr));
    }
    // x, y, width, height in the dialog's client coordinates.
    std::string At(int id)
    {
        RECT rc;
        GetWindowRect(GetDlgItem(m_dlg, id), &rc);
        POINT p{rc.left, rc.top};
        ScreenToClient(m_dlg, &p);
        return std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(rc.right - rc.left) + "x" +
               std::to_string(rc.bottom - rc.top);
    }

    HWND m_outer = nullptr;
    HWND m_dlg = nullptr;
};

}  // namespace

TEST_P(LayoutTest, FitControlsToWidth)
{
    MakeDialog(96, 240, 268);
    Add(1, 30, 10, 50, 20);
    Add(2, 5, 40, 300, 14);
    Add(3, 9, 70, 60, 20);
    FitControlsToWidth(m_dlg, 2, 1, 2);
    EXPECT_EQ(At(1), "30,10 226x20");
    EXPECT_EQ(At(2), "5,40 226x14");
    EXPECT_EQ(At(3), "9,70 60x20");  // not listed
    // A missing id is skipped; a count below the list's length uses the first ids.
    FitControlsToWidth(m_dlg, 1, 3, 1234);
    EXPECT_EQ(At(3), "9,70 226x20");
}

TEST_P(LayoutTest, FitControlsToWidthAt192Dpi)
{
    MakeDialog(192, 480, 536);
    Add(1, 30, 10, 50, 20);
    FitControlsToWidth(m_dlg, 1, 1);
    EXPECT_EQ(At(1), "30,10 452x20");
}

TEST_P(LayoutTest, DockControl)
{
    struct Case {
        int side;
        const char* at;
    };
    const Case cases[] = {
        {DOCK_BOTTOM, "0,241 240x20"}, {DOCK_TOP, "0,7 240x20"},   {DOCK_LEFT, "7,0 50x268"},
        {DOCK_RIGHT, "183,0 50x268"},  {DOCK_FILL, "0,0 240x268"}, {9, "0,0 240x268"},
    };
    MakeDialog(96, 240, 268);
    int id = 10;
    for (const Case& c : cases) {
        Add(id, 30, 40, 50, 20);
        DockControl(m_dlg, id, c.side);
        EXPECT_EQ(At(id), c.at) << "side " << c.side;
        ++id;
    }
    DockControl(m_dlg, 999, DOCK_BOTTOM);  // no such control: nothing happens
}

TEST_P(LayoutTest, DockControlMarginsFollowTheirOwnAxis)
{
    MakeDialog(96, 240, 268);
    pl::gdi::SetScreenMetrics({480, 640, 96, 192});  // 96 DPI across, 192 down
    ResetScreenResolutionForTests();
    Add(1, 30, 40, 50, 20);
    Add(2, 30, 40, 50, 20);
    DockControl(m_dlg, 1, DOCK_BOTTOM);
    DockControl(m_dlg, 2, DOCK_RIGHT);
    EXPECT_EQ(At(1), "0,234 240x20");  // 268 - 14 - 20
    EXPECT_EQ(At(2), "183,0 50x268");  // 240 - 7 - 50
}

TEST_P(LayoutTest, PlaceLabeledControl)
{
    MakeDialog(96, 240, 268);
    Add(1, 100, 100, 50, 16);  // label
    Add(2, 10, 40, 80, 20);    // field
    PlaceLabeledControl(m_dlg, 1, 2, FALSE);
    EXPECT_EQ(At(2), "64,40 169x20");
    EXPECT_EQ(At(1), "7,40 50x16");

    Add(3, 100, 100, 50, 16);
    Add(4, 10, 40, 80, 20);
    PlaceLabeledControl(m_dlg, 3, 4, TRUE);
    EXPECT_EQ(At(4), "64,40 169x164");  // 268 - 40 - 64 left below it
    EXPECT_EQ(At(3), "7,40 50x16");

    PlaceLabeledControl(m_dlg, 3, 77, TRUE);  // no such field: the label stays
    EXPECT_EQ(At(3), "7,40 50x16");
}

TEST_P(LayoutTest, StretchControlToBottom)
{
    MakeDialog(96, 240, 268);
    Add(1, 12, 30, 100, 10);
    Add(2, 12, 262, 100, 10);  // already lower than the rule allows
    StretchControlToBottom(m_dlg, 1);
    StretchControlToBottom(m_dlg, 2);
    EXPECT_EQ(At(1), "12,30 100x226");
    EXPECT_EQ(At(2), "12,262 100x0");
}

TEST_P(LayoutTest, AlignControls)
{
    MakeDialog(96, 240, 268);
    Add(100, 30, 40, 100, 50);  // the reference: 30..130 x 40..90
    struct Case {
        int edge;
        const char* at;
    };
    const Case cases[] = {
        {ALIGN_LEFT, "30,150 60x20"}, {ALIGN_RIGHT, "70,150 60x20"}, {ALIGN_TOP, "5,40 60x20"},
        {ALIGN_BOTTOM, "5,70 60x20"}, {4, "5,150 60x20"},           {-1, "5,150 60x20"},
    };
    int id = 1;
    for (const Case& c : cases) {
        Add(id, 5, 150, 60, 20);
        Add(id + 50, 5, 150, 60, 20);
        AlignControls(m_dlg, c.edge, 2, 100, id, id + 50);
        EXPECT_EQ(At(id), c.at) << "edge " << c.edge;
        EXPECT_EQ(At(id + 50), c.at) << "edge " << c.edge;
        ++id;
    }
    Add(90, 5, 150, 60, 20);
    AlignControls(m_dlg, ALIGN_LEFT, 1, 555, 90);  // no reference: nothing moves
    EXPECT_EQ(At(90), "5,150 60x20");
}

INSTANTIATE_TEST_SUITE_P(TopLevelAndBorderedChild, LayoutTest, testing::Bool());
