// One message queue per thread, made on the thread's first call that needs it.
// It is a Waitable of the kernel's one wait (kernel/detail/waitable.h): a
// thread blocks in WaitQueue() with a condition over its queue, and whoever
// adds to a queue calls Notify() after releasing the queue's lock.
//
// Lock order: the user lock, then WaitLock(), then ThreadQueue::m.
#pragma once
#include "detail_guard.h"
#include "winuser.h"
#include "kernel/detail/waitable.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace pl::user {

class ThreadQueue;

// A message sent to a thread from another one (or work carried over to it),
// waiting in its queue until the thread takes its messages.
struct SentMessage {
    enum class Status : int { Queued, Running, Done, Dropped };

    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // Runs instead of a window procedure when set.
    std::function<LRESULT()> task;
    // The waiting thread's queue; null when nobody waits (SendNotifyMessageW).
    std::shared_ptr<ThreadQueue> sender;
    std::atomic<Status> status{Status::Queued};
    LRESULT result = 0;     // written before status becomes Done
    bool replied = false;   // receiving thread only

    // Copies of what WM_COPYDATA / WM_SETTEXT / WM_GETTEXT point at, so that the
    // handler never sees memory of a sender that gave up waiting.
    std::vector<BYTE> data;
    COPYDATASTRUCT copyData{};
    std::wstring text;
    std::vector<WCHAR> textOut;
};

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    uint64_t due = 0;  // SteadyMs()
};

class ThreadQueue : public pl::Waitable {
public:
    explicit ThreadQueue(DWORD tid) : threadId(tid) {}

    const DWORD threadId;

    // Guarded by m.
    mutable std::mutex m;
    std::deque<MSG> posted;
    std::deque<MSG> input;  // pointer and key input, taken after posted messages
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quitPosted = false;
    int quitCode = 0;
    int paintCount = 0;  // windows of the thread with a non-empty update region
    std::vector<Timer> timers;
    UINT changeBits = 0;  // QS_* kinds arrived since the thread last looked
    uint64_t seq = 0;     // bumped by every arrival and by a window's end
    bool dead = false;    // the thread ended: nothing more is accepted

    // The current wait's condition, called with m held. Set by the owning
    // thread under WaitLock() around each wait.
    std::function<bool()> waitCondition;

    bool IsSignaledLocked(DWORD tid) const override;

    // Owning thread only.
    std::vector<SentMessage*> handling;  // sent messages being handled, innermost last
    LONG lastTime = 0;
    DWORD lastPos = 0;
    UINT_PTR nextThreadTimer = 1;

    // Guarded by the user lock.
    HWND focus = nullptr;
    HWND active = nullptr;
};

// Milliseconds of a steady clock (timers).
uint64_t SteadyMs();

// The calling thread's queue, made on first use.
ThreadQueue& CurrentQueue();
std::shared_ptr<ThreadQueue> CurrentQueueRef();
// The queue of a thread that has one, else null.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD tid);

// Wakes the queue's thread if it waits; call without holding q.m.
void Notify(ThreadQueue& q);

// QS_* kinds waiting now; with q.m held.
UINT WakeBitsLocked(const ThreadQueue& q);

// Blocks the owning thread until `cond` (called with q.m held) holds, one of
// `objects` is signalled, or the time-out passes. Returns what WaitForObjects
// returns (WAIT_OBJECT_0 + objects.size() when `cond` ended the wait).
DWORD WaitQueue(ThreadQueue& q, std::function<bool()> cond, DWORD timeoutMs,
                std::span<pl::Waitable* const> objects = {}, bool waitAll = false);

// Adds a posted message; false when the queue's thread has ended.
bool PostToQueue(ThreadQueue& q, const MSG& msg);
// Queues pointer or key input for a window's thread (the host calls this):
// taken after posted messages; a WM_MOUSEMOVE right behind another one for the
// same window replaces it.
BOOL PostInputMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Pointer position and key state as input delivery last set them.
POINT CursorPos();
void SetCursorPos(POINT pt);
bool IsKeyDown(int vk);
void SetKeyDown(int vk, bool down);

// Runs the messages other threads sent to the calling thread.
void ProcessSentMessages(ThreadQueue& q);
// Calls a window procedure; what escapes it is logged and stops there.
LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

struct SendOptions {
    DWORD timeoutMs = INFINITE;
    bool serveOthers = true;  // handle messages sent to the caller while it waits
    bool wait = true;         // false: SendNotifyMessageW
};
// The one way a message reaches a window procedure on behalf of a caller:
// direct within the window's thread, queued and waited for across threads,
// forwarded for a window of another process. *handled is false on failure
// (last error set).
LRESULT SendToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const SendOptions& opt,
                     bool* handled);
// Queues a prepared sent message (pointers already copied into it) for the
// window's thread; false when the window or its thread is gone.
bool QueueSentMessage(HWND hwnd, const std::shared_ptr<SentMessage>& s);
// Runs `task` on the window's thread (directly when that is the caller) and
// returns its result; false when the window or its thread is gone.
bool RunOnWindowThread(HWND hwnd, std::function<LRESULT()> task, LRESULT* result,
                       DWORD timeoutMs = INFINITE);
// Queues `task` for the window's thread without waiting.
bool PostTaskToWindowThread(HWND hwnd, std::function<LRESULT()> task);
// Waits, serving sent messages meanwhile (unless told not to), until `done`
// holds or the time-out passes. The SentMessage-free form of the sender's wait,
// for work done by another thread (remote calls).
bool WaitServing(std::function<bool()> done, DWORD timeoutMs, bool serveOthers = true);

}  // namespace pl::user
