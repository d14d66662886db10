// Parents, owners, children and z-order: GetParent, SetParent, GetWindow,
// GetDlgItem and the enumerations.
#include "user/detail/queue.h"
#include "user/detail/user_state.h"

#include <algorithm>

using namespace pl::user;

namespace {

// Answers parent, owner, child and sibling questions from the shared window records under the user
// lock. Each record keeps its parent, owner, style, id and an ordered children list, and top-level
// windows sit in State().topLevel. The front of each list is what GW_CHILD and GW_HWNDFIRST
// report, and SetParent inserts moved windows there. The enumerations copy the handles while
// locked and call back after the lock is released, so windows added or removed during a walk do
// not change the list being walked.
std::vector<HWND> Snapshot(const std::vector<HWND>& v)
{
    return v;
}

// Depth-first pre-order: for A with children B (which has child D) and C, out gets B, D, C. A
// child handle with no record is listed but not descended into.
void CollectDescendantsLocked(const Window& w, std::vector<HWND>& out)
{
    for (HWND c : w.children) {
        out.push_back(c);
        if (Window* cw = FindLocked(c))
            CollectDescendantsLocked(*cw, out);
    }
}

// TRUE even when the callback stops the walk early; FALSE only for a null callback.
BOOL Enumerate(const std::vector<HWND>& list, WNDENUMPROC fn, LPARAM lParam)
{
    if (!fn) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (HWND h : list)
        if (!fn(h, lParam))
            break;
    return TRUE;
}

}  // namespace

