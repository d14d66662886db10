// The dialog keyboard: Tab and arrows move the focus, Enter and Escape give
// the default and Cancel commands; keys arrive through the device's input.
#include "dialog_support.h"

#include "user/detail/input.h"

using namespace dlgtest;

namespace {

// A control that logs its keys and answers WM_GETDLGCODE with `code`.
LRESULT CALLBACK KeyLogProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case WM_GETDLGCODE:
        return GetWindowLongPtrW(h, GWL_USERDATA);
    case WM_KEYDOWN:
        Note("ctl:down(" + std::to_string(w) + ")");
        return 0;
    case WM_KEYUP:
        Note("ctl:up(" + std::to_string(w) + ")");
        return 0;
    case WM_CHAR:
        Note("ctl:char(" + std::to_string(w) + ")");
        return 0;
    default:
        return DefWindowProcW(h, m, w, l);
    }
}

HWND AddKeyLogger(HWND dlg, LONG_PTR code)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = KeyLogProc;
        wc.lpszClassName = L"DlgKeyLog";
        RegisterClassW(&wc);
        registered = true;
    }
    HWND c = CreateWindowExW(0, L"DlgKeyLog", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10, dlg,
                             reinterpret_cast<HMENU>(77), nullptr, nullptr);
    SetWindowLongPtrW(c, GWL_USERDATA, code);
    return c;
}

class DialogKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_KEYS), nullptr, TraceProc, 0);
        ASSERT_NE(dlg, nullptr);
        ShowWindow(dlg, SW_SHOW);
        Pump();
        Log();
    }
    void TearDown() override
    {
        pl::user::input::Key(VK_SHIFT, false);
        DestroyWindow(dlg);
        Drain();
        OnMessage({});
    }
    // The modeless dialog's loop: the dialog keyboard first.
    void Pump()
    {
        MSG m;
        for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
            if (!IsDialogMessageW(dlg, &m)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
        }
    }
    void Key(UINT vk)
    {
        Press(vk);
        Pump();
    }
    int FocusId() { return GetDlgCtrlID(GetFocus()); }
    // Two edit fields after the dialog's own controls: "0" (91) and "100" (92).
    void AddTwoFields(HWND& a, HWND& b)
    {
        a = CreateWindowExW(0, L"EDIT", L"0", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 60, 20, dlg,
                            reinterpret_cast<HMENU>(91), nullptr, nullptr);
        b = CreateWindowExW(0, L"EDIT", L"100", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 30, 60, 20, dlg,
                            reinterpret_cast<HMENU>(92), nullptr, nullptr);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
    }

    HWND dlg = nullptr;
};

TEST_F(DialogKeys, TabWalksTheVisibleEnabledTabStopsAndWraps)
{
    EXPECT_EQ(FocusId(), 1001);  // WM_INITDIALOG said TRUE: the first tab stop
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
        Key(VK_TAB);
        seen.push_back(FocusId());
    }
    EXPECT_EQ(seen, (std::vector<int>{1010, 1011, 1012, 1020, IDOK, IDCANCEL, 1001}));
    pl::user::input::Key(VK_SHIFT, true);
    Key(VK_TAB);
    EXPECT_EQ(FocusId(), IDCANCEL);
    Key(VK_TAB);
    EXPECT_EQ(FocusId(), IDOK);
    pl::user::input::Key(VK_SHIFT, false);
    EXPECT_EQ(Log(), "");  // no command on the way
    EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, FALSE), GetDlgItem(dlg, 1001));
    EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, TRUE), GetDlgItem(dlg, IDCANCEL));
}

TEST_F(DialogKeys, ArrowsMoveWithinTheGroupAndSelectAutomaticRadioButtons)
{
    SetFocus(GetDlgItem(dlg, 1010));
    Key(VK_DOWN);
    EXPECT_EQ(FocusId(), 1011);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1011), UINT(BST_CHECKED));
    Key(VK_DOWN);
    Key(VK_DOWN);  // wraps inside the group
    EXPECT_EQ(FocusId(), 1010);
    EXPECT_EQ((std::vector<UINT>{IsDlgButtonChecked(dlg, 1010), IsDlgButtonChecked(dlg, 1011),
                                 IsDlgButtonChecked(dlg, 1012)}),
              (std::vector<UINT>{1, 0, 0}));
    EXPECT_EQ(Log(), "cmd(1011,0) cmd(1012,0) cmd(1010,0)");
    Key(VK_UP);
    EXPECT_EQ(FocusId(), 1012);
    Log();
    // The first check box's group holds only disabled and hidden others: it stays.
    SetFocus(GetDlgItem(dlg, 1001));
    Key(VK_DOWN);
    EXPECT_EQ(FocusId(), 1001);
}

