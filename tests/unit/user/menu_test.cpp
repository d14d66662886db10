// Menus as data: building, changing and reading them, MENU / MENUEX
// templates, accelerators, and how a popup looks.
#include "menu_support.h"

#include "user/detail/menu.h"
#include "user/detail/queue.h"
#include "user/painting/style_painter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using menutest::Dump;

namespace {

// A null text makes a separator, so {0, nullptr} stands for a separator row.
HMENU Popup(std::initializer_list<std::pair<UINT, const wchar_t*>> items)
{
    HMENU m = CreatePopupMenu();
    for (auto& [id, text] : items)
        AppendMenuW(m, text ? MF_STRING : MF_SEPARATOR, id, text);
    return m;
}

}  // namespace

TEST(Menus, AppendInsertAndRead)
{
    HMENU sub = Popup({{11, L"Eleven"}, {12, L"Twelve"}});
    HMENU m = Popup({{1, L"&One"}, {0, nullptr}, {3, L"Three"}});
    ASSERT_TRUE(AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"Sub"));
    // By position: 1 puts Two between One and the separator.
    ASSERT_TRUE(InsertMenuW(m, 1, MF_BYPOSITION | MF_STRING | MF_CHECKED, 2, L"Two"));
    // By command: inserted before the item whose id is 3, not at position 3.
    ASSERT_TRUE(InsertMenuW(m, 3, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 25, L"Before three"));
    ASSERT_TRUE(InsertMenuW(m, 12, MF_BYCOMMAND | MF_STRING, 115, L"Inside sub"));  // by command reaches submenus
    EXPECT_EQ(Dump(m), "&One=1,Two=2(checked),-,Before three=25(grayed),Three=3,Sub{Eleven=11,Inside sub=115,Twelve=12}");

    EXPECT_EQ(GetMenuItemCount(m), 6);
    EXPECT_EQ(GetMenuItemID(m, 0), 1u);
    EXPECT_EQ(GetMenuItemID(m, 2), 0u);                    // a separator
    EXPECT_EQ(GetMenuItemID(m, 5), static_cast<UINT>(-1));  // a submenu
    EXPECT_EQ(GetMenuItemID(m, 6), static_cast<UINT>(-1));  // past the end
    EXPECT_EQ(GetSubMenu(m, 5), sub);
    EXPECT_EQ(GetSubMenu(m, 0), nullptr);
    EXPECT_EQ(GetMenuState(m, 2, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    // For a popup, the high byte holds the submenu's item count. Sub has 3 items after the insert
    // above, giving MF_POPUP | (3 << 8).
    EXPECT_EQ(GetMenuState(m, 5, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (3 << 8)));
    EXPECT_EQ(GetMenuState(m, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
    WCHAR text[8];
    // The buffer holds 8 characters, so 7 are copied plus the terminator and 7 is returned.
    EXPECT_EQ(GetMenuStringW(m, 25, text, 8, MF_BYCOMMAND), 7);
    EXPECT_STREQ(text, L"Before ");
    // With no buffer, the full length of "&One" is returned: 4, with the ampersand counted.
    EXPECT_EQ(GetMenuStringW(m, 0, nullptr, 0, MF_BYPOSITION), 4);
    DestroyMenu(m);
    EXPECT_FALSE(IsMenu(sub)) << "a submenu goes with its menu";
}

TEST(Menus, StateChangesReturnTheStateBefore)
{
    HMENU m = Popup({{1, L"a"}, {2, L"b"}, {3, L"c"}, {4, L"d"}});
    // Each change returns the state from before it, or -1 when no item matches.
    EXPECT_EQ(CheckMenuItem(m, 2, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(m, 2, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(m, 9, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(-1));
    EXPECT_EQ(EnableMenuItem(m, 0, MF_BYPOSITION | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
    EXPECT_EQ(EnableMenuItem(m, 0, MF_BYPOSITION | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(m, 9, MF_BYPOSITION), static_cast<UINT>(-1));

    // Radio marks: one of the run checked with a dot, the rest cleared.
    CheckMenuItem(m, 1, MF_BYCOMMAND | MF_CHECKED);
    // Checks item 2 within ids 1..3 and clears a, which was checked, so only b keeps a mark and it
    // is drawn as a radio.
    ASSERT_TRUE(CheckMenuRadioItem(m, 1, 3, 2, MF_BYCOMMAND));
    EXPECT_EQ(Dump(m), "a=1,b=2(radio),c=3,d=4");
    // By position 1..3, d at position 3 gets the dot and b is cleared.
    ASSERT_TRUE(CheckMenuRadioItem(m, 1, 3, 3, MF_BYPOSITION));
    EXPECT_EQ(Dump(m), "a=1,b=2,c=3,d=4(radio)");
    // Position 9 is past the four items, so the range is refused.
    EXPECT_FALSE(CheckMenuRadioItem(m, 0, 9, 1, MF_BYPOSITION));
    // Id 7 lies outside the range 1..3.
    EXPECT_FALSE(CheckMenuRadioItem(m, 1, 3, 7, MF_BYCOMMAND));
    DestroyMenu(m);
}

TEST(Menus, DeleteDestroysSubmenuRemoveHandsItBack)
{
    HMENU sub1 = Popup({{11, L"x"}});
    HMENU sub2 = Popup({{12, L"y"}});
    HMENU m = CreatePopupMenu();
    AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub1), L"S1");
    AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(sub2), L"S2");
    // DeleteMenu destroys the submenu along with its item.
    ASSERT_TRUE(DeleteMenu(m, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub1));
    // RemoveMenu only unlinks sub2, so the test destroys it itself at the end.
    ASSERT_TRUE(RemoveMenu(m, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(sub2));
    EXPECT_EQ(GetMenuItemCount(m), 0);
    // The menu is empty now, so position 0 no longer exists.
    EXPECT_FALSE(DeleteMenu(m, 0, MF_BYPOSITION));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
    DestroyMenu(m);
    DestroyMenu(sub2);
}

TEST(Menus, EmptyingByPositionZeroAsTheScreensDo)
{
    HMENU m = Popup({{1, L"a"}, {0, nullptr}, {3, L"c"}});
    int guard = 0;
    // guard stops the loop after 10 rounds should a delete at position 0 not shrink the menu.
    while (GetMenuItemCount(m) > 0 && guard++ < 10)
        DeleteMenu(m, 0, MF_BYPOSITION);
    EXPECT_EQ(GetMenuItemCount(m), 0);
    AppendMenuW(m, MF_STRING, 7, L"again");
    EXPECT_EQ(Dump(m), "again=7");
    DestroyMenu(m);
}

TEST(Menus, StaleAndForeignHandlesFail)
{
    HMENU m = CreatePopupMenu();
    // Destroyed first, so every call below is made with a stale handle.
    DestroyMenu(m);
    struct Case {
        const char* call;
        bool failed;
    } cases[] = {
        {"AppendMenu", AppendMenuW(m, MF_STRING, 1, L"x") == FALSE},
        {"GetMenuItemCount", GetMenuItemCount(m) == -1},
        {"DestroyMenu", DestroyMenu(m) == FALSE},
        {"IsMenu", IsMenu(m) == FALSE},
        {"GetSubMenu", GetSubMenu(m, 0) == nullptr},
        {"foreign", GetMenuItemCount(reinterpret_cast<HMENU>(0x1234)) == -1},
        {"null", GetMenuItemCount(nullptr) == -1},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.failed) << c.call;
    // The braced initializer runs the calls in order, so this error comes from the last one,
    // GetMenuItemCount(nullptr).
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
}

TEST(Menus, SubmenuCannotContainItself)
{
    HMENU a = CreatePopupMenu(), b = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(a, MF_POPUP, reinterpret_cast<UINT_PTR>(b), L"b"));
    // b already sits inside a, so putting a inside b would make a loop.
    EXPECT_FALSE(AppendMenuW(b, MF_POPUP, reinterpret_cast<UINT_PTR>(a), L"a"));
    EXPECT_FALSE(AppendMenuW(a, MF_POPUP, reinterpret_cast<UINT_PTR>(a), L"self"));
    // Bitmap items are refused, and their error is the one checked below.
    EXPECT_FALSE(AppendMenuW(a, MF_BITMAP, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    DestroyMenu(a);
}

TEST(Menus, ItemInfoReadsAndWrites)
{
    HMENU m = Popup({{1, L"One"}, {2, L"Two"}});
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_FTYPE;
    WCHAR buf[16];
    mii.dwTypeData = buf;
    mii.cch = 16;
    // FALSE means 2 is a command id, not a position.
    ASSERT_TRUE(GetMenuItemInfoW(m, 2, FALSE, &mii));
    EXPECT_EQ(mii.wID, 2u);
    EXPECT_STREQ(buf, L"Two");
    // cch comes back as the copied length, 3, without the terminator.
    EXPECT_EQ(mii.cch, 3u);

    MENUITEMINFOW set{};
    set.cbSize = 44;  // the device's record size is taken too
    set.fMask = MIIM_STATE | MIIM_STRING | MIIM_FTYPE;
    set.fType = MFT_RADIOCHECK;
    set.fState = MFS_CHECKED;
    set.dwTypeData = const_cast<LPWSTR>(L"Deux");
    // TRUE means by position: position 1 is Two, which becomes a radio-checked "Deux".
    ASSERT_TRUE(SetMenuItemInfoW(m, 1, TRUE, &set));
    set.fMask = MIIM_ID | MIIM_STRING;
    set.wID = 3;
    set.dwTypeData = const_cast<LPWSTR>(L"Trois");
    // The same record is reused with a new mask: fType and fState are left out, so "Trois" is
    // inserted at position 0 without a mark.
    ASSERT_TRUE(InsertMenuItemW(m, 0, TRUE, &set));
    EXPECT_EQ(Dump(m), "Trois=3,One=1,Deux=2(radio)");
    // A record size of 12 is refused.
    set.cbSize = 12;
    EXPECT_FALSE(SetMenuItemInfoW(m, 1, TRUE, &set));
    DestroyMenu(m);
}

TEST(MenuResources, MenuAndMenuExTemplates)
{
    HMENU m = LoadMenuW(nullptr, MAKEINTRESOURCEW(128));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Dump(m),
              "&Home{&Add torrent\tCtrl+N=32773,-,Exit=32861(grayed),More{Deep=32900(checked),Deeper=32901}},"
              "About{Http=32771,Email=32772}");
    DestroyMenu(m);

    // The MENUEX form comes from resource 129; here the module's own handle is passed instead of
    // null.
    HMENU ex = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(129));
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(Dump(ex), "Ex{One=101(checked),-,Two=102(grayed)},Top=103");
    DestroyMenu(ex);

    EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(999)), nullptr);
    // A missing resource gives a null menu and ERROR_RESOURCE_NAME_NOT_FOUND.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST(MenuResources, DamagedTemplatesFailWithoutLeftovers)
{
    HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(128), RT_MENU);
    ASSERT_NE(r, nullptr);
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, r)));
    DWORD size = SizeofResource(nullptr, r);
    // Every cut short of the whole template fails: never a partial menu.
    for (DWORD n = 0; n < size; ++n) {
        // The error is reset on each pass, so ERROR_INVALID_DATA must come from that cut.
        SetLastError(0);
        HMENU m = pl::user::menu::LoadTemplate(data, n);
        EXPECT_EQ(m, nullptr) << "cut at " << n;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << "cut at " << n;
    }
    // Only the full size, n == size, yields a menu.
    HMENU whole = pl::user::menu::LoadTemplate(data, size);
    EXPECT_NE(whole, nullptr);
    DestroyMenu(whole);

    // The first word is the template version, and 7 is not one that LoadTemplate accepts.
    const WORD unknownVersion[] = {7, 0, 0, 0};
    EXPECT_EQ(pl::user::menu::LoadTemplate(unknownVersion, sizeof unknownVersion), nullptr);
}

TEST(MenuText, MarkersAndAcceleratorNames)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* shown;
        const wchar_t* accel;
    } cases[] = {
        {L"&Open", L"Open", L""},
        {L"Fish && Chips", L"Fish & Chips", L""},
        {L"&New\tCtrl+N", L"New", L"Ctrl+N"},
        {L"Trailing&", L"Trailing", L""},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        std::wstring accel;
        // DisplayText drops a single &, turns && into &, and hands back whatever follows a tab
        // through accel.
        EXPECT_EQ(pl::user::menu::DisplayText(c.text, &accel), c.shown);
        EXPECT_EQ(accel, c.accel);
    }
}

