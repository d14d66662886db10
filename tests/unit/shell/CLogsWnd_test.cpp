// The Logs screen: which lines it keeps, how it wraps them, how it follows the
// end, its keys and tab bar, and what it paints.
#include "screens_test_util.h"

#include <string>
#include <vector>

using screenstest::Device;
using screenstest::Hex;

namespace {

std::vector<int> Rows(LPCWSTR text, int chars)
{
    CTextLine line(1, text);
    int n = line.WrapText(chars);
    std::vector<int> rows(line.m_pRowLengths, line.m_pRowLengths + n);
    EXPECT_EQ(n, line.m_nRows);
    return rows;
}

CLogsWnd& Logs()
{
    return g_Skin.m_wndLogs;
}

}  // namespace

TEST(TextLine, WrapsAtBlanksOnly)
{
    struct Case {
        const wchar_t* text;
        int chars;
        std::vector<int> rows;
    } cases[] = {
        {L"AAAAAAAAAA BBBBBBBBB CCCC", 12, {10, 10, 5}},    // a continuation row begins with its blank
        {L"AAAAAAAAAAAAAAAAAAAA", 12, {20}},                // no blank: one row, cut when drawn
        {L"AB CCCCCCCCCCCCCCCCCCCC DD", 5, {2, 21, 3}},     // a long word keeps a row of its own
        {L"short", 12, {5}},
        {L"", 12, {0}},                                     // no text: still one row
        {L"exactly twelve", 14, {14}},
        {L"one two three four", 7, {7, 6, 5}},
        {L"CCCCCCCCCCCCCCC AB", 5, {15, 3}},                // a first word longer than a row: the rest follows
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(c.text, c.chars), c.rows) << std::wstring(c.text).size() << " at " << c.chars;
}

TEST(LogsScreen, KeepsLinesByTheLoggingSettings)
{
    Device device(480, 640, 192, SCREEN_LOGS);
    g_Options.bShowTimeStamp = 0;
    struct Case {
        DWORD verbose, debug;
        int level;
        bool kept;
    } cases[] = {
        {0, 0, 1, false}, {0, 1, 2, false}, {0, 1, 3, false}, {1, 0, 1, true},
        {1, 0, 2, true},  {1, 0, 3, false}, {1, 1, 3, true},  {1, 0, 4, true},
    };
    for (const Case& c : cases) {
        Logs().Clear(FALSE);
        g_Options.bVerbose = c.verbose;
        g_Options.bDebug = c.debug;
        g_Skin.AddLogLine(c.level, L"line");
        EXPECT_EQ(Logs().GetLineCount(), c.kept ? 1 : 0) << c.verbose << c.debug << c.level;
        if (c.kept) {
            EXPECT_EQ(CString(Logs().GetLine(0)->m_strText), CString(L"line"));
            EXPECT_EQ(Logs().GetLine(0)->m_nLevel, c.level);
        }
    }
}

TEST(LogsScreen, TimeStampGoesBeforeTheText)
{
    Device device(480, 640, 192, SCREEN_LOGS);
    g_Options.bShowTimeStamp = 1;
    g_Skin.AddLogLine(1, L"Start DHT");
    CString text = Logs().GetLine(0)->m_strText;
    ASSERT_EQ(text.GetLength(), 20);
    EXPECT_EQ(text[0], L'[');
    EXPECT_EQ(text[3], L':');
    EXPECT_EQ(text[6], L':');
    EXPECT_EQ(text.Mid(9), CString(L"] Start DHT"));
}

TEST(LogsScreen, TheLine1025DropsTheOldest64)
{
    Device device(480, 640, 192, SCREEN_LOGS);
    g_Options.bShowTimeStamp = 0;
    for (int i = 0; i < 1024; ++i) {
        CString text;
        text.Format(L"line %d", i);
        g_Skin.AddLogLine(1, text);
    }
    EXPECT_EQ(Logs().GetLineCount(), 1024);
    Logs().m_bRewrap = FALSE;
    g_Skin.AddLogLine(1, L"line 1024");
    EXPECT_EQ(Logs().GetLineCount(), 961);
    EXPECT_EQ(CString(Logs().GetLine(0)->m_strText), CString(L"line 64"));
    EXPECT_EQ(CString(Logs().GetLine(960)->m_strText), CString(L"line 1024"));
    EXPECT_TRUE(Logs().m_bRewrap);
}