TEST_F(DialogKeys, EnterActsOnKeyUpWithTheFocusedPushButtonOrTheDefault)
{
    Key(VK_RETURN);  // on a check box: the default button
    EXPECT_EQ(Log(), "cmd(1,0)");
    ShowWindow(dlg, SW_SHOW);
    SetFocus(GetDlgItem(dlg, 1020));
    Key(VK_RETURN);  // on a push button: that button
    EXPECT_EQ(Log(), "cmd(1020,0)");
    // Key-down alone does nothing yet.
    pl::user::input::Key(VK_RETURN, true);
    Pump();
    EXPECT_EQ(Log(), "");
    pl::user::input::Key(VK_RETURN, false);
    Pump();
    EXPECT_EQ(Log(), "cmd(1020,0)");
    // A disabled default button swallows Enter.
    SetFocus(GetDlgItem(dlg, 1001));
    EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
    Key(VK_RETURN);
    EXPECT_EQ(Log(), "");
    // DM_SETDEFID moves the default, and the button styles follow.
    SendMessageW(dlg, DM_SETDEFID, 1020, 0);
    EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dlg, 1020), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    Key(VK_RETURN);
    EXPECT_EQ(Log(), "cmd(1020,0)");
}

TEST_F(DialogKeys, EscapeCancelsAndSpaceClicksTheFocusedButton)
{
    Key(VK_ESCAPE);
    EXPECT_EQ(Log(), "cmd(2,0)");
    ShowWindow(dlg, SW_SHOW);
    SetFocus(GetDlgItem(dlg, 1001));
    Key(VK_SPACE);
    EXPECT_EQ(Log(), "cmd(1001,0)");
    EXPECT_EQ(IsDlgButtonChecked(dlg, 1001), UINT(BST_CHECKED));
    EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
    Key(VK_ESCAPE);
    EXPECT_EQ(Log(), "");
}

TEST_F(DialogKeys, TheFocusedControlSeesEnterGoingDownAndKeysItAsksFor)
{
    HWND plain = AddKeyLogger(dlg, 0);
    SetFocus(plain);
    Key(VK_RETURN);
    // Its key-down and key-up pass through the control; the character is eaten.
    EXPECT_EQ(Log(), "ctl:down(13) cmd(1,0)");
    ShowWindow(dlg, SW_SHOW);
    SetWindowLongPtrW(plain, GWL_USERDATA, DLGC_WANTALLKEYS);
    SetFocus(plain);
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    EXPECT_EQ(Log(), "ctl:down(13) ctl:char(13) ctl:up(13) ctl:down(27) ctl:char(27) ctl:up(27)");
    SetWindowLongPtrW(plain, GWL_USERDATA, DLGC_WANTTAB | DLGC_WANTARROWS);
    Key(VK_TAB);
    Key(VK_DOWN);
    EXPECT_EQ(GetFocus(), plain);
    EXPECT_EQ(Log(), "ctl:down(9) ctl:char(9) ctl:up(9) ctl:down(40) ctl:up(40)");
}

TEST_F(DialogKeys, MessagesOfOtherWindowsAreNotTheDialogs)
{
    HWND other = CreateWindowExW(0, L"STATIC", L"", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MSG m{other, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
    EXPECT_FALSE(IsDialogMessageW(dlg, &m));
    EXPECT_FALSE(IsDialogMessageW(nullptr, &m));
    EXPECT_FALSE(IsDialogMessageW(dlg, nullptr));
    EXPECT_EQ(Log(), "");
    DestroyWindow(other);
}

TEST_F(DialogKeys, AControlThatTookEnterOnItsPressKeepsItsRelease)
{
    // Like a drop-down whose open list takes Enter to pick its item and
    // closes on the press: the release that follows is not the dialog's.
    HWND dropDown = AddKeyLogger(dlg, DLGC_WANTALLKEYS);
    SetFocus(dropDown);
    pl::user::input::Key(VK_RETURN, true);
    Pump();
    SetWindowLongPtrW(dropDown, GWL_USERDATA, 0);  // the list closed
    pl::user::input::Key(VK_RETURN, false);
    Pump();
    EXPECT_EQ(Log(), "ctl:down(13) ctl:char(13) ctl:up(13)");
    // The next press is the dialog's again.
    Key(VK_RETURN);
    EXPECT_EQ(Log(), "ctl:down(13) cmd(1,0)");
}

// The key that makes the opener open its dialog.
UINT g_openKey = VK_RETURN;

// A window that opens the keys dialog modally when its key (Enter unless a
// test says otherwise) goes down on it, as the program's screens open their
// dialogs.
LRESULT CALLBACK OpenerProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_KEYDOWN && w == g_openKey) {
        // Once: an Enter that reaches the opener again only says so.
        if (GetWindowLongPtrW(h, GWL_USERDATA)) {
            Note("opener-again");
            return 0;
        }
        SetWindowLongPtrW(h, GWL_USERDATA, 1);
        INT_PTR r = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_KEYS), h, TraceProc, 0);
        Note("closed(" + std::to_string(r) + ")");
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

