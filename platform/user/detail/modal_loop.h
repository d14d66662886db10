// A modal loop is an object: the dialog box, the message box (and any other
// modal state of the toolkit) run one on the calling thread until something
// ends it. It takes and dispatches every message of the thread meanwhile, so
// paints, timers and other windows keep going; only the windows the modal
// state disabled refuse input.
//
//     ModalLoop loop;
//     ... a handler later calls loop.End(IDOK) ...
//     INT_PTR result = loop.Run([&](MSG& m) { return IsDialogMessageW(dlg, &m) != FALSE; });
//
// A loop runs once at a time: running it again from inside itself is a
// programmer error (asserted; in release builds the inner call returns -1 at
// once). Loops of different objects nest freely.
#pragma once
#include "detail_guard.h"
#include "winuser.h"

#include <atomic>
#include <functional>

namespace pl::user {

class ModalLoop {
public:
    ModalLoop() = default;
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;
    ~ModalLoop();

    // Takes messages until End(). `filter` sees each message first and returns
    // true when it consumed it (IsDialogMessage does); the rest are translated
    // and dispatched. `idle` runs each time the queue has run dry, before the
    // loop blocks. A WM_QUIT ends the loop with `quitResult` and is posted
    // again for the loop outside. End() before Run() makes Run return at once.
    INT_PTR Run(const std::function<bool(MSG&)>& filter = {}, const std::function<void()>& idle = {},
                INT_PTR quitResult = 0);

    // The window the modal state sits above (a dialog's owner, a menu's
    // owner). A WM_CLOSE posted to it, or to a window owning it, is not
    // dispatched inside the loop, which would destroy windows the caller of
    // the modal state still uses: it ends the loop with `quitResult`, as a
    // WM_QUIT does, and is posted again once the loop has ended, so each
    // loop outside ends in turn and the close is carried out by the first
    // loop that is not modal above that window.
    void SetOwner(HWND owner) { m_owner = owner; }

    // Ends the loop with `result` once the current message's handling
    // returns. Any thread may call it; the first call's result stands.
    void End(INT_PTR result);

    bool Running() const { return m_running.load(); }
    bool Ended() const { return m_ended.load(); }
    bool QuitSeen() const { return m_quit; }
    INT_PTR Result() const { return m_result.load(); }

    // Modal loops running on the calling thread (nesting depth).
    static int Depth();

private:
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_claimed{false};  // End() called: the result is being set
    std::atomic<bool> m_ended{false};
    std::atomic<INT_PTR> m_result{0};
    std::atomic<DWORD> m_thread{0};
    bool m_quit = false;
    HWND m_owner = nullptr;
};

}  // namespace pl::user
