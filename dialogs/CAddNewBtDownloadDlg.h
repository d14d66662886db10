// The add-torrent dialog: reads a .torrent through the engine, fills a new
// download with its identity, files, sizes and dates, and lets the user choose
// the save folder and the options of its pages (files, tracker login, comment,
// miscellaneous) before the view hands the download to the download manager.
//
//     CAddNewBtDownloadDlg dlg;                 // no parent window
//     dlg.m_strTorrentPath = path;
//     dlg.m_spDownload = download;              // a new, empty qvDownload
//     dlg.m_fnAccept = ...;                     // adds the download at OK
//     if (dlg.DoModal() == IDOK) ... dlg.m_strName, dlg.m_bTopOfQueue ...
//
// Everything else the user chose is in the download when DoModal returns IDOK.
#pragma once

#include <afxwin.h>

#include <libtorrent/fwd.hpp>

#include <functional>
#include <memory>

#include "app/qvDownload.h"
#include "framework/vqvObject.h"

class CAddNewBtDownloadDlg : public CDialog {
    DECLARE_DYNAMIC(CAddNewBtDownloadDlg)
public:
    explicit CAddNewBtDownloadDlg(CWnd* pParent = nullptr);
    ~CAddNewBtDownloadDlg() override;

    BOOL m_bTopOfQueue;                     // out: put the download first in the queue
    vqvObjectSPtr<qvDownload> m_spDownload; // in: the download to fill
    CString m_strTorrentPath;               // in: the .torrent file
    CString m_strName;                      // out: the torrent's name
    CString m_strComment;                   // the user's comment
    BOOL m_bSequential;
    CString m_strSaveFolder;                // exchanged with the folder line
    CString m_strInfoHash;                  // 40 lowercase hex digits
    std::unique_ptr<lt::torrent_info> m_pTorrentInfo;  // lent to the Files page
    // Set by the opener: called by OnOK once the download is filled, with the
    // queue choice, before the dialog closes, so that the dialog is gone only
    // once the add is made. IDOK closes the dialog as accepted, IDCANCEL as
    // refused (the opener has told the user why); any other result keeps it
    // open, so that another folder can be chosen. Without it OK just closes.
    std::function<int(CWnd* pDialog, BOOL bTopOfQueue)> m_fnAccept;

    // ---- the dialog's arithmetic and texts, shared with the seeding dialog ----

    // Reads a .torrent file; null with a user-readable reason in error when the
    // engine refuses it (missing, unreadable, not a torrent, too large).
    static std::unique_ptr<lt::torrent_info> LoadTorrent(const CString& path, CString& error);
    // Pieces counted for a file: size / piece length rounded to nearest, at least 1.
    static int PiecesForFile(INT64 size, int pieceLength);
    // Appends one file entry per file of the torrent; FALSE (and nothing more
    // appended) when the torrent has a piece length of 0.
    static BOOL FillFileEntries(qvDownload& download, const lt::torrent_info& info);
    // The storage mode the Miscellaneous page leaves: 1 sparse with skipped files,
    // else Torrents.dwAT (2 read as 0) with Reserve Space, else 2 compact.
    static DWORD StorageModeFor(BOOL hasSkippedFiles, BOOL reserveSpace, DWORD dwAT);
    // The folder the dialog opens with: the download's own, else the last save
    // folder when it exists, else the default save folder when it exists, else "\".
    static CString InitialSaveFolder(const CString& downloadFolder);
    // The text with a final "\" (unchanged when it already ends with one).
    static CString WithFinalBackslash(const CString& folder);
    // The torrent's name, comment and "created by" as wide text.
    static CString TorrentName(const lt::torrent_info& info);
    static CString InfoHashText(const lt::torrent_info& info);
    // Fills sizes, pieces, piece map and creation date of the download from the torrent.
    static void FillTorrentTotals(qvDownload& download, const lt::torrent_info& info);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

public:
    // Shared with the seeding dialog, whose controls are laid out alike.
    afx_msg void OnSize(UINT nType, int cx, int cy);

protected:
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnFolderClicked();
    afx_msg void OnTrackerLogin();
    afx_msg void OnMiscellaneous();
    afx_msg void OnFiles();
    afx_msg void OnSelectFolder();
    afx_msg void OnComment();

    DECLARE_MESSAGE_MAP()
};