// ---------------------------------------------------------------------------
// Accelerators

namespace {

struct KeyState {
    // Marks the keys down on construction and up in the destructor, so the next case starts with
    // no key held.
    explicit KeyState(std::initializer_list<int> down) : keys(down)
    {
        for (int k : keys)
            pl::user::SetKeyDown(k, true);
    }
    ~KeyState()
    {
        for (int k : keys)
            pl::user::SetKeyDown(k, false);
    }
    std::vector<int> keys;
};

}  // namespace

TEST(Accelerators, LoadedTableTranslatesMatchingKeys)
{
    HACCEL a = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(128));
    ASSERT_NE(a, nullptr);
    ACCEL entries[4];
    // A null buffer asks for the count: three entries, even when there is room for four.
    ASSERT_EQ(CopyAcceleratorTableW(a, nullptr, 0), 3);
    ASSERT_EQ(CopyAcceleratorTableW(a, entries, 4), 3);
    EXPECT_EQ(entries[0].key, 'N');
    EXPECT_EQ(entries[0].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ(entries[1].key, 17);  // "^Q"

    menutest::Owner owner;
    struct Case {
        const char* name;
        UINT message;
        WPARAM key;
        std::initializer_list<int> down;
        const char* expect;
    } cases[] = {
        {"ctrl+N", WM_KEYDOWN, 'N', {VK_CONTROL}, "command(57600,1)"},
        {"N alone", WM_KEYDOWN, 'N', {}, ""},
        {"ctrl+shift+N", WM_KEYDOWN, 'N', {VK_CONTROL, VK_SHIFT}, ""},
        {"key up", WM_KEYUP, 'N', {VK_CONTROL}, ""},
        {"character ^Q", WM_CHAR, 17, {}, "command(32861,1)"},
        {"shift+F5", WM_KEYDOWN, VK_F5, {VK_SHIFT}, "command(32900,1)"},
        {"F5", WM_KEYDOWN, VK_F5, {}, ""},
    };
    for (const Case& c : cases) {
        KeyState keys(c.down);
        MSG msg{owner.hwnd, c.message, c.key, 0, 0, {0, 0}};
        // The command is delivered before TranslateAcceleratorW returns, so it is already in the
        // log without pumping.
        int translated = TranslateAcceleratorW(owner.hwnd, a, &msg);
        EXPECT_EQ(owner.Take(), c.expect) << c.name;
        // Translation is expected exactly in the cases that expect a command.
        EXPECT_EQ(translated != 0, *c.expect != 0) << c.name;
    }
    ASSERT_TRUE(DestroyAcceleratorTable(a));
    MSG msg{owner.hwnd, WM_CHAR, 17, 0, 0, {0, 0}};
    // The destroyed table no longer translates and sets ERROR_INVALID_ACCEL_HANDLE.
    EXPECT_EQ(TranslateAcceleratorW(owner.hwnd, a, &msg), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCEL_HANDLE));
}

