// The platform's user library: window classes and windows, per-thread message
// queues, sending and posting (also across threads), the message loop, update
// regions and WM_PAINT, focus and activation, and FindWindowW / WM_COPYDATA
// across processes of the same user.
//
// Every HWND is a key into a table the layer owns. A stale handle (a destroyed
// window), a handle of another kind or a made-up value makes a call fail the
// platform's way (FALSE / NULL / 0 with ERROR_INVALID_WINDOW_HANDLE); it never
// crashes. Window procedures are always called on the thread that created the
// window: a call made from another thread is carried over to it.
//
// Host specifics:
// - GetWindowLongW/SetWindowLongW carry LONG_PTR values, like their *Ptr forms,
//   so that a procedure or pointer kept with GWL_WNDPROC / GWL_USERDATA /
//   DWL_MSGRESULT is never cut to 32 bits. Positive indexes are byte offsets
//   into the class's cbWndExtra bytes and read or write sizeof(LONG_PTR) bytes.
// - Top-level windows have no non-client area (the device draws captions in its
//   task bar): their client area is the whole window. A child window with
//   WS_BORDER has a 1-pixel frame, WS_EX_CLIENTEDGE adds 2 pixels.
// - SW_MINIMIZE hides a window, as the device does; SW_SHOWMAXIMIZED shows it.
// - Registered message numbers and class atoms hold within one process.
#pragma once

#include "wintypes.h"
#include "winkernel.h"

// ---------------------------------------------------------------------------
// Errors of this library (GetLastError)
// ---------------------------------------------------------------------------
#ifndef ERROR_MESSAGE_SYNC_ONLY
#define ERROR_MESSAGE_SYNC_ONLY 1159L  // a message carrying a pointer may only be sent
#endif
#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406L  // WS_CHILD without a parent
#endif
#ifndef ERROR_CANNOT_FIND_WND_CLASS
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#endif
#ifndef ERROR_WINDOW_OF_OTHER_THREAD
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#endif
#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif
#ifndef ERROR_CLASS_HAS_WINDOWS
#define ERROR_CLASS_HAS_WINDOWS 1412L
#endif
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413L
#endif
#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444L
#endif

// ---------------------------------------------------------------------------
// Procedures and records
// ---------------------------------------------------------------------------
typedef DWORD_PTR* PDWORD_PTR;
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;  // GetTickCount when it was queued
    POINT pt;    // pointer position when it was queued
};
typedef MSG* LPMSG;
typedef MSG* PMSG;

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;  // a name, or an atom from MAKEINTATOM
};
typedef WNDCLASSW* LPWNDCLASSW;
typedef WNDCLASSW WNDCLASS;
typedef WNDCLASSW* LPWNDCLASS;

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};
typedef WNDCLASSEXW* LPWNDCLASSEXW;
typedef WNDCLASSEXW WNDCLASSEX;

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
typedef CREATESTRUCTW* LPCREATESTRUCTW;
typedef CREATESTRUCTW CREATESTRUCT;
typedef CREATESTRUCTW* LPCREATESTRUCT;

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
typedef COPYDATASTRUCT* PCOPYDATASTRUCT;

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
typedef WINDOWPOS* LPWINDOWPOS;
typedef WINDOWPOS* PWINDOWPOS;

struct STYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
};
typedef STYLESTRUCT* LPSTYLESTRUCT;

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

#define MAKEINTATOM(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))

// ---------------------------------------------------------------------------
// Styles
// ---------------------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_CHILDWINDOW WS_CHILD
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
#define WS_EX_RTLREADING 0x00002000L
#define WS_EX_LEFTSCROLLBAR 0x00004000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
#define WS_EX_NOANIMATION 0x04000000L
#define WS_EX_NODRAG 0x40000000L
#define WS_EX_CAPTIONOKBTN 0x80000000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

#define CW_USEDEFAULT ((int)0x80000000)

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_WININICHANGE WM_SETTINGCHANGE
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_NOTIFYFORMAT 0x0055
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_CAPTURECHANGED 0x0215
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_ACTIVATE wParam (low word)
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_SIZE wParam
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// WM_NCHITTEST results (the ones the default procedure gives)
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1

// WM_MOUSEACTIVATE results
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// A key message's flags, HIWORD of its lParam (OnKeyDown's nFlags): the key was
// already down, so this press is a repeat.
#define KF_REPEAT 0x4000

// ---------------------------------------------------------------------------
// Virtual keys (what WM_KEYDOWN carries; TranslateMessage makes WM_CHAR of the
// printable ones, US layout, shifted while VK_SHIFT is down)
// ---------------------------------------------------------------------------
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA       // ;:
#define VK_OEM_PLUS 0xBB    // =+
#define VK_OEM_COMMA 0xBC   // ,<
#define VK_OEM_MINUS 0xBD   // -_
#define VK_OEM_PERIOD 0xBE  // .>
#define VK_OEM_2 0xBF       // /?
#define VK_OEM_3 0xC0       // `~
#define VK_OEM_4 0xDB       // [{
#define VK_OEM_5 0xDC       // \|
#define VK_OEM_6 0xDD       // ]}
#define VK_OEM_7 0xDE       // '"
// The device's hardware keys.
#define VK_TSOFT1 VK_F1
#define VK_TSOFT2 VK_F2
#define VK_TTALK VK_F3
#define VK_TEND VK_F4
#define VK_THOME VK_LWIN
#define VK_TBACK VK_ESCAPE
#define VK_TACTION VK_RETURN
#define VK_TUP VK_UP
#define VK_TDOWN VK_DOWN
#define VK_TLEFT VK_LEFT
#define VK_TRIGHT VK_RIGHT

// ---------------------------------------------------------------------------
// Window classes and registered messages
// ---------------------------------------------------------------------------

// Classes are per process and named case-insensitively; hInstance does not take
// part in the lookup. Returns the class atom (0xC000-0xFFFF), or 0 with
// ERROR_CLASS_ALREADY_EXISTS / ERROR_INVALID_PARAMETER.
ATOM RegisterClassW(const WNDCLASSW* lpWndClass);
ATOM RegisterClassExW(const WNDCLASSEXW* lpWndClass);
// FALSE + ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while a window
// of the class exists.
BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
BOOL GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass);
BOOL GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSEXW lpWndClass);
// Length copied (without the terminating zero), 0 on failure.
int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);

#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCLP_HICONSM (-34)
#define GCL_HBRBACKGROUND GCLP_HBRBACKGROUND
#define GCL_WNDPROC GCLP_WNDPROC
ULONG_PTR GetClassLongPtrW(HWND hWnd, int nIndex);
inline ULONG_PTR GetClassLongW(HWND hWnd, int nIndex) { return GetClassLongPtrW(hWnd, nIndex); }