HWND GetParent(HWND hWnd)
{
    auto lock = LockUser();
    Window* w = FindLocked(hWnd);
    if (!w)
        return nullptr;
    // Reached only for a known handle; an unknown one returns null without setting ERROR_SUCCESS
    // here.
    SetLastError(ERROR_SUCCESS);
    if (w->parent)
        return w->parent;
    // A top-level window has no parent, so a pop-up reports its owner and any other top-level
    // window reports null.
    if (w->style & WS_POPUP)
        return w->owner;
    return nullptr;
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent)
{
    auto lock = LockUser();
    Window* w = FindLocalLocked(hWndChild);
    if (!w)
        return nullptr;
    // The desktop and message-only windows cannot be moved.
    if (IsDesktop(hWndChild) || w->messageOnly) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Naming the desktop as the new parent makes the window top-level, with a null parent.
    HWND newParent = IsDesktop(hWndNewParent) ? nullptr : hWndNewParent;
    Window* p = nullptr;
    if (newParent) {
        p = FindLocalLocked(newParent);
        if (!p)
            return nullptr;
        // Refuses cycles: a window cannot become its own parent or a child of its own descendant.
        if (newParent == hWndChild || IsDescendantLocked(hWndChild, newParent)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    // The previous parent is returned as the desktop handle when the window was top-level.
    HWND old = w->parent ? w->parent : DesktopLocked();
    bool visible = IsVisibleChainLocked(*w);
    if (visible && w->parent)
        if (Window* op = FindLocked(w->parent))
            InvalidateLocked(*op, &w->rect, true);
    // Removal runs while w->parent still names the old parent.
    if (auto* sib = SiblingsLocked(*w))
        std::erase(*sib, hWndChild);
    w->parent = newParent;
    if (p)
        p->children.insert(p->children.begin(), hWndChild);
    else
        State().topLevel.insert(State().topLevel.begin(), hWndChild);
    ClearUpdateTreeLocked(*w);
    InvalidateTreeLocked(*w, true);
    // EnsureWindowServer runs only after the lock is released, and only when the window became
    // top-level.
    lock.unlock();
    if (!newParent)
        EnsureWindowServer();
    return old;
}

HWND GetAncestor(HWND hwnd, UINT gaFlags)
{
    auto lock = LockUser();
    Window* w = FindLocked(hwnd);
    if (!w || IsDesktop(hwnd))
        return nullptr;
    switch (gaFlags) {
    case GA_PARENT:
        return w->parent ? w->parent : DesktopLocked();
    case GA_ROOT:
        return RootLocked(*w)->hwnd;
    // From the root, follow each owner to that owner's own root until no owner is left or an owner
    // handle has no record. For child C of top-level T, where T is owned by O, GA_ROOT gives T and
    // GA_ROOTOWNER gives O's root.
    case GA_ROOTOWNER: {
        Window* cur = RootLocked(*w);
        while (cur->owner) {
            Window* o = FindLocked(cur->owner);
            if (!o)
                break;
            cur = RootLocked(*o);
        }
        return cur->hwnd;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

BOOL IsChild(HWND hWndParent, HWND hWnd)
{
    auto lock = LockUser();
    return IsDescendantLocked(hWndParent, hWnd) ? TRUE : FALSE;
}

HWND GetWindow(HWND hWnd, UINT uCmd)
{
    auto lock = LockUser();
    Window* w = FindLocked(hWnd);
    if (!w)
        return nullptr;
    SetLastError(ERROR_SUCCESS);
    const bool desktop = IsDesktop(hWnd);
    switch (uCmd) {
    case GW_CHILD: {
        // The desktop's children are the top-level windows.
        const auto& list = desktop ? State().topLevel : w->children;
        return list.empty() ? nullptr : list.front();
    }
    case GW_OWNER:
        return w->owner;
    case GW_ENABLEDPOPUP:
        // The first visible, enabled top-level window owned by hWnd, in list order.
        for (HWND h : State().topLevel) {
            Window* t = FindLocked(h);
            if (t && t->owner == hWnd && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED))
                return h;
        }
        return nullptr;
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        auto* sib = SiblingsLocked(*w);
        if (!sib || sib->empty())
            return nullptr;
        if (uCmd == GW_HWNDFIRST)
            return sib->front();
        if (uCmd == GW_HWNDLAST)
            return sib->back();
        // NEXT and PREV need hWnd's own position; a window missing from its sibling list gives
        // null.
        auto it = std::find(sib->begin(), sib->end(), hWnd);
        if (it == sib->end())
            return nullptr;
        if (uCmd == GW_HWNDNEXT)
            return ++it == sib->end() ? nullptr : *it;
        return it == sib->begin() ? nullptr : *--it;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetTopWindow(HWND hWnd)
{
    // A null handle asks for the first top-level window.
    if (!hWnd) {
        auto lock = LockUser();
        return State().topLevel.empty() ? nullptr : State().topLevel.front();
    }
    return GetWindow(hWnd, GW_CHILD);
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    auto lock = LockUser();
    Window* w = FindLocked(hDlg);
    if (!w)
        return nullptr;
    for (HWND c : w->children) {
        Window* cw = FindLocked(c);
        // Only direct children are searched. The id goes through UINT first, so -1 is compared as
        // 0xFFFFFFFF rather than sign-extended.
        if (cw && cw->id == static_cast<UINT_PTR>(static_cast<UINT>(nIDDlgItem)))
            return c;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd)
{
    auto lock = LockUser();
    Window* w = FindLocked(hWnd);
    if (!w)
        return 0;
    // Top-level windows report 0 even when they hold an id.
    return w->parent ? static_cast<int>(w->id) : 0;
}

BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    std::vector<HWND> list;
    {
        auto lock = LockUser();
        list = Snapshot(State().topLevel);
    }
    return Enumerate(list, lpEnumFunc, lParam);
}

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    // A null parent enumerates only the top-level windows, not their descendants.
    if (!hWndParent)
        return EnumWindows(lpEnumFunc, lParam);
    std::vector<HWND> list;
    {
        auto lock = LockUser();
        Window* w = FindLocked(hWndParent);
        // An unknown parent gives FALSE without an error code set here.
        if (!w)
            return FALSE;
        CollectDescendantsLocked(*w, list);
    }
    return Enumerate(list, lpEnumFunc, lParam);
}

BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam)
{
    std::vector<HWND> list;
    {
        auto lock = LockUser();
        // Only top-level windows of that thread are listed, not their children.
        for (HWND h : State().topLevel)
            if (Window* w = FindLocked(h); w && w->threadId == dwThreadId)
                list.push_back(h);
    }
    return Enumerate(list, lpfn, lParam);
}