TEST(Accelerators, MadeAtRunTime)
{
    ACCEL table[] = {{FVIRTKEY, VK_RETURN, 7}};
    HACCEL a = CreateAcceleratorTableW(table, 1);
    ASSERT_NE(a, nullptr);
    menutest::Owner owner;
    MSG msg{owner.hwnd, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_EQ(TranslateAcceleratorW(owner.hwnd, a, &msg), 1);
    EXPECT_EQ(owner.Take(), "command(7,1)");
    // A null table fails even with a count of 1.
    EXPECT_EQ(CreateAcceleratorTableW(nullptr, 1), nullptr);
    DestroyAcceleratorTable(a);
}

// ---------------------------------------------------------------------------
// How a popup looks

namespace {

struct Canvas {
    // Sets up a memory DC with its own bitmap. The destructor selects the DC's original object
    // back before deleting the bitmap, because GDI does not delete a bitmap that is still selected
    // into a DC.
    Canvas(int w, int h)
    {
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bmp);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
};

// Scans r row by row with its right and bottom edges excluded, and stops at the first pixel of
// colour c.
bool AnyPixel(HDC dc, RECT r, COLORREF c)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (GetPixel(dc, x, y) == c)
                return true;
    return false;
}

}  // namespace

TEST(PopupLook, RowsFrameHighlightAndMarks)
{
    using pl::user::style::PopupRow;
    std::vector<PopupRow> rows(4);
    rows[0].text = L"Plain";
    rows[1].separator = true;
    rows[2].text = L"Checked";
    rows[2].checked = true;
    rows[3].text = L"Submenu";
    rows[3].popup = true;
    Canvas canvas(400, 400);
    std::vector<RECT> rects;
    // Fills one rect per row and returns the size of the whole popup, frame included.
    SIZE sz = pl::user::style::LayoutPopupMenu(canvas.dc, rows, &rects);
    ASSERT_EQ(rects.size(), 4u);
    ASSERT_LE(sz.cx, 400);
    ASSERT_LE(sz.cy, 400);
    // Rows stack inside the 1-pixel frame; a separator is shorter than an item.
    EXPECT_EQ(rects[0].top, 1);
    EXPECT_EQ(rects[1].top, rects[0].bottom);
    EXPECT_EQ(rects[3].bottom, sz.cy - 1);
    EXPECT_LT(rects[1].bottom - rects[1].top, rects[0].bottom - rects[0].top);

    RECT client{0, 0, sz.cx, sz.cy};
    // Row 2 is passed as the hot row.
    pl::user::style::DrawPopupMenu(canvas.dc, client, rows, rects, 2);
    const COLORREF menu = GetSysColor(COLOR_MENU), frame = GetSysColor(COLOR_WINDOWFRAME),
                   hot = GetSysColor(COLOR_HIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), frame);
    EXPECT_EQ(GetPixel(canvas.dc, sz.cx - 1, sz.cy - 1), frame);
    // The sample is two pixels in from a row's right edge, away from its text.
    EXPECT_EQ(GetPixel(canvas.dc, rects[0].right - 2, rects[0].top + 1), menu);
    EXPECT_EQ(GetPixel(canvas.dc, rects[2].right - 2, rects[2].top + 1), hot) << "the hot row is highlighted";
    // The separator line runs through the middle of its row in the shadow colour, while its top
    // edge keeps the menu colour.
    int sepY = (rects[1].top + rects[1].bottom) / 2;
    EXPECT_EQ(GetPixel(canvas.dc, sz.cx / 2, sepY), shadow);
    EXPECT_EQ(GetPixel(canvas.dc, sz.cx / 2, rects[1].top), menu);
    // The tick sits left of the text of the checked row only; the arrow at
    // the right of the submenu row.
    const int gutter = (18 * GetDeviceCaps(canvas.dc, LOGPIXELSX) + 48) / 96;  // where the text starts
    RECT tickArea{rects[2].left, rects[2].top, gutter, rects[2].bottom};
    // On the hot row the tick is drawn in the highlight text colour.
    EXPECT_TRUE(AnyPixel(canvas.dc, tickArea, GetSysColor(COLOR_HIGHLIGHTTEXT)));
    RECT noTick{rects[0].left, rects[0].top, gutter, rects[0].bottom};
    EXPECT_FALSE(AnyPixel(canvas.dc, noTick, GetSysColor(COLOR_MENUTEXT)));
    // The arrow has to fall within the row's rightmost 12 pixels.
    RECT arrow{rects[3].right - 12, rects[3].top, rects[3].right, rects[3].bottom};
    EXPECT_TRUE(AnyPixel(canvas.dc, arrow, GetSysColor(COLOR_MENUTEXT)));
}