// Same name (case-insensitive) gives the same number, 0xC000-0xFFFF; 0 with
// ERROR_INVALID_PARAMETER for a null or empty name.
UINT RegisterWindowMessageW(LPCWSTR lpString);

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_MESSAGE ((HWND)-3)
#define HWND_DESKTOP ((HWND)0)

// Sends WM_NCCREATE (FALSE fails the creation), then WM_CREATE (-1 destroys the
// window and fails), then WM_SIZE and WM_MOVE; WS_VISIBLE then shows it (and
// activates a top-level window). A child (WS_CHILD) needs hWndParent and takes
// hMenu as its id; a top-level window given hWndParent is owned by that window's
// top-level ancestor. HWND_MESSAGE makes a message-only window (never shown,
// never found by FindWindowW). CW_USEDEFAULT places a top-level window on the
// work area. Failures: ERROR_CANNOT_FIND_WND_CLASS, ERROR_TLW_WITH_WSCHILD,
// ERROR_INVALID_WINDOW_HANDLE (parent).
HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
inline HWND CreateWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth,
                          int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    return CreateWindowExW(0, lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight, hWndParent, hMenu,
                           hInstance, lpParam);
}
// Only the creating thread may destroy a window (else ERROR_ACCESS_DENIED).
// Owned windows go first; then WM_DESTROY reaches the window and then its
// children (parents before children), and WM_NCDESTROY the children and then the
// window (children before parents). The handle is stale once it returns; posted
// messages still queued for it are dropped.
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
// The screen as a window: GetWindowRect gives the screen, GW_CHILD the topmost
// top-level window, GetAncestor(GA_PARENT) of a top-level window names it and
// SetParent to it makes a window top-level. It has no thread: messages to it
// fail.
HWND GetDesktopWindow();

// The parent of a child window; the owner of a WS_POPUP window; else NULL.
HWND GetParent(HWND hWnd);
// Returns the previous parent. NULL makes the window top-level. A window cannot
// become a child of itself or of one of its descendants.
HWND SetParent(HWND hWndChild, HWND hWndNewParent);
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3
HWND GetAncestor(HWND hwnd, UINT gaFlags);
BOOL IsChild(HWND hWndParent, HWND hWnd);  // any descendant

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6
// Siblings in z-order, top first; top-level windows are siblings of each other.
// A child window is created at the bottom of its siblings, a top-level window at
// the top.
HWND GetWindow(HWND hWnd, UINT uCmd);
HWND GetTopWindow(HWND hWnd);
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);  // direct children only
int GetDlgCtrlID(HWND hWnd);
// Top-level windows of this process, in z-order; stops when the callback returns
// FALSE.
BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);  // all descendants
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);

// Through WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH, so a procedure may answer
// them; the default procedure keeps the text.
BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString);
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
int GetWindowTextLengthW(HWND hWnd);

#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_HINSTANCE GWL_HINSTANCE
#define GWLP_HWNDPARENT GWL_HWNDPARENT
#define GWLP_ID GWL_ID
#define GWLP_USERDATA GWL_USERDATA
// Dialog windows keep these in their extra bytes (a dialog class registers
// DLGWINDOWEXTRA of them).
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC ((int)sizeof(LRESULT))
#define DWLP_USER ((int)(DWLP_DLGPROC + sizeof(LONG_PTR)))
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_DLGPROC DWLP_DLGPROC
#define DWL_USER DWLP_USER
#define DLGWINDOWEXTRA ((int)(DWLP_USER + sizeof(LONG_PTR)))

// Returns the previous value; 0 with last error set on failure (the last error
// is cleared on success, so a previous value of 0 can be told apart). GWL_STYLE
// and GWL_EXSTYLE send WM_STYLECHANGING / WM_STYLECHANGED. GWL_HWNDPARENT sets
// the owner of a top-level window.
LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex);
LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
inline LONG_PTR GetWindowLongW(HWND hWnd, int nIndex) { return GetWindowLongPtrW(hWnd, nIndex); }
inline LONG_PTR SetWindowLongW(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    return SetWindowLongPtrW(hWnd, nIndex, dwNewLong);
}

// Thread id (as GetCurrentThreadId gives it) of the window's thread; 0 on failure.
// For a window of another process: that process's id, and 0 as its thread.
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

// ---------------------------------------------------------------------------
// Window procedures
// ---------------------------------------------------------------------------

// Defaults: WM_ERASEBKGND fills the client area with the class brush (1) or
// does nothing without one (0); WM_NCPAINT draws the frame and the scroll bar;
// WM_NCCREATE keeps the creation text and returns TRUE; WM_SETTEXT,
// WM_GETTEXT, WM_GETTEXTLENGTH keep and give the text; WM_CLOSE destroys the
// window; WM_PAINT validates; WM_WINDOWPOSCHANGED sends WM_MOVE and WM_SIZE for
// what changed; WM_ACTIVATE gives the focus to the window it activates;
// WM_NCHITTEST answers HTCLIENT inside the window; WM_MOUSEACTIVATE answers
// MA_ACTIVATE; WM_QUERYENDSESSION answers TRUE; everything else 0.
LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Showing, enabling, geometry
// ---------------------------------------------------------------------------
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// Returns whether it was visible before. Sends WM_SHOWWINDOW when visibility
// changes; showing marks the window and its visible descendants for painting,
// and the SW_SHOW* commands other than SW_SHOWNA / SW_SHOWNOACTIVATE activate a
// top-level window. On a window of another process it is forwarded there.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
// Visible when the window and all its ancestors have WS_VISIBLE.
BOOL IsWindowVisible(HWND hWnd);
// Returns whether it was disabled before; sends WM_ENABLE when the state changes.
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000

// Positions are in the parent's client coordinates (screen coordinates for a
// top-level window). Sends WM_WINDOWPOSCHANGING (the procedure may change the
// WINDOWPOS) and WM_WINDOWPOSCHANGED, whose flags carry SWP_NOMOVE / SWP_NOSIZE
// when position / size did not change; the default procedure turns it into
// WM_MOVE and WM_SIZE. A size change marks the whole window for painting.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL BringWindowToTop(HWND hWnd);
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);  // screen coordinates
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);  // left and top are 0
BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// From one window's client coordinates to another's (NULL: the screen). Returns
// the offset as MAKELONG(dx, dy), 0 with last error on failure.
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);

// ---------------------------------------------------------------------------
// Focus, activation, foreground
// ---------------------------------------------------------------------------