TEST(LogsScreen, FollowsTheEndOnlyWhileShowingIt)
{
    Device device(480, 640, 192, SCREEN_LOGS);
    g_Options.bShowTimeStamp = 0;
    for (int i = 0; i < 5; ++i)
        g_Skin.AddLogLine(1, L"a line");
    device.Paint();
    EXPECT_EQ(Logs().m_nTotalRows, 5);
    EXPECT_EQ(Logs().m_nScrollPos, 5);
    EXPECT_EQ(device.Scroll().nPos, 5);
    g_Skin.AddLogLine(1, L"another");
    device.Paint();
    EXPECT_EQ(Logs().m_nScrollPos, 6);
    // Scrolled up one row: new lines arrive below, the view stays.
    g_Skin.OnVScroll(SB_LINEUP, 0, nullptr);
    EXPECT_EQ(Logs().m_nScrollPos, 5);
    g_Skin.AddLogLine(1, L"more");
    device.Paint();
    EXPECT_EQ(Logs().m_nTotalRows, 7);
    EXPECT_EQ(Logs().m_nScrollPos, 5);
    // The scroll range: one empty page above the rows.
    SCROLLINFO si = device.Scroll();
    int page = device.Client().Height() / Logs().m_nLineHeight;
    EXPECT_EQ(si.nMax, page + 7 - 1);
    EXPECT_EQ(si.nPage, UINT(page));
}

TEST(LogsScreen, ScrollCodes)
{
    Device device(480, 640, 192, SCREEN_LOGS);
    g_Options.bShowTimeStamp = 0;
    for (int i = 0; i < 40; ++i)
        g_Skin.AddLogLine(1, L"row");
    device.Paint();
    int page = int(device.Scroll().nPage);
    struct Case {
        int from;
        UINT code;
        int want;
    } cases[] = {
        {0, SB_LINEUP, 0},   {0, SB_LINEDOWN, 1},          {40, SB_LINEDOWN, 40},
        {20, SB_PAGEUP, 20 - page + 1}, {5, SB_PAGEDOWN, 5 + page - 1}, {20, SB_TOP, 0},
        {3, SB_BOTTOM, 39},
    };
    for (const Case& c : cases) {
        Logs().m_nScrollPos = c.from;
        device.SetScrollPos(c.from);
        EXPECT_EQ(g_Skin.OnVScroll(c.code, 0, nullptr), 1);
        EXPECT_EQ(Logs().m_nScrollPos, std::max(0, std::min(40, c.want))) << c.from << " code " << c.code;
        EXPECT_EQ(device.Scroll().nPos, Logs().m_nScrollPos);
    }
}

