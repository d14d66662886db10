// The edit control: typing (as the automation channel's `text` command
// does: WM_CHAR to the focus), keys, the pen, selection, limits, digits-only
// and password fields, several lines, and the dialog's number functions.
#include "controls_support.h"
#include "controls_data/controls.h"

#include "user/detail/input.h"
#include "user/detail/user_state.h"
#include "user/detail/window.h"

using namespace dlgtest;
using namespace ctltest;
namespace input = pl::user::input;

namespace {

// Sends each character through the input entry, then drains the queue so all the WM_CHAR messages
// are handled before the caller checks the text.
void Type(const std::wstring& s)
{
    for (wchar_t c : s)
        input::Char(c);
    Drain();
}

// The low word holds the selection's start and the high word its end, which is why the tests
// compare the result with MAKELONG(start, end).
DWORD Sel(HWND e)
{
    return static_cast<DWORD>(SendMessageW(e, EM_GETSEL, 0, 0));
}

// What the window tree (and anything else reading the window's own text) sees.
std::wstring StoredText(HWND h)
{
    // The lock is held until the function returns. The returned string is built before the lock's
    // destructor runs, so the window's text is copied under the lock. An unknown handle yields
    // "?".
    auto lock = pl::user::LockUser();
    pl::user::Window* w = pl::user::FindLocalLocked(h);
    return w ? w->text : L"?";
}

class EditTest : public ControlsTest {};

TEST_F(EditTest, TypedTextByFieldKind)
{
    struct Case {
        DWORD style;
        const wchar_t* typed;
        const wchar_t* text;
    } cases[] = {
        {ES_AUTOHSCROLL, L"Tracker 1", L"Tracker 1"},
        {ES_NUMBER, L"6a0-0 0", L"6000"},  // digits only
        {ES_UPPERCASE, L"abc", L"ABC"},
        {ES_AUTOHSCROLL, L"ab\bc", L"ac"},  // Backspace
        {ES_AUTOHSCROLL, L"line\r\nnext", L"linenext"},  // one line takes no breaks
        {ES_MULTILINE | ES_WANTRETURN, L"a\rb", L"a\r\nb"},
        {ES_MULTILINE, L"a\rb", L"ab"},  // Enter is the dialog's without ES_WANTRETURN
        {ES_READONLY, L"x", L"ro"},
    };
    // Each case gets a fresh id, 11, 12 and so on, because the id is raised before use.
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)));
        // The read-only field starts with "ro", so typing that has no effect leaves text the test
        // can see. Every other field starts empty.
        HWND e = Make(L"EDIT", c.style & ES_READONLY ? L"ro" : L"", c.style | WS_BORDER, {10, 10, 300, 60}, ++id);
        SetFocus(e);
        // Clears the tags left by creating and focusing the field.
        Log();
        Type(c.typed);
        EXPECT_EQ(TextOf(e), c.text);
        DestroyWindow(e);
    }
}

