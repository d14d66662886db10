// Per-thread message queues: creation on first use, the end of a thread, waking
// and waiting, posted messages and input.
#include "user/detail/queue.h"

#include "kernel/detail/threads.h"
#include "user/detail/user_state.h"

#include <array>
#include <chrono>

namespace pl::user {
namespace {

// Removes the window and then its descendants, each child's subtree before the parent, without
// calling any procedure; the caller holds the user lock, and an unknown handle returns quietly.
void RemoveTreeSilentlyLocked(HWND h)
{
    auto& s = State();
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.windows.end())
        return;
    // The shared_ptr keeps the Window alive through its own removal, and the loop walks a copy of
    // the children so changes to that list during removal don't upset it.
    std::shared_ptr<Window> keep = it->second;
    for (HWND c : std::vector<HWND>(keep->children))
        RemoveTreeSilentlyLocked(c);
    RemoveWindowLocked(*keep);
}

// A thread that ends takes its windows with it. No procedure is called: at
// this point the objects behind them (a class library's window objects, the
// thread's stack) may already be gone, so this is the end a process exit gives.
// Senders still waiting on the thread are let go with a result of 0.
void EndThreadQueue(const std::shared_ptr<ThreadQueue>& q)
{
    {
        auto lock = LockUser();
        auto& s = State();
        // Handles are gathered first and removed afterwards, so the walk over s.windows never runs
        // while removal edits the map; remote windows are left alone.
        std::vector<HWND> mine;
        for (auto& [key, w] : s.windows)
            if (!w->remote && w->threadId == q->threadId)
                mine.push_back(w->hwnd);
        for (HWND h : mine)
            RemoveTreeSilentlyLocked(h);
        // Once erased, QueueOfThread no longer finds this thread's queue.
        s.queues.erase(q->threadId);
    }
    std::deque<std::shared_ptr<SentMessage>> orphans;
    {
        std::lock_guard ql(q->m);
        // With dead set, PostToQueue and PostInputMessage refuse any further message for this
        // queue.
        q->dead = true;
        orphans.swap(q->sent);
        q->posted.clear();
        q->input.clear();
        q->timers.clear();
    }
    // Senders are woken after q->m is released; a message still Queued becomes Dropped, and one
    // already in another status keeps it.
    for (auto& sm : orphans) {
        auto expected = SentMessage::Status::Queued;
        sm->status.compare_exchange_strong(expected, SentMessage::Status::Dropped);
        if (sm->sender)
            Notify(*sm->sender);
    }
}

// Its destructor runs at thread exit, so a queue created on a thread is ended exactly once, when
// that thread ends.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> q;
    ~QueueHolder()
    {
        if (q)
            EndThreadQueue(q);
    }
};

thread_local QueueHolder t_queue;

// Cursor position and 256 key-down flags, shared by all threads and read and written only under
// its lock.
struct InputState {
    std::mutex lock;
    POINT cursor{0, 0};
    std::array<bool, 256> keys{};
};

InputState& Input()
{
    // Never deleted, so it stays usable even from late thread_local destructors.
    static InputState* s = new InputState;
    return *s;
}

// Mouse moves, other mouse messages and everything else map to separate wake bits: WM_LBUTTONDOWN
// gives QS_MOUSEBUTTON, WM_CHAR gives QS_KEY.
UINT InputKind(UINT msg)
{
    if (msg == WM_MOUSEMOVE)
        return QS_MOUSEMOVE;
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST)
        return QS_MOUSEBUTTON;
    return QS_KEY;
}

}  // namespace

uint64_t SteadyMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The thread id is not used; true only when a wait condition is installed and currently holds,
// checked under q.m.
bool ThreadQueue::IsSignaledLocked(DWORD) const
{
    std::lock_guard l(m);
    return waitCondition && waitCondition();
}

