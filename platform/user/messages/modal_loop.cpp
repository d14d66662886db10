#include "user/detail/modal_loop.h"

#include "kernel/detail/threads.h"

#include <cassert>

namespace pl::user {
namespace {
thread_local int t_depth = 0;

// True when `target` is `owner`'s top-level window or a window owning it.
bool OwnsModalState(HWND target, HWND owner)
{
    if (!target || !owner)
        return false;
    for (HWND w = GetAncestor(owner, GA_ROOT); w; w = GetWindow(w, GW_OWNER)) {
        if (w == target)
            return true;
    }
    return false;
}
}

ModalLoop::~ModalLoop()
{
    assert(!m_running && "a modal loop object went away while it ran");
}

int ModalLoop::Depth()
{
    return t_depth;
}

INT_PTR ModalLoop::Run(const std::function<bool(MSG&)>& filter, const std::function<void()>& idle,
                       INT_PTR quitResult)
{
    bool expected = false;
    if (!m_running.compare_exchange_strong(expected, true)) {
        assert(!"a modal loop was entered again from inside itself");
        return -1;
    }
    m_thread = pl::CurrentThreadId();
    ++t_depth;
    MSG deferredClose{};
    bool closeDeferred = false;
    while (!m_ended) {
        MSG msg;
        if (idle && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            idle();
            if (m_ended)
                break;
        }
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The loop outside must see the quit too.
            m_quit = true;
            PostQuitMessage(static_cast<int>(msg.wParam));
            End(quitResult);
            break;
        }
        if (got == -1)
            continue;
        if (msg.message == WM_CLOSE && OwnsModalState(msg.hwnd, m_owner)) {
            deferredClose = msg;
            closeDeferred = true;
            End(quitResult);
            break;
        }
        if (filter && filter(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    --t_depth;
    m_running = false;
    if (closeDeferred && IsWindow(deferredClose.hwnd))
        PostMessageW(deferredClose.hwnd, WM_CLOSE, deferredClose.wParam, deferredClose.lParam);
    return m_result;
}

void ModalLoop::End(INT_PTR result)
{
    if (m_claimed.exchange(true))
        return;
    m_result = result;
    m_ended = true;
    // A loop blocked in GetMessage on its own thread needs a message to look
    // again; from its own thread the handler returning is enough.
    DWORD tid = m_thread.load();
    if (m_running && tid && tid != pl::CurrentThreadId())
        PostThreadMessageW(tid, WM_NULL, 0, 0);
}

}  // namespace pl::user
