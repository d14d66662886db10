// The seeding dialog: confirms a .torrent whose data is already on the
// device, asks for the folder that holds the data, and prepares resume data
// so that the engine takes the files as complete.
//
//     CAddNewTorrentSeeding dlg;                // no parent window
//     dlg.m_strTorrentPath = path;
//     dlg.m_spDownload = download;              // a new, empty qvDownload
//     dlg.m_fnAccept = ...;                     // adds the download at OK
//     if (dlg.DoModal() == IDOK) ... dlg.m_strName ...
#pragma once

#include <afxwin.h>

#include <libtorrent/fwd.hpp>

#include <functional>
#include <memory>

#include "app/qvDownload.h"
#include "framework/vqvObject.h"

class CAddNewTorrentSeeding : public CDialog {
    DECLARE_DYNAMIC(CAddNewTorrentSeeding)
public:
    explicit CAddNewTorrentSeeding(CWnd* pParent = nullptr);
    ~CAddNewTorrentSeeding() override;

    vqvObjectSPtr<qvDownload> m_spDownload;
    CString m_strTorrentPath;
    CString m_strName;
    std::unique_ptr<lt::torrent_info> m_pTorrentInfo;
    CString m_strInfoHash;
    CString m_strSourceFolder;
    // Called by OnOK with the download filled, before the dialog closes (as the
    // add dialog's, CAddNewBtDownloadDlg::m_fnAccept).
    std::function<int(CWnd* pDialog, BOOL bTopOfQueue)> m_fnAccept;

    // The folder handed to the seed resume data: for one file the folder with
    // the file's path inside the torrent, for several files the folder alone.
    static CString SeedDataPath(const CString& sourceFolder, const qvDownload& download, int fileCount);

    // After a creation: the next seeding dialog for torrentPath starts in
    // folder (where the data is) instead of the last save folder, which is
    // where the .torrent went. One use; user-interface thread only.
    static void OfferSourceFolder(const CString& torrentPath, const CString& folder);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnFolderClicked();
    afx_msg void OnSelectFolder();

    DECLARE_MESSAGE_MAP()
};
