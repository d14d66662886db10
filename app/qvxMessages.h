// The program's private window messages and the levels of its log lines.
#pragma once

#include <winuser.h>

// The logger posts each line to the main frame, which forwards it to the view.
// wParam: the log level; lParam: a heap copy of the line (zero-terminated wide
// text, made with _wcsdup). Ownership passes with the message: whoever handles it
// releases the copy with free().
#define WM_QVX_LOGLINE (WM_APP + 1002)  // 33770

// Sent (never posted) to the view to add a torrent. wParam: 0 add as a download,
// 1 add for seeding; lParam: the .torrent path (zero-terminated wide text), valid
// only while the message is handled.
#define WM_QVX_ADDTORRENT (WM_APP + 1003)  // 33771

// Asks the view to rebuild the torrent list and repaint. Nothing in the program
// sends it; it is there for outside tools.
#define WM_QVX_REFRESH (WM_APP + 1004)  // 33772

// Posted by the frame to itself with a heap copy (malloc) of a second start's
// command line, which the receiver frees.
#define WM_QVX_HANDEDOVER (WM_APP + 1005)  // 33773

// Posted to the view with a heap copy (_wcsdup) of a text to show in a message
// box, which the receiver frees: what the download manager's threads tell the
// user.
#define WM_QVX_TELL (WM_APP + 1006)  // 33774

// Log levels. INFO and ERROR always pass; DEBUG only with General.bDebug set,
// TRACE only with General.bDebugLog set. Any other number passes as well.
#define LOG_INFO 1
#define LOG_ERROR 2
#define LOG_DEBUG 3
#define LOG_TRACE 4