// The focus and the active window belong to a thread. SetFocus activates the
// window's top-level ancestor, then sends WM_KILLFOCUS to the old focus and
// WM_SETFOCUS to the new one; it returns the old focus. A window of another
// thread fails with ERROR_WINDOW_OF_OTHER_THREAD.
HWND SetFocus(HWND hWnd);
HWND GetFocus();
// Top-level windows of the calling thread; sends WM_ACTIVATE (WA_INACTIVE) to
// the window losing activation and WM_ACTIVATE (WA_ACTIVE) to the new one.
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
// Makes the window the foreground window, brings it to the top and activates it
// on its own thread. With the handle's lowest bit set, the window's most recent
// visible owned window is taken instead when it has one. A window of another
// process forwards the call there.
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();

// ---------------------------------------------------------------------------
// Messages and queues
// ---------------------------------------------------------------------------

// Queues a message for the window's thread (hWnd NULL: the calling thread) and
// returns at once. FALSE + ERROR_INVALID_WINDOW_HANDLE for a destroyed window or
// one being destroyed; ERROR_MESSAGE_SYNC_ONLY for WM_COPYDATA, WM_SETTEXT and
// WM_GETTEXT, whose pointers must not outlive the call; a window of another
// process refuses posts (ERROR_NOT_SUPPORTED): only sent WM_COPYDATA, and
// ShowWindow / SetForegroundWindow, reach another process.
BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// FALSE + ERROR_INVALID_THREAD_ID when the thread has no message queue yet (a
// thread gets one when it first calls a message or window function).
BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
// Within the window's thread the procedure is called directly. From another
// thread the caller waits, and while it waits it still handles messages that
// other threads send to it, so two threads sending to each other do not block
// each other; the window's thread handles the message the next time it gets,
// peeks at or waits for messages. WM_COPYDATA, WM_SETTEXT and WM_GETTEXT are
// copied across. For a window of another process only WM_COPYDATA is carried
// (its data is valid during the call there, its result comes back); other
// messages fail there with ERROR_NOT_SUPPORTED. Returns 0 for a stale handle.
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001  // do not handle messages sent to the caller while it waits
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
// Returns nonzero when the message was handled in time, else 0 with
// ERROR_TIMEOUT (a message not yet started is then dropped).
LRESULT SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                            PDWORD_PTR lpdwResult);
// Like SendMessageW within the thread; to another thread it queues the message
// like a sent one and returns at once (no result).
BOOL SendNotifyMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// TRUE while the calling thread handles a message sent by another thread.
BOOL InSendMessage();
// Lets the sending thread go on with lResult while the handler continues; FALSE
// when the current message was not sent by another thread or was replied to.
BOOL ReplyMessage(LRESULT lResult);

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)
#define PM_QS_INPUT (QS_INPUT << 16)
#define PM_QS_POSTMESSAGE ((QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16)
#define PM_QS_PAINT (QS_PAINT << 16)
#define PM_QS_SENDMESSAGE (QS_SENDMESSAGE << 16)

// Messages sent by other threads are handled first, inside the call. Then, in
// this order: posted messages (first in, first out), input, WM_QUIT (once the
// posted messages before it are gone; it passes every filter), WM_PAINT for a
// visible window of the thread with a non-empty update region (parents before
// children; it stays until the region is validated), WM_TIMER. hWnd NULL takes
// messages of every window of the thread and thread messages; (HWND)-1 only
// thread messages; a window only its own. wMsgFilterMin = wMsgFilterMax = 0
// takes every message. PM_QS_* flags narrow the kinds.
BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Blocks until a message comes; 0 for WM_QUIT, -1 for a bad window filter (also
// when the filtered window is destroyed while it waits) or a null lpMsg.
BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// Waits until a message the thread has not yet looked at arrives (messages sent
// by other threads are handled meanwhile).
BOOL WaitMessage();
// HIWORD: kinds of messages waiting; LOWORD: kinds arrived since the thread last
// looked at its queue.
DWORD GetQueueStatus(UINT flags);

#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
#define MWMO_INPUTAVAILABLE 0x0004
// Waits for the kernel objects or for queue input of the kinds in dwWakeMask:
// WAIT_OBJECT_0 + nCount when input ended the wait. Without
// MWMO_INPUTAVAILABLE only input that arrived since the thread last looked at its
// queue counts. Messages are not handled here.
DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds, DWORD dwWakeMask,
                                  DWORD dwFlags);
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask);

// WM_KEYDOWN / WM_SYSKEYDOWN of a printable key posts WM_CHAR / WM_SYSCHAR, which
// is the next message the thread gets. TRUE when it made one.
BOOL TranslateMessage(const MSG* lpMsg);
// Calls the window's procedure (or the TIMERPROC of a WM_TIMER that names one)
// and returns its result; 0 for thread messages and stale windows.
LRESULT DispatchMessageW(const MSG* lpMsg);
// WM_QUIT with nExitCode comes once the messages posted before it are taken.
void PostQuitMessage(int nExitCode);
LONG GetMessageTime();
DWORD GetMessagePos();  // MAKELONG(x, y) in screen coordinates
// IsDialogMessageW: see the dialogs area below.

#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF
// A timer of a window of the calling thread (hWnd NULL: a thread timer whose
// new id is returned). WM_TIMER comes after every other kind of message and at
// most once per elapse; setting an existing id restarts it.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// ---------------------------------------------------------------------------
// Update regions and painting
// ---------------------------------------------------------------------------

// Any thread may call these, also on a window being destroyed or already gone
// (FALSE + ERROR_INVALID_WINDOW_HANDLE then). They mark or clear the update
// region (client coordinates, clipped to the client area; NULL = all of it) and
// wake the window's thread, which gets one WM_PAINT for it when it has nothing
// else to do. A hidden window keeps no update region: showing it marks it whole.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
// Regions are read through the graphics library; a handle it does not know
// counts as the whole client area when invalidating and is ignored when
// validating.
BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
BOOL ValidateRgn(HWND hWnd, HRGN hRgn);
// TRUE when the update region is not empty; lpRect receives its bounds.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
// Sends WM_PAINT at once when the update region is not empty.
BOOL UpdateWindow(HWND hWnd);
// Validates the update region and gives a DC limited to it (and to the
// visible part of the client area; see GetDC). A frame due for drawing
// (border, scroll bar) is drawn first (WM_NCPAINT); when an erase was asked
// for, WM_ERASEBKGND comes with the DC (the default fills the class brush) and
// fErase tells whether the window must still erase (the handler returned 0).
// rcPaint: the update region's bounds. EndPaint releases the DC.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