// The thread's own message loop, until the script's last step has run (the
// steps that open a dialog run inside its modal loop).
void RunUntilScriptDone()
{
    MSG m;
    while (!ScriptDone() && GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

HWND MakeOpener(UINT openKey)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = OpenerProc;
        wc.lpszClassName = L"DlgKeyOpener";
        RegisterClassW(&wc);
        registered = true;
    }
    g_openKey = openKey;
    return CreateWindowExW(0, L"DlgKeyOpener", L"", WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
}

// The key that opened a dialog (held, so it repeats, then released) reaches
// none of the dialog's controls, not even one that asks for every key; a press
// of the dialog's own does. Enter is tracked by the dialog manager itself, so
// any other key is tried too.
TEST(DialogKeysModal, TheKeyThatOpensADialogNeitherRepeatsNorReleasesIntoIt)
{
    struct Case {
        UINT key;
        bool controlTakingEveryKey;  // the focus on a control answering DLGC_WANTALLKEYS
        const char* log;
    } cases[] = {
        {VK_RETURN, false, "setfont init(0) open still-open cmd(1,0) closed(1)"},
        {VK_DOWN, true, "setfont init(0) open still-open ctl:down(40) ctl:up(40) closed(99)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key));
        HWND opener = MakeOpener(c.key);
        ASSERT_NE(opener, nullptr);
        SetFocus(opener);
        Drain();
        Log();
        HWND dlg = nullptr;
        Script({
            [&] {
                dlg = GetActiveWindow();
                if (c.controlTakingEveryKey)
                    SetFocus(AddKeyLogger(dlg, DLGC_WANTALLKEYS));
                Note("open");
                pl::user::input::Key(c.key, true);  // the held key repeats
                pl::user::input::Key(c.key, true);
            },
            [&] { pl::user::input::Key(c.key, false); },  // and comes up
            [&] {
                Note(IsWindowVisible(dlg) ? "still-open" : "gone");
                Press(c.key);  // a press of the dialog's own
            },
            [&] {
                if (IsWindowVisible(dlg))
                    EndDialog(dlg, 99);
            },
        });
        pl::user::input::Key(c.key, true);
        Drain();  // the press opens the dialog; the steps run inside its loop
        RunUntilScriptDone();
        EXPECT_EQ(Log(), c.log);
        DestroyWindow(opener);
        Drain();
    }
}

TEST(DialogKeysModal, EnterAndEscapeEndADialogWithoutButtons)
{
    Script({[] { Press(VK_RETURN); }});
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), nullptr, TraceProc, 0), IDOK);
    Script({[] { Press(VK_ESCAPE); }});
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_BARE), nullptr, TraceProc, 0), IDCANCEL);
    EXPECT_EQ(Log(), "setfont init(0) cmd(1,0) setfont init(0) cmd(2,0)");
}

}  // namespace

// A field the dialog manager moves the focus to (Tab, WM_NEXTDLGCTL) comes
// with its whole text selected: the next key typed replaces the value instead
// of being put in front of it. A field the user taps keeps its own caret.
TEST_F(DialogKeys, AFieldEnteredByTabOrNextControlHasItsTextSelected)
{
    HWND a = nullptr, b = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddTwoFields(a, b));
    auto sel = [](HWND e) {
        DWORD s = 7, f = 7;
        SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&f));
        return std::to_string(s) + "-" + std::to_string(f);
    };
    EXPECT_EQ(sel(a), "0-0");
    EXPECT_EQ(sel(b), "0-0");
    SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(a), TRUE);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(sel(a), "0-1");
    Key(VK_TAB);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(sel(b), "0-3");
    // Shift+Tab back: the field's text is selected again, whatever the caret was.
    SendMessageW(a, EM_SETSEL, 1, 1);
    pl::user::input::Key(VK_SHIFT, true);
    Key(VK_TAB);
    pl::user::input::Key(VK_SHIFT, false);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(sel(a), "0-1");
    // The focus set directly (a tap does this) leaves the selection alone.
    SendMessageW(b, EM_SETSEL, 2, 2);
    SetFocus(b);
    EXPECT_EQ(sel(b), "2-2");
    Log();
}

namespace {

// Keys typed faster than the dialog takes them: all are queued before the
// loop runs. The ones after the Tab go to the field the Tab moved to, as they
// would had the dialog kept up.
TEST_F(DialogKeys, KeysTypedAheadFollowTheFocusTheKeysBeforeThemMoved)
{
    HWND a = nullptr, b = nullptr;
    ASSERT_NO_FATAL_FAILURE(AddTwoFields(a, b));
    SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(a), TRUE);
    ASSERT_EQ(GetFocus(), a);
    for (UINT vk : {UINT('5'), UINT(VK_TAB), UINT('2'), UINT('5'), UINT('0')}) {
        pl::user::input::Key(vk, true);
        pl::user::input::Key(vk, false);
    }
    Pump();
    auto text = [](HWND e) {
        wchar_t buf[32] = {};
        GetWindowTextW(e, buf, 32);
        return std::wstring(buf);
    };
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(text(a), L"5");
    EXPECT_EQ(text(b), L"250");
    Log();
}

}  // namespace
