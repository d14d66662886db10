// Posting and the message loop: Post*, Peek/Get/Wait, MsgWaitForMultipleObjects,
// Translate/Dispatch, WM_QUIT and timers.
#include "user/detail/dialog.h"
#include "user/detail/input.h"
#include "user/detail/queue.h"
#include "user/detail/user_state.h"

#include "kernel/detail/threads.h"

#include <algorithm>
#include <limits>

using namespace pl::user;

namespace {

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// These three messages carry pointers into the caller's memory, so they can only be sent with a
// wait and are refused by both post calls.
bool IsSyncOnly(UINT msg)
{
    return msg == WM_COPYDATA || msg == WM_SETTEXT || msg == WM_GETTEXT;
}

// A zero pair matches everything; otherwise the bounds are inclusive. For example lo 0x200 and hi
// 0x100 match 0x300 and 0x50 but not 0x150.
bool InRange(UINT msg, UINT lo, UINT hi)
{
    if (lo == 0 && hi == 0)
        return true;
    if (lo <= hi)
        return msg >= lo && msg <= hi;
    return msg >= lo || msg <= hi;  // an inverted range takes what lies outside it
}

// With the user lock held.
bool MatchesWindow(HWND msgHwnd, HWND filter)
{
    if (!filter)
        return true;
    if (filter == kThreadMessagesOnly)
        return msgHwnd == nullptr;
    return msgHwnd == filter || (msgHwnd && IsDescendantLocked(filter, msgHwnd));
}

MSG MakeMsg(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    POINT pt = CursorPos();
    return MSG{h, msg, wParam, lParam, GetTickCount(), pt};
}

// Records time and position even for a peek that leaves the message queued. MAKELONG keeps only
// the low 16 bits of each coordinate, x in the low word and y in the high word.
void NoteRetrieved(ThreadQueue& q, const MSG& m, bool removed)
{
    q.lastTime = static_cast<LONG>(m.time);
    q.lastPos = static_cast<DWORD>(MAKELONG(m.pt.x, m.pt.y));
    // Whoever takes this press (a dialog, a menu, a screen), a release of
    // Enter from now on belongs to it, not to a dialog that saw an earlier one.
    if (removed && m.message == WM_KEYDOWN && m.wParam == VK_RETURN && !(m.lParam & (LPARAM(1) << 30)))
        ForgetEnterPress();
}

// Earliest due time of the thread's timers (UINT64_MAX when none).
uint64_t NextTimerDue(ThreadQueue& q)
{
    std::lock_guard l(q.m);
    uint64_t next = std::numeric_limits<uint64_t>::max();
    for (const Timer& t : q.timers)
        next = std::min(next, t.due);
    return next;
}

// Turns an absolute due time into a wait no longer than cap. For example, due in 250 ms gives 100
// with a cap of 100 and 250 with INFINITE, and a past due time gives 0. The 0x7FFFFFFF limit keeps
// the result below INFINITE.
DWORD TimeoutUntil(uint64_t due, DWORD cap)
{
    if (due == std::numeric_limits<uint64_t>::max())
        return cap;
    uint64_t now = SteadyMs();
    DWORD until = due <= now ? 0 : static_cast<DWORD>(std::min<uint64_t>(due - now, 0x7FFFFFFF));
    return cap == INFINITE ? until : std::min(until, cap);
}

bool IsKeyboardMessage(UINT msg)
{
    return msg >= WM_KEYFIRST && msg <= WM_KEYLAST;
}

// A key goes to the window that has the focus when it is taken from the
// queue, as long as that window is in the same top-level window as the one
// it was queued for: keys typed ahead follow a Tab or a dialog's own focus
// move that the keys before them made. A key queued for another top-level
// window keeps its window (a press and its release stay together).
HWND KeyWindowNowLocked(const ThreadQueue& q, HWND queuedFor)
{
    if (!q.focus || q.focus == queuedFor)
        return queuedFor;
    Window* from = FindLocalLocked(queuedFor);
    Window* focus = FindLocalLocked(q.focus);
    // A disabled focus chain or a window that can no longer be found leaves the key with the
    // window it was queued for.
    if (!from || !focus || RootLocked(*from) != RootLocked(*focus) || !IsEnabledChainLocked(*focus))
        return queuedFor;
    return q.focus;
}

// One look at the queue in the platform's order (see PeekMessageW).
bool PeekOnce(ThreadQueue& q, MSG* out, HWND filter, UINT lo, UINT hi, UINT flags)
{
    // Sent messages are served before the queue locks are taken, so their handlers can post, send
    // and look at the queue themselves.
    ProcessSentMessages(q);
    // The high word of the flags picks the kinds of message to look at; zero means all of them.
    UINT kinds = flags >> 16;
    if (kinds == 0)
        kinds = QS_ALLINPUT | QS_ALLPOSTMESSAGE;
    const bool remove = flags & PM_REMOVE;

    auto lock = LockUser();
    std::unique_lock ql(q.m);
    // Every look clears the bits for kinds that arrived since the last look. WaitMessage and a
    // MsgWaitForMultipleObjects call without MWMO_INPUTAVAILABLE then wake only for later
    // arrivals.
    q.changeBits = 0;
    // Returns the first message in queue order that passes both filters. Keyboard input is first
    // moved to the window that has the focus now, so the window filter sees the window the key
    // will go to.
    auto take = [&](std::deque<MSG>& from, bool input) {
        for (auto it = from.begin(); it != from.end(); ++it) {
            const HWND to = input && IsKeyboardMessage(it->message) ? KeyWindowNowLocked(q, it->hwnd) : it->hwnd;
            if (InRange(it->message, lo, hi) && MatchesWindow(to, filter)) {
                *out = *it;
                out->hwnd = to;
                if (remove)
                    from.erase(it);
                return true;
            }
        }
        return false;
    };
    if ((kinds & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && take(q.posted, false))
        return true;
    if ((kinds & QS_INPUT) && take(q.input, true))
        return true;
    // WM_QUIT is a flag rather than a queued message, so it comes out only when no posted or input
    // message matches. Repeated PostQuitMessage calls give one WM_QUIT with the last code.
    if (q.quitPosted && (kinds & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE))) {
        *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (remove)
            q.quitPosted = false;
        return true;
    }
    if ((kinds & QS_PAINT) && q.paintCount > 0 && InRange(WM_PAINT, lo, hi)) {
        // The queue lock is let go around the search for a window to paint and taken again if none
        // is found, so the timer step below runs under it.
        ql.unlock();
        if (HWND p = FindPaintWindowLocked(q, filter)) {
            *out = MakeMsg(p, WM_PAINT, 0, 0);  // stays due until the region is validated
            return true;
        }
        ql.lock();
    }
    if ((kinds & QS_TIMER) && InRange(WM_TIMER, lo, hi)) {
        uint64_t now = SteadyMs();
        for (Timer& t : q.timers) {
            if (t.due <= now && MatchesWindow(t.hwnd, filter)) {
                *out = MakeMsg(t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
                if (remove)
                    t.due = now + t.interval;
                return true;
            }
        }
    }
    return false;
}

// A window filter must name a window of the calling thread.
bool FilterValid(HWND filter, DWORD tid)
{
    // A null or -1 filter always passes; a window filter fails with ERROR_INVALID_WINDOW_HANDLE
    // when the window is gone or belongs to another thread.
    if (!filter || filter == kThreadMessagesOnly)
        return true;
    auto lock = LockUser();
    Window* w = FindLocalLocked(filter);
    if (!w || w->threadId != tid) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

// Change counter that GetMessageW reads before it looks at the queue.
uint64_t SeqOf(ThreadQueue& q)
{
    std::lock_guard l(q.m);
    return q.seq;
}

// Key to character, US layout; 0 when the key makes none.
WCHAR CharForKey(UINT vk, bool shift, bool ctrl)
{
    // Ctrl with a letter gives control codes 1 to 26, so Ctrl+C gives 3. Ctrl with any other key
    // gives no character.
    if (ctrl) {
        if (vk >= 'A' && vk <= 'Z')
            return static_cast<WCHAR>(vk - 'A' + 1);
        return 0;
    }
    if (vk >= 'A' && vk <= 'Z')
        return static_cast<WCHAR>(shift ? vk : vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9')
        return shift ? L")!@#$%^&*("[vk - '0'] : static_cast<WCHAR>(vk);
    // Numpad digits ignore Shift.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<WCHAR>(L'0' + (vk - VK_NUMPAD0));
    struct Oem {
        UINT vk;
        WCHAR plain, shifted;
    };
    static constexpr Oem kOem[] = {
        {VK_SPACE, L' ', L' '},      {VK_RETURN, L'\r', L'\r'},   {VK_BACK, L'\b', L'\b'},
        {VK_TAB, L'\t', L'\t'},      {VK_ESCAPE, 0x1B, 0x1B},     {VK_MULTIPLY, L'*', L'*'},
        {VK_ADD, L'+', L'+'},        {VK_SUBTRACT, L'-', L'-'},   {VK_DECIMAL, L'.', L'.'},
        {VK_DIVIDE, L'/', L'/'},     {VK_OEM_1, L';', L':'},      {VK_OEM_PLUS, L'=', L'+'},
        {VK_OEM_COMMA, L',', L'<'},  {VK_OEM_MINUS, L'-', L'_'},  {VK_OEM_PERIOD, L'.', L'>'},
        {VK_OEM_2, L'/', L'?'},      {VK_OEM_3, L'`', L'~'},      {VK_OEM_4, L'[', L'{'},
        {VK_OEM_5, L'\\', L'|'},     {VK_OEM_6, L']', L'}'},      {VK_OEM_7, L'\'', L'"'},
    };
    for (const Oem& o : kOem)
        if (o.vk == vk)
            return shift ? o.shifted : o.plain;
    return 0;
}

}  // namespace

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (IsSyncOnly(Msg)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    MSG m = MakeMsg(hWnd, Msg, wParam, lParam);
    // A null window posts a thread message to the caller's own queue.
    if (!hWnd)
        return PostToQueue(CurrentQueue(), m) ? TRUE : FALSE;
    auto lock = LockUser();
    Window* w = FindLocked(hWnd);
    if (!w)
        return FALSE;
    // Posting to a window of another process is refused.
    if (w->remote) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (w->state != WindowState::Alive || !w->queue || !PostToQueue(*w->queue, m)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (IsSyncOnly(Msg)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return FALSE;
    }
    auto q = QueueOfThread(idThread);
    // A missing queue and a refused post both report ERROR_INVALID_THREAD_ID.
    if (!q || !PostToQueue(*q, MakeMsg(nullptr, Msg, wParam, lParam))) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    ThreadQueue& q = CurrentQueue();
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The filter is checked before any sent message is served.
    if (!FilterValid(hWnd, q.threadId))
        return FALSE;
    if (!PeekOnce(q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg))
        return FALSE;
    NoteRetrieved(q, *lpMsg, (wRemoveMsg & PM_REMOVE) != 0);
    return TRUE;
}

BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    ThreadQueue& q = CurrentQueue();
    if (!lpMsg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // This function returns -1 on an error, 0 for WM_QUIT and 1 for any other message.
        return -1;
    }
    for (;;) {
        // The filter is checked again on each round, because the filtered window can be destroyed
        // while the thread waits.
        if (!FilterValid(hWnd, q.threadId))
            return -1;
        // The counter is read before the look at the queue. A post that lands between the look and
        // the wait changes it, so the wait returns at once instead of missing that post.
        uint64_t seen = SeqOf(q);
        if (PeekOnce(q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE)) {
            NoteRetrieved(q, *lpMsg, true);
            return lpMsg->message == WM_QUIT ? 0 : 1;
        }
        // A timer deadline limits the wait only when WM_TIMER can pass the filter.
        uint64_t due = InRange(WM_TIMER, wMsgFilterMin, wMsgFilterMax) ? NextTimerDue(q)
                                                                        : std::numeric_limits<uint64_t>::max();
        WaitQueue(q, [&q, seen] { return q.seq != seen || !q.sent.empty(); }, TimeoutUntil(due, INFINITE));
    }
}

BOOL WaitMessage()
{
    ThreadQueue& q = CurrentQueue();
    for (;;) {
        ProcessSentMessages(q);
        {
            std::lock_guard l(q.m);
            // Only kinds that arrived since the last look at the queue end the wait; sent messages
            // are served and the loop goes on.
            if (q.changeBits & ~static_cast<UINT>(QS_SENDMESSAGE))
                return TRUE;
        }
        uint64_t due = NextTimerDue(q);
        DWORD r = WaitQueue(
            q, [&q] { return (q.changeBits & ~static_cast<UINT>(QS_SENDMESSAGE)) || !q.sent.empty(); },
            TimeoutUntil(due, INFINITE));
        // A timeout with a timer now due returns TRUE. A timeout before the due time goes round
        // again.
        if (r == WAIT_TIMEOUT && due <= SteadyMs())
            return TRUE;  // a timer came due
    }
}

DWORD GetQueueStatus(UINT flags)
{
    ThreadQueue& q = CurrentQueue();
    std::lock_guard l(q.m);
    // The high word holds the kinds present now and the low word the kinds that arrived since they
    // were last reported. Those new bits are cleared, so a second call reports a low word of 0
    // until something more arrives.
    UINT now = WakeBitsLocked(q) & flags;
    UINT fresh = q.changeBits & flags;
    q.changeBits &= ~flags;
    return MAKELONG(fresh, now);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds, DWORD dwWakeMask,
                                  DWORD dwFlags)
{
    // At most MAXIMUM_WAIT_OBJECTS - 1 handles are taken, and a nonzero count needs an array.
    if (nCount >= MAXIMUM_WAIT_OBJECTS || (nCount && !pHandles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // held keeps every object alive while the wait uses the raw pointers in objects.
    std::vector<std::shared_ptr<pl::WaitableObject>> held;
    std::vector<pl::Waitable*> objects;
    for (DWORD i = 0; i < nCount; ++i) {
        auto obj = pl::LookupWaitable(pHandles[i]);
        if (!obj)
            return WAIT_FAILED;
        objects.push_back(obj.get());
        held.push_back(std::move(obj));
    }
    ThreadQueue& q = CurrentQueue();
    const bool available = dwFlags & MWMO_INPUTAVAILABLE;
    const bool all = dwFlags & MWMO_WAITALL;
    const uint64_t start = SteadyMs();
    for (;;) {
        DWORD wait = dwMilliseconds;
        if (wait != INFINITE) {
            uint64_t spent = SteadyMs() - start;
            // The time left is worked out again on each round. With 500 ms asked and 200 spent,
            // the next wait is 300.
            wait = spent >= wait ? 0 : static_cast<DWORD>(wait - spent);
        }
        // Timers come due without anyone posting: wake for them too.
        uint64_t due = (dwWakeMask & QS_TIMER) ? NextTimerDue(q) : std::numeric_limits<uint64_t>::max();
        DWORD r = WaitQueue(
            q,
            [&q, dwWakeMask, available] {
                // With MWMO_INPUTAVAILABLE, anything already in the queue wakes the call. Without
                // it, only new arrivals wake it, plus timers that are due now.
                UINT bits = available ? WakeBitsLocked(q) : (q.changeBits | (WakeBitsLocked(q) & QS_TIMER));
                return (bits & dwWakeMask) != 0;
            },
            TimeoutUntil(due, wait), objects, all);
        // A timeout that came from a timer deadline inside the caller's time goes round again; the
        // next round's predicate then sees the due timer.
        if (r != WAIT_TIMEOUT || wait == 0 || (wait != INFINITE && SteadyMs() - start >= dwMilliseconds))
            return r;
    }
}

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask)
{
    return MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds, dwWakeMask, fWaitAll ? MWMO_WAITALL : 0);
}

BOOL TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg)
        return FALSE;
    UINT m = lpMsg->message;
    // Key-up messages count as translated but give no character; messages other than keys return
    // FALSE.
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN)
        return (m == WM_KEYUP || m == WM_SYSKEYUP) ? TRUE : FALSE;
    WCHAR c = CharForKey(static_cast<UINT>(lpMsg->wParam), IsKeyDown(VK_SHIFT),
                         m == WM_KEYDOWN && IsKeyDown(VK_CONTROL));
    if (c) {
        ThreadQueue& q = CurrentQueue();
        MSG ch = *lpMsg;
        ch.message = m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        ch.wParam = c;
        {
            std::lock_guard l(q.m);
            // PeekOnce looks at posted messages before input, so the next retrieval returns this
            // character before the keys typed after it.
            q.posted.push_front(ch);  // the character comes before anything posted meanwhile
            q.changeBits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
            ++q.seq;
        }
    }
    return TRUE;  // every key message counts as translated, as on the platform
}