// ---------------------------------------------------------------------------
// Across processes
// ---------------------------------------------------------------------------

// Top-level windows by class and/or title (each NULL = any; both compared
// without regard to case), first of this process, then of other processes of the
// same user (their windows come back as handles on which SendMessageW of
// WM_COPYDATA, ShowWindow, SetForegroundWindow, IsWindow, GetWindowTextW and
// GetClassNameW work).
HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);

// ---------------------------------------------------------------------------
// Screen: rectangles, device contexts of windows, pen and keys, the standard
// scroll bar, the cursor, system parameters
// ---------------------------------------------------------------------------

// Rectangle helpers. A rectangle is empty when right <= left or bottom <= top.
BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
BOOL SetRectEmpty(LPRECT lprc);
BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
BOOL InflateRect(LPRECT lprc, int dx, int dy);
BOOL OffsetRect(LPRECT lprc, int dx, int dy);
// FALSE and an all-zero result when they do not overlap.
BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// An empty source does not count; FALSE and all zeros when both are empty.
BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// The first rectangle less the second when that leaves a rectangle, else the first.
BOOL SubtractRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
BOOL PtInRect(const RECT* lprc, POINT pt);  // left/top inside, right/bottom outside
BOOL IsRectEmpty(const RECT* lprc);         // TRUE also for NULL
BOOL EqualRect(const RECT* lprc1, const RECT* lprc2);

// Device contexts on the screen. Every window draws straight on the screen
// image; its DC is limited to the part of the window that nothing covers
// (windows above it, siblings above it, and its children when it has
// WS_CLIPCHILDREN) and that lies inside its parents. Device (0, 0) is the
// client area's top left (GetDC) or the window's (GetWindowDC). GetDC(NULL)
// covers the whole screen. Every DC returned must go back through ReleaseDC
// (or EndPaint); ReleaseDC returns 1 for a DC it gave out, else 0.
HDC GetDC(HWND hWnd);
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);

// Mouse-key flags of pen messages (wParam).
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// Pen input is touch-like: WM_LBUTTONDOWN, then WM_MOUSEMOVE only while the pen
// is down, then WM_LBUTTONUP; from pen-down to pen-up every pen message goes to
// the window the pen went down on (implicit capture), in its client
// coordinates (negative outside it). SetCapture sends them to another window of
// the calling thread until ReleaseCapture (which sends WM_CAPTURECHANGED to the
// window losing it). A tap on a disabled top-level window (the owner of a modal
// dialog) is dropped; a tap goes through a disabled child and through a static
// control without SS_NOTIFY to the window beneath.
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();
// High bit: the key is down; low bit: toggled (caps lock style) on each press.
// VK_LBUTTON is down while the pen is.
SHORT GetKeyState(int nVirtKey);
SHORT GetAsyncKeyState(int nVirtKey);
BOOL GetCursorPos(LPPOINT lpPoint);  // the pen's last position
// The deepest visible, enabled window at a screen point, NULL outside every window.
HWND WindowFromPoint(POINT Point);

// Standard scroll bars (SB_VERT of a window). The bar sits right of the client
// area, inside the frame. Setting a range larger than one page shows it (the
// window gets WS_VSCROLL and a WM_SIZE for its narrower client area); a range
// within one page hides it, unless SIF_DISABLENOSCROLL keeps it shown and
// inert. The page is kept within 0 .. max - min + 1 and the position within
// min .. max - max(page - 1, 0). Tapping the arrows sends WM_VSCROLL with
// SB_LINEUP / SB_LINEDOWN, the track above or below the thumb SB_PAGEUP /
// SB_PAGEDOWN, dragging the thumb SB_THUMBTRACK with each new position (also in
// SIF_TRACKPOS) and SB_THUMBPOSITION at pen-up; each action ends with
// SB_ENDSCROLL. The window moves the position itself (SetScrollPos /
// SetScrollInfo). SB_CTL calls are passed to the control as SBM_* messages;
// horizontal bars are not supported (0 / FALSE).
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;  // while the thumb is dragged; else the position
};
typedef SCROLLINFO* LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA

// Returns the new position (0 on failure). bRedraw draws the bar at once.
int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL bRedraw);
BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);  // the previous position
int GetScrollPos(HWND hWnd, int nBar);
BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);

// Cursors. The device has no pointer: only the wait cursor shows (a busy
// indicator at the centre of the screen while it is set).
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
// The system's cursors (hInstance NULL); NULL for anything else.
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
inline HCURSOR LoadCursor(HINSTANCE i, LPCWSTR n) { return LoadCursorW(i, n); }
// Returns the previous cursor; NULL hides it.
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();

// System parameters. WM_SETTINGCHANGE comes to every top-level window when the
// screen turns (wParam SETTINGCHANGE_RESET) and after SPI_SETWORKAREA.
#define SETTINGCHANGE_RESET 0x3002
#define SPI_SETWORKAREA 47
#define SPI_GETWORKAREA 48
// SPI_GETWORKAREA: pvParam receives the screen less the task bar and the
// soft-key bar. Other actions fail with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
inline BOOL SystemParametersInfo(UINT a, UINT u, PVOID p, UINT f) { return SystemParametersInfoW(a, u, p, f); }

// ---------------------------------------------------------------------------
// Dialogs, message boxes and the first controls (dialogs area)
// ---------------------------------------------------------------------------
//
// Dialogs are built from templates in dialog units (DLGTEMPLATE / DLGTEMPLATEEX
// as the resource compiler stores them). A dialog unit is a quarter of the
// dialog font's average character width across and an eighth of its height
// down. A top-level dialog has no frame or caption of its own (the device shows
// the caption in its task bar), so its client area is the template's size.
//
// Host specifics:
// - Texts in templates are UTF-16; a text that is an ordinal (an icon control's
//   picture) reaches the control's WM_NCCREATE / WM_CREATE as the two
//   characters 0xFFFF and the number.
// - The dialog manager acts on Enter when the key comes up (WM_KEYUP): the
//   key-down still reaches the focused control, so a list that handles Enter
//   on its own sees it. Escape acts on its key-down.
// - A static control with SS_NOTIFY sends STN_CLICKED when a tap that began on
//   it ends on it (pen up), as the other touch targets do.

#define WC_DIALOG L"#32770"

// Asks a window to paint its client area into the DC in wParam (the controls
// also take an HDC in WM_PAINT's wParam).
#ifndef WM_PRINTCLIENT
#define WM_PRINTCLIENT 0x0318
#endif

