// What the Torrents screen (the list and its detail panes) needs of the program
// around it: the main view it draws into and the screen container that switches
// screens. The screens stand below the container, so they see it only through
// this interface, which the main frame hands them while it exists (and a test
// hands them as the frame would). Without a host every call does nothing: the
// screens then paint and answer input on their own, as tests drive them.
//
// Also the codes the screens share with the container: the screen indexes and
// the focus codes of the tab bars.
//
// User-interface thread only.
#pragma once

#include <afxwin.h>

// Screen indexes.
enum {
    SCREEN_HOME = 0,
    SCREEN_TORRENTS = 1,
    SCREEN_LOGS = 2,
    SCREEN_OPTIONS = 3,
};

// Focus codes of the tab bars.
enum {
    FOCUS_HOME_ICON = -13,
    FOCUS_TORRENTS_ICON = -12,
    FOCUS_PREV_TAB = -11,
    FOCUS_DETAIL_TITLE = -10,
    FOCUS_NEXT_TAB = -9,
    FOCUS_LOGS_ICON = -8,
    FOCUS_OPTIONS_ICON = -7,
};

class qvxScreenHost {
public:
    // The main view's window, or null while there is none.
    virtual CWnd* GetMainView() = 0;
    // The main view lays the current screen out again (nothing without a view).
    virtual void RelayoutMainView() = 0;
    // Makes screen nScreen (SCREEN_...) the current one.
    virtual void SetCurrentScreen(int nScreen) = 0;
    // What the Torrents screen shows has changed (the detail view opened or
    // closed, or its tab): the container moves the shared scroll bar along.
    virtual void FollowTorrentsView() = 0;

protected:
    ~qvxScreenHost() = default;
};

// The host the screens use from now on; null takes it away.
void SetScreenHost(qvxScreenHost* pHost);
// The host, or null.
qvxScreenHost* GetScreenHost();
