/*
 * Confirms a .torrent whose data is already on the device and readies the download for seeding,
 * using the add dialog's static helpers to load the torrent and fill its files, name, hash and
 * totals. OnInitDialog takes the source folder from a one-use offer left by OfferSourceFolder in
 * two file-scope strings when it names the same torrent and the folder exists, else from the add
 * dialog's initial save folder. OnInitDialog and OnSelectFolder keep the folder line,
 * m_strSourceFolder and the download's save path equal. OnOK builds seed resume data for that
 * folder and passes the download to m_fnAccept with top of queue set, closing on its IDOK or
 * IDCANCEL.
 */
#include "dialogs/CAddNewTorrentSeeding.h"

#include <libtorrent/torrent_info.hpp>

#include "app/qvxOptions.h"
#include "dialogs/CAddNewBtDownloadDlg.h"
#include "dialogs/CAddNewBtDownloadDlg_Common.h"
#include "framework/qvBase64Coder.h"
#include "framework/qvLayout.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CAddNewTorrentSeeding, CDialog)

BEGIN_MESSAGE_MAP(CAddNewTorrentSeeding, CDialog)
    ON_WM_SIZE()
    ON_WM_INITMENUPOPUP()
    ON_STN_CLICKED(1007, &CAddNewTorrentSeeding::OnFolderClicked)
    ON_COMMAND(32869, &CAddNewTorrentSeeding::OnSelectFolder)
END_MESSAGE_MAP()

namespace {

// The folder offered by OfferSourceFolder, and the torrent it is for.
CString g_strOfferedTorrent;
// Each OnInitDialog that gets past the load check clears both strings, whether they matched or
// not.
CString g_strOfferedFolder;

}  // namespace

void CAddNewTorrentSeeding::OfferSourceFolder(const CString& torrentPath, const CString& folder)
{
    g_strOfferedTorrent = torrentPath;
    g_strOfferedFolder = folder;
}

CAddNewTorrentSeeding::CAddNewTorrentSeeding(CWnd* pParent) : CDialog(IDD_SEEDTORRENT, pParent) {}

CAddNewTorrentSeeding::~CAddNewTorrentSeeding() = default;

// sourceFolder must already end in a backslash, as OnOK makes it: "\Data\" with the one file
// "a.iso" gives "\Data\a.iso".
CString CAddNewTorrentSeeding::SeedDataPath(const CString& sourceFolder, const qvDownload& download, int fileCount)
{
    if (fileCount == 1 && !download.m_Files.empty()) {
        CString path;
        path.Format(L"%s%s", (LPCWSTR)sourceFolder, (LPCWSTR)download.m_Files.front().m_strPath);
        return path;
    }
    return sourceFolder;
}

BOOL CAddNewTorrentSeeding::OnInitDialog()
{
    CDialog::OnInitDialog();
    qvadd::SetDialogFonts(this, 2, {1004, 1006, 1005, 1007});

    CString error;
    m_pTorrentInfo = CAddNewBtDownloadDlg::LoadTorrent(m_strTorrentPath, error);
    // A refused .torrent or a missing download ends the dialog as cancelled, after the user is
    // shown the path and the engine's reason.
    if (!m_pTorrentInfo || !m_spDownload) {
        CString format, text;
        format.LoadString(IDS_TORRENT_FILE_UNREADABLE);
        text.Format(format, (LPCWSTR)m_strTorrentPath, (LPCWSTR)error);
        MessageBox(text, nullptr, MB_OK | MB_ICONERROR);
        EndDialog(IDCANCEL);
        return FALSE;
    }
    if (!CAddNewBtDownloadDlg::FillFileEntries(*m_spDownload, *m_pTorrentInfo))
        return FALSE;

    m_strName = CAddNewBtDownloadDlg::TorrentName(*m_pTorrentInfo);
    m_strInfoHash = CAddNewBtDownloadDlg::InfoHashText(*m_pTorrentInfo);
    SetDlgItemText(1005, m_strName);

    // The download's own folder is not looked at: the data is where the user
    // keeps it, or, for a torrent just created, where it was made from.
    const bool offered = !g_strOfferedTorrent.IsEmpty() && g_strOfferedTorrent == m_strTorrentPath &&
                         GetFileAttributesW(g_strOfferedFolder) != INVALID_FILE_ATTRIBUTES;
    m_strSourceFolder = offered ? g_strOfferedFolder : CAddNewBtDownloadDlg::InitialSaveFolder(CString());
    // The offer is spent here whether it was used or not, so a later dialog for the same torrent
    // starts from the save folders.
    g_strOfferedTorrent.Empty();
    g_strOfferedFolder.Empty();
    m_spDownload->m_strSavePath = m_strSourceFolder;
    SetDlgItemText(1007, m_strSourceFolder);

    // The bar's result is the return value, so the focus goes to the first control only when the
    // bar was made.
    return qvadd::CreateSoftKeyBar(this, 103);
}