// Dialog styles
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_NOFAILCREATE 0x10L  // a control that cannot be created is left out
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L       // the template names the dialog font
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x400L
#define DS_CENTER 0x800L       // centred on the work area (or the owner)
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// Command ids of the standard buttons (also what MessageBoxW returns)
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11
#define IDC_STATIC (-1)

// Dialog messages
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B  // high word of DM_GETDEFID's answer
// WM_ENTERIDLE wParam: what is modal while the owner's thread has nothing to do
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1

// WM_GETDLGCODE answers
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;  // number of items
    short x;
    short y;
    short cx;
    short cy;
    // Followed by menu, class, title (and font) fields, then the items.
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)
typedef DLGTEMPLATE* LPDLGTEMPLATEW;
typedef DLGTEMPLATE* LPDLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;
typedef DLGITEMTEMPLATE* LPDLGITEMTEMPLATE;

// A dialog procedure answers TRUE for a message it handled (the result then is
// DWLP_MSGRESULT, except for WM_INITDIALOG, WM_CTLCOLOR* and the few messages
// whose answer is the returned value itself) and FALSE to let the dialog
// manager handle it. WM_INITDIALOG: TRUE gives the focus to the first tab stop.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Modeless dialogs. The template is a resource of hInstance (RT_DIALOG) or
// given in memory; hWndParent owns a top-level dialog (a DS_CONTROL or WS_CHILD
// template makes a child). The dialog gets WM_INITDIALOG with dwInitParam once
// its controls exist; a WS_VISIBLE template is shown after that. NULL when the
// template cannot be read (ERROR_RESOURCE_NAME_NOT_FOUND / ERROR_INVALID_DATA)
// or a control cannot be created (ERROR_CANNOT_FIND_WND_CLASS), unless
// DS_NOFAILCREATE.
HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
HWND CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Modal dialogs: the owner is disabled while the dialog runs its own message
// loop (which keeps dispatching paints and other windows' messages); returns
// the EndDialog result, or -1 when the dialog could not be made. A WM_QUIT
// taken by the loop ends the dialog (result 0) and is posted again.
INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam);
INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Ends a modal dialog with nResult once its handler returns (the dialog is
// hidden at once and destroyed by the dialog's loop); hides a modeless one.
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
// The dialog class's window procedure, for dialogs of classes of their own.
LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

// Controls by id (the dialog's direct children; GetDlgItem is above).
BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
// Decimal; bSigned writes a negative value with its sign.
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
// Reads a decimal number with optional blanks around it (and a '-' when
// bSigned); *lpTranslated FALSE and 0 for anything else or an overflow.
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
// Checks nIDCheckButton and clears the other buttons from first to last.
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
// The next (or previous) visible, enabled WS_TABSTOP control after hCtl,
// wrapping around; the first one for hCtl NULL.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
// The next (or previous) control of hCtl's group (WS_GROUP starts a group).
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
// Dialog units to pixels with the dialog's font.
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);
// Base units of the system font: LOWORD across, HIWORD down (pixels per 4 and 8
// dialog units).
LONG GetDialogBaseUnits();

// Handles the keyboard for a dialog (Tab / arrows move the focus, Enter presses
// the default or focused push button, Escape sends IDCANCEL) and dispatches
// every other message of the dialog and its controls. FALSE for a message that
// is not the dialog's: the caller dispatches it.
BOOL IsDialogMessageW(HWND hDlg, LPMSG lpMsg);

// Message boxes: a modal box centred on the screen with the text, an icon and
// the buttons. hWnd (may be NULL) is disabled while the box shows. Escape gives
// IDCANCEL when there is a Cancel button (IDOK for an OK-only box), Enter the
// default button. Returns the button's id, 0 on failure.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_NOFOCUS 0x00008000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
// A NULL caption shows "Error".
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// Button control ("BUTTON")
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_PUSHBOX 0x0000000AL
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_RIGHTBUTTON BS_LEFTTEXT
#define BS_TEXT 0x00000000L
#define BS_ICON 0x00000040L
#define BS_BITMAP 0x00000080L
#define BS_LEFT 0x00000100L
#define BS_RIGHT 0x00000200L
#define BS_CENTER 0x00000300L
#define BS_TOP 0x00000400L
#define BS_BOTTOM 0x00000800L
#define BS_VCENTER 0x00000C00L
#define BS_PUSHLIKE 0x00001000L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L  // BN_SETFOCUS / BN_KILLFOCUS
#define BS_FLAT 0x00008000L

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7

#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

// Notifications in WM_COMMAND's high word
#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// Static control ("STATIC")
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L  // text: one line, centred vertically; icon: centred
#define SS_RIGHTJUST 0x00000400L
#define SS_REALSIZEIMAGE 0x00000800L
#define SS_SUNKEN 0x00001000L
#define SS_ENDELLIPSIS 0x00004000L

#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3

// Edit control ("EDIT"). One line scrolls sideways to keep the caret in
// view; ES_MULTILINE wraps at the right edge (and at line feeds) and
// scrolls up and down. ES_NUMBER takes digits only (others are quietly
// dropped); ES_PASSWORD shows every character as the password character.
// Keys: the arrows, Home, End, Backspace, Delete; Shift extends the
// selection; Enter starts a new line only with ES_WANTRETURN (else the
// dialog hears it). The pen places the caret and drags a selection. The
// automation channel's `text` command types into the focused edit.
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_COMBOBOX 0x0200L
#define ES_OEMCONVERT 0x0400L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

#define EM_GETSEL 0x00B0         // *wParam start, *lParam end (each may be NULL); MAKELONG(start, end)
#define EM_SETSEL 0x00B1         // wParam start, lParam end (-1: the end); start -1 removes the selection
#define EM_GETRECT 0x00B2
#define EM_SETRECT 0x00B3
#define EM_SCROLL 0x00B5         // wParam SB_LINEUP / SB_LINEDOWN / SB_PAGEUP / SB_PAGEDOWN
#define EM_LINESCROLL 0x00B6     // wParam columns, lParam lines
#define EM_SCROLLCARET 0x00B7    // brings the caret into view
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB      // wParam line (-1: the caret's); its first character
#define EM_LINELENGTH 0x00C1     // wParam a character index; that line's length
#define EM_REPLACESEL 0x00C2     // lParam the text put in place of the selection
#define EM_GETLINE 0x00C4        // wParam line, lParam buffer whose first WORD is its size
#define EM_LIMITTEXT 0x00C5      // wParam the most characters (0: no limit)
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_LINEFROMCHAR 0x00C9
#define EM_SETPASSWORDCHAR 0x00CC  // wParam the character (0: shown as typed)
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5
#define EM_POSFROMCHAR 0x00D6
#define EM_CHARFROMPOS 0x00D7

