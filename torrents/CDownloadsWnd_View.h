// How the torrent list reaches what lies outside it: the main view (repaint,
// relayout, scroll bar, owner of its menus) and the screen container (screen
// switches), both through the screen host (qvxScreenHost), and the dialogs its
// commands open. Each call is one function here,
// so the list's own files read as the list's logic. Every view call does
// nothing while the view does not exist (before it is created, after it is
// destroyed, and in tests that paint the list on its own).
#pragma once

#include <afxstr.h>
#include <afxwin.h>
#include <windows.h>

namespace listview {

// The view's window, or null.
CWnd* View();
// InvalidateRect of the whole view with erasing.
void Invalidate();
// The host's relayout of the main view: the current screen lays itself out.
void Relayout();
// The view's client rectangle (empty without a view).
CRect ClientRect();
int GetScrollPos();
void SetScrollPos(int nPos);
void SetScrollRange(int nMax, int nPage);
// Posts WM_VSCROLL with the code to the view.
void PostVScroll(int nCode);
// Screen coordinates of a point of the view's client area.
CPoint ToScreen(CPoint pt);
// TrackPopupMenu owned by the view (flags 0); nothing without a view.
void TrackMenu(CMenu* pMenu, CPoint ptScreen);

// The host's screen switch.
void SetCurrentScreen(int nScreen);
// The host follows the Torrents screen: the detail view opened or closed, or
// its tab changed.
void FollowDetailSwitch();

// The value dialog for a rate: title, description, value in KB/s in and out;
// IDOK or IDCANCEL.
int RunRateDialog(const CString& strTitle, const CString& strDescription, int* pnValue);
// The comment dialog; IDOK or IDCANCEL.
int RunCommentDialog(CString* pstrText);
// The folder picker starting at *pstrPath; IDOK or IDCANCEL.
int RunSelectFolderDialog(CString* pstrPath);

// Message box owned by the view (the main window is disabled while it shows),
// as the commands ask their questions.
int Ask(UINT nTextId, UINT nType);
// The same with a text made by the caller.
int Tell(const CString& strText, UINT nType);

}  // namespace listview
