// The standard vertical scroll bar of a window: its values, showing and
// hiding it with the range, and drawing it.
#include "user/detail/paint_dc.h"
#include "user/detail/screen.h"
#include "user/painting/style_painter.h"

#include "kernel/detail/threads.h"

#include <algorithm>

using namespace pl::user;

namespace {

void Normalise(ScrollBarState& sb)
{
    if (sb.max < sb.min)
        sb.max = sb.min;
    // The range counts both ends, so min 0 and max 99 gives 100 positions; the page is clamped to
    // at most that number.
    long range = long(sb.max) - sb.min + 1;
    sb.page = int(std::clamp(long(sb.page), 0L, range));
    // The last position at which a full page still fits. Max 99 with page 10 gives 90, so a
    // position of 95 is pulled back to 90; page 0 allows max itself. The upper bound for pos and
    // trackPos never falls below min.
    long maxPos = long(sb.max) - std::max(long(sb.page) - 1, 0L);
    sb.pos = int(std::clamp(long(sb.pos), long(sb.min), std::max(maxPos, long(sb.min))));
    sb.trackPos = int(std::clamp(long(sb.trackPos), long(sb.min), std::max(maxPos, long(sb.min))));
}

// Applies new values; returns the new position. *resized: the bar appeared
// or went, so the client area changed size (its new size in *client).
int ApplyLocked(Window& w, const SCROLLINFO& si, bool* resized, RECT* client)
{
    ScrollBarState& sb = w.vscroll;
    if (si.fMask & SIF_RANGE) {
        sb.min = si.nMin;
        sb.max = si.nMax;
    }
    if (si.fMask & SIF_PAGE)
        sb.page = static_cast<int>(std::min<UINT>(si.nPage, 0x7FFFFFFF));
    if (si.fMask & SIF_POS)
        sb.pos = si.nPos;
    Normalise(sb);
    // SIF_DISABLENOSCROLL stays in force until a later range change made without it clears it.
    if (si.fMask & SIF_DISABLENOSCROLL)
        sb.disableNoScroll = true;
    else if (si.fMask & SIF_RANGE)
        sb.disableNoScroll = false;
    bool shown = w.style & WS_VSCROLL;
    // The bar is wanted when it can scroll. It is also wanted when disable-instead-of-hide is in
    // force and either the bar is already shown or this call asks for it.
    bool want = style::VScrollCanScroll(sb) || (sb.disableNoScroll && shown) ||
                (sb.disableNoScroll && (si.fMask & SIF_DISABLENOSCROLL));
    *resized = false;
    // Only range, page or disable-no-scroll changes show or hide the bar; a call that sets only
    // the position never does. The old screen rect is taken before the style changes, so the area
    // it covered can be exposed afterwards.
    if ((si.fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL)) && want != shown) {
        RECT before = WindowScreenRectLocked(w);
        if (want)
            w.style |= WS_VSCROLL;
        else
            w.style &= ~static_cast<DWORD>(WS_VSCROLL);
        ClipUpdateLocked(w);
        MarkFrameDirtyLocked(w);
        w.frameDirty = true;
        InvalidateLocked(w, nullptr, true);
        ExposeLocked(before, nullptr);  // parents see the bar's place change
        *resized = true;
        *client = ClientRectLocked(w);
    }
    return sb.pos;
}

bool OnOwnThread(HWND h)
{
    auto lock = LockUser();
    Window* w = FindLocalLocked(h);
    return w && w->threadId == pl::CurrentThreadId();
}