// Notifications in WM_COMMAND's high word
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300   // the text changed (after it is shown)
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501  // typing stopped at the limit
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// Combo box ("COMBOBOX"). CBS_DROPDOWNLIST shows the chosen item in a field;
// a tap (or F4, or Alt+Down) opens the list below it (above it when it does
// not fit), a tap on an item chooses it and closes the list; Up and Down
// change the choice while closed. CBS_DROPDOWN and CBS_SIMPLE are drawn and
// act as the drop-down list (no typed text).
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_OEMCONVERT 0x0080L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CBS_DISABLENOSCROLL 0x0800L
#define CBS_UPPERCASE 0x2000L
#define CBS_LOWERCASE 0x4000L

#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143        // lParam text; its index (sorted with CBS_SORT)
#define CB_DELETESTRING 0x0144     // the count left, or CB_ERR
#define CB_DIR 0x0145
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147        // CB_ERR when nothing is chosen
#define CB_GETLBTEXT 0x0148        // wParam index, lParam buffer; the length or CB_ERR
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A     // wParam index (-1: the end)
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C       // wParam start (-1: from the first), lParam prefix; no regard to case
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E        // wParam index (-1: none); the index or CB_ERR
#define CB_SHOWDROPDOWN 0x014F     // wParam TRUE opens, FALSE closes
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_SETEXTENDEDUI 0x0155
#define CB_GETEXTENDEDUI 0x0156
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_SETLOCALE 0x0159
#define CB_GETLOCALE 0x015A
#define CB_GETTOPINDEX 0x015B
#define CB_SETTOPINDEX 0x015C
#define CB_GETHORIZONTALEXTENT 0x015D
#define CB_SETHORIZONTALEXTENT 0x015E
#define CB_GETDROPPEDWIDTH 0x015F
#define CB_SETDROPPEDWIDTH 0x0160
#define CB_INITSTORAGE 0x0161

// Notifications in WM_COMMAND's high word. A choice by the user sends
// CBN_SELCHANGE (and, from the open list, CBN_SELENDOK, then CBN_CLOSEUP);
// CB_SETCURSEL sends nothing.
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// List box ("LISTBOX"): rows of text, one chosen (or several with
// LBS_MULTIPLESEL / LBS_EXTENDEDSEL), scrolling with a scroll bar.
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_NODATA 0x2000L
#define LBS_NOSEL 0x4000L
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_SELITEMRANGEEX 0x0183
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185        // wParam TRUE / FALSE, lParam index (-1: all); several-choice lists
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_DIR 0x018D
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191   // wParam count, lParam int array; how many were written
#define LB_SETTABSTOPS 0x0192
#define LB_GETHORIZONTALEXTENT 0x0193
#define LB_SETHORIZONTALEXTENT 0x0194
#define LB_SETCOLUMNWIDTH 0x0195
#define LB_ADDFILE 0x0196
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SELITEMRANGE 0x019B
#define LB_SETANCHORINDEX 0x019C
#define LB_GETANCHORINDEX 0x019D
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_ITEMFROMPOINT 0x01A9

#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// Icons. An icon resource (RT_GROUP_ICON with its RT_ICON images, 32-bit,
// 24-bit with mask, paletted or PNG) is read into a picture with alpha.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
// Loads the image closest to SM_CXICON x SM_CYICON. NULL with
// ERROR_RESOURCE_NAME_NOT_FOUND (or ERROR_INVALID_DATA for damaged data).
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
// A bitmap resource (RT_BITMAP, 1 to 32 bits per pixel, uncompressed) as a
// 32-bit bitmap. NULL with ERROR_RESOURCE_NAME_NOT_FOUND or ERROR_INVALID_DATA.
HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
inline HBITMAP LoadBitmap(HINSTANCE i, LPCWSTR n) { return LoadBitmapW(i, n); }
// IMAGE_ICON only: the image closest to cx x cy (0: SM_CXICON x SM_CYICON
// with LR_DEFAULTSIZE, else the first image's size), scaled to it.
HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);
// Draws the icon scaled to cx x cy (0: its own size, or SM_CXICON x SM_CYICON
// with DI_DEFAULTSIZE), blended by its alpha, through the DC's clip.
BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags);
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
BOOL DestroyIcon(HICON hIcon);

// The names without the W (dialogs area).
inline HWND CreateDialogParam(HINSTANCE i, LPCWSTR t, HWND p, DLGPROC f, LPARAM l)
{
    return CreateDialogParamW(i, t, p, f, l);
}
inline HWND CreateDialogW(HINSTANCE i, LPCWSTR t, HWND p, DLGPROC f) { return CreateDialogParamW(i, t, p, f, 0); }
inline HWND CreateDialog(HINSTANCE i, LPCWSTR t, HWND p, DLGPROC f) { return CreateDialogParamW(i, t, p, f, 0); }
inline HWND CreateDialogIndirectParam(HINSTANCE i, LPCDLGTEMPLATE t, HWND p, DLGPROC f, LPARAM l)
{
    return CreateDialogIndirectParamW(i, t, p, f, l);
}
inline HWND CreateDialogIndirect(HINSTANCE i, LPCDLGTEMPLATE t, HWND p, DLGPROC f)
{
    return CreateDialogIndirectParamW(i, t, p, f, 0);
}
inline INT_PTR DialogBoxParam(HINSTANCE i, LPCWSTR t, HWND p, DLGPROC f, LPARAM l)
{
    return DialogBoxParamW(i, t, p, f, l);
}
inline INT_PTR DialogBoxW(HINSTANCE i, LPCWSTR t, HWND p, DLGPROC f) { return DialogBoxParamW(i, t, p, f, 0); }
inline INT_PTR DialogBox(HINSTANCE i, LPCWSTR t, HWND p, DLGPROC f) { return DialogBoxParamW(i, t, p, f, 0); }
inline INT_PTR DialogBoxIndirectParam(HINSTANCE i, LPCDLGTEMPLATE t, HWND p, DLGPROC f, LPARAM l)
{
    return DialogBoxIndirectParamW(i, t, p, f, l);
}
inline INT_PTR DialogBoxIndirect(HINSTANCE i, LPCDLGTEMPLATE t, HWND p, DLGPROC f)
{
    return DialogBoxIndirectParamW(i, t, p, f, 0);
}
inline LRESULT DefDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProcW(h, m, w, l); }
inline BOOL SetDlgItemText(HWND h, int id, LPCWSTR s) { return SetDlgItemTextW(h, id, s); }
inline UINT GetDlgItemText(HWND h, int id, LPWSTR s, int n) { return GetDlgItemTextW(h, id, s, n); }
inline LRESULT SendDlgItemMessage(HWND h, int id, UINT m, WPARAM w, LPARAM l)
{
    return SendDlgItemMessageW(h, id, m, w, l);
}
inline int MessageBox(HWND h, LPCWSTR t, LPCWSTR c, UINT u) { return MessageBoxW(h, t, c, u); }
inline HICON LoadIcon(HINSTANCE i, LPCWSTR n) { return LoadIconW(i, n); }
inline HANDLE LoadImage(HINSTANCE i, LPCWSTR n, UINT t, int cx, int cy, UINT f) { return LoadImageW(i, n, t, cx, cy, f); }

