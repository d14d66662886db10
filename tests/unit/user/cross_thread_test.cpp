// Messages between threads: sent messages and their waits, time-outs, the end
// of a receiving thread, invalidation from other threads and
// MsgWaitForMultipleObjects.
#include "trace.h"
#include "eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

using namespace usertest;
using namespace std::chrono_literals;

namespace {

// A window on a thread of its own that runs the usual message loop.
class WindowThread {
public:
    // The worker creates the window, signals ready, then runs GetMessageW until WM_QUIT. The
    // constructor waits on started, so hwnd() and tid() are valid once it returns. ready lives on
    // the constructor's stack and is touched only before that wait ends.
    explicit WindowThread(const char* name, DWORD style = WS_OVERLAPPED)
    {
        std::promise<void> ready;
        auto started = ready.get_future();
        m_thread = std::thread([this, name, style, &ready] {
            m_tid = GetCurrentThreadId();
            m_hwnd = MakeWindow(name, style);
            ready.set_value();
            MSG m;
            while (GetMessageW(&m, nullptr, 0, 0) > 0) {
                // Messages with no window are thread messages, logged as name:thread<message -
                // WM_USER>/<lParam>. For example, WM_USER+7 with lParam 2 on "t" gives
                // "t:thread7/2".
                if (!m.hwnd)
                    TheLog().Add(std::string(name) + ":thread" + std::to_string(m.message - WM_USER) + "/" +
                                 std::to_string(m.lParam));
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
            // The window is destroyed on its own thread, because DestroyWindow from another thread
            // fails with ERROR_ACCESS_DENIED.
            DestroyWindow(m_hwnd);
        });
        started.wait();
    }
    ~WindowThread()
    {
        // WM_QUIT makes GetMessageW return 0. join then waits for the worker's DestroyWindow.
        PostThreadMessageW(m_tid, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND hwnd() const { return m_hwnd; }
    DWORD tid() const { return m_tid; }

private:
    std::thread m_thread;
    // Atomic because the worker writes these fields while the test thread reads them.
    std::atomic<HWND> m_hwnd{nullptr};
    std::atomic<DWORD> m_tid{0};
};

class CrossThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with the trace class registered, an emptied log and no reactions left
        // from earlier tests.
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

TEST_F(CrossThread, SentMessagesRunOnTheWindowsThreadAndTheSenderGetsTheResult)
{
    WindowThread t("t");
    std::atomic<DWORD> ranOn{0};
    std::atomic<BOOL> inSend{FALSE};
    React("t", WM_USER + 1, [&](HWND, WPARAM w, LPARAM, LRESULT* r) {
        ranOn = GetCurrentThreadId();
        inSend = InSendMessage();
        *r = static_cast<LRESULT>(w) + 42;
        return true;
    });
    // Records which thread handles WM_SHOWWINDOW for the ShowWindow check below.
    React("t", WM_SHOWWINDOW, [&](HWND, WPARAM, LPARAM, LRESULT*) {
        ranOn = GetCurrentThreadId();
        return false;
    });
    // The handler runs on t's thread and answers wParam + 42, so 5 gives 47. InSendMessage is TRUE
    // there but FALSE for the sender.
    EXPECT_EQ(SendMessageW(t.hwnd(), WM_USER + 1, 5, 0), 47);
    EXPECT_EQ(ranOn.load(), t.tid());
    EXPECT_TRUE(inSend.load());
    EXPECT_FALSE(InSendMessage());

    // Texts are copied across; window changes run on the window's thread.
    EXPECT_TRUE(SetWindowTextW(t.hwnd(), L"from main"));
    wchar_t buf[16];
    // A 5-character buffer holds 4 characters plus the terminator, so only "from" comes back.
    EXPECT_EQ(GetWindowTextW(t.hwnd(), buf, 5), 4);
    EXPECT_STREQ(buf, L"from");
    ranOn = 0;
    // ShowWindow returns the previous visibility, which is FALSE.
    EXPECT_FALSE(ShowWindow(t.hwnd(), SW_SHOWNA));
    EXPECT_EQ(ranOn.load(), t.tid());
    EXPECT_TRUE(IsWindowVisible(t.hwnd()));
    EXPECT_FALSE(DestroyWindow(t.hwnd())) << "only its own thread destroys a window";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(GetWindowThreadProcessId(t.hwnd(), nullptr), t.tid());

    // Thread messages reach the loop with no window.
    TheLog().Take();
    EXPECT_TRUE(PostThreadMessageW(t.tid(), WM_USER + 7, 1, 2));
    std::string seen;
    // Eventually keeps polling; seen accumulates because Take empties the log each time.
    qvx::test::Eventually([&] {
        seen += TheLog().Take();
        return seen.find("t:thread") != std::string::npos;
    });
    EXPECT_NE(seen.find("t:thread7/2"), std::string::npos) << seen;
}

TEST_F(CrossThread, ASenderServesWhatIsSentToItWhileItWaits)
{
    HWND mine = MakeWindow("main");
    React("main", WM_USER + 2, [](HWND, WPARAM, LPARAM, LRESULT* r) { *r = 5; return true; });
    WindowThread t("t");
    React("t", WM_USER + 1, [mine](HWND, WPARAM, LPARAM, LRESULT* r) {
        *r = SendMessageW(mine, WM_USER + 2, 0, 0) * 10;  // back to the thread that waits on us
        return true;
    });
    TheLog().Take();
    // Main waits on t, and t's handler sends back to main. Main must serve that nested message
    // while waiting, or both threads block. The result is 5 * 10 = 50.
    EXPECT_EQ(SendMessageW(t.hwnd(), WM_USER + 1, 0, 0), 50);
    EXPECT_EQ(TheLog().Take(), "t:user1 main:user2");
    DestroyWindow(mine);
}

TEST_F(CrossThread, TwoThreadsSendingToEachOtherAtOnceBothFinish)
{
    WindowThread a("A"), b("B");
    // The latch makes both handlers arrive before either sends, so each thread is inside a send to
    // the other at the same moment. Expected results are 10+1 = 11 and 20+2 = 22.
    std::latch bothBusy(2);
    React("A", WM_USER + 1, [&](HWND, WPARAM, LPARAM, LRESULT* r) {
        bothBusy.arrive_and_wait();
        *r = SendMessageW(b.hwnd(), WM_USER + 2, 0, 0) + 1;
        return true;
    });
    React("B", WM_USER + 3, [&](HWND, WPARAM, LPARAM, LRESULT* r) {
        bothBusy.arrive_and_wait();
        *r = SendMessageW(a.hwnd(), WM_USER + 4, 0, 0) + 2;
        return true;
    });
    React("B", WM_USER + 2, [](HWND, WPARAM, LPARAM, LRESULT* r) { *r = 10; return true; });
    React("A", WM_USER + 4, [](HWND, WPARAM, LPARAM, LRESULT* r) { *r = 20; return true; });
    auto x = std::async(std::launch::async, [&] { return SendMessageW(a.hwnd(), WM_USER + 1, 0, 0); });
    auto y = std::async(std::launch::async, [&] { return SendMessageW(b.hwnd(), WM_USER + 3, 0, 0); });
    if (x.wait_for(10s) != std::future_status::ready || y.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "the two threads blocked each other";
        // A deadlocked pair cannot be joined, so the WindowThread destructors would hang. Aborting
        // ends the run instead.
        std::abort();  // the threads cannot be taken down cleanly
    }
    EXPECT_EQ(x.get(), 11);
    EXPECT_EQ(y.get(), 22);
}

TEST_F(CrossThread, SendTimeoutDropsTheMessageNotYetStarted)
{
    HWND w = MakeWindow("w");
    TheLog().Take();
    React("w", WM_USER + 1, [](HWND, WPARAM, LPARAM, LRESULT* r) { *r = 9; return true; });
    LRESULT ok = -1;
    DWORD_PTR res = 1;
    DWORD err = 0;
    // The main thread sits in join and takes no messages, so the 50 ms send must time out with
    // ERROR_TIMEOUT and a 0 result.
    std::thread([&] {
        ok = SendMessageTimeoutW(w, WM_USER + 1, 0, 0, SMTO_NORMAL, 50, &res);
        err = GetLastError();
    }).join();  // this thread takes no messages meanwhile
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(err, static_cast<DWORD>(ERROR_TIMEOUT));
    Drain();
    EXPECT_EQ(TheLog().Take(), "") << "a message whose sender gave up is not handled any more";

    std::atomic<bool> done{false};
    std::thread s([&] {
        // This time main pumps until done, so the handler runs and its answer 9 reaches res.
        ok = SendMessageTimeoutW(w, WM_USER + 1, 0, 0, SMTO_BLOCK, 5000, &res);
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
    s.join();
    EXPECT_EQ(ok, TRUE);
    EXPECT_EQ(res, 9u);
    DestroyWindow(w);
}

TEST_F(CrossThread, ASenderIsLetGoWhenTheReceivingThreadEnds)
{
    std::atomic<HWND> h{nullptr};
    std::thread t([&] {
        h = MakeWindow("dying");
        // HIWORD of GetQueueStatus holds the kinds of message currently queued. The thread spins
        // until the main thread's send is queued, then ends without serving it.
        while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE))
            Sleep(1);
        // ends without taking the message
    });
    while (!h)
        std::this_thread::yield();
    SetLastError(0);
    // The pending sender is released with 0 and ERROR_INVALID_WINDOW_HANDLE when the thread ends.
    EXPECT_EQ(SendMessageW(h, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    t.join();
    EXPECT_FALSE(IsWindow(h)) << "a thread's windows end with it";
    // Only the creation messages appear; no procedure runs for the window as its thread ends.
    EXPECT_EQ(TheLog().Take(), "dying:nccreate dying:create dying:size dying:move")
        << "no procedure is called at the thread's end";
}

TEST_F(CrossThread, InvalidationFromAnotherThreadWakesTheLoopForOnePaint)
{
    HWND w = MakeWindow("w", WS_VISIBLE, nullptr, 0, {0, 0, 200, 100});
    Drain();
    TheLog().Take();
    std::thread t([w] {
        // The delay is meant to have the main thread already blocked in GetMessageW when the rects
        // are invalidated.
        Sleep(30);
        RECT a{10, 10, 20, 20}, b{50, 60, 70, 80};
        InvalidateRect(w, &a, FALSE);
        InvalidateRect(w, &b, FALSE);
    });
    MSG m;
    ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);
    t.join();
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(m.hwnd, w);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    // The two invalid rects {10,10,20,20} and {50,60,70,80} merge into their bounding box
    // {10,10,70,80}, painted by a single WM_PAINT.
    EXPECT_EQ((std::vector<LONG>{u.left, u.top, u.right, u.bottom}), (std::vector<LONG>{10, 10, 70, 80}));
    DispatchMessageW(&m);
    // After the one paint is dispatched the queue is empty.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(TheLog().Take(), "w:paint");

    // While the window is being destroyed, and afterwards, other threads get
    // FALSE and nothing breaks.
    std::vector<BOOL> duringDestroy;
    React("w", WM_DESTROY, [&](HWND h, WPARAM, LPARAM, LRESULT*) {
        // The helper thread is joined inside the WM_DESTROY handler, so its calls run while the
        // window is mid-destruction and must each return FALSE.
        std::thread([&, h] {
            duringDestroy.push_back(InvalidateRect(h, nullptr, TRUE));
            duringDestroy.push_back(PostMessageW(h, WM_USER + 1, 0, 0));
            duringDestroy.push_back(ValidateRect(h, nullptr));
        }).join();
        return false;
    });
    DestroyWindow(w);
    EXPECT_EQ(duringDestroy, (std::vector<BOOL>{FALSE, FALSE, FALSE}));
    BOOL after = TRUE;
    std::thread([&] { after = InvalidateRect(w, nullptr, TRUE); }).join();
    EXPECT_FALSE(after);
}

TEST_F(CrossThread, MsgWaitEndsForObjectsAndForNewInput)
{
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(ev);
    HWND w = MakeWindow("w");
    Drain();
    TheLog().Take();

    std::thread t1([ev] {
        Sleep(20);
        SetEvent(ev);
    });
    // The event is auto-reset, so this wait consumes its signal. The posted message below then
    // ends the next wait as index 1, giving WAIT_OBJECT_0 + 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 30000, QS_ALLINPUT), WAIT_OBJECT_0);
    t1.join();

    std::thread t2([w] {
        Sleep(20);
        PostMessageW(w, WM_USER + 1, 0, 0);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 30000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
    t2.join();

    // Input already looked at does not end a wait, unless MWMO_INPUTAVAILABLE.
    MSG m;
    // A PM_NOREMOVE peek marks the queued message as seen. A plain wait then times out, while
    // MWMO_INPUTAVAILABLE ends at once. With QS_PAINT the queued posted message does not match, so
    // the wait times out.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 30, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 5000, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 30, QS_PAINT, MWMO_INPUTAVAILABLE), WAIT_TIMEOUT);

    // A message sent by another thread ends it, and waits for the next look.
    std::thread t3([w] { SendMessageW(w, WM_USER + 2, 0, 0); });
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 30000, QS_SENDMESSAGE), WAIT_OBJECT_0);
    // Drain serves the sent WM_USER+2 first, then the posted WM_USER+1 still in the queue. t3 is
    // joined after Drain because its send blocks until served.
    Drain();
    t3.join();
    EXPECT_EQ(TheLog().Take(), "w:user2 w:user1");

    HANDLE bogus = reinterpret_cast<HANDLE>(0x7654320);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &bogus, FALSE, 10, QS_ALLINPUT), WAIT_FAILED);
    CloseHandle(ev);
    DestroyWindow(w);
}
