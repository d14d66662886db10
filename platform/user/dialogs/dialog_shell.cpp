// SHInitDialog: the device shell's sizing of dialogs; the shell's dialog
// controls.
#include "aygshell.h"
#include "user/detail/screen.h"
#include "user/detail/window.h"

using namespace pl::user;

BOOL SHInitDialog(PSHINITDLGINFO pshidi)
{
    if (!pshidi || !(pshidi->dwMask & SHIDIM_FLAGS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HWND h = pshidi->hDlg;
    if (!IsWindow(h))
        return FALSE;
    const DWORD f = pshidi->dwFlags;
    RECT r;
    if (f & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) {
        RECT screen = ScreenRect();
        r = {screen.left, screen.top + Bands().top, screen.right, screen.bottom};
    } else if (f & SHIDIF_SIZEDLG) {
        r = WorkArea();
    } else {
        return TRUE;
    }
    return SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// Dialog templates hold it out of sight (NOT WS_VISIBLE, off the client
// area); it never shows and takes no input.
LRESULT CALLBACK SipPrefProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

}  // namespace

BOOL SHInitExtraControls()
{
    WNDCLASSW wc{};
    if (GetClassInfoW(nullptr, WC_SIPPREF, &wc))
        return TRUE;
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = SipPrefProc;
    wc.lpszClassName = WC_SIPPREF;
    return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}