void CAddNewTorrentSeeding::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    AlignControls(m_hWnd, ALIGN_LEFT, 1, 1004, 1005);
    FitControlsToWidth(m_hWnd, 2, 1005, 1007);
}

void CAddNewTorrentSeeding::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CDialog::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (nIndex != ID_SOFTKEY_MENU)
        return;
    while (pPopupMenu->GetMenuItemCount() > 0)
        pPopupMenu->RemoveMenu(0, MF_BYPOSITION);
    pPopupMenu->AppendMenu(MF_STRING, 32869, qvBase64Coder::LoadEncodedString(2033));
    pPopupMenu->AppendMenu(MF_SEPARATOR, 0, static_cast<LPCWSTR>(nullptr));
    CString ok;
    ok.LoadString(IDS_OK);
    pPopupMenu->AppendMenu(MF_STRING, IDOK, ok);
}

void CAddNewTorrentSeeding::OnFolderClicked()
{
    OnSelectFolder();
}

void CAddNewTorrentSeeding::OnSelectFolder()
{
    CString chosen;
    if (qvadd::PickFolder(m_strSourceFolder, chosen)) {
        m_strSourceFolder = chosen;
        // A picked folder also becomes the last save folder. A cancelled pick keeps the folder as
        // it was, but the line and the download are still rewritten.
        g_Options.strLastSavePath = chosen;
    }
    SetDlgItemText(1007, m_strSourceFolder);
    if (m_spDownload)
        m_spDownload->m_strSavePath = m_strSourceFolder;
}

void CAddNewTorrentSeeding::OnOK()
{
    if (!m_pTorrentInfo || !m_spDownload) {
        EndDialog(IDCANCEL);
        return;
    }
    CString folder;
    // The line is read, not m_strSourceFolder, though both hold the same text. The final backslash
    // lets SeedDataPath join a file name straight on.
    GetDlgItemText(1007, folder);
    folder = CAddNewBtDownloadDlg::WithFinalBackslash(folder);
    m_spDownload->m_strSavePath = folder;
    m_spDownload->m_strName = CAddNewBtDownloadDlg::TorrentName(*m_pTorrentInfo);
    m_spDownload->m_strInfoHash = m_strInfoHash;
    // An OK after a refusal fills the download again.
    m_spDownload->m_PieceMap.clear();
    CAddNewBtDownloadDlg::FillTorrentTotals(*m_spDownload, *m_pTorrentInfo);

    int files = m_pTorrentInfo->num_files();
    if (files == 0) {
        EndDialog(IDCANCEL);
        return;
    }
    // Cleared so that each OK builds the resume data from empty.
    m_spDownload->m_ResumeData.clear();
    m_spDownload->BuildSeedResumeData(*m_pTorrentInfo, SeedDataPath(folder, *m_spDownload, files));
    const int result = m_fnAccept ? m_fnAccept(this, TRUE) : IDOK;
    if (result == IDOK || result == IDCANCEL)
        EndDialog(result);
}