TEST(LogsScreen, KeysWalkTheTabBarAndTheText)
{
    Device device(480, 640, 192, SCREEN_LOGS);
    g_Options.bShowTimeStamp = 0;
    for (int i = 0; i < 3; ++i)
        g_Skin.AddLogLine(1, L"row");
    device.Paint();
    ASSERT_EQ(Logs().m_nFocus, FOCUS_HOME_ICON);
    struct Step {
        UINT key;
        int focus, pos;
    } steps[] = {
        {VK_LEFT, FOCUS_OPTIONS_ICON, 3}, {VK_LEFT, FOCUS_LOGS_ICON, 3},  {VK_LEFT, FOCUS_TORRENTS_ICON, 3},
        {VK_RIGHT, FOCUS_LOGS_ICON, 3},   {VK_RIGHT, FOCUS_OPTIONS_ICON, 3}, {VK_RIGHT, FOCUS_HOME_ICON, 3},
        // Down from an icon shows an empty area; each Down reveals one more row.
        {VK_DOWN, 0, 0}, {VK_DOWN, 1, 1}, {VK_DOWN, 2, 2}, {VK_DOWN, 3, 3}, {VK_DOWN, FOCUS_HOME_ICON, 3},
        {VK_UP, 3, 3},   {VK_UP, 2, 2},   {VK_UP, 1, 1},   {VK_UP, 0, 0},   {VK_UP, FOCUS_HOME_ICON, 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(g_Skin.OnKeyDown(s.key, 1, 0), 1);
        EXPECT_EQ(Logs().m_nFocus, s.focus) << s.key;
        EXPECT_EQ(Logs().m_nScrollPos, s.pos) << s.key;
    }
    EXPECT_EQ(g_Skin.OnKeyDown('A', 1, 0), 0);
    // Enter on an icon switches screens and hands the icon's code over.
    Logs().m_nFocus = FOCUS_OPTIONS_ICON;
    EXPECT_EQ(g_Skin.OnKeyDown(VK_RETURN, 1, 0), 1);
    EXPECT_EQ(g_Skin.GetCurrentScreen(), SCREEN_OPTIONS);
    EXPECT_EQ(g_Options.dwCurrSelect, DWORD(SCREEN_OPTIONS));
    EXPECT_EQ(g_Options.m_nPendingFocus, FOCUS_OPTIONS_ICON);
}

TEST(LogsScreen, TabBarIconsAndFocusFrame)
{
    for (int dpi : {96, 192}) {
        int w = dpi == 96 ? 240 : 480, h = dpi == 96 ? 320 : 640;
        Device device(w, h, dpi, SCREEN_LOGS);
        auto canvas = device.Paint();
        CRect* icons = Logs().m_rcScreenIcons;
        int s = qvxSkin::GetIconSize(ICON_TORRENTS, 22);
        CRect client = device.Client();
        EXPECT_EQ(icons[0].left, ScaleX(4));
        EXPECT_EQ(icons[0].top, client.bottom - ScaleY(24) + ScaleY(2));
        EXPECT_EQ(icons[1].left, icons[0].left + s + ScaleX(4));
        EXPECT_EQ(icons[1].top, icons[0].top - ScaleY(5));
        EXPECT_EQ(icons[3].right, client.right);
        EXPECT_EQ(icons[2].right, icons[3].left - ScaleX(4));
        // The icons are drawn: their middles are not the background.
        for (int i = 0; i < 4; ++i) {
            int cx = icons[i].left + s / 2, cy = icons[i].top + s / 2;
            EXPECT_NE(canvas->At(cx, cy), canvas->At(client.Width() / 2, cy - s)) << i << " at " << dpi;
        }
        // The Home icon carries the selected frame, left of it by 2 scaled pixels.
        COLORREF frame = g_Interface.m_clrFrameSelected;
        int fx = icons[0].left - ScaleX(2);
        bool found = false;
        for (int y = icons[0].top; y < icons[0].bottom && !found; ++y)
            found = canvas->At(fx, y) == frame;
        EXPECT_TRUE(found) << Hex(frame) << " at " << dpi;
    }
}

TEST(LogsScreen, PaintsWrappedLinesInTheirLevelColours)
{
    Device device(240, 320, 96, SCREEN_LOGS);
    g_Options.bShowTimeStamp = 0;
    g_Options.bDebug = 1;
    g_Skin.AddLogLine(2, L"error");
    // Long enough to wrap into several rows at 240 px.
    g_Skin.AddLogLine(3, L"debug words that go on and on past the right edge of a small screen");
    auto canvas = device.Paint();
    CTextLine* pLast = Logs().GetLine(1);
    ASSERT_GT(pLast->m_nRows, 1);
    EXPECT_EQ(Logs().m_nTotalRows, 1 + pLast->m_nRows);
    int lh = Logs().m_nLineHeight;
    int bottom = device.Client().bottom - ScaleY(24) - ScaleY(16);
    // Rows of the debug line in grey, the error line above them in red.
    // Text is smoothed: a pixel counts when it is close to the colour.
    auto rowHas = [&](int top, COLORREF c) {
        for (int y = top; y < top + lh; ++y)
            for (int x = 0; x < canvas->width(); ++x)
                if (screenstest::Near(canvas->At(x, y), c, 24))
                    return true;
        return false;
    };
    for (int k = 0; k < pLast->m_nRows; ++k)
        EXPECT_TRUE(rowHas(bottom - (k + 1) * lh, RGB(192, 192, 192))) << "row " << k;
    EXPECT_TRUE(rowHas(bottom - (pLast->m_nRows + 1) * lh, RGB(255, 0, 0)));
    EXPECT_FALSE(rowHas(bottom - (pLast->m_nRows + 1) * lh, RGB(192, 192, 192)));
    // Nothing of the text below the last row.
    EXPECT_FALSE(rowHas(bottom, RGB(192, 192, 192)));
}

TEST(LogsScreen, TapOnTheTabBarSwitchesScreens)
{
    Device device(480, 640, 192, SCREEN_LOGS);
    device.Paint();
    CRect* icons = Logs().m_rcScreenIcons;
    // Above the tab bar: not handled.
    EXPECT_EQ(g_Skin.OnLButtonDown(0, 100, 100), 0);
    // The Logs icon only repaints.
    CPoint logs = icons[2].CenterPoint();
    EXPECT_EQ(g_Skin.OnLButtonDown(0, logs.x, logs.y), 1);
    EXPECT_EQ(g_Skin.GetCurrentScreen(), SCREEN_LOGS);
    CPoint torrents = icons[1].CenterPoint();
    EXPECT_EQ(g_Skin.OnLButtonDown(0, torrents.x, torrents.y), 1);
    EXPECT_EQ(g_Skin.GetCurrentScreen(), SCREEN_TORRENTS);
    EXPECT_EQ(g_Options.m_nPendingFocus, FOCUS_TORRENTS_ICON);
    EXPECT_EQ(Logs().m_nFocus, FOCUS_TORRENTS_ICON);
}
