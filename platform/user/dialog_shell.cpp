// SHInitDialog: the device shell's sizing of dialogs.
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
        // Both full-screen flags give the same rectangle: the screen's full width and bottom, with
        // its top moved down by Bands().top pixels.
        r = {screen.left, screen.top + Bands().top, screen.right, screen.bottom};
    } else if (f & SHIDIF_SIZEDLG) {
        // With only SIZEDLG the dialog takes the work area; with none of the three flags it keeps
        // its size and the call succeeds.
        r = WorkArea();
    } else {
        return TRUE;
    }
    return SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        SWP_NOZORDER | SWP_NOACTIVATE);
}
