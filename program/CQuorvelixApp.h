// The application object, theApp: start-up (InitInstance: sockets, registry root,
// the .torrent association, the settings, the main frame) and the end (ExitInstance
// saves the settings), the About box, the two shell launches, and the logger, which
// every part of the program calls. The program's entry routine, AfxWinMain, hands a
// second start's command line to the instance already running.
//
// The logger:
//   theApp.Log(LOG_INFO, L"Added %s", (LPCWSTR)name);   // outside texts as arguments,
//   theApp.LogResource(LOG_ERROR, 3005, (LPCWSTR)url);  // never as the format
// A line passes the level filter (LOG_DEBUG needs General.bDebug, LOG_TRACE
// General.bDebugLog), is formatted into the shared buffer g_LogBuffer, posted to
// the main window as WM_QVX_LOGLINE (when there is one) and, with
// General.bDebugLog, appended to the log file Quorvelix3.log in the data folder
// (UTF-16LE with a byte-order mark, "[hh:mm:ss] " time stamps with
// General.bShowTimeStamp, started afresh once it outgrows General.dwMaxLogSize).
// Any thread may log; m_LogLock serialises whole lines. Take it inside other
// locks, never the other way round.
//
// The logger works without a window (nothing is posted then) and never touches
// a destroyed application object: lines logged before theApp is constructed or
// after it is destroyed are dropped. theApp is the last global object to go, so
// the download manager's "Shutdown" and the settings' last save are logged
// (program/qvxGlobals.cpp).
#pragma once

#include <afxstr.h>
#include <afxwin.h>
#include <windows.h>

#include <atomic>
#include <mutex>

#include "app/qvxMessages.h"

// Characters of the shared line buffer, terminator included; a longer line is
// cut to LOG_BUFFER_SIZE - 1 characters.
#define LOG_BUFFER_SIZE 16380

// The line being logged. Only valid while theApp.m_LogLock is held.
extern WCHAR g_LogBuffer[LOG_BUFFER_SIZE];

// The window class of the main frame, by which a second start finds the first.
#define QVX_FRAME_CLASS L"AfxQVX3"

class CQuorvelixApp : public CWinApp {
public:
    CQuorvelixApp();
    ~CQuorvelixApp() override;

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

    // One line, formatted with the platform's printf rules.
    void Log(int level, LPCWSTR pszFormat, ...);
    // One line whose format is string nID of the string table (an unknown id gives
    // an empty format). A format containing "%1" takes its arguments by number
    // (%1, %2, ... with optional !printf-spec!, FormatMessageW's rules); any other
    // format takes them with printf rules.
    void LogResource(int level, UINT nID, ...);
    // Posts WM_QVX_LOGLINE with a heap copy of the text to the main window when
    // there is one. The copy is freed at once when the post fails.
    void PostLogLine(int level, LPCWSTR pszText);
    // Appends one record to the log file.
    void WriteLogFile(LPCWSTR pszText);

    // The window that receives log lines: the main frame sets it once it exists
    // and clears it when it is destroyed. Any thread may read it.
    void SetMainWindowHandle(HWND hWnd) { m_hMainWnd.store(hWnd); }
    HWND GetMainWindowHandle() const { return m_hMainWnd.load(); }

    // Held for the whole handling of one line: formatting, posting and writing.
    std::recursive_mutex m_LogLock;

private:
    void LogFormattedV(int level, LPCWSTR pszFormat, va_list args);
    void DeliverLine(int level, LPCWSTR pszText);
    static bool PassesLevel(int level);

    std::atomic<HWND> m_hMainWnd{nullptr};

    // Set while theApp is alive; constant-initialised, so it can be read safely
    // before theApp's construction and after its destruction.
    static std::atomic<bool> s_bAlive;

    DECLARE_MESSAGE_MAP()
};

// The shell's execute operation (document, browser, mail, a program); not checked.
void LaunchShellDocument(LPCWSTR pszFile, LPCWSTR pszParameters, HWND hOwner, int nShow);

// True when the screen's horizontal resolution is above 96 DPI; measured once.
bool IsHighDpi();

// The registered number of "SH_UIMETRIC_CHANGE" (0 until InitInstance registers it).
extern UINT g_uSHUIMetricChange;

// The one application object. It is built in its place among the global objects
// and destroyed after all of them, so that every global may log until it is gone
// (program/qvxGlobals.cpp).
extern CQuorvelixApp& theApp;
