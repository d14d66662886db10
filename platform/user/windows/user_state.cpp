/*
 * Holds the process-wide user state: the window table keyed by handle value, the top-level list
 * and the foreground window, all behind the one mutex that LockUser returns. Functions ending in
 * Locked read and change that state without locking, so callers must already hold the lock. The
 * Window pointers these functions return stay valid only while the window remains in the table.
 * Windows enter through AddWindowLocked and leave through RemoveWindowLocked, which unhooks every
 * reference before the entry is dropped. A separate mutex-guarded table hands out case-insensitive
 * atoms for names.
 */
#include "user/detail/user_state.h"

#include "user/detail/queue.h"
#include "wingdi.h"

#include <algorithm>
#include <cwctype>

namespace pl::user {

UserState& State()
{
    static UserState* s = new UserState;  // outlives every static destructor and detached thread
    return *s;
}

std::unique_lock<std::mutex> LockUser()
{
    return std::unique_lock<std::mutex>(State().lock);
}

Window* FindLocked(HWND h)
{
    auto& s = State();
    // A null handle is rejected like an unknown one; both set ERROR_INVALID_WINDOW_HANDLE.
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(h));
    if (h == nullptr || it == s.windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

Window* FindLocalLocked(HWND h)
{
    Window* w = FindLocked(h);
    // Remote windows, and windows that are not Alive, are hidden from local callers with the same
    // error.
    if (w && (w->remote || w->state != WindowState::Alive)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return w;
}

HWND AddWindowLocked(std::shared_ptr<Window> w)
{
    auto& s = State();
    uintptr_t key = s.nextHandle;
    // Handles advance by 4 and are never handed out twice here. If nextHandle is 0x100, the window
    // gets 0x100 and the next one gets 0x104.
    s.nextHandle += 4;
    w->hwnd = reinterpret_cast<HWND>(key);
    s.windows.emplace(key, std::move(w));
    return reinterpret_cast<HWND>(key);
}

std::vector<HWND>* SiblingsLocked(Window& w)
{
    if (w.parent) {
        Window* p = FindLocked(w.parent);
        return p ? &p->children : nullptr;
    }
    // Remote and message-only top-level windows belong to no sibling list. A child whose parent
    // cannot be found has none either.
    if (w.remote || w.messageOnly)
        return nullptr;
    return &State().topLevel;
}

void RemoveWindowLocked(Window& w)
{
    auto& s = State();
    HWND h = w.hwnd;
    if (auto* sib = SiblingsLocked(w))
        std::erase(*sib, h);
    for (auto& [key, other] : s.windows)
        if (other->owner == h)
            other->owner = nullptr;
    if (s.foreground == h)
        s.foreground = nullptr;
    if (w.cls)
        --w.cls->windows;
    if (w.queue) {
        ThreadQueue& q = *w.queue;
        if (q.focus == h)
            q.focus = nullptr;
        if (q.active == h)
            q.active = nullptr;
        {
            std::lock_guard ql(q.m);
            std::erase_if(q.posted, [h](const MSG& m) { return m.hwnd == h; });
            std::erase_if(q.input, [h](const MSG& m) { return m.hwnd == h; });
            std::erase_if(q.timers, [h](const Timer& t) { return t.hwnd == h; });
            // The queue's paint count includes this window only while its update region is
            // non-empty, so the count is lowered before the region is cleared.
            if (!w.update.Empty())
                --q.paintCount;
            ++q.seq;  // a GetMessage filtered on this window must notice
        }
        // Waiters are woken after the queue mutex has been released.
        Notify(q);
    }
    w.update.Clear();
    w.state = WindowState::Gone;
    s.windows.erase(reinterpret_cast<uintptr_t>(h));  // last: `w` may go with it
}

bool IsDescendantLocked(HWND ancestor, HWND h)
{
    Window* w = FindLocked(h);
    // h is not its own descendant, and a parent link that cannot be resolved ends the search with
    // false.
    while (w && w->parent) {
        if (w->parent == ancestor)
            return true;
        w = FindLocked(w->parent);
    }
    return false;
}

bool IsVisibleChainLocked(const Window& w)
{
    const Window* cur = &w;
    while (cur) {
        if (!(cur->style & WS_VISIBLE))
            return false;
        if (!cur->parent)
            return true;
        // A parent that cannot be found makes the whole chain count as invisible.
        cur = FindLocked(cur->parent);
    }
    return false;
}

bool IsEnabledChainLocked(const Window& w)
{
    // Unlike visibility, a missing parent ends the walk with the chain counted as enabled.
    for (const Window* cur = &w; cur; cur = cur->parent ? FindLocked(cur->parent) : nullptr)
        if (cur->style & WS_DISABLED)
            return false;
    return true;
}

Window* RootLocked(Window& w)
{
    Window* cur = &w;
    while (cur->parent) {
        Window* p = FindLocked(cur->parent);
        if (!p)
            break;
        cur = p;
    }
    return cur;
}

RECT NonClientInsets(DWORD style, DWORD exStyle, bool child)
{
    LONG n = 0;
    // Border and client edge are counted only for child windows; a top-level window is inset only
    // by the scroll bar. A child with WS_BORDER and WS_EX_CLIENTEDGE is inset 3 on each side.
    if (child && (style & WS_BORDER))
        n += 1;
    if (child && (exStyle & WS_EX_CLIENTEDGE))
        n += 2;
    RECT r{n, n, n, n};
    if (style & WS_VSCROLL)  // the standard scroll bar sits inside the frame, right of the client area
        r.right += GetSystemMetrics(SM_CXVSCROLL);
    return r;
}

RECT ClientRectLocked(const Window& w)
{
    RECT in = NonClientInsets(w.style, w.exStyle, w.parent != nullptr);
    // The client size is the rect less the insets, floored at 0: width 100 with insets of 3 and 3
    // gives 94.
    LONG cx = std::max<LONG>(0, (w.rect.right - w.rect.left) - in.left - in.right);
    LONG cy = std::max<LONG>(0, (w.rect.bottom - w.rect.top) - in.top - in.bottom);
    return {0, 0, cx, cy};
}

POINT ClientOriginLocked(const Window& w)
{
    RECT in = NonClientInsets(w.style, w.exStyle, w.parent != nullptr);
    POINT pt{w.rect.left + in.left, w.rect.top + in.top};
    // A child's rect is relative to its parent's client origin, so origins are summed up the
    // parent chain. A missing parent ends the sum.
    if (w.parent) {
        if (Window* p = FindLocked(w.parent)) {
            POINT po = ClientOriginLocked(*p);
            pt.x += po.x;
            pt.y += po.y;
        }
    }
    return pt;
}

std::wstring FoldCase(std::wstring_view s)
{
    std::wstring out(s);
    // Uses towlower on each character, so the result follows the C library's current locale.
    for (auto& c : out)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

namespace {

struct AtomTable {
    std::mutex lock;
    std::unordered_map<std::wstring, ATOM> byName;  // folded names
};

AtomTable& Atoms()
{
    static AtomTable* t = new AtomTable;
    return *t;
}

constexpr ATOM kFirstAtom = 0xC000;

}  // namespace

ATOM AddAtomName(std::wstring_view name)
{
    auto& t = Atoms();
    std::lock_guard g(t.lock);
    std::wstring key = FoldCase(name);
    if (auto it = t.byName.find(key); it != t.byName.end())
        return it->second;
    // Atoms are numbered from 0xC000 in insertion order, and names are never removed, so the table
    // size gives the next number. 0x4000 names fill the range up to 0xFFFF.
    if (t.byName.size() >= 0x10000 - kFirstAtom) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    ATOM a = static_cast<ATOM>(kFirstAtom + t.byName.size());
    t.byName.emplace(std::move(key), a);
    return a;
}

ATOM FindAtomName(std::wstring_view name)
{
    auto& t = Atoms();
    std::lock_guard g(t.lock);
    auto it = t.byName.find(FoldCase(name));
    return it == t.byName.end() ? 0 : it->second;
}

}  // namespace pl::user
