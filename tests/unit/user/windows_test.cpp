// Windows on one thread: creation and destruction sequences, the tree and
// z-order, text and longs through the procedure, geometry, focus and
// activation.
#include "trace.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace usertest;

namespace {

// SetUp clears the log and the reactions so each test sees only its own messages. TearDown clears
// the reactions and then drains, so leftover messages meet no reaction and are not logged in a
// later test.
class Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTraceClass();
        TheLog().Take();
        ClearReactions();
    }
    void TearDown() override
    {
        ClearReactions();
        Drain();
    }
};

}  // namespace

TEST_F(Windows, CreationSendsItsMessagesInOrderAndShowsAVisibleWindow)
{
    HWND w = MakeWindow("w", WS_VISIBLE, nullptr, 0, {5, 6, 105, 56});
    ASSERT_TRUE(w);
    // A visible top-level window is also activated and focused, after its size and move.
    EXPECT_EQ(TheLog().Take(), "w:nccreate w:create w:size w:move w:show w:activate w:setfocus");
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);
    EXPECT_EQ(GetForegroundWindow(), w);
    EXPECT_TRUE(MakeWindow("c", WS_CHILD, w, 7));
    EXPECT_EQ(TheLog().Take(), "c:nccreate c:create c:size c:move") << "a hidden child: no show, no activation";
    DestroyWindow(w);
}