TEST_F(EditTest, ChangesAreNotifiedAndTheLimitStopsTyping)
{
    HWND e = Make(L"EDIT", L"", ES_AUTOHSCROLL, {10, 10, 300, 40}, 5);
    SetFocus(e);
    // 256 is EN_SETFOCUS.
    EXPECT_EQ(Log(), "cmd(5,256)");  // EN_SETFOCUS
    SendMessageW(e, EM_LIMITTEXT, 3, 0);
    Type(L"1234");
    EXPECT_EQ(TextOf(e), L"123");
    // 1024 is EN_UPDATE, 768 EN_CHANGE and 1281 EN_MAXTEXT. Each of the three characters that fit
    // gives an update then a change; the fourth gives only EN_MAXTEXT.
    EXPECT_EQ(Log(), "cmd(5,1024) cmd(5,768) cmd(5,1024) cmd(5,768) cmd(5,1024) cmd(5,768) cmd(5,1281)");
    EXPECT_TRUE(SendMessageW(e, EM_GETMODIFY, 0, 0));
    SetWindowTextW(e, L"xy");
    // Setting the text clears the modified flag, yet it still sends an update and a change.
    EXPECT_FALSE(SendMessageW(e, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(Log(), "cmd(5,1024) cmd(5,768)");
    SetFocus(parent);
    EXPECT_EQ(Log(), "cmd(5,512)");  // EN_KILLFOCUS
}

TEST_F(EditTest, SelectionKeysAndReplacement)
{
    HWND e = Make(L"EDIT", L"Copy of file.txt", ES_AUTOHSCROLL, {10, 10, 300, 40}, 5);
    SetFocus(e);
    // The file manager's rename: the whole text selected, then typing replaces it.
    SendMessageW(e, EM_SETSEL, 0, 1000);
    // "Copy of file.txt" has 16 characters, so an end of 1000 is clamped to 16.
    EXPECT_EQ(Sel(e), MAKELONG(0, 16));
    Type(L"new");
    EXPECT_EQ(TextOf(e), L"new");
    // After the replacement the caret sits after "new", at 3, with nothing selected.
    EXPECT_EQ(Sel(e), MAKELONG(3, 3));
    Press(VK_HOME);
    Drain();
    input::Key(VK_SHIFT, true);
    Drain();
    Press(VK_RIGHT);
    Drain();
    Press(VK_RIGHT);
    Drain();
    input::Key(VK_SHIFT, false);
    Drain();
    // Home then Shift+Right twice selects "ne", so Delete leaves "w".
    EXPECT_EQ(Sel(e), MAKELONG(0, 2));
    Press(VK_DELETE);
    Drain();
    EXPECT_EQ(TextOf(e), L"w");
    Press(VK_END);
    Drain();
    SendMessageW(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L".torrent"));
    EXPECT_EQ(TextOf(e), L"w.torrent");
    // The undo reverts the replacement because EM_REPLACESEL was asked to record it with wParam
    // TRUE.
    EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));
    EXPECT_EQ(TextOf(e), L"w");
    SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);  // no selection, caret kept
    EXPECT_EQ(LOWORD(Sel(e)), HIWORD(Sel(e)));
}

TEST_F(EditTest, PenPlacesTheCaretAndDragsASelection)
{
    HWND e = Make(L"EDIT", L"abcdefghij", ES_AUTOHSCROLL, {10, 10, 300, 40}, 5);
    // These points are in the parent's client coordinates: 12 is just inside the field's left edge
    // at 10, and 299 is just inside its right edge at 300. They are turned into screen points as
    // the input entry expects.
    POINT left{12, 25}, right{299, 25};
    ClientToScreen(parent, &left);
    ClientToScreen(parent, &right);
    input::PenDown(left);
    input::PenMove(right);
    input::PenUp(right);
    Drain();
    EXPECT_EQ(GetFocus(), e);
    EXPECT_EQ(Sel(e), MAKELONG(0, 10));
    // A tap at the left edge collapses the selection to a caret at 0.
    Tap(left);
    Drain();
    EXPECT_EQ(Sel(e), MAKELONG(0, 0));
}

TEST_F(EditTest, PasswordIsMaskedOnScreenAndInTheWindowTree)
{
    HWND pw = Make(L"EDIT", L"", ES_PASSWORD | ES_AUTOHSCROLL, {10, 10, 200, 40}, 5);
    HWND stars = Make(L"EDIT", L"", ES_AUTOHSCROLL, {10, 50, 200, 80}, 6);
    SetFocus(pw);
    Type(L"s3cret");
    // The second field shows six literal stars, as many as the password has characters, so its
    // pixels are what a masked password should look like.
    SetWindowTextW(stars, L"******");
    // With the focus moved away, the password field draws no caret, so the two paints can match
    // pixel for pixel.
    SetFocus(parent);
    Drain();
    EXPECT_EQ(TextOf(pw), L"s3cret");  // the program reads what was typed
    EXPECT_EQ(StoredText(pw), L"******");
    EXPECT_EQ(SendMessageW(pw, EM_GETPASSWORDCHAR, 0, 0), L'*');
    Canvas a(190, 30), b(190, 30);
    PaintInto(pw, a);
    PaintInto(stars, b);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 190; ++x)
            ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
    // This keeps the comparison from passing when both canvases are blank.
    EXPECT_GT(a.Count({0, 0, 190, 30}, GetSysColor(COLOR_WINDOWTEXT)), 0);
}

