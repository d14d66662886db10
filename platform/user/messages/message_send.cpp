// Sending: direct calls within a thread, sent messages across threads (the
// sender waits and keeps serving what is sent to it), carried work, and the
// forwarding of WM_COPYDATA to other processes.
#include "user/detail/queue.h"
#include "user/detail/remote.h"
#include "user/detail/user_state.h"

#include "kernel/detail/threads.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

namespace pl::user {
namespace {

// Cap of 1 << 20 (1048576) characters on the buffer made for a cross-thread WM_GETTEXT.
constexpr WPARAM kMaxTextCopy = 1 << 20;

// These messages carry pointers into the sender's memory; Deliver refuses them in a send that does
// not wait.
bool IsPointerMessage(UINT msg)
{
    return msg == WM_COPYDATA || msg == WM_SETTEXT || msg == WM_GETTEXT;
}

// Copies what the message points at into the record (see SentMessage).
bool Marshal(SentMessage& s)
{
    switch (s.msg) {
    case WM_COPYDATA: {
        auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(s.lParam);
        if (!cds || (cds->cbData && !cds->lpData)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        auto* p = static_cast<const BYTE*>(cds->lpData);
        // The bytes are copied into the record, and copyData points at that copy. A cbData of 0
        // gives a null lpData.
        s.data.assign(p, p + cds->cbData);
        s.copyData = {cds->dwData, cds->cbData, s.data.empty() ? nullptr : s.data.data()};
        return true;
    }
    case WM_SETTEXT:
        // A null text becomes an empty string.
        s.text = s.lParam ? reinterpret_cast<LPCWSTR>(s.lParam) : L"";
        return true;
    case WM_GETTEXT:
        // The handler sees the size of the copy it writes into; a caller's
        // outsized count must not become an outsized allocation.
        s.wParam = std::min<WPARAM>(s.wParam, kMaxTextCopy);
        // The buffer is filled with zeros and has at least one character, so a count of 0 still
        // gives the handler a terminator to write.
        s.textOut.assign(s.wParam ? s.wParam : 1, L'\0');
        return true;
    default:
        return true;
    }
}

// The handler gets pointers into the record, which lives until both sides let go of it, rather
// than into the sender's memory.
LPARAM HandlerLParam(SentMessage& s)
{
    switch (s.msg) {
    case WM_COPYDATA: return reinterpret_cast<LPARAM>(&s.copyData);
    case WM_SETTEXT: return reinterpret_cast<LPARAM>(s.text.c_str());
    case WM_GETTEXT: return reinterpret_cast<LPARAM>(s.textOut.data());
    default: return s.lParam;
    }
}

// On the receiving thread, once per message: by ReplyMessage or when the
// handler returns, whichever comes first.
void Complete(SentMessage& s, LRESULT r)
{
    if (s.replied)
        return;
    s.replied = true;
    s.result = r;
    // The result is stored before the Done status, so a sender that sees Done reads the final
    // result. Only a waiting sender is notified.
    s.status.store(SentMessage::Status::Done);
    if (s.sender)
        Notify(*s.sender);
}

void RunSent(ThreadQueue& q, SentMessage& s)
{
    auto expected = SentMessage::Status::Queued;
    // Only a Queued record runs: the compare-exchange to Running stops the sender from dropping it
    // once the handler has started.
    if (!s.status.compare_exchange_strong(expected, SentMessage::Status::Running))
        return;  // the sender gave up before it started
    // handling is a stack: a handler that itself serves a sent message pushes another entry, and
    // InSendMessage and ReplyMessage use the top one.
    q.handling.push_back(&s);
    LRESULT r = 0;
    if (s.task) {
        try {
            // An exception from carried work is logged and gives a result of 0.
            r = s.task();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quorvelix: work carried to a window thread failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "quorvelix: work carried to a window thread failed\n");
        }
    } else {
        WNDPROC proc = nullptr;
        {
            auto lock = LockUser();
            Window* w = FindLocked(s.hwnd);
            // The procedure is called only when the window still exists and still belongs to this
            // thread; otherwise the result is 0.
            if (w && !w->remote && w->threadId == q.threadId)
                proc = w->proc;
        }
        if (proc)
            r = CallProc(proc, s.hwnd, s.msg, s.wParam, HandlerLParam(s));
    }
    q.handling.pop_back();
    Complete(s, r);
}

// Queues a sent message on the target thread; false when that thread is gone.
bool Enqueue(ThreadQueue& target, const std::shared_ptr<SentMessage>& s)
{
    {
        std::lock_guard l(target.m);
        // The dead check and the push happen under the same lock, so nothing is queued on a thread
        // already marked dead.
        if (target.dead)
            return false;
        target.sent.push_back(s);
        target.changeBits |= QS_SENDMESSAGE;
        ++target.seq;
    }
    Notify(target);
    return true;
}

enum class Reply { Done, TimedOut, Gone };

// The sender's wait. Gone: the receiving thread ended first.
Reply AwaitReply(SentMessage& s, const SendOptions& opt)
{
    auto finished = [&s] {
        auto st = s.status.load();
        return st == SentMessage::Status::Done || st == SentMessage::Status::Dropped;
    };
    bool inTime = WaitServing(finished, opt.timeoutMs, opt.serveOthers);
    if (!inTime) {
        auto expected = SentMessage::Status::Queued;
        // Only a record still Queued becomes Dropped, and RunSent then skips it.
        s.status.compare_exchange_strong(expected, SentMessage::Status::Dropped);
        // A handler already running finishes on its own; its result is not wanted.
    }
    // A handler that finished between the timeout and this check still counts as Done.
    if (s.status.load() == SentMessage::Status::Done)
        return Reply::Done;
    // Finishing in time without Done means the record was Dropped by the receiving side.
    return inTime ? Reply::Gone : Reply::TimedOut;
}

struct Target {
    bool found = false;
    bool local = false;  // the caller's own thread
    WNDPROC proc = nullptr;
    std::shared_ptr<ThreadQueue> queue;
    std::optional<RemoteWindow> remote;
};

// The window is read under the user lock; Deliver acts on this copy after the lock is released.
Target Resolve(HWND hwnd)
{
    Target t;
    auto lock = LockUser();
    Window* w = FindLocked(hwnd);
    if (!w)
        return t;
    t.found = true;
    if (w->remote) {
        t.remote = *w->remote;
    } else if (w->threadId == pl::CurrentThreadId()) {
        t.local = true;
        t.proc = w->proc;
    } else {
        t.queue = w->queue;
    }
    return t;
}

LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::function<LRESULT()> task,
                const SendOptions& opt, bool* handled)
{
    *handled = false;
    Target t = Resolve(hwnd);
    if (!t.found)
        return 0;
    if (t.remote) {
        // Only a waiting WM_COPYDATA goes to another process; carried work and every other message
        // are refused.
        if (task || msg != WM_COPYDATA || !opt.wait) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return 0;
        }
        return remote::SendCopyData(*t.remote, wParam, reinterpret_cast<const COPYDATASTRUCT*>(lParam),
                                    opt.timeoutMs, handled);
    }
    if (t.local) {
        *handled = true;
        // Same thread: the procedure or work runs at once, with no copying and no queue.
        return task ? task() : CallProc(t.proc, hwnd, msg, wParam, lParam);
    }
    if (!t.queue) {  // the desktop window belongs to no thread
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (!opt.wait && !task && IsPointerMessage(msg)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return 0;
    }
    auto s = std::make_shared<SentMessage>();
    s->hwnd = hwnd;
    s->msg = msg;
    s->wParam = wParam;
    s->lParam = lParam;
    s->task = std::move(task);
    if (!s->task && !Marshal(*s))
        return 0;
    // Only a waiting sender is recorded, so Complete notifies no one for a send that does not
    // wait.
    if (opt.wait)
        s->sender = CurrentQueueRef();
    if (!Enqueue(*t.queue, s)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A send that does not wait counts as handled once it is queued, with a result of 0.
    if (!opt.wait) {
        *handled = true;
        return 0;
    }
    switch (AwaitReply(*s, opt)) {
    case Reply::Done:
        break;
    case Reply::Gone:
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    case Reply::TimedOut:
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (msg == WM_GETTEXT && !s->task && wParam > 0 && lParam) {
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        // The copy is limited by the handler's result (negative counts as 0), the caller's buffer
        // less its terminator, and the copy's size less one. With wParam 10 and a handler
        // returning 25, 9 characters are copied, out[9] is set to zero, and the result becomes 9.
        size_t n = std::min<size_t>({static_cast<size_t>(std::max<LRESULT>(s->result, 0)), wParam - 1,
                                     s->textOut.size() - 1});
        std::wmemcpy(out, s->textOut.data(), n);
        out[n] = L'\0';
        s->result = static_cast<LRESULT>(n);
    }
    *handled = true;
    return s->result;
}

}  // namespace

// Exceptions from the procedure are logged with the message number and give 0; a null procedure
// also gives 0.
LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!proc)
        return 0;
    try {
        return proc(hwnd, msg, wParam, lParam);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvelix: window procedure failed on message 0x%04X: %s\n", msg, e.what());
    } catch (...) {
        std::fprintf(stderr, "quorvelix: window procedure failed on message 0x%04X\n", msg);
    }
    return 0;
}