TEST_F(Windows, FailedCreationLeavesNothingBehind)
{
    React("nc", WM_NCCREATE, [](HWND, WPARAM, LPARAM, LRESULT* r) { *r = FALSE; return true; });
    React("cr", WM_CREATE, [](HWND, WPARAM, LPARAM, LRESULT* r) { *r = -1; return true; });
    EXPECT_EQ(MakeWindow("nc"), nullptr);
    // A FALSE answer to WM_NCCREATE is followed only by ncdestroy, while -1 from WM_CREATE gets
    // destroy and ncdestroy. In both cases no window remains.
    EXPECT_EQ(TheLog().Take(), "nc:nccreate nc:ncdestroy");
    EXPECT_EQ(MakeWindow("cr", WS_VISIBLE), nullptr);
    EXPECT_EQ(TheLog().Take(), "cr:nccreate cr:create cr:destroy cr:ncdestroy");
    EXPECT_EQ(FindWindowW(L"QvxTrace", nullptr), nullptr);

    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"QvxShortLived";
    ASSERT_TRUE(RegisterClassW(&wc));
    // A second registration fails with ERROR_CLASS_ALREADY_EXISTS.
    EXPECT_FALSE(RegisterClassW(&wc));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    // The lower-case name still finds the class, so class names are matched without regard to
    // case.
    HWND w = CreateWindowW(L"qvxshortlived", L"t", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    // A class cannot be unregistered while a window of it exists.
    EXPECT_FALSE(UnregisterClassW(L"QvxShortLived", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassW(L"QvxShortLived", nullptr));
    EXPECT_EQ(CreateWindowW(L"QvxShortLived", L"t", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(MakeWindow("orphan", WS_CHILD), nullptr);
    // WS_CHILD with no parent is refused.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
}

TEST_F(Windows, DestroyGoesOwnedFirstThenParentsBeforeChildrenThenChildrenBeforeParents)
{
    HWND p = MakeWindow("p");
    HWND a = MakeWindow("a", WS_CHILD, p, 1);
    MakeWindow("a1", WS_CHILD, a, 11);
    MakeWindow("b", WS_CHILD, p, 2);
    MakeWindow("owned", WS_POPUP, p);
    // During WM_DESTROY the window still exists, with its children.
    React("p", WM_DESTROY, [a](HWND h, WPARAM, LPARAM, LRESULT*) {
        TheLog().Add(IsWindow(h) && GetParent(a) == h ? "(alive)" : "(gone)");
        return false;
    });
    TheLog().Take();
    EXPECT_TRUE(DestroyWindow(p));
    // The owned popup is destroyed completely first. WM_DESTROY then goes from parent down (p, a,
    // a1, b), and WM_NCDESTROY goes from the deepest child up.
    EXPECT_EQ(TheLog().Take(),
              "owned:destroy owned:ncdestroy p:destroy (alive) a:destroy a1:destroy b:destroy "
              "a1:ncdestroy a:ncdestroy b:ncdestroy p:ncdestroy");
    EXPECT_FALSE(IsWindow(p));
    EXPECT_FALSE(IsWindow(a));
    // Destroying an already destroyed window fails.
    EXPECT_FALSE(DestroyWindow(p));
}

TEST_F(Windows, TreeAndZOrder)
{
    HWND p = MakeWindow("p");
    HWND a = MakeWindow("a", WS_CHILD, p, 10);
    HWND b = MakeWindow("b", WS_CHILD, p, 20);
    HWND c = MakeWindow("c", WS_CHILD, p, 30);
    // Children are created at the bottom: GW_CHILD is the first one made.
    EXPECT_EQ(GetWindow(p, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetDlgItem(p, 20), b);
    EXPECT_EQ(GetDlgItem(p, 99), nullptr);
    EXPECT_EQ(GetDlgCtrlID(c), 30);
    // Order before this is a, b, c; BringWindowToTop makes it c, a, b.
    EXPECT_TRUE(BringWindowToTop(c));
    EXPECT_EQ(GetWindow(p, GW_CHILD), c);
    EXPECT_TRUE(SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
    // HWND_BOTTOM gave a, b, c; placing a after b gives b, a, c.
    EXPECT_TRUE(SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetWindow(p, GW_CHILD), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);

    // The popup's owner is given as child a, but it becomes the top-level p.
    HWND popup = MakeWindow("popup", WS_POPUP, a);
    EXPECT_EQ(GetParent(a), p);
    EXPECT_EQ(GetParent(popup), p) << "a popup's parent is its owner, the top-level ancestor";
    EXPECT_EQ(GetWindow(popup, GW_OWNER), p);
    EXPECT_EQ(GetParent(p), nullptr);
    EXPECT_EQ(GetAncestor(a, GA_ROOT), p);
    EXPECT_EQ(GetAncestor(p, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), p);
    EXPECT_TRUE(IsChild(p, a));
    EXPECT_FALSE(IsChild(a, p));

    EXPECT_EQ(SetParent(p, a), nullptr) << "not below itself";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // SetParent returns the old parent, p here, and the desktop when reparenting from top-level at
    // 682.
    EXPECT_EQ(SetParent(c, nullptr), p);
    EXPECT_EQ(GetParent(c), nullptr);
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), c) << "a window made top-level comes on top";
    EXPECT_EQ(SetParent(c, b), GetDesktopWindow());
    EXPECT_TRUE(IsChild(p, c));

    std::vector<HWND> seen;
    EnumChildWindows(
        p,
        [](HWND h, LPARAM l) {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    // Enumeration goes depth-first: b, then b's new child c, then a. The popup is owned, not a
    // child, so it is not listed.
    EXPECT_EQ(seen, (std::vector<HWND>{b, c, a}));
    DestroyWindow(popup);
    DestroyWindow(p);
}

TEST_F(Windows, TextGoesThroughTheProcedure)
{
    // lpParam "w" becomes the trace name, and the text starts as "Initial".
    HWND w = CreateWindowW(L"QvxTrace", L"Initial", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           const_cast<char*>("w"));
    ASSERT_TRUE(w);
    wchar_t buf[32];
    EXPECT_EQ(GetWindowTextW(w, buf, 32), 7);
    EXPECT_STREQ(buf, L"Initial");
    // A 4-character buffer holds 3 characters plus the terminator.
    EXPECT_EQ(GetWindowTextW(w, buf, 4), 3);
    EXPECT_STREQ(buf, L"Ini");
    EXPECT_TRUE(SetWindowTextW(w, L"Changed"));
    EXPECT_EQ(GetWindowTextLengthW(w), 7);
    React("w", WM_GETTEXT, [](HWND, WPARAM n, LPARAM l, LRESULT* r) {
        wcsncpy(reinterpret_cast<wchar_t*>(l), L"Own", n);
        *r = 3;
        return true;
    });
    // The reaction answers WM_GETTEXT, so GetWindowTextW returns what the procedure says rather
    // than the kept text.
    EXPECT_EQ(GetWindowTextW(w, buf, 32), 3);
    EXPECT_STREQ(buf, L"Own");
    EXPECT_EQ(GetClassNameW(w, buf, 32), 8);
    EXPECT_STREQ(buf, L"QvxTrace");
    EXPECT_EQ(FindWindowW(L"qvxtrace", L"CHANGED"), w) << "FindWindowW reads the kept text, either case";
    DestroyWindow(w);
}

TEST_F(Windows, LongsKeepPointersSubclassAndExtraBytes)
{
    HWND w = MakeWindow("w");
    TheLog().Take();
    // The user data here is the trace name; a full 64-bit value survives.
    LONG_PTR name = GetWindowLongPtrW(w, GWL_USERDATA);
    const LONG_PTR big = static_cast<LONG_PTR>(0x7123456789ABCDEFLL);
    // The return value is the previous value, 0. The test expects GetWindowLongW to read the full
    // 64-bit value back.
    EXPECT_EQ(SetWindowLongPtrW(w, DWLP_USER, big), 0);
    EXPECT_EQ(GetWindowLongW(w, DWLP_USER), big);
    EXPECT_EQ(SetWindowLongW(w, DWL_MSGRESULT, 42), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, DWLP_MSGRESULT), 42);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(w, DLGWINDOWEXTRA), 0);
    // DLGWINDOWEXTRA as an index is rejected with ERROR_INVALID_INDEX and a result of 0.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

    // Static because a lambda converted to WNDPROC cannot capture.
    static WNDPROC base;
    WNDPROC sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 1)
            TheLog().Add("sub");
        return CallWindowProcW(base, h, m, wp, lp);
    };
    base = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(sub)));
    ASSERT_TRUE(base);
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(sub));
    SendMessageW(w, WM_USER + 1, 0, 0);
    // The subclass sees the message before the class procedure, and it leaves the user data
    // untouched.
    EXPECT_EQ(TheLog().Take(), "sub w:user1");
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_USERDATA), name);

    // Changing the style through SetWindowLongPtrW sends stylechanging and stylechanged, and
    // WS_DISABLED takes effect at once.
    LONG_PTR old = SetWindowLongPtrW(w, GWL_STYLE, WS_POPUP | WS_DISABLED);
    EXPECT_EQ(old, static_cast<LONG_PTR>(WS_OVERLAPPED));
    EXPECT_EQ(TheLog().Take(), "w:stylechanging w:stylechanged");
    EXPECT_FALSE(IsWindowEnabled(w));
    // Cast through LONG because WS_POPUP sets the top bit, which sign-extends in the 64-bit value.
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE), static_cast<LONG_PTR>(static_cast<LONG>(WS_POPUP | WS_DISABLED)));
    DestroyWindow(w);
}

