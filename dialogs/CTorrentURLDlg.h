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
#include <mutex>

class CTorrentURLDlg : public CDialog {
    DECLARE_DYNAMIC(CTorrentURLDlg)
public:
    explicit CTorrentURLDlg(CWnd* pParent = nullptr);
    ~CTorrentURLDlg() override;

    CString m_strUrl;
    CString m_strSaveFolder;
    CString m_strResultPath;
    CWnd m_Progress;  // control 1055
    // Written by the download thread as it ends, read by the dialog: atomic.
    std::atomic<BOOL> m_bRunning;
    BOOL m_bDone;
    std::atomic<BOOL> m_bThreadStarted;

    // From the download thread: the progress bar's range and position.
    void SetProgress(ULONG progress, ULONG maximum);
    // The file name the address names ("default.torrent" when none).
    static CString GetFileNameFromUrl(const CString& url);
    // The n-th choice of a name for a fetched file: name itself for 0, then
    // "stem (n).ext" (the number before the extension).
    static CString NumberedName(const CString& name, int n);
    // Makes an empty hidden file in folder for a fetch of name to write
    // into, under a name no other file has, and records it as a fetch under
    // way; its path, or empty with the last error set.
    static CString ReserveFetchPath(const CString& folder, const CString& name);
    // Removes a hidden file ReserveFetchPath made, with the transfer's partial
    // file beside it, and its record.
    static void ReleaseFetchPath(const CString& fetchPath);
    // Removes what a fetch under way when the program was ended left behind:
    // the recorded hidden file and the transfer's partial file beside it, and
    // nothing else. At start and before each fetch.
    static void RemoveFetchLeftovers();
    // Moves a fetched file to name in folder, or to the first free
    // NumberedName: a file already there is never replaced. The new path, or
    // empty with the last error set.
    static CString PlaceFetchedFile(const CString& fetched, const CString& folder, const CString& name);

    // Logs a failed fetch in one line: the code, the platform's text for it
    // and the cause in words when there is one.
    static void LogFailure(HRESULT hr, const CString& cause);

    void StartDownloadThread();
    static DWORD WINAPI DownloadThreadProc(LPVOID pParam);
    void DownloadWorker();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnRun();
    afx_msg void OnSelectFolder();
    afx_msg void OnSaveFolderClicked();

    DECLARE_MESSAGE_MAP()

private:
    // The user's cancel (Stop, or Yes to the question): stops a running
    // fetch, or discards one that finished while the question was open.
    void CancelFetch();

    std::atomic<int> m_nThreads{0};  // download threads still running
    // Whether the running fetch ends as done or as cancelled is decided once,
    // under this lock, by whichever of the download thread and the user comes
    // first; m_bDone changes only with it.
    enum FetchState { FETCH_IDLE, FETCH_RUNNING, FETCH_DONE, FETCH_CANCELLED };
    std::mutex m_FetchLock;
    FetchState m_nFetchState = FETCH_IDLE;
};

// Decodes %XX escapes and "+" of an address part and reads the bytes as UTF-8.
CString UrlUnescapeUtf8(const CString& text);
