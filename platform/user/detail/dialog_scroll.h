// A dialog whose controls reach below its window scrolls, as dialogs do on a
// small screen: the window's vertical scroll bar appears, and scrolling moves
// the controls. The layout a dialog makes on WM_SIZE always sees them
// unscrolled: the class library takes the offset away before the dialog's own
// handler runs and puts it back (as far as the new extent allows) after it.
#pragma once
#include "detail_guard.h"
#include "winuser.h"

namespace pl::user {

// Moves the controls back to their unscrolled places; returns the offset
// they had (0 when the dialog did not scroll).
int UnscrollDialog(HWND hDlg);
// Measures the visible controls: when they reach below the client area the
// scroll bar shows (and scrolls to `keep`, clamped), else it goes.
void FitDialogScroll(HWND hDlg, int keep);
// WM_VSCROLL of the dialog's own bar: SB_LINE*, SB_PAGE*, SB_THUMB*, SB_TOP,
// SB_BOTTOM.
void ScrollDialog(HWND hDlg, UINT code);
// Scrolls a scrolling dialog so that the control holding `focus` is in view.
void ScrollDialogToShow(HWND hDlg, HWND focus);

}  // namespace pl::user