int SetInfo(HWND hwnd, const SCROLLINFO& si, BOOL redraw)
{
    bool resized = false;
    RECT client{};
    int pos;
    {
        auto lock = LockUser();
        Window* w = FindLocalLocked(hwnd);
        // An unknown, remote or not-Alive window yields 0, the same value as a position of 0.
        if (!w)
            return 0;
        pos = ApplyLocked(*w, si, &resized, &client);
    }
    // WM_SIZE and the drawing run after the user lock is released. The window procedure may call
    // functions such as GetScrollInfo, and those take that lock.
    if (resized)
        SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    else if (redraw) {
        // Only the owning thread draws at once. From another thread the frame is marked dirty and
        // invalidated without erase, so the owner repaints it.
        if (OnOwnThread(hwnd)) {
            DrawScrollBarNow(hwnd);
        } else {
            auto lock = LockUser();
            if (Window* w = FindLocalLocked(hwnd)) {
                w->frameDirty = true;
                InvalidateLocked(*w, nullptr, false);
            }
        }
    }
    return pos;
}

}  // namespace

int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL bRedraw)
{
    if (!lpsi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A scroll bar control receives the request as SBM_SETSCROLLINFO. Of the window bars, only the
    // vertical one is supported.
    if (nBar == SB_CTL)
        return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, bRedraw, reinterpret_cast<LPARAM>(lpsi)));
    if (nBar != SB_VERT) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    return SetInfo(hwnd, *lpsi, bRedraw);
}

BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi)
{
    if (!lpsi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (nBar == SB_CTL)
        return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
    if (nBar != SB_VERT) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    auto lock = LockUser();
    Window* w = FindLocalLocked(hwnd);
    if (!w)
        return FALSE;
    const ScrollBarState& sb = w->vscroll;
    if (lpsi->fMask & SIF_RANGE) {
        lpsi->nMin = sb.min;
        lpsi->nMax = sb.max;
    }
    if (lpsi->fMask & SIF_PAGE)
        lpsi->nPage = static_cast<UINT>(sb.page);
    if (lpsi->fMask & SIF_POS)
        lpsi->nPos = sb.pos;
    if (lpsi->fMask & SIF_TRACKPOS)
        lpsi->nTrackPos = sb.tracking ? sb.trackPos : sb.pos;
    return TRUE;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw)
{
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hWnd, nBar, &si))
        return 0;
    // The old position is read first, because SetScrollInfo returns the new one.
    int old = si.nPos;
    si.fMask = SIF_POS;
    si.nPos = nPos;
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return old;
}

int GetScrollPos(HWND hWnd, int nBar)
{
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw)
{
    SCROLLINFO si{sizeof si, SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    if (nBar != SB_VERT && nBar != SB_CTL) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    {
        auto lock = LockUser();
        // The window is checked here because SetScrollInfo returns a position, not a success flag.
        // A control's result is not checked, and TRUE is returned.
        if (nBar == SB_VERT && !FindLocalLocked(hWnd))
            return FALSE;
    }
    SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos)
{
    SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
    if (!lpMinPos || !lpMaxPos || !GetScrollInfo(hWnd, nBar, &si))
        return FALSE;
    *lpMinPos = si.nMin;
    *lpMaxPos = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow)
{
    // SB_BOTH acts on the vertical bar only.
    if (wBar != SB_VERT && wBar != SB_BOTH) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    RECT client{};
    bool changed = false;
    {
        auto lock = LockUser();
        Window* w = FindLocalLocked(hWnd);
        if (!w)
            return FALSE;
        bool shown = w->style & WS_VSCROLL;
        if (shown != bool(bShow)) {
            RECT before = WindowScreenRectLocked(*w);
            if (bShow)
                w->style |= WS_VSCROLL;
            else
                w->style &= ~static_cast<DWORD>(WS_VSCROLL);
            // Showing also turns on disable-no-scroll, so a later range that cannot scroll keeps
            // the bar shown. Hiding turns it off, so the next range or page change shows the bar
            // only if it can scroll.
            w->vscroll.disableNoScroll = bShow;
            ClipUpdateLocked(*w);
            w->frameDirty = true;
            InvalidateLocked(*w, nullptr, true);
            ExposeLocked(before, nullptr);
            client = ClientRectLocked(*w);
            changed = true;
        }
    }
    if (changed)
        SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    // Returns TRUE also when the bar was already in the requested state. WM_SIZE is sent only when
    // the state changed.
    return TRUE;
}
