// The create-torrent dialog: makes a classic (v1) .torrent from a file or a
// folder with trackers, web seeds, creator, comment, piece size and private
// flag, and writes it into the save folder. The dialog waits while the pieces
// are hashed (on several threads) and moves its progress bar piece by piece.
//
//     CCreateTorrentDlg dlg;                    // no parent window
//     if (dlg.DoModal() == IDOK && dlg.m_bSeed)
//         ... offer dlg.m_strResultPath for seeding from SourceParentFolder(dlg.m_strSource) ...
#pragma once

#include <afxwin.h>

#include <functional>
#include <string>
#include <vector>

class CCreateTorrentDlg : public CDialog {
    DECLARE_DYNAMIC(CCreateTorrentDlg)
public:
    explicit CCreateTorrentDlg(CWnd* pParent = nullptr);

    CWnd m_Progress;  // control 1065
    CString m_strSource;
    std::vector<CString> m_astrTrackers;
    std::vector<CString> m_astrWebSeeds;
    BOOL m_bSeed;
    BOOL m_bPrivate;
    int m_nPieceSizeIndex;
    CString m_strSaveFolder;
    CString m_strTorrentName;
    CString m_strResultPath;
    CString m_strComment;
    CString m_strCreator;

    void ParseTrackers();
    CString GetWebSeedsText() const;
    void SetWebSeedsText(const CString& text);

    // The engine's progress report while pieces are hashed.
    static void HashProgress(CCreateTorrentDlg* pDlg, int piece);
    // The file collection's filter: names beginning with "." are left out.
    static bool AddFilesFilter(const std::string& path);

    // ---- the arithmetic, texts and creation, usable without a window ----

    // The parts of a text cut at every ",", each without blanks at its ends;
    // empty parts are left out.
    static std::vector<CString> SplitCsv(const CString& text);
    // Bytes per piece for an entry of the Others page's list (0 and below: auto).
    static int PieceSizeForIndex(int index);
    // The .torrent's path: folder, "\" when missing, the name, and ".torrent"
    // unless the name already ends in ".torrent" (any case).
    static CString ResultFileName(const CString& saveFolder, const CString& name);
    // The folder that holds a source file or folder ("\" for one in the root):
    // where the seeding dialog finds the data of the new torrent.
    static CString SourceParentFolder(const CString& source);

    struct CreateParams {
        CString strSource;  // a device path, file or folder
        int nPieceSize = 262144;
        std::vector<CString> astrTrackers;
        std::vector<CString> astrWebSeeds;
        CString strCreator;
        CString strComment;
        BOOL bPrivate = FALSE;
    };
    // Builds the bencoded torrent. onPieceCount gets the number of pieces before
    // hashing starts, onPiece every hashed piece in order, on the calling
    // thread. FALSE with a reason in error.
    static BOOL CreateTorrent(const CreateParams& params, std::vector<char>& out, CString& error,
                              const std::function<void(int)>& onPieceCount = {},
                              const std::function<void(int)>& onPiece = {});
    // Writes the bytes to path, replacing any file there. FALSE with a reason.
    static BOOL WriteTorrentFile(const CString& path, const std::vector<char>& data, CString& error);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnSaveFolderClicked();
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSelectSaveFolder();
    afx_msg void OnAddComment();
    afx_msg void OnOthers();
    afx_msg void OnSelectSourceFile();
    afx_msg void OnSelectSourceFolder();
    afx_msg void OnAddWebSeeds();
    afx_msg void OnSetCreator();
    afx_msg void OnRun();

    DECLARE_MESSAGE_MAP()
};
