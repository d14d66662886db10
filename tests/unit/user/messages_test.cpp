// The message queue on one thread: retrieval order, filters, WM_QUIT, stale
// handles, registered messages and key translation.
#include "trace.h"
#include "user/detail/queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>

using namespace usertest;

namespace {

// Fixture that gives each test an empty log and no reactions, and empties the queue on teardown,
// so messages or log text left by one test can't show up in the next test's expected strings.
class Messages : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTraceClass();
        // Take discards whatever earlier tests left in the shared log.
        TheLog().Take();
        ClearReactions();
    }
    void TearDown() override
    {
        // Reactions go before Drain so that handlers installed by the test do not run while the
        // leftovers are dispatched.
        ClearReactions();
        Drain();
        MSG m;
        // Anything Drain left behind is removed here without being dispatched.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
};

// Runs GetMessageW until it returns 0 for WM_QUIT and logs the exit code, e.g. PostQuitMessage(7)
// adds "quit:7". It then dispatches whatever PeekMessageW still finds, and returns the log,
// clearing it.
std::string Pump()
{
    MSG m;
    while (true) {
        BOOL r = GetMessageW(&m, nullptr, 0, 0);
        if (r == 0) {
            TheLog().Add("quit:" + std::to_string(m.wParam));
            break;
        }
        DispatchMessageW(&m);
    }
    // A pending paint is still retrievable after WM_QUIT, which is why the expected log ends in
    // "quit:7 w:paint".
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&m);
    return TheLog().Take();
}

}  // namespace

TEST_F(Messages, SentFirstThenPostedThenQuitThenOnePaint)
{
    HWND w = MakeWindow("w", WS_VISIBLE);
    ASSERT_TRUE(w);
    // Validating the new window and clearing the log means only the messages posted below reach
    // the expected string.
    ValidateRect(w, nullptr);
    TheLog().Take();

    PostMessageW(w, WM_USER + 1, 0, 0);
    InvalidateRect(w, nullptr, FALSE);
    PostMessageW(w, WM_USER + 2, 0, 0);
    PostQuitMessage(7);
    PostMessageW(w, WM_USER + 3, 0, 0);  // still before WM_QUIT: the quit waits for an empty queue
    InvalidateRect(w, nullptr, FALSE);   // merges with the first: one paint

    // The sender blocks in SendMessageW until this thread dispatches the message. The loop waits
    // until the queue reports a sent message, so Pump starts with it already pending and the order
    // in the log is fixed.
    std::thread sender([w] { SendMessageW(w, WM_USER + 9, 0, 0); });
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE))
        std::this_thread::yield();

    // Sent messages come first, then posted ones in posting order, then WM_QUIT once no posted
    // message is left, and the merged paint comes last.
    EXPECT_EQ(Pump(), "w:user9 w:user1 w:user2 w:user3 quit:7 w:paint");
    // Joining only after Pump is needed because the send returns only once the message has been
    // handled.
    sender.join();
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "the default procedure validated the window";
    DestroyWindow(w);
}

TEST_F(Messages, PaintStaysUntilValidatedAndNeedsAVisibleWindow)
{
    HWND w = MakeWindow("w", WS_VISIBLE);
    // The reaction answers WM_PAINT without calling the default procedure, so the update region is
    // never cleared. Each of the three peeks below must therefore find WM_PAINT again.
    React("w", WM_PAINT, [](HWND, WPARAM, LPARAM, LRESULT*) { return true; });  // paints without validating
    MSG m;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
        DispatchMessageW(&m);
    }
    ShowWindow(w, SW_HIDE);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "a hidden window keeps no update region";
    // InvalidateRect still succeeds on the hidden window, yet GetUpdateRect reports nothing was
    // recorded.
    EXPECT_TRUE(InvalidateRect(w, nullptr, TRUE));
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    ClearReactions();
    ShowWindow(w, SW_SHOW);
    RECT r;
    EXPECT_TRUE(GetUpdateRect(w, &r, FALSE)) << "showing marks the whole window";
    EXPECT_EQ(r.right, 100);
    // With the reactions cleared at the ShowWindow step, the default procedure now handles the
    // paint and validates the window, so no update region remains.
    Drain();
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    DestroyWindow(w);
}

