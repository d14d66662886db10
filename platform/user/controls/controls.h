// The window procedures of the controls the dialog manager and the common
// controls offer, and what their classes keep in the window's extra bytes.
// The classes are registered on first lookup (dialog_classes.cpp).
#pragma once
#include "detail_guard.h"
#include "winuser.h"

namespace pl::user {

LRESULT CALLBACK EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ProgressWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HeaderWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TreeViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Each of these controls keeps one pointer to its state object in its extra
// bytes (made at WM_NCCREATE, freed at WM_NCDESTROY).
constexpr int kControlExtra = static_cast<int>(sizeof(LONG_PTR));

// The state object of a control of one of these classes, or null.
template <class T>
T* ControlState(HWND h)
{
    return reinterpret_cast<T*>(GetWindowLongPtrW(h, 0));
}

}  // namespace pl::user
