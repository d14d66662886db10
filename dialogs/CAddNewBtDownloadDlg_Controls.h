// Messages of the progress bar and the drop-down list the adding dialogs send.
// The common controls' own headers define them; these are the platform's
// values for when those headers are not there.
#pragma once

#include <windows.h>

#if __has_include(<commctrl.h>)
#include <commctrl.h>
#endif

#ifndef PBM_SETPOS
#define PBM_SETPOS (WM_USER + 2)
#endif
#ifndef PBM_SETRANGE32
#define PBM_SETRANGE32 (WM_USER + 6)
#endif
#ifndef CB_GETCURSEL
#define CB_GETCURSEL 0x0147
#endif
#ifndef CB_SETCURSEL
#define CB_SETCURSEL 0x014E
#endif
