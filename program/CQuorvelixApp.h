// The application object: start-up (InitInstance: sockets, registry root, the
// .torrent association, the settings, the main frame) and the end (ExitInstance
// saves the settings), the About box and the two shell launches. The program's
// entry routine, AfxWinMain, hands a second start's command line to the instance
// already running.
//
// The logger, which every part of the program calls, is a base of the
// application object (app/qvxLogger.h): theApp, declared there, is this object
// seen as its logger, and theQuorvelixApp, declared here, the whole of it.
#pragma once

#include <afxstr.h>
#include <afxwin.h>
#include <windows.h>

#include "app/qvxLogger.h"

class CQuorvelixApp : public CWinApp, public qvxLogger {
public:
    CQuorvelixApp() = default;
    ~CQuorvelixApp() override = default;

    // ---- start-up and the end ----
    BOOL InitInstance() override;
    // Saves the settings when they were loaded, then the base class's end.
    int ExitInstance() override;
    // Writes the .torrent association under HKEY_CLASSES_ROOT unless it already
    // names this program; true when it wrote it.
    bool RegisterShellAssociation();
    // The command line as the program was given it (without the program's name).
    CString GetCommandLineText();
    // The About box, modal.
    afx_msg void OnAppAbout();

    // ---- shell launches (results not checked) ----
    // The url in the browser.
    static void OpenUrl(CString url);
    // A new mail to the address, subject "Quorvelix Info".
    static void ComposeMail(CString address);

    // True once InitInstance has loaded the settings (so the end may save them).
    BOOL m_bOptionsLoaded = FALSE;

    CQuorvelixApp(const CQuorvelixApp&) = delete;
    CQuorvelixApp& operator=(const CQuorvelixApp&) = delete;

private:
    DECLARE_MESSAGE_MAP()
};

// True when the screen's horizontal resolution is above 96 DPI; measured once.
bool IsHighDpi();

// The one application object (theApp is the same object as its logger). It is
// built in its place among the global objects and destroyed after all of them,
// so that every global may log until it is gone (program/qvxGlobals.cpp).
extern CQuorvelixApp& theQuorvelixApp;
