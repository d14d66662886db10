// The window procedure's defaults for painting (window_data.cpp calls them)
// and the frame drawing shared by painting and the scroll bar.
#pragma once
#include "detail_guard.h"
#include "winuser.h"

namespace pl::user {

// WM_ERASEBKGND: fills the client area with the class brush; 1 when it did.
LRESULT DefEraseBackground(HWND hwnd, HDC hdc);
// WM_NCPAINT: border, client edge and scroll bar, drawn now on the screen.
void DrawFrameNow(HWND hwnd);
// Only the scroll bar (after its position or range changed).
void DrawScrollBarNow(HWND hwnd);

}  // namespace pl::user