void ProcessSentMessages(ThreadQueue& q)
{
    for (;;) {
        std::shared_ptr<SentMessage> s;
        {
            std::lock_guard l(q.m);
            if (q.sent.empty())
                return;
            // Each record is taken out under the lock and run without it, so a handler can send.
            // Messages that arrive during the run are served by this same call before it returns.
            s = std::move(q.sent.front());
            q.sent.pop_front();
        }
        RunSent(q, *s);
    }
}

// Serving others lets a receiver send back to this waiting thread without both threads blocking on
// each other. The remaining time is recalculated on each round.
bool WaitServing(std::function<bool()> done, DWORD timeoutMs, bool serveOthers)
{
    ThreadQueue& self = CurrentQueue();
    const uint64_t start = SteadyMs();
    for (;;) {
        if (serveOthers)
            ProcessSentMessages(self);
        DWORD wait = INFINITE;
        if (timeoutMs != INFINITE) {
            uint64_t spent = SteadyMs() - start;
            wait = spent >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - spent);
        }
        DWORD r = WaitQueue(
            self, [&] { return done() || (serveOthers && !self.sent.empty()); }, wait);
        // done is checked after every wake, so an answer that arrives just as the time runs out
        // still counts.
        if (done())
            return true;
        if (r == WAIT_TIMEOUT)
            return false;
    }
}

