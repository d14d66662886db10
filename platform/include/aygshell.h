// The device shell's user-interface services: tap-and-hold recognition, the
// input panel, the shell's user-interface metrics (screen area), and the
// soft-key menu bar (menus area).
#pragma once

#include "wintypes.h"
#include "winuser.h"

// ---------------------------------------------------------------------------
// Screen: gestures, input panel, user-interface metrics
// ---------------------------------------------------------------------------

// SHRecognizeGesture
struct SHRGINFO {
    DWORD cbSize;  // 20 (the device's size of the record) or sizeof(SHRGINFO)
    HWND hwndClient;
    POINT ptDown;  // client coordinates of hwndClient
    DWORD dwFlags;
};
typedef SHRGINFO* PSHRGINFO;

#define SHRG_RETURNCMD 0x00000001     // return the gesture instead of notifying
#define SHRG_NOTIFYPARENT 0x00000002  // WM_NOTIFY (NMRGINFO) to hwndClient's parent
#define SHRG_LONGDELAY 0x00000008     // hold twice as long
#define SHRG_NOANIMATION 0x00000010

#define GN_CONTEXTMENU 1000  // the tap-and-hold gesture (also the WM_NOTIFY code)

#ifndef QVX_NMHDR_DEFINED
#define QVX_NMHDR_DEFINED
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
typedef NMHDR* LPNMHDR;
#endif

struct NMRGINFO {
    NMHDR hdr;  // code GN_CONTEXTMENU
    POINT ptAction;  // screen coordinates
    DWORD dwItemSpec;
};
typedef NMRGINFO* PNMRGINFO;

// Called while the pen is down (in a WM_LBUTTONDOWN handler): waits until the
// pen goes up or moves away (no gesture: 0), or stays still for about half a
// second (the tap-and-hold gesture; a right click counts at once). Then it
// returns GN_CONTEXTMENU with SHRG_RETURNCMD, or sends the notification and
// returns it. After a recognised gesture the rest of that pen stroke (its
// moves and its pen-up) is not delivered. 0 when the pen is not down or the
// record is invalid.
DWORD SHRecognizeGesture(SHRGINFO* shrg);

// The input panel (soft keyboard). There is none on this device: the call is
// recorded (pl::host reports the last request) and succeeds.
enum SIPSTATE { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };
BOOL SHSipPreference(HWND hwnd, SIPSTATE st);

// The shell's text size, which the user may change (the screen announces a
// change to every top-level window with the registered message
// SH_UIMETRIC_CHANGE).
enum SHUIMETRIC {
    SHUIM_INVALID = 0,
    SHUIM_FONTSIZE_POINT = 1,       // DWORD: points
    SHUIM_FONTSIZE_PIXEL = 2,       // DWORD: pixels at the screen's vertical resolution
    SHUIM_FONTSIZE_PERCENTAGE = 3,  // DWORD: percent of the standard size
};
#define SH_UIMETRIC_CHANGE L"SH_UIMETRIC_CHANGE"
// S_OK with the value in pvBuffer; E_INVALIDARG for an unknown metric,
// E_POINTER / a too small buffer fails (pcbRequired gets the size needed).
HRESULT SHGetUIMetrics(SHUIMETRIC shuim, PVOID pvBuffer, DWORD cbBufferSize, DWORD* pcbRequired);

// ---------------------------------------------------------------------------
// Menus: the soft-key menu bar
// ---------------------------------------------------------------------------

// SHCreateMenuBar makes the soft-key bar of a top-level window (a dialog, the
// main frame) from a menu-bar resource: RCDATA words as the resource compiler
// stores a SHMENUBAR (the menu id, the button count, then per button: image,
// command, state, style, string id, 0, the popup's position in the menu or
// NOMENU). The screen shows the bar of the active window at the bottom of the
// screen. A button with a popup opens that popup of the bar's own copy of the
// menu above the key, after WM_INITMENUPOPUP (lParam: the button's command,
// so the owner can tell the bar's popup apart) to hwndParent; a plain button
// posts WM_COMMAND (high word 0, lParam 0) to hwndParent. Texts come from the
// string table. The bar goes with its parent.
struct SHMENUBARINFO {
    DWORD cbSize;  // 36 (the device's size of the record) or sizeof(SHMENUBARINFO)
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;  // the menu-bar resource; a MENU resource with SHCMBF_HMENU
    HINSTANCE hInstRes;
    int nBmpId;  // images are not supported: 0
    int cBmpImages;
    HWND hwndMB;  // out: the bar's window
    COLORREF clrBk;
};
typedef SHMENUBARINFO* PSHMENUBARINFO;

#define SHCMBF_EMPTYBAR 0x0001       // a bar without keys
#define SHCMBF_HIDESIPBUTTON 0x0004  // there is no input panel button: ignored
#define SHCMBF_COLORBK 0x0008        // ignored: the bar has the screen's colours
#define SHCMBF_HMENU 0x0010  // nToolBarId is a MENU: its first two top-level items are the keys

// The bar window's messages.
#define SHCMBM_SETSUBMENU (WM_USER + 400)  // wParam: button command, lParam: HMENU; the old popup
#define SHCMBM_GETSUBMENU (WM_USER + 401)  // lParam: button command; its popup
#define SHCMBM_GETMENU (WM_USER + 402)     // the bar's menu

// FALSE with ERROR_INVALID_PARAMETER (bad record), ERROR_INVALID_WINDOW_HANDLE
// (parent), ERROR_RESOURCE_NAME_NOT_FOUND (no such resource) or
// ERROR_INVALID_DATA (damaged data, or a popup the menu does not have).
BOOL SHCreateMenuBar(SHMENUBARINFO* pmbi);

// ---------------------------------------------------------------------------
// Dialogs (dialogs area)
// ---------------------------------------------------------------------------

// SHInitDialog sizes a dialog as the device shell does. SHIDIF_SIZEDLG: the
// work area (between the task bar and the soft-key bar); SHIDIF_SIZEDLGFULLSCREEN
// and SHIDIF_FULLSCREENNOMENUBAR: the whole screen below the task bar (a
// soft-key bar made afterwards shortens the dialog to end above it). The
// dialog gets WM_SIZE. The Done button and the input-panel flags are accepted
// and have nothing to act on: captions are drawn by the task bar.
struct SHINITDLGINFO {
    DWORD dwMask;  // SHIDIM_FLAGS
    HWND hDlg;
    DWORD dwFlags;
};
typedef SHINITDLGINFO* PSHINITDLGINFO;

#define SHIDIM_FLAGS 0x0001
#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010
#define SHIDIF_EMPTYMENU 0x0020
#define SHIDIF_WANTSCROLLBAR 0x0040

// FALSE with ERROR_INVALID_PARAMETER (no record, no SHIDIM_FLAGS) or
// ERROR_INVALID_WINDOW_HANDLE.
BOOL SHInitDialog(PSHINITDLGINFO pshidi);

// Registers the shell's dialog controls, which dialog templates name by
// class: "SIPPREF", the hidden input-panel preference control (the device
// has no input panel, so it only has to exist for the templates that hold
// it). Call once at start-up; calling again does no harm.
BOOL SHInitExtraControls();
#define WC_SIPPREF L"SIPPREF"
