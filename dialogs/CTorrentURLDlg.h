// The add-by-URL dialog: fetches a .torrent from a web address into a folder
// on a thread of its own, with a progress bar, a cancel and a time limit. It
// always ends with IDOK; the opener looks at m_bDone.
//
//     CTorrentURLDlg dlg;                       // no parent window
//     dlg.DoModal();
//     if (dlg.m_bDone) ... add dlg.m_strResultPath as a download ...
//
// The object must outlive its download thread; the destructor asks the
// thread to stop and waits for it.
#pragma once

#include <afxwin.h>

#include <atomic>

class CTorrentURLDlg : public CDialog {
    DECLARE_DYNAMIC(CTorrentURLDlg)
public:
    explicit CTorrentURLDlg(CWnd* pParent = nullptr);
    ~CTorrentURLDlg() override;

    CString m_strUrl;
    CString m_strSaveFolder;
    CString m_strResultPath;
    CWnd m_Progress;  // control 1055
    BOOL m_bRunning;
    BOOL m_bDone;
    BOOL m_bThreadStarted;

    // From the download thread: the progress bar's range and position.
    void SetProgress(ULONG progress, ULONG maximum);
    // The file name the address names ("default.torrent" when none).
    static CString GetFileNameFromUrl(const CString& url);

    void StartDownloadThread();
    static DWORD WINAPI DownloadThreadProc(LPVOID pParam);
    void DownloadWorker();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnRun();
    afx_msg void OnSelectFolder();
    afx_msg void OnSaveFolderClicked();

    DECLARE_MESSAGE_MAP()

private:
    std::atomic<int> m_nThreads{0};  // download threads still running
};

// Decodes %XX escapes and "+" of an address part and reads the bytes as UTF-8.
CString UrlUnescapeUtf8(const CString& text);