TEST_F(EditTest, SelectionAndCaretAreDrawn)
{
    HWND e = Make(L"EDIT", L"Hello", ES_AUTOHSCROLL, {10, 10, 200, 40}, 5);
    Canvas c(190, 30);
    PaintInto(e, c);
    EXPECT_EQ(c.Count({0, 0, 190, 30}, GetSysColor(COLOR_HIGHLIGHT)), 0);
    // This baseline is taken without focus, so it holds no caret bar.
    const int plainText = c.Count({0, 0, 190, 30}, GetSysColor(COLOR_WINDOWTEXT));
    SetFocus(e);
    SendMessageW(e, EM_SETSEL, 0, -1);
    PaintInto(e, c);
    // More than 40 highlight pixels show that the whole word is drawn as selected.
    EXPECT_GT(c.Count({0, 0, 190, 30}, GetSysColor(COLOR_HIGHLIGHT)), 40);
    SendMessageW(e, EM_SETSEL, 0, 0);
    PaintInto(e, c);
    // Unselected again, with the caret's bar at the start.
    EXPECT_EQ(c.Count({0, 0, 190, 30}, GetSysColor(COLOR_HIGHLIGHT)), 0);
    EXPECT_GT(c.Count({0, 0, 190, 30}, GetSysColor(COLOR_WINDOWTEXT)), plainText);
}

TEST_F(EditTest, OneLineScrollsToKeepTheCaretInView)
{
    // The field is 50 pixels wide, far too narrow for the address, so the caret at the end forces
    // a scroll.
    HWND e = Make(L"EDIT", L"", ES_AUTOHSCROLL, {10, 10, 60, 40}, 5);
    SetFocus(e);
    Type(L"http://127.0.0.1:6969/announce");
    Canvas end(50, 30);
    PaintInto(e, end);
    Press(VK_HOME);
    Drain();
    Canvas start(50, 30);
    PaintInto(e, start);
    int differ = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 50; ++x)
            differ += end.At(x, y) != start.At(x, y);
    // More than 20 differing pixels mean Home scrolled the view back.
    EXPECT_GT(differ, 20);  // another part of the text is shown
}

TEST_F(EditTest, SeveralLinesWrapAndScroll)
{
    HWND e = Make(L"EDIT", L"", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, {10, 10, 200, 70}, 5);
    SetFocus(e);
    Type(L"A comment long enough to need more than one line of this narrow field");
    const LRESULT wrapped = SendMessageW(e, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(wrapped, 1);
    for (int i = 0; i < 10; ++i)
        Type(L"\rmore");
    // With ES_WANTRETURN, each "\rmore" adds exactly one short line.
    EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), wrapped + 10);
    const LRESULT top = SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GT(top, 0);  // the caret's line, the last, is in view
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(e, SB_VERT, &si);
    EXPECT_EQ(si.nPos, top);
    // nMax is the index of the last line: wrapped + 10 lines end at index wrapped + 9.
    EXPECT_EQ(si.nMax, wrapped + 9);
    for (int i = 0; i < 20; ++i) {
        Press(VK_UP);
        Drain();
    }
    EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 0);
}

TEST_F(EditTest, DialogNumberFieldsReadAndWriteSignedIntegers)
{
    HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_FIELDS), nullptr, TraceProc, 0);
    ASSERT_NE(dlg, nullptr);
    struct Case {
        const wchar_t* typed;
        BOOL ok;
        int value;
    } cases[] = {{L"6000", TRUE, 6000}, {L"", FALSE, 0}, {L"99999999999", FALSE, 0}};
    HWND port = GetDlgItem(dlg, 1005);
    for (const Case& c : cases) {
        SetFocus(port);
        SetWindowTextW(port, L"");
        Type(c.typed);
        // ok starts as the opposite of the expected answer, so the check proves GetDlgItemInt
        // wrote it.
        BOOL ok = !c.ok;
        EXPECT_EQ(static_cast<int>(GetDlgItemInt(dlg, 1005, &ok, TRUE)), c.value) << c.typed;
        EXPECT_EQ(ok, c.ok) << c.typed;
    }
    // Passing TRUE for signed makes -1 be written as "-1" rather than as a large unsigned number.
    SetDlgItemInt(dlg, 1005, static_cast<UINT>(-1), TRUE);
    EXPECT_EQ(TextOf(port), L"-1");  // shown as set, even in a digits-only field
    DestroyWindow(dlg);
    Drain();
}

}  // namespace