// The queue is made on the first call from a thread; State().queues only holds it weakly, and
// t_queue owns it until the thread ends.
std::shared_ptr<ThreadQueue> CurrentQueueRef()
{
    if (!t_queue.q) {
        DWORD tid = pl::CurrentThreadId();
        auto q = std::make_shared<ThreadQueue>(tid);
        {
            auto lock = LockUser();
            State().queues[tid] = q;
        }
        t_queue.q = q;
    }
    return t_queue.q;
}

ThreadQueue& CurrentQueue()
{
    if (!t_queue.q)
        CurrentQueueRef();
    return *t_queue.q;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD tid)
{
    auto lock = LockUser();
    auto& qs = State().queues;
    auto it = qs.find(tid);
    // Null for an unknown thread or one whose queue has already expired.
    return it == qs.end() ? nullptr : it->second.lock();
}

void Notify(ThreadQueue& q)
{
    pl::Wake(q);
}

// Builds the wake bits from what is pending now; one posted message plus a queued WM_KEYDOWN gives
// QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | QS_KEY, and a timer counts only once its due time has
// passed.
UINT WakeBitsLocked(const ThreadQueue& q)
{
    UINT bits = 0;
    if (!q.posted.empty() || q.quitPosted)
        bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    for (const MSG& m : q.input)
        bits |= InputKind(m.message);
    if (!q.sent.empty())
        bits |= QS_SENDMESSAGE;
    if (q.paintCount > 0)
        bits |= QS_PAINT;
    uint64_t now = SteadyMs();
    for (const Timer& t : q.timers)
        if (t.due <= now)
            bits |= QS_TIMER;
    return bits;
}

DWORD WaitQueue(ThreadQueue& q, std::function<bool()> cond, DWORD timeoutMs, std::span<pl::Waitable* const> objects,
                bool waitAll)
{
    {
        std::lock_guard wl(pl::WaitLock());
        // The swap installs the new condition and leaves the previous one in cond, so the swap
        // after the wait puts it back.
        q.waitCondition.swap(cond);
    }
    DWORD r = pl::WaitForObjects(objects, waitAll, timeoutMs, &q);
    {
        std::lock_guard wl(pl::WaitLock());
        q.waitCondition.swap(cond);  // the condition of an enclosing wait, if any
    }
    return r;
}

bool PostToQueue(ThreadQueue& q, const MSG& msg)
{
    {
        std::lock_guard l(q.m);
        if (q.dead)
            return false;
        q.posted.push_back(msg);
        q.changeBits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
        ++q.seq;
    }
    Notify(q);
    return true;
}

BOOL PostInputMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    POINT pt = CursorPos();
    MSG m{hwnd, msg, wParam, lParam, GetTickCount(), pt};
    auto lock = LockUser();
    Window* w = FindLocalLocked(hwnd);
    if (!w || !w->queue)
        return FALSE;
    ThreadQueue& q = *w->queue;
    {
        std::lock_guard l(q.m);
        if (q.dead) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Consecutive mouse moves to the same window collapse into one: three moves in a row leave
        // a single entry with the latest position and time.
        if (msg == WM_MOUSEMOVE && !q.input.empty() && q.input.back().message == WM_MOUSEMOVE &&
            q.input.back().hwnd == hwnd)
            q.input.back() = m;
        else
            q.input.push_back(m);
        q.changeBits |= InputKind(msg);
        ++q.seq;
    }
    Notify(q);
    return TRUE;
}

POINT CursorPos()
{
    auto& in = Input();
    std::lock_guard l(in.lock);
    return in.cursor;
}

void SetCursorPos(POINT pt)
{
    auto& in = Input();
    std::lock_guard l(in.lock);
    in.cursor = pt;
}

bool IsKeyDown(int vk)
{
    auto& in = Input();
    std::lock_guard l(in.lock);
    // Keys outside 0..255 read as up, and SetKeyDown ignores them.
    return vk >= 0 && vk < 256 && in.keys[static_cast<size_t>(vk)];
}

void SetKeyDown(int vk, bool down)
{
    auto& in = Input();
    std::lock_guard l(in.lock);
    if (vk >= 0 && vk < 256)
        in.keys[static_cast<size_t>(vk)] = down;
}

}  // namespace pl::user
