// The add dialog's Files page: one list window over the whole client area, a
// row per file of the torrent, where the user selects rows and gives them a
// priority. OK writes the priorities into the download's file entries; Cancel
// drops them.
//
//     CBtFilesDlg dlg;
//     dlg.m_pDownload = download;            // its m_Files are the rows
//     dlg.SetTorrentInfo(torrentInfo);       // file sizes; lent, not owned
//     dlg.DoModal();
#pragma once

#include <afxwin.h>

#include "dialogs/CBtFilesWnd.h"

class CBtFilesDlg : public CDialog {
    DECLARE_DYNAMIC(CBtFilesDlg)
public:
    explicit CBtFilesDlg(CWnd* pParent = nullptr);

    vqvObjectSPtr<qvDownload> m_pDownload;
    CBtFilesWnd m_wndFiles;

    void SetTorrentInfo(const lt::torrent_info* pInfo);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnCommandOK();

    DECLARE_MESSAGE_MAP()
};