// ---------------------------------------------------------------------------
// Menus and accelerators (menus area)
// ---------------------------------------------------------------------------
//
// A menu is a list of items (command, separator or submenu) that the layer
// keeps behind an HMENU; a stale handle fails (FALSE / -1 / NULL with
// ERROR_INVALID_MENU_HANDLE). A submenu belongs to the menu it is in:
// DestroyMenu and DeleteMenu destroy it with its parent, RemoveMenu gives it
// back to the caller. Menus may be used from any thread of the process.
//
// Host specifics:
// - Top-level windows have no menu bar: the device shows menus as popups
//   (TrackPopupMenu) and soft keys (SHCreateMenuBar, aygshell.h).
// - Bitmap and owner-drawn items are not supported (the call fails with
//   ERROR_NOT_SUPPORTED).

#ifndef ERROR_INVALID_MENU_HANDLE
#define ERROR_INVALID_MENU_HANDLE 1401L
#endif
#ifndef ERROR_MENU_ITEM_NOT_FOUND
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#endif
#ifndef ERROR_INVALID_ACCEL_HANDLE
#define ERROR_INVALID_ACCEL_HANDLE 1403L
#endif
#ifndef ERROR_POPUP_ALREADY_ACTIVE
#define ERROR_POPUP_ALREADY_ACTIVE 1446L
#endif

#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_END 0x00000080L  // menu templates: the last item of a level

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L  // the check mark is a dot
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY 0x00004000L
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100

// cbSize is sizeof(MENUITEMINFOW), or 44, the device's size (without hbmpItem).
struct MENUITEMINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData;  // the text; reading it: a buffer of cch characters
    UINT cch;           // reading: in the buffer's size, out the text's length
    HBITMAP hbmpItem;
};
typedef MENUITEMINFOW MENUITEMINFO;
typedef MENUITEMINFOW* LPMENUITEMINFOW;
typedef MENUITEMINFOW* LPMENUITEMINFO;
typedef const MENUITEMINFOW* LPCMENUITEMINFOW;
typedef const MENUITEMINFOW* LPCMENUITEMINFO;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its submenus. A menu being shown by TrackPopupMenu
// goes when the popup closes.
BOOL DestroyMenu(HMENU hMenu);
BOOL IsMenu(HMENU hMenu);
// uFlags: MF_STRING (lpNewItem a text; '&' marks the mnemonic and is not
// shown), MF_SEPARATOR, MF_POPUP (uIDNewItem is the submenu's HMENU, which
// the menu then owns); with MF_CHECKED, MF_GRAYED / MF_DISABLED,
// MFT_RADIOCHECK. InsertMenuW puts the item before uPosition (a command id, or
// a position with MF_BYPOSITION; a position past the end appends).
BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
BOOL InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
BOOL ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
// By command, the search goes into submenus too.
BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);  // a submenu is destroyed
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);  // a submenu is kept
int GetMenuItemCount(HMENU hMenu);  // -1 for a bad handle
// -1 for a submenu or a position past the end; 0 for a separator.
UINT GetMenuItemID(HMENU hMenu, int nPos);
HMENU GetSubMenu(HMENU hMenu, int nPos);
// MF_* state bits (and the submenu's item count in the high byte for a
// submenu); (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);
// Return the previous state (MF_CHECKED / MF_ENABLED, MF_GRAYED ...), or -1
// (DWORD) when there is no such item.
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// Checks idCheck with a radio dot (MFT_RADIOCHECK) and clears the check of the
// other items from idFirst to idLast (command ids, or positions with
// MF_BYPOSITION).
BOOL CheckMenuRadioItem(HMENU hmenu, UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags);
BOOL GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW lpmii);
BOOL SetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOW lpmii);
BOOL InsertMenuItemW(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOW lpmi);
// A MENU resource (RT_MENU) of the program: a menu whose items are the
// template's top-level items (popups become submenus). NULL with
// ERROR_RESOURCE_NAME_NOT_FOUND, or ERROR_INVALID_DATA for a damaged template.
HMENU LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName);
// The same from a template in memory (MENU or MENUEX form).
HMENU LoadMenuIndirectW(const void* lpMenuTemplate);

// TrackPopupMenu(Ex)
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L  // no WM_INITMENUPOPUP / WM_ENTERMENULOOP to the owner
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;  // screen rectangle the popup should not cover
};
typedef TPMPARAMS* LPTPMPARAMS;

// Shows the popup at (x, y) (screen coordinates, aligned per uFlags, kept on
// the work area) and runs a modal loop on the calling thread until an item is
// chosen or the menu is dismissed (a tap outside it, Escape, WM_CANCELMODE,
// EndMenu, the owner going away, WM_QUIT which is posted again). Meanwhile
// every other message is dispatched, so paints keep flowing. The owner (a
// window of the calling thread) gets WM_ENTERMENULOOP, WM_INITMENUPOPUP before
// each popup shows (lParam: the item's position in its parent menu, 0 for the
// top one), and WM_EXITMENULOOP. The chosen command is posted to the owner as
// WM_COMMAND (high word 0, lParam 0), so it arrives after this returns; with
// TPM_RETURNCMD it is returned instead (0 when none was chosen). Without it
// the result is TRUE, also when the menu was dismissed; FALSE when the call
// failed. A second menu on the same thread while one is open fails
// (ERROR_POPUP_ALREADY_ACTIVE; TPM_RECURSE is not supported).
BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm);
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect);
// Closes the menu the calling thread is showing, as a tap outside it does.
BOOL EndMenu();

// Accelerators
#define FVIRTKEY 0x01  // key is a virtual key; else a character (WM_CHAR)
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
typedef ACCEL* LPACCEL;