TEST_F(Windows, GeometryChangesAreToldWithMoveAndSize)
{
    HWND p = MakeWindow("p", WS_VISIBLE, nullptr, 0, {100, 200, 400, 600});
    HWND c = MakeWindow("c", WS_CHILD | WS_VISIBLE | WS_BORDER, p, 1, {10, 20, 110, 70});
    Drain();
    TheLog().Take();
    RECT r;
    ASSERT_TRUE(GetWindowRect(c, &r));
    // The child sits at 10,20 inside p, which is at 100,200: 100+10 = 110 and 200+20 = 220.
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{110, 220, 210, 270}));
    ASSERT_TRUE(GetClientRect(c, &r));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{0, 0, 98, 48}))
        << "a bordered child has a 1-pixel frame";
    POINT pt{0, 0};
    ClientToScreen(c, &pt);
    // The 1-pixel border moves the client origin to 110+1 and 220+1; mapping 5,5 to p gives 5+1+10
    // = 16 and 5+1+20 = 26.
    EXPECT_EQ(pt.x, 111);
    EXPECT_EQ(pt.y, 221);
    POINT q{5, 5};
    MapWindowPoints(c, p, &q, 1);
    EXPECT_EQ(q.x, 16);
    EXPECT_EQ(q.y, 26);

    EXPECT_TRUE(MoveWindow(c, 10, 20, 100, 50, TRUE));
    EXPECT_EQ(TheLog().Take(), "") << "nothing changed: no WM_WINDOWPOSCHANGED";
    EXPECT_TRUE(MoveWindow(c, 30, 20, 100, 50, TRUE));
    EXPECT_EQ(TheLog().Take(), "c:move");
    EXPECT_TRUE(SetWindowPos(c, nullptr, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_EQ(TheLog().Take(), "c:size");
    EXPECT_TRUE(GetUpdateRect(c, &r, FALSE)) << "a size change marks the window";
    React("c", WM_WINDOWPOSCHANGING, [](HWND, WPARAM, LPARAM l, LRESULT*) {
        reinterpret_cast<WINDOWPOS*>(l)->cx = 77;  // the procedure may change what happens
        return false;
    });
    EXPECT_TRUE(SetWindowPos(c, nullptr, 1, 2, 10, 10, SWP_NOZORDER));
    // The changed WINDOWPOS applies, so the width is 77 rather than 10.
    EXPECT_EQ(TheLog().Take(), "c:move c:size");
    GetWindowRect(c, &r);
    EXPECT_EQ(r.right - r.left, 77);
    DestroyWindow(p);
}

TEST_F(Windows, FocusAndActivationMoveWithTheirMessages)
{
    HWND a = MakeWindow("A", WS_VISIBLE);
    HWND b = MakeWindow("B");
    HWND c = MakeWindow("C", WS_CHILD | WS_VISIBLE, b, 1);
    TheLog().Take();
    // Focusing a child of the inactive b activates b first and returns the previous focus, a.
    EXPECT_EQ(SetFocus(c), a);
    EXPECT_EQ(TheLog().Take(), "A:deactivate B:activate A:killfocus B:setfocus B:killfocus C:setfocus");
    EXPECT_EQ(GetActiveWindow(), b);

    EXPECT_TRUE(EnableWindow(c, FALSE) == FALSE) << "it was enabled";
    // Disabling the focused window takes its focus before the disable message.
    EXPECT_EQ(TheLog().Take(), "C:killfocus C:disable");
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(EnableWindow(c, TRUE));
    TheLog().Take();

    SetFocus(c);
    TheLog().Take();
    // ShowWindow returns the previous visibility. Hiding the active b activates A and moves focus
    // from C to A.
    EXPECT_FALSE(ShowWindow(b, SW_SHOW));  // it was hidden
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(TheLog().Take(), "B:show B:hide B:deactivate A:activate C:killfocus A:setfocus");
    EXPECT_EQ(GetFocus(), a);

    // The lowest bit brings the most recent visible owned window instead.
    HWND dlg = MakeWindow("dlg", WS_POPUP | WS_VISIBLE, a);
    SetActiveWindow(a);
    // With the lowest bit set, the visible owned popup dlg becomes foreground and active rather
    // than a.
    EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(a) | 1)));
    EXPECT_EQ(GetForegroundWindow(), dlg);
    EXPECT_EQ(GetActiveWindow(), dlg);
    EXPECT_TRUE(SetForegroundWindow(a));
    EXPECT_EQ(GetForegroundWindow(), a);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(Windows, InvalidationIsClippedAndMergedIntoOneUpdateRegion)
{
    HWND w = MakeWindow("w", WS_VISIBLE, nullptr, 0, {0, 0, 100, 80});
    ValidateRect(w, nullptr);
    struct Step {
        const char* op;
        RECT r;
        RECT bounds;  // of the update region afterwards; empty = none
    };
    const Step steps[] = {
        {"inv", {10, 10, 20, 20}, {10, 10, 20, 20}},
        {"inv", {15, 15, 30, 25}, {10, 10, 30, 25}},
        {"inv", {90, 70, 150, 150}, {10, 10, 100, 80}},  // clipped to the client area
        {"val", {0, 0, 100, 30}, {90, 70, 100, 80}},
        {"val", {90, 70, 100, 80}, {0, 0, 0, 0}},
        {"inv", {-5, -5, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Step& s : steps) {
        if (std::strcmp(s.op, "inv") == 0)
            InvalidateRect(w, &s.r, FALSE);
        else
            ValidateRect(w, &s.r);
        RECT b;
        BOOL due = GetUpdateRect(w, &b, FALSE);
        // The update is due exactly when the expected bounds are not empty.
        EXPECT_EQ(due, s.bounds.right > s.bounds.left);
        EXPECT_EQ((std::vector<LONG>{b.left, b.top, b.right, b.bottom}),
                  (std::vector<LONG>{s.bounds.left, s.bounds.top, s.bounds.right, s.bounds.bottom}))
            << s.op << " " << s.r.left << "," << s.r.top;
    }
    InvalidateRect(w, nullptr, TRUE);
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    // TRUE for erasing shows up as fErase, and BeginPaint validates the whole region.
    EXPECT_TRUE(ps.fErase);
    EXPECT_EQ(ps.rcPaint.right, 100);
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    EndPaint(w, &ps);
    DestroyWindow(w);
}