LRESULT SendToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const SendOptions& opt, bool* handled)
{
    return Deliver(hwnd, msg, wParam, lParam, nullptr, opt, handled);
}

bool QueueSentMessage(HWND hwnd, const std::shared_ptr<SentMessage>& s)
{
    std::shared_ptr<ThreadQueue> q;
    {
        auto lock = LockUser();
        // Only a window of this process is accepted.
        Window* w = FindLocalLocked(hwnd);
        if (!w || !w->queue)
            return false;
        q = w->queue;
    }
    if (!Enqueue(*q, s)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

bool RunOnWindowThread(HWND hwnd, std::function<LRESULT()> task, LRESULT* result, DWORD timeoutMs)
{
    bool handled = false;
    SendOptions opt;
    opt.timeoutMs = timeoutMs;
    // Message 0 and empty arguments go with the work. handled is true only when the work ran,
    // directly on this thread or after the owning thread replied.
    LRESULT r = Deliver(hwnd, 0, 0, 0, std::move(task), opt, &handled);
    if (result)
        *result = r;
    return handled;
}

bool PostTaskToWindowThread(HWND hwnd, std::function<LRESULT()> task)
{
    bool handled = false;
    SendOptions opt;
    // handled is true once the work is queued; no result comes back.
    opt.wait = false;
    Deliver(hwnd, 0, 0, 0, std::move(task), opt, &handled);
    return handled;
}

}  // namespace pl::user

using namespace pl::user;

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    bool handled;
    return SendToWindow(hWnd, Msg, wParam, lParam, SendOptions{}, &handled);
}

LRESULT SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                            PDWORD_PTR lpdwResult)
{
    SendOptions opt;
    opt.timeoutMs = uTimeout;
    // SMTO_BLOCK stops the waiting thread from serving messages sent to it.
    opt.serveOthers = !(fuFlags & SMTO_BLOCK);
    bool handled;
    LRESULT r = SendToWindow(hWnd, Msg, wParam, lParam, opt, &handled);
    if (lpdwResult)
        *lpdwResult = handled ? static_cast<DWORD_PTR>(r) : 0;
    // A send that failed or timed out returns FALSE and stores 0 as the result.
    return handled ? TRUE : FALSE;
}

// A window of the caller's own thread is called at once; for another thread the message is queued
// without a wait, and pointer messages are refused.
BOOL SendNotifyMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    SendOptions opt;
    opt.wait = false;
    bool handled;
    SendToWindow(hWnd, Msg, wParam, lParam, opt, &handled);
    return handled ? TRUE : FALSE;
}

BOOL InSendMessage()
{
    // Only messages taken from the queue count; a send within the same thread calls the procedure
    // directly and pushes nothing.
    return CurrentQueue().handling.empty() ? FALSE : TRUE;
}

BOOL ReplyMessage(LRESULT lResult)
{
    ThreadQueue& q = CurrentQueue();
    if (q.handling.empty())
        return FALSE;
    // The reply goes to the innermost message being handled. The sender can go on while the
    // handler keeps running, and the later Complete from RunSent is ignored.
    SentMessage& s = *q.handling.back();
    // A send that does not wait has no sender to reply to.
    if (s.status.load() != SentMessage::Status::Running || !s.sender || s.msg == WM_GETTEXT)
        return FALSE;  // WM_GETTEXT's buffer is copied back when the handler returns
    Complete(s, lResult);
    return TRUE;
}

LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return CallProc(lpPrevWndFunc, hWnd, Msg, wParam, lParam);
}