HACCEL LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR lpTableName);
HACCEL CreateAcceleratorTableW(LPACCEL paccel, int cAccel);
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// Copies up to cAccelEntries entries; with lpAccelDst NULL, returns the count.
int CopyAcceleratorTableW(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
// A WM_KEYDOWN / WM_SYSKEYDOWN (virtual-key entries, with the Shift, Ctrl and
// Alt states as GetKeyState reports them) or WM_CHAR / WM_SYSCHAR (character
// entries) that matches an entry sends WM_COMMAND (high word 1) to hWnd and
// returns TRUE; the message is then not to be dispatched.
int TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);

// WM_NOTIFY's record (lParam): who sends it and what happened.
#ifndef QVX_NMHDR_DEFINED
#define QVX_NMHDR_DEFINED
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
typedef NMHDR* LPNMHDR;
#endif

// WM_HELP's record (lParam)
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002
struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
typedef HELPINFO* LPHELPINFO;

// The names without the W (menus area).
inline BOOL AppendMenu(HMENU m, UINT f, UINT_PTR id, LPCWSTR s) { return AppendMenuW(m, f, id, s); }
inline BOOL InsertMenu(HMENU m, UINT p, UINT f, UINT_PTR id, LPCWSTR s) { return InsertMenuW(m, p, f, id, s); }
inline BOOL ModifyMenu(HMENU m, UINT p, UINT f, UINT_PTR id, LPCWSTR s) { return ModifyMenuW(m, p, f, id, s); }
inline int GetMenuString(HMENU m, UINT id, LPWSTR s, int n, UINT f) { return GetMenuStringW(m, id, s, n, f); }
inline BOOL GetMenuItemInfo(HMENU m, UINT i, BOOL p, LPMENUITEMINFOW mi) { return GetMenuItemInfoW(m, i, p, mi); }
inline BOOL SetMenuItemInfo(HMENU m, UINT i, BOOL p, LPCMENUITEMINFOW mi) { return SetMenuItemInfoW(m, i, p, mi); }
inline BOOL InsertMenuItem(HMENU m, UINT i, BOOL p, LPCMENUITEMINFOW mi) { return InsertMenuItemW(m, i, p, mi); }
inline HMENU LoadMenu(HINSTANCE i, LPCWSTR n) { return LoadMenuW(i, n); }
inline HMENU LoadMenuIndirect(const void* t) { return LoadMenuIndirectW(t); }
inline HACCEL LoadAccelerators(HINSTANCE i, LPCWSTR n) { return LoadAcceleratorsW(i, n); }
inline HACCEL CreateAcceleratorTable(LPACCEL a, int n) { return CreateAcceleratorTableW(a, n); }
inline int CopyAcceleratorTable(HACCEL h, LPACCEL a, int n) { return CopyAcceleratorTableW(h, a, n); }
inline int TranslateAccelerator(HWND h, HACCEL a, LPMSG m) { return TranslateAcceleratorW(h, a, m); }

// ---------------------------------------------------------------------------
// Names without the W
// ---------------------------------------------------------------------------
inline ATOM RegisterClass(const WNDCLASSW* c) { return RegisterClassW(c); }
inline ATOM RegisterClassEx(const WNDCLASSEXW* c) { return RegisterClassExW(c); }
inline BOOL UnregisterClass(LPCWSTR n, HINSTANCE i) { return UnregisterClassW(n, i); }
inline BOOL GetClassInfo(HINSTANCE i, LPCWSTR n, LPWNDCLASSW c) { return GetClassInfoW(i, n, c); }
inline int GetClassName(HWND h, LPWSTR s, int n) { return GetClassNameW(h, s, n); }
inline UINT RegisterWindowMessage(LPCWSTR s) { return RegisterWindowMessageW(s); }
inline HWND CreateWindowEx(DWORD ex, LPCWSTR c, LPCWSTR t, DWORD s, int x, int y, int w, int h, HWND p, HMENU m,
                           HINSTANCE i, LPVOID l)
{
    return CreateWindowExW(ex, c, t, s, x, y, w, h, p, m, i, l);
}
inline HWND CreateWindow(LPCWSTR c, LPCWSTR t, DWORD s, int x, int y, int w, int h, HWND p, HMENU m,
                         HINSTANCE i, LPVOID l)
{
    return CreateWindowExW(0, c, t, s, x, y, w, h, p, m, i, l);
}
inline BOOL SetWindowText(HWND h, LPCWSTR s) { return SetWindowTextW(h, s); }
inline int GetWindowText(HWND h, LPWSTR s, int n) { return GetWindowTextW(h, s, n); }
inline int GetWindowTextLength(HWND h) { return GetWindowTextLengthW(h); }
inline LONG_PTR GetWindowLong(HWND h, int i) { return GetWindowLongPtrW(h, i); }
inline LONG_PTR SetWindowLong(HWND h, int i, LONG_PTR v) { return SetWindowLongPtrW(h, i, v); }
inline LONG_PTR GetWindowLongPtr(HWND h, int i) { return GetWindowLongPtrW(h, i); }
inline LONG_PTR SetWindowLongPtr(HWND h, int i, LONG_PTR v) { return SetWindowLongPtrW(h, i, v); }
inline ULONG_PTR GetClassLong(HWND h, int i) { return GetClassLongPtrW(h, i); }
inline ULONG_PTR GetClassLongPtr(HWND h, int i) { return GetClassLongPtrW(h, i); }
inline LRESULT DefWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }
inline LRESULT CallWindowProc(WNDPROC p, HWND h, UINT m, WPARAM w, LPARAM l) { return CallWindowProcW(p, h, m, w, l); }
inline BOOL PostMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessageW(h, m, w, l); }
inline BOOL PostThreadMessage(DWORD t, UINT m, WPARAM w, LPARAM l) { return PostThreadMessageW(t, m, w, l); }
inline LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessageW(h, m, w, l); }
inline LRESULT SendMessageTimeout(HWND h, UINT m, WPARAM w, LPARAM l, UINT f, UINT t, PDWORD_PTR r)
{
    return SendMessageTimeoutW(h, m, w, l, f, t, r);
}
inline BOOL SendNotifyMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return SendNotifyMessageW(h, m, w, l); }
inline BOOL PeekMessage(LPMSG m, HWND h, UINT a, UINT b, UINT r) { return PeekMessageW(m, h, a, b, r); }
inline BOOL GetMessage(LPMSG m, HWND h, UINT a, UINT b) { return GetMessageW(m, h, a, b); }
inline LRESULT DispatchMessage(const MSG* m) { return DispatchMessageW(m); }
inline BOOL IsDialogMessage(HWND h, LPMSG m) { return IsDialogMessageW(h, m); }
inline HWND FindWindow(LPCWSTR c, LPCWSTR t) { return FindWindowW(c, t); }
