// The main frame: the program's one top-level window (window class "AfxQVX3",
// by which a second start finds it). It holds the soft-key bar (menu bar 128) and
// the one view, takes over a second start's command line (WM_COPYDATA), forwards
// log lines to the view, answers the help key and turns the close request into
// the download manager's stop request.
#pragma once

#include <afxext.h>
#include <afxwin.h>

#include <deque>

#include "shell/CMainView.h"

// The window class of the main frame, by which a second start finds the first.
#define QVX_FRAME_CLASS L"AfxQVX3"

// The registered number of "SH_UIMETRIC_CHANGE", which the frame answers (0
// until the application object's start-up registers it).
extern UINT g_uSHUIMetricChange;

// The shell's execute operation (document, browser, mail, a program); not checked.
void LaunchShellDocument(LPCWSTR pszFile, LPCWSTR pszParameters, HWND hOwner, int nShow);

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // Opens the add dialog for a .torrent path given as the shell passes it (in
    // double quotes): the first character is dropped and the text is cut before
    // its last double quote; the rest must contain ".torrent" (exact case).
    void OpenTorrentArgument(LPCWSTR pszArgument);
    // What OpenTorrentArgument takes out of an argument; empty when nothing.
    static CString ParseTorrentArgument(LPCWSTR pszArgument);
    // What the user is told of a path OpenTorrentArgument took that lies outside
    // the device's files; empty for a path on the device. A start turns every
    // path beneath the device root into a device path, which begins with '\';
    // one it cannot place there it passes on as it was given.
    static CString OutsideDeviceMessage(const CString& path);
    // Opens the help page shipped beside the program in the help viewer: the
    // help key, Home's Help row and the Help menu item all lead there.
    static void ShowHelpPage();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CCommandBar m_wndCommandBar;
    CMainView m_wndView;
    HWND m_hMenuBar = nullptr;

private:
    // Command lines handed over by second starts, waiting for the program to be
    // free of modal windows and menus (see OpenHandedOver).
    std::deque<CString> m_HandedOver;
    bool m_bOpeningHandedOver = false;
    void OpenHandedOver();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg LRESULT OnLogMessage(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
    afx_msg LRESULT OnHandedOverArgument(WPARAM wParam, LPARAM lParam);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);

    DECLARE_MESSAGE_MAP()
};