TEST(PopupLook, LongMenusAreLaidOutTightToFit)
{
    using pl::user::style::PopupRow;
    std::vector<PopupRow> rows(12);
    for (auto& r : rows)
        r.text = L"Sort column";
    Canvas canvas(10, 10);
    std::vector<RECT> roomy, tight;
    SIZE natural = pl::user::style::LayoutPopupMenu(canvas.dc, rows, &roomy);
    // A limit one pixel under the natural height makes the layout squeeze the rows, while the
    // width stays the same.
    SIZE fitted = pl::user::style::LayoutPopupMenu(canvas.dc, rows, &tight, natural.cy - 1);
    EXPECT_LT(fitted.cy, natural.cy);
    EXPECT_EQ(fitted.cx, natural.cx);
    EXPECT_EQ(pl::user::style::LayoutPopupMenu(canvas.dc, rows, &tight, natural.cy).cy, natural.cy)
        << "a menu that fits keeps its room";
}

TEST(PopupLook, DisabledRowsAreGrey)
{
    using pl::user::style::PopupRow;
    std::vector<PopupRow> rows(1);
    // Wide letters make the grey text cover many pixels.
    rows[0].text = L"WWWWW";
    rows[0].enabled = false;
    Canvas canvas(300, 100);
    std::vector<RECT> rects;
    SIZE sz = pl::user::style::LayoutPopupMenu(canvas.dc, rows, &rects);
    // -1 means no row is hot.
    pl::user::style::DrawPopupMenu(canvas.dc, RECT{0, 0, sz.cx, sz.cy}, rows, rects, -1);
    // The area inside the 1-pixel frame, so the frame's colour is left out of the check.
    RECT inside{1, 1, sz.cx - 1, sz.cy - 1};
    EXPECT_FALSE(AnyPixel(canvas.dc, inside, GetSysColor(COLOR_MENUTEXT)));
    EXPECT_TRUE(AnyPixel(canvas.dc, inside, GetSysColor(COLOR_GRAYTEXT)));
}