TEST_F(Messages, ChildrenPaintAfterTheirParent)
{
    HWND p = MakeWindow("p", WS_VISIBLE);
    HWND c = MakeWindow("c", WS_CHILD | WS_VISIBLE, p, 1, {10, 10, 50, 50});
    TheLog().Take();
    ValidateRect(p, nullptr);
    ValidateRect(c, nullptr);
    // The child is invalidated before the parent, yet the log must show the parent painting first.
    InvalidateRect(c, nullptr, FALSE);
    InvalidateRect(p, nullptr, FALSE);
    Drain();
    EXPECT_EQ(TheLog().Take(), "p:paint c:paint");
    DestroyWindow(p);
}

TEST_F(Messages, FiltersPickByWindowRangeAndKind)
{
    HWND a = MakeWindow("a");
    HWND b = MakeWindow("b");
    HWND ac = MakeWindow("ac", WS_CHILD, a, 5);
    // Posts one message each to a, b, the thread (null window) and a's child ac. Each case reposts
    // all four and strips the rest afterwards, so every case starts from the same queue.
    auto post = [&] {
        PostMessageW(a, WM_USER + 1, 0, 0);
        PostMessageW(b, WM_USER + 2, 0, 0);
        PostMessageW(nullptr, WM_USER + 3, 0, 0);
        PostMessageW(ac, WM_USER + 4, 0, 0);
    };
    struct Case {
        const char* name;
        HWND filter;
        UINT lo, hi;
        std::vector<UINT> expected;
    };
    // A filter of -1 selects only messages posted with no window.
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    // In the inverted case lo is above hi, and the messages at or outside the two bounds match:
    // WM_USER+1 and +4 are taken, while +2 and +3 are not.
    const Case cases[] = {
        {"everything", nullptr, 0, 0, {WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4}},
        {"one window and its children", a, 0, 0, {WM_USER + 1, WM_USER + 4}},
        {"thread messages only", threadOnly, 0, 0, {WM_USER + 3}},
        {"a range", nullptr, WM_USER + 2, WM_USER + 3, {WM_USER + 2, WM_USER + 3}},
        {"an inverted range takes what is outside", nullptr, WM_USER + 4, WM_USER + 1, {WM_USER + 1, WM_USER + 4}},
    };
    for (const Case& c : cases) {
        post();
        std::vector<UINT> got;
        MSG m;
        while (PeekMessageW(&m, c.filter, c.lo, c.hi, PM_REMOVE))
            got.push_back(m.message);
        EXPECT_EQ(got, c.expected) << c.name;
        // Removes what the filter skipped before the next case reposts.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // PM_NOREMOVE leaves it; PM_QS_PAINT skips posted messages.
    PostMessageW(a, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    // A second PM_NOREMOVE peek succeeding shows the first one left the message queued.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    // PM_QS_PAINT limits the peek to paint messages, so the posted one is neither returned nor
    // removed.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));

    // WM_QUIT passes every filter, and GetMessage returns 0 for it.
    PostQuitMessage(3);
    // The window a and the range WM_USER..WM_USER+10 would exclude WM_QUIT, yet it is still
    // returned.
    ASSERT_TRUE(PeekMessageW(&m, a, WM_USER, WM_USER + 10, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    // GetMessageW removes WM_QUIT and returns 0, with the exit code 3 in wParam; the next peek
    // finds the queue empty.
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));

    // A filter that is not a window of this thread is an error.
    DestroyWindow(b);
    // A destroyed filter window makes GetMessageW return -1 rather than block.
    EXPECT_EQ(GetMessageW(&m, b, 0, 0), -1);
    EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
    DestroyWindow(a);
}

TEST_F(Messages, PostingToAGoneWindowFailsAndQueuedOnesAreDropped)
{
    HWND w = MakeWindow("w");
    EXPECT_TRUE(PostMessageW(w, WM_USER + 1, 0, 0));
    EXPECT_TRUE(PostMessageW(w, WM_USER + 2, 0, 0));
    DestroyWindow(w);
    TheLog().Take();
    // Nothing is logged: the two messages queued for w were dropped when it was destroyed.
    Drain();
    EXPECT_EQ(TheLog().Take(), "");

    SetLastError(0);
    EXPECT_FALSE(PostMessageW(w, WM_USER + 1, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    HWND v = MakeWindow("v");
    COPYDATASTRUCT cds{1, 0, nullptr};
    // Posting WM_COPYDATA is refused with ERROR_MESSAGE_SYNC_ONLY, since its lParam is a pointer
    // that only a send may carry.
    EXPECT_FALSE(PostMessageW(v, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
    // An id with no thread behind it makes the post fail.
    EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    DestroyWindow(v);
}

TEST_F(Messages, StaleAndMadeUpHandlesFailCleanly)
{
    HWND gone = MakeWindow("gone");
    DestroyWindow(gone);
    // The handles are a destroyed window, arbitrary values, a small value and one near the top of
    // the address range. Each must be rejected the same way.
    const HWND handles[] = {gone, reinterpret_cast<HWND>(0x12345), reinterpret_cast<HWND>(0x4),
                            reinterpret_cast<HWND>(~uintptr_t{0} - 7)};
    struct Call {
        const char* name;
        std::function<bool(HWND)> failed;
    };
    RECT r;
    POINT pt{};
    wchar_t buf[8];
    PAINTSTRUCT ps;
    const Call calls[] = {
        {"IsWindow", [](HWND h) { return !IsWindow(h); }},
        {"DestroyWindow", [](HWND h) { return !DestroyWindow(h); }},
        {"SendMessageW", [](HWND h) { return SendMessageW(h, WM_USER, 0, 0) == 0; }},
        {"PostMessageW", [](HWND h) { return !PostMessageW(h, WM_USER, 0, 0); }},
        {"SetWindowTextW", [](HWND h) { return !SetWindowTextW(h, L"x"); }},
        {"GetWindowTextW", [&](HWND h) { return GetWindowTextW(h, buf, 8) == 0 && buf[0] == 0; }},
        {"GetWindowLongPtrW", [](HWND h) { return GetWindowLongPtrW(h, GWL_STYLE) == 0; }},
        {"SetWindowLongPtrW", [](HWND h) { return SetWindowLongPtrW(h, GWL_USERDATA, 1) == 0; }},
        {"GetClassNameW", [&](HWND h) { return GetClassNameW(h, buf, 8) == 0; }},
        {"ShowWindow", [](HWND h) { return !ShowWindow(h, SW_SHOW); }},
        {"SetWindowPos", [](HWND h) { return !SetWindowPos(h, nullptr, 1, 1, 1, 1, 0); }},
        {"GetWindowRect", [&](HWND h) { return !GetWindowRect(h, &r); }},
        {"ClientToScreen", [&](HWND h) { return !ClientToScreen(h, &pt); }},
        {"InvalidateRect", [](HWND h) { return !InvalidateRect(h, nullptr, TRUE); }},
        {"UpdateWindow", [](HWND h) { return !UpdateWindow(h); }},
        {"BeginPaint", [&](HWND h) { return BeginPaint(h, &ps) == nullptr; }},
        {"EnableWindow", [](HWND h) { return !EnableWindow(h, FALSE); }},
        {"GetParent", [](HWND h) { return GetParent(h) == nullptr; }},
        {"SetParent", [](HWND h) { return SetParent(h, nullptr) == nullptr; }},
        {"GetWindow", [](HWND h) { return GetWindow(h, GW_CHILD) == nullptr; }},
        {"GetWindowThreadProcessId", [](HWND h) { return GetWindowThreadProcessId(h, nullptr) == 0; }},
        {"SetFocus", [](HWND h) { return SetFocus(h) == nullptr; }},
        {"SetActiveWindow", [](HWND h) { return SetActiveWindow(h) == nullptr; }},
        {"SetForegroundWindow", [](HWND h) { return !SetForegroundWindow(h); }},
        {"SetTimer", [](HWND h) { return SetTimer(h, 1, 10, nullptr) == 0; }},
    };
    for (HWND h : handles) {
        for (const Call& c : calls) {
            // Clearing the error first means the check below fails unless this call itself set
            // ERROR_INVALID_WINDOW_HANDLE.
            SetLastError(0);
            EXPECT_TRUE(c.failed(h)) << c.name << " on " << h;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << c.name << " on " << h;
        }
    }
    MSG m{gone, WM_USER, 0, 0, 0, {}};
    // Dispatching a message for a destroyed window calls nothing and returns 0.
    EXPECT_EQ(DispatchMessageW(&m), 0);
}

TEST_F(Messages, RegisteredMessagesAreOneNumberPerNameWhateverTheCase)
{
    UINT a = RegisterWindowMessageW(L"SH_UIMETRIC_CHANGE");
    // Registered numbers lie in 0xC000..0xFFFF. Names match without regard to case, and the same
    // name gives the same number on another thread.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageW(L"sh_uimetric_change"), a);
    EXPECT_EQ(RegisterWindowMessageW(L"SH_UIMetric_Change"), a);
    UINT b = RegisterWindowMessageW(L"QvxOtherMessage");
    EXPECT_NE(b, a);
    EXPECT_EQ(RegisterWindowMessageW(L"QVXOTHERMESSAGE"), b);
    std::atomic<UINT> fromThread{0};
    std::thread([&] { fromThread = RegisterWindowMessageW(L"sh_UIMETRIC_change"); }).join();
    EXPECT_EQ(fromThread.load(), a);
    SetLastError(0);
    // An empty name and a null name both return 0. The error code is checked only after the null
    // one.
    EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
    EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Messages, KeyDownBecomesTheCharacterOfTheKey)
{
    struct Case {
        UINT vk;
        bool shift, ctrl;
        UINT msg;
        int expected;  // 0: no WM_CHAR
    };
    // Shift turns '7' into '&' and VK_OEM_2 into '?', Ctrl+C gives 3 and WM_SYSKEYDOWN gives
    // WM_SYSCHAR. Arrows, function keys, Shift itself and key-up give no character.
    const Case cases[] = {
        {'A', false, false, WM_KEYDOWN, 'a'},     {'A', true, false, WM_KEYDOWN, 'A'},
        {'7', false, false, WM_KEYDOWN, '7'},     {'7', true, false, WM_KEYDOWN, '&'},
        {VK_SPACE, false, false, WM_KEYDOWN, ' '}, {VK_RETURN, false, false, WM_KEYDOWN, '\r'},
        {VK_BACK, false, false, WM_KEYDOWN, '\b'}, {VK_ESCAPE, false, false, WM_KEYDOWN, 0x1B},
        {VK_NUMPAD4, false, false, WM_KEYDOWN, '4'}, {VK_OEM_PERIOD, false, false, WM_KEYDOWN, '.'},
        {VK_OEM_2, true, false, WM_KEYDOWN, '?'},  {'C', false, true, WM_KEYDOWN, 3},
        {VK_LEFT, false, false, WM_KEYDOWN, 0},    {VK_F1, false, false, WM_KEYDOWN, 0},
        {VK_SHIFT, true, false, WM_KEYDOWN, 0},    {'A', false, false, WM_KEYUP, 0},
        {'X', false, false, WM_SYSKEYDOWN, 'x'},
    };
    HWND w = MakeWindow("w");
    for (const Case& c : cases) {
        // SetKeyDown sets the Shift and Ctrl state that the expected characters depend on.
        pl::user::SetKeyDown(VK_SHIFT, c.shift);
        pl::user::SetKeyDown(VK_CONTROL, c.ctrl);
        PostMessageW(w, WM_USER + 1, 0, 0);  // already waiting: the character still comes first
        MSG key{w, c.msg, c.vk, 1, 0, {}};
        // TranslateMessage returns TRUE for every key message here, even ones that produce no
        // character.
        EXPECT_TRUE(TranslateMessage(&key));
        MSG m;
        ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
        if (c.expected) {
            EXPECT_EQ(m.message, static_cast<UINT>(c.msg == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR)) << c.vk;
            EXPECT_EQ(m.wParam, static_cast<WPARAM>(c.expected)) << c.vk;
            EXPECT_EQ(m.hwnd, w);
            ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
        }
        // WM_USER+1 follows the character if there is one, and otherwise comes first.
        EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1)) << "no character for " << c.vk;
    }
    pl::user::SetKeyDown(VK_SHIFT, false);
    pl::user::SetKeyDown(VK_CONTROL, false);
    MSG other{w, WM_USER, 0, 0, 0, {}};
    // A message that is not a key message is not translated and returns FALSE.
    EXPECT_FALSE(TranslateMessage(&other));
    DestroyWindow(w);
}

TEST_F(Messages, TimersComeLastAndOnlyRegisteredProceduresRun)
{
    HWND w = MakeWindow("w");
    // It is static because the timer procedure is a lambda without captures, so it cannot capture
    // a local.
    static std::atomic<int> fired{0};
    fired = 0;
    TIMERPROC proc = [](HWND, UINT, UINT_PTR, DWORD) { ++fired; };
    ASSERT_EQ(SetTimer(w, 5, 10, nullptr), 5u);
    // With no window, the id 0 is ignored and SetTimer returns a new nonzero id, recorded here as
    // thread.
    UINT_PTR thread = SetTimer(nullptr, 0, 10, proc);
    ASSERT_NE(thread, 0u);
    // Sleeping 30 ms makes both 10 ms timers due before the post, so the next check shows the
    // posted message still comes first.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostMessageW(w, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    std::set<std::pair<HWND, WPARAM>> timers;
    // On a slow machine one timer may come round again before the other is seen.
    int threadTimerMessages = 0;
    // Reads up to 50 WM_TIMER messages until both timers have been seen.
    for (int i = 0; i < 50 && timers.size() < 2; ++i) {
        ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
        timers.insert({m.hwnd, m.wParam});
        if (m.hwnd == nullptr)
            ++threadTimerMessages;
        DispatchMessageW(&m);
    }
    EXPECT_EQ(timers, (std::set<std::pair<HWND, WPARAM>>{{w, 5}, {nullptr, thread}}));
    // Each dispatched thread-timer message called proc exactly once, and the window timer, which
    // has no procedure, never did.
    EXPECT_EQ(fired.load(), threadTimerMessages);
    const int firedBeforeForgery = fired.load();
    // lParam names proc for an id that was never set, so dispatching the message must not call it.
    MSG forged{nullptr, WM_TIMER, 77, reinterpret_cast<LPARAM>(proc), 0, {}};
    DispatchMessageW(&forged);
    EXPECT_EQ(fired.load(), firedBeforeForgery) << "a posted WM_TIMER cannot name a procedure to call";
    EXPECT_TRUE(KillTimer(w, 5));
    EXPECT_TRUE(KillTimer(nullptr, thread));
    // The timer is already gone, so a second KillTimer fails.
    EXPECT_FALSE(KillTimer(w, 5));
    DestroyWindow(w);
}
