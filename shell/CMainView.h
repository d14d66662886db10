// The main view: the one child window of the frame, the single drawing surface
// and input sink of the whole user interface. It hands paints, sizes, pen, keys,
// scrolling, menus and commands to the screen container g_Skin, which routes them
// to the current screen or pane, and runs the add-torrent sequence.
//
// g_pMainView points at the view while its window may be used; it is cleared when
// the view is destroyed. Screens use it to reach the window (invalidate, the
// scroll bar, OnSize with RELAYOUT_REQUEST, sending WM_QVX_ADDTORRENT).
#pragma once

#include <afxwin.h>

#include "app/qvxDownloads.h"

// The size type screens pass to CMainView::OnSize to have the current screen laid
// out again (the base size handling is skipped).
#define RELAYOUT_REQUEST 1961

class CMainView;
extern CMainView* g_pMainView;

class CMainView : public CWnd {
    DECLARE_DYNCREATE(CMainView)
public:
    CMainView();
    ~CMainView() override;

    BOOL DestroyWindow() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);

    // The add dialog for a .torrent path. Kind 0 downloads, any other seeds. IDOK
    // once the download is added (AcceptAdd); then the name and the queue flag
    // come back.
    static INT_PTR RunAddDialog(int nKind, const CString& strPath, vqvObjectSPtr<qvDownload> spDownload,
                                CString& strName, BOOL& bTopOfQueue);
    // The add confirmed in a dialog (pOwner owns the messages): the download goes
    // to the manager, which lists it and saves the list. IDOK when added; 0 when
    // a listed download keeps its data where this one's would go (the user was
    // told, and may choose another folder); IDCANCEL when refused for good (told
    // when there is a cause to tell).
    static int AcceptAdd(CWnd* pOwner, int nKind, const CString& strPath, vqvObjectSPtr<qvDownload> spDownload,
                         BOOL bTopOfQueue);

    // Tests stand in for the add dialogs with a function of RunAddDialog's shape.
    typedef INT_PTR (*AddDialogFn)(int, const CString&, vqvObjectSPtr<qvDownload>, CString&, BOOL&);
    static AddDialogFn s_pfnAddDialogForTests;

    DWORD m_dwLastColorTick;

    // How the download manager's threads reach the view: registered while the
    // view's window exists.
    class ViewHook : public qvxViewHook {
    public:
        explicit ViewHook(CMainView* pView) : m_pView(pView) {}
        void Invalidate() override;
        void BeginWaitCursor() override;
        void EndWaitCursor() override;
        void Tell(const CString& text) override;

    private:
        CMainView* m_pView;
    };
    ViewHook m_Hook{this};

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnExit();
    afx_msg LRESULT OnLogMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddTorrent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRefreshMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTellMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnViewCommand(UINT nID);
    afx_msg void OnSortCommand(UINT nID);
    afx_msg void OnDownloadsCommand(UINT nID);
    afx_msg void OnDetailsCommand(UINT nID);
    afx_msg void OnCloseDetail();
    afx_msg void OnMoveStorage();
    afx_msg void OnComment();
    afx_msg void OnSetUploadLimit();
    afx_msg void OnSetDownloadLimit();
    afx_msg void OnFilesCommand(UINT nID);
    afx_msg void OnFilterCommand(UINT nID);
    afx_msg void OnPeersSortCommand(UINT nID);
    afx_msg void OnLogsCommand(UINT nID);
    afx_msg void OnForceReannounce();
    afx_msg void OnClearLogs();
    afx_msg void OnToggleVerbose();
    afx_msg void OnQueueCommand(UINT nID);
    afx_msg void OnTrackerLogin();
    afx_msg void OnFileNew();
    afx_msg void OnHelpPage();
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

    DECLARE_MESSAGE_MAP()

private:
    // The stop request and the "Shutdown" line, once for the view's end.
    void EndOfView();
    bool m_bEnded = false;
};
