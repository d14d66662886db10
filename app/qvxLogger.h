// The logger, which every part of the program calls:
//   theApp.Log(LOG_INFO, L"Added %s", (LPCWSTR)name);                // outside texts as arguments,
//   theApp.LogResource(LOG_ERROR, IDS_LOG_URL_SEED, (LPCWSTR)url);  // never as the format
// It is a base of the application object (CQuorvelixApp), so the core logs
// through theApp without knowing the program's top above it: theApp, declared
// here, is the application object seen as its logger.
//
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
// (see the definition of the global objects, qvxGlobals.cpp).
#pragma once

#include <afxstr.h>
#include <afxwin.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

#include "app/qvxMessages.h"

// Characters of the shared line buffer, terminator included; a longer line is
// cut to LOG_BUFFER_SIZE - 1 characters.
#define LOG_BUFFER_SIZE 16380

// The line being logged. Only valid while theApp.m_LogLock is held.
extern WCHAR g_LogBuffer[LOG_BUFFER_SIZE];

class qvxLogger {
public:
    qvxLogger(const qvxLogger&) = delete;
    qvxLogger& operator=(const qvxLogger&) = delete;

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

protected:
    // Only the application object is a logger.
    qvxLogger();
    ~qvxLogger();

private:
    void LogFormattedV(int level, LPCWSTR pszFormat, va_list args);
    void DeliverLine(int level, LPCWSTR pszText);
    static bool PassesLevel(int level);

    std::atomic<HWND> m_hMainWnd{nullptr};

    // Records (UTF-16LE) the log file could not be opened for, written before
    // the next record it takes. Under m_LogLock.
    std::string m_PendingRecords;
    static constexpr size_t kMaxPendingBytes = 64 * 1024;

    // Set while theApp is alive; constant-initialised, so it can be read safely
    // before theApp's construction and after its destruction.
    static std::atomic<bool> s_bAlive;
};

// The one application object as its logger. It is built in its place among the
// global objects and destroyed after all of them, so that every global may log
// until it is gone.
extern qvxLogger& theApp;
