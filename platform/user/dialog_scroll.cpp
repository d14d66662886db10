// Scrolling a dialog taller than its window: the offset is the position of
// the dialog's own scroll bar, and the controls (the dialog's direct
// children) sit that many pixels above their laid-out places.
#include "user/detail/dialog_scroll.h"
#include "user/detail/dialog.h"

#include <algorithm>

namespace pl::user {
namespace {

// Nested layouts (the bar coming or going resizes the client area, which
// lays the dialog out again) stop here.
thread_local int g_fitDepth = 0;

bool Scrolls(HWND hDlg)
{
    return (static_cast<DWORD>(GetWindowLongPtrW(hDlg, GWL_STYLE)) & WS_VSCROLL) != 0;
}

int Offset(HWND hDlg)
{
    return Scrolls(hDlg) ? GetScrollPos(hDlg, SB_VERT) : 0;
}

RECT ChildRect(HWND hDlg, HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Moves every control by -delta (a positive delta scrolls the content up).
void MoveControls(HWND hDlg, int delta)
{
    if (!delta)
        return;
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const RECT r = ChildRect(hDlg, c);
        SetWindowPos(c, nullptr, r.left, r.top - delta, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(hDlg, nullptr, TRUE);
}

void SetOffset(HWND hDlg, int offset)
{
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hDlg, SB_VERT, &si))
        return;
    const int maxPos = std::max(si.nMin, si.nMax - std::max(int(si.nPage) - 1, 0));
    offset = std::clamp(offset, si.nMin, maxPos);
    const int old = si.nPos;
    if (offset == old)
        return;
    si.fMask = SIF_POS;
    si.nPos = offset;
    SetScrollInfo(hDlg, SB_VERT, &si, TRUE);
    MoveControls(hDlg, offset - old);
}

// How far down the visible controls reach, in unscrolled client pixels.
int Extent(HWND hDlg)
{
    const int offset = Offset(hDlg);
    int bottom = 0;
    for (HWND c = GetWindow(hDlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!(static_cast<DWORD>(GetWindowLongPtrW(c, GWL_STYLE)) & WS_VISIBLE))
            continue;
        bottom = std::max<int>(bottom, ChildRect(hDlg, c).bottom + offset);
    }
    return bottom;
}

// One line of scrolling: a line of the dialog's text.
int LineHeight(HWND hDlg)
{
    auto d = DialogOf(hDlg, false);
    return d && d->baseUnits.cy > 0 ? d->baseUnits.cy : 16;
}

}  // namespace

int UnscrollDialog(HWND hDlg)
{
    const int offset = Offset(hDlg);
    if (offset) {
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
        SetScrollInfo(hDlg, SB_VERT, &si, FALSE);
        MoveControls(hDlg, -offset);
    }
    return offset;
}

void FitDialogScroll(HWND hDlg, int keep)
{
    if (!IsWindow(hDlg) || g_fitDepth > 2)
        return;
    ++g_fitDepth;
    RECT client;
    GetClientRect(hDlg, &client);
    const int extent = Extent(hDlg);
    const int height = client.bottom - client.top;
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    if (extent > height && height > 0) {
        // Scrolled to its end, the last control keeps a margin above the edge.
        si.nMax = extent + LineHeight(hDlg) / 2 - 1;
        si.nPage = static_cast<UINT>(height);
    }
    // Showing or hiding the bar changes the client area's width: the dialog
    // lays itself out again inside this call.
    SetScrollInfo(hDlg, SB_VERT, &si, TRUE);
    if (IsWindow(hDlg) && Scrolls(hDlg)) {
        GetClientRect(hDlg, &client);
        si.fMask = SIF_PAGE;
        si.nPage = static_cast<UINT>(std::max<LONG>(1, client.bottom - client.top));
        SetScrollInfo(hDlg, SB_VERT, &si, TRUE);
        SetOffset(hDlg, keep);
    }
    --g_fitDepth;
}

void ScrollDialog(HWND hDlg, UINT code)
{
    if (!Scrolls(hDlg))
        return;
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hDlg, SB_VERT, &si))
        return;
    const int page = std::max(1, int(si.nPage) - LineHeight(hDlg));
    int to = si.nPos;
    switch (code) {
    case SB_LINEUP: to -= LineHeight(hDlg); break;
    case SB_LINEDOWN: to += LineHeight(hDlg); break;
    case SB_PAGEUP: to -= page; break;
    case SB_PAGEDOWN: to += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: to = si.nTrackPos; break;
    case SB_TOP: to = si.nMin; break;
    case SB_BOTTOM: to = si.nMax; break;
    default: return;
    }
    SetOffset(hDlg, to);
}

void ScrollDialogToShow(HWND hDlg, HWND focus)
{
    if (!focus || !Scrolls(hDlg) || !IsChild(hDlg, focus))
        return;
    HWND ctl = focus;
    while (GetParent(ctl) && GetParent(ctl) != hDlg)
        ctl = GetParent(ctl);
    RECT client;
    GetClientRect(hDlg, &client);
    const RECT r = ChildRect(hDlg, ctl);
    const int offset = Offset(hDlg);
    if (r.top < client.top)
        SetOffset(hDlg, offset + (r.top - client.top));
    else if (r.bottom > client.bottom)
        SetOffset(hDlg, offset + std::min<int>(r.bottom - client.bottom, r.top - client.top));
}

}  // namespace pl::user
