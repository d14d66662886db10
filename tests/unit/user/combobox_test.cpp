// The combo box as a drop-down list: items by message, the choice by taps on
// the field and the open list, by keys, and its notifications.
#include "controls_support.h"

#include "user/detail/input.h"

using namespace dlgtest;
using namespace ctltest;
namespace input = pl::user::input;

namespace {

class ComboTest : public ControlsTest {
protected:
    HWND MakeCombo(DWORD extra = 0)
    {
        HWND c = Make(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | extra, {10, 10, 200, 160}, 1036);
        for (const wchar_t* s : {L"None", L"Sock4", L"Sock5", L"HTTP"})
            SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        Drain();
        Log();
        return c;
    }
    static std::wstring Chosen(HWND c)
    {
        wchar_t t[64] = {};
        LRESULT i = SendMessageW(c, CB_GETCURSEL, 0, 0);
        if (i < 0)
            return L"-";
        SendMessageW(c, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
        return t;
    }
};

TEST_F(ComboTest, ItemMessages)
{
    HWND c = MakeCombo();
    EXPECT_EQ(SendMessageW(c, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), CB_ERR);
    struct Case {
        WPARAM set;
        LRESULT answer;
        std::wstring chosen;
    } cases[] = {{2, 2, L"Sock5"}, {0, 0, L"None"}, {4, CB_ERR, L"-"}, {static_cast<WPARAM>(-1), CB_ERR, L"-"}};
    for (const Case& k : cases) {
        EXPECT_EQ(SendMessageW(c, CB_SETCURSEL, k.set, 0), k.answer);
        EXPECT_EQ(Chosen(c), k.chosen);
    }
    EXPECT_EQ(Log(), "");  // CB_SETCURSEL tells nobody
    EXPECT_EQ(SendMessageW(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"http")), 3);
    EXPECT_EQ(SendMessageW(c, CB_FINDSTRING, 1, reinterpret_cast<LPARAM>(L"sock")), 2);  // after item 1
    SendMessageW(c, CB_SETITEMDATA, 1, 77);
    EXPECT_EQ(SendMessageW(c, CB_GETITEMDATA, 1, 0), 77);
    SendMessageW(c, CB_SETCURSEL, 3, 0);
    EXPECT_EQ(SendMessageW(c, CB_DELETESTRING, 1, 0), 3);
    EXPECT_EQ(Chosen(c), L"HTTP");  // the choice follows its item
    EXPECT_EQ(TextOf(c), L"HTTP");
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(c, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(c, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(L"")), CB_ERR);
    // A sorted list puts items in place.
    HWND s = Make(L"COMBOBOX", L"", CBS_DROPDOWNLIST | CBS_SORT, {10, 200, 200, 300}, 7);
    for (const wchar_t* t : {L"RC4", L"Both", L"Plain"})
        SendMessageW(s, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendMessageW(s, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(Chosen(s), L"Both");
}

TEST_F(ComboTest, FieldKeepsItsHeightAndTheTemplateHeightIsTheListsRoom)
{
    HWND c = MakeCombo();
    RECT r;
    GetWindowRect(c, &r);
    EXPECT_LT(r.bottom - r.top, 60);
    EXPECT_GT(r.bottom - r.top, 8);
    MoveWindow(c, 10, 10, 300, 400, TRUE);
    GetWindowRect(c, &r);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_LT(r.bottom - r.top, 60);
    RECT dropped{};
    SendMessageW(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 400);
}

TEST_F(ComboTest, TapOpensTheListAndATapOnAnItemChoosesIt)
{
    HWND c = MakeCombo();
    SendMessageW(c, CB_SETCURSEL, 0, 0);
    TapWindow(c);
    Drain();
    ASSERT_TRUE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(GetFocus(), c);
    EXPECT_EQ(Log(), "cmd(1036,3) cmd(1036,7)");  // CBN_SETFOCUS, CBN_DROPDOWN
    // The list lies below the field, one row per item.
    RECT field;
    GetWindowRect(c, &field);
    const int rowHeight = int(SendMessageW(c, CB_GETITEMHEIGHT, 0, 0));
    POINT third{field.left + 20, field.bottom + 1 + 2 * rowHeight + rowHeight / 2};
    Tap(third);
    Drain();
    EXPECT_FALSE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Chosen(c), L"Sock5");
    EXPECT_EQ(Log(), "cmd(1036,1) cmd(1036,9) cmd(1036,8)");  // SELCHANGE, SELENDOK, CLOSEUP
    // A tap outside the open list closes it and changes nothing.
    TapWindow(c);
    Drain();
    Log();
    Tap({400, 500});
    Drain();
    EXPECT_FALSE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(Chosen(c), L"Sock5");
    EXPECT_EQ(Log(), "cmd(1036,10) cmd(1036,8)");  // SELENDCANCEL, CLOSEUP
}

TEST_F(ComboTest, KeysChangeTheChoice)
{
    HWND c = MakeCombo();
    SetFocus(c);
    Log();
    struct Step {
        UINT vk;
        std::wstring chosen;
        std::string log;
    } steps[] = {
        {VK_DOWN, L"None", "cmd(1036,1)"},  {VK_DOWN, L"Sock4", "cmd(1036,1)"}, {VK_UP, L"None", "cmd(1036,1)"},
        {VK_UP, L"None", ""},               {VK_END, L"HTTP", "cmd(1036,1)"},   {VK_F4, L"HTTP", "cmd(1036,7)"},
        {VK_UP, L"HTTP", ""},                // moves the mark in the open list only
        {VK_RETURN, L"Sock5", "cmd(1036,1) cmd(1036,9) cmd(1036,8)"},
    };
    for (const Step& s : steps) {
        Press(s.vk);
        Drain();
        EXPECT_EQ(Chosen(c), s.chosen) << s.vk;
        EXPECT_EQ(Log(), s.log) << s.vk;
    }
}

TEST_F(ComboTest, ALongListScrollsByItsBarAndStaysOnTheScreen)
{
    HWND c = Make(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL, {10, 10, 200, 120}, 1066);
    for (int i = 0; i < 12; ++i)
        SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((L"item " + std::to_wstring(i)).c_str()));
    SendMessageW(c, CB_SETCURSEL, 0, 0);
    Drain();
    TapWindow(c);
    Drain();
    HWND list = FindWindowW(L"QvxComboList", nullptr);
    ASSERT_TRUE(list);
    RECT r;
    GetWindowRect(list, &r);
    const int rowHeight = int(SendMessageW(c, CB_GETITEMHEIGHT, 0, 0));
    const int shown = (r.bottom - r.top - 2) / rowHeight;
    ASSERT_LT(shown, 12);
    Log();
    // The down arrow at the bar's foot, tapped until the list ends: the list
    // stays open and the choice stays.
    for (int i = 0; i < 20; ++i)
        Tap({r.right - 3, r.bottom - 3});
    Drain();
    EXPECT_TRUE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageW(c, CB_GETTOPINDEX, 0, 0), 12 - shown);
    EXPECT_EQ(Chosen(c), L"item 0");
    EXPECT_EQ(Log(), "");
    // The last row, now in view, is chosen by a tap.
    Tap({r.left + 20, r.top + 1 + (shown - 1) * rowHeight + rowHeight / 2});
    Drain();
    EXPECT_EQ(Chosen(c), L"item 11");
    // Opened again, the list shows the chosen row; the thumb dragged to the
    // top of the bar brings the first rows back.
    TapWindow(c);
    Drain();
    list = FindWindowW(L"QvxComboList", nullptr);
    ASSERT_TRUE(list);
    EXPECT_EQ(SendMessageW(c, CB_GETTOPINDEX, 0, 0), 12 - shown);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    const POINT thumb{r.right - 1 - bar / 2, r.bottom - 1 - bar - 3};
    input::PenDown(thumb);
    input::PenMove({thumb.x, (thumb.y + r.top) / 2});
    input::PenMove({thumb.x, r.top - 40});
    input::PenUp({thumb.x, r.top - 40});
    Drain();
    EXPECT_TRUE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageW(c, CB_GETTOPINDEX, 0, 0), 0);
    EXPECT_EQ(Chosen(c), L"item 11");
    // A pen dragged from a row past the list's foot scrolls a row per move.
    const POINT first{r.left + 20, r.top + 1 + rowHeight / 2};
    input::PenDown(first);
    Drain();
    for (int i = 1; i <= 3; ++i) {
        input::PenMove({first.x, r.bottom + 5 * i});
        Drain();
    }
    input::PenUp({first.x, r.bottom + 15});
    Drain();
    EXPECT_TRUE(SendMessageW(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageW(c, CB_GETTOPINDEX, 0, 0), 3);
    EXPECT_EQ(Chosen(c), L"item 11");
    Press(VK_ESCAPE);
    Drain();

    // A room taller than the screen: the list keeps to the work area and scrolls.
    HWND tall = Make(L"COMBOBOX", L"", CBS_DROPDOWNLIST, {10, 40, 200, 4000}, 1067);
    for (int i = 0; i < 200; ++i)
        SendMessageW(tall, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(i).c_str()));
    Drain();
    TapWindow(tall);
    Drain();
    list = FindWindowW(L"QvxComboList", nullptr);
    ASSERT_TRUE(list);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(list, &r);
    EXPECT_GE(r.top, work.top);
    EXPECT_LE(r.bottom, work.bottom);
    EXPECT_GT(r.bottom - r.top, 2 * rowHeight);
    Press(VK_ESCAPE);
    Drain();
}

TEST_F(ComboTest, ChosenTextIsDrawnInTheField)
{
    HWND c = MakeCombo();
    RECT r;
    GetClientRect(c, &r);
    Canvas empty(r.right, r.bottom), chosen(r.right, r.bottom);
    PaintInto(c, empty);
    SendMessageW(c, CB_SETCURSEL, 3, 0);
    PaintInto(c, chosen);
    const RECT text{2, 2, r.right / 2, r.bottom - 2};
    EXPECT_EQ(empty.Count(text, GetSysColor(COLOR_WINDOWTEXT)), 0);
    EXPECT_GT(chosen.Count(text, GetSysColor(COLOR_WINDOWTEXT)), 10);
    // The arrow button on the right in the button face colour.
    EXPECT_GT(chosen.Count({r.right - r.bottom + 2, 2, r.right - 2, r.bottom - 2}, GetSysColor(COLOR_BTNFACE)), 10);
}

}  // namespace