LRESULT DispatchMessageW(const MSG* lpMsg)
{
    if (!lpMsg)
        return 0;
    ThreadQueue& q = CurrentQueue();
    // A WM_TIMER with lParam 0 goes on to the window procedure like any other message.
    if (lpMsg->message == WM_TIMER && lpMsg->lParam) {
        // Only a procedure this thread registered with SetTimer is called: a
        // posted WM_TIMER cannot make the thread jump to an arbitrary address.
        auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        bool known = false;
        {
            std::lock_guard l(q.m);
            for (const Timer& t : q.timers)
                known |= t.hwnd == lpMsg->hwnd && t.id == lpMsg->wParam && t.proc == proc;
        }
        if (!known)
            return 0;
        try {
            // The fourth argument is the current tick count. Exceptions from the timer procedure
            // stop here.
            proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
        } catch (...) {
        }
        return 0;
    }
    // Thread messages have no window to dispatch to and return 0.
    if (!lpMsg->hwnd)
        return 0;
    if (lpMsg->message == input::kSoftKeyPressMessage) {
        // The soft key press runs only when the window belongs to the calling thread; in every
        // case the message is consumed.
        if (GetWindowThreadProcessId(lpMsg->hwnd, nullptr) == pl::CurrentThreadId())
            input::RunSoftKeyPress(lpMsg->hwnd, static_cast<int>(lpMsg->wParam));
        return 0;
    }
    WNDPROC proc;
    {
        auto lock = LockUser();
        Window* w = FindLocked(lpMsg->hwnd);
        if (!w || w->remote)
            return 0;
        // Only the owning thread may dispatch to a window; a window of another process, or one
        // that is gone, returns 0.
        if (w->threadId != q.threadId) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return 0;
        }
        proc = w->proc;
    }
    // The procedure is called after the user lock is dropped, so it can call functions that take
    // that lock.
    return CallProc(proc, lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

void PostQuitMessage(int nExitCode)
{
    ThreadQueue& q = CurrentQueue();
    {
        std::lock_guard l(q.m);
        q.quitPosted = true;
        q.quitCode = nExitCode;
        q.changeBits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
        ++q.seq;
    }
    // Notify wakes a wait on this queue, since the flag changes the queue without putting a
    // message in it.
    Notify(q);
}

// Value from the last message retrieved by GetMessageW or PeekMessageW on this thread.
LONG GetMessageTime()
{
    return CurrentQueue().lastTime;
}

DWORD GetMessagePos()
{
    return CurrentQueue().lastPos;
}

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    ThreadQueue& q = CurrentQueue();
    if (hWnd) {
        auto lock = LockUser();
        Window* w = FindLocalLocked(hWnd);
        if (!w)
            return 0;
        if (w->threadId != q.threadId) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return 0;
        }
    }
    // The interval is clamped to USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM before it is stored.
    uElapse = std::clamp<UINT>(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    std::lock_guard l(q.m);
    if (!hWnd) {
        // A thread timer keeps the asked id only when a thread timer with that id already exists.
        // Otherwise it gets the next id from the thread's counter, so id 0 never names a thread
        // timer.
        bool exists = nIDEvent && std::any_of(q.timers.begin(), q.timers.end(),
                                              [&](const Timer& t) { return !t.hwnd && t.id == nIDEvent; });
        if (!exists)
            nIDEvent = q.nextThreadTimer++;
    }
    Timer nt{hWnd, nIDEvent, uElapse, lpTimerFunc, SteadyMs() + uElapse};
    auto it = std::find_if(q.timers.begin(), q.timers.end(),
                           [&](const Timer& t) { return t.hwnd == hWnd && t.id == nIDEvent; });
    // A second SetTimer with the same window and id replaces the timer, restarting its interval
    // and changing its procedure.
    if (it != q.timers.end())
        *it = nt;
    else
        q.timers.push_back(nt);
    ++q.seq;
    return hWnd ? (nIDEvent ? nIDEvent : 1) : nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    ThreadQueue& q = CurrentQueue();
    std::lock_guard l(q.m);
    // The window and the id must both match; a null window removes a thread timer. No match sets
    // ERROR_INVALID_PARAMETER.
    auto n = std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    if (!n) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
