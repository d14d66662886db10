/*
 * Loads a torrent file from a device path, fills the shared download record `m_spDownload` with
 * what the torrent holds, and lets the user adjust the save folder, options, files and a comment
 * before passing the record on. `OnInitDialog` loads the torrent into `m_pTorrentInfo` and adds
 * the file entries, name, info hash and first save folder. `OnOK` completes the record with
 * totals, the piece map, the comment and the options, then calls `m_fnAccept`. The sub-dialogs
 * edit either the same record or this dialog's own fields, which `OnOK` copies over.
 * `m_strTorrentPath` and `m_spDownload` must be set before the dialog opens.
 */
#include "dialogs/CAddNewBtDownloadDlg.h"

#include <libtorrent/error_code.hpp>
#include <libtorrent/torrent_info.hpp>

#include <ctime>

#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "dialogs/CAddNewBtDownloadDlg_Common.h"
#include "dialogs/CBtFilesDlg.h"
#include "dialogs/CBtMiscDlg.h"
#include "dialogs/CBtTrackerPasswordDlg.h"
#include "dialogs/CCommentDlg.h"
#include "framework/qvLayout.h"
#include "framework/qvUtils.h"
#include "qvxdevice.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CAddNewBtDownloadDlg, CDialog)

BEGIN_MESSAGE_MAP(CAddNewBtDownloadDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_INITMENUPOPUP()
    ON_STN_CLICKED(1007, &CAddNewBtDownloadDlg::OnFolderClicked)
    ON_COMMAND(32779, &CAddNewBtDownloadDlg::OnTrackerLogin)
    ON_COMMAND(32780, &CAddNewBtDownloadDlg::OnMiscellaneous)
    ON_COMMAND(32778, &CAddNewBtDownloadDlg::OnFiles)
    ON_COMMAND(32781, &CAddNewBtDownloadDlg::OnSelectFolder)
    ON_COMMAND(32824, &CAddNewBtDownloadDlg::OnComment)
END_MESSAGE_MAP()

CAddNewBtDownloadDlg::CAddNewBtDownloadDlg(CWnd* pParent)
    : CDialog(IDD_ADDTORRENT, pParent), m_bTopOfQueue(0), m_bSequential(0)
{
}

CAddNewBtDownloadDlg::~CAddNewBtDownloadDlg() = default;

// Returns null and sets `error` in three cases: the path does not map to a host path, the engine
// rejects the file (giving the error code's message or the exception text), or the torrent lists
// no files. Otherwise the caller owns the result.
std::unique_ptr<lt::torrent_info> CAddNewBtDownloadDlg::LoadTorrent(const CString& path, CString& error)
{
    std::string host = DeviceToHostPath(path);
    if (host.empty()) {
        error.LoadString(IDS_TORRENT_FILE_OUTSIDE_DEVICE);
        return nullptr;
    }
    // The engine's limits (file size, pieces, nesting, tokens) guard hostile files.
    lt::load_torrent_limits limits;
    std::unique_ptr<lt::torrent_info> info;
    try {
        info = std::make_unique<lt::torrent_info>(host, limits);
    } catch (const lt::system_error& e) {
        error = CString(Utf8ToWString(e.code().message().c_str()).c_str());
        return nullptr;
    } catch (const std::exception& e) {
        error = CString(Utf8ToWString(e.what()).c_str());
        return nullptr;
    }
    if (info->num_files() <= 0) {
        error.LoadString(IDS_TORRENT_NO_FILES);
        return nullptr;
    }
    return info;
}

// Divides and rounds to the nearest whole number, with a floor of 1. A 1.5 MiB file with 1 MiB
// pieces gives 1.5 + 0.5 = 2, and a 0.4 MiB file gives 0.9, which truncates to 0 and so becomes 1.
// The result comes from the size alone, not from the pieces the file actually spans.
int CAddNewBtDownloadDlg::PiecesForFile(INT64 size, int pieceLength)
{
    int n = static_cast<int>(static_cast<double>(size) / static_cast<double>(pieceLength) + 0.5);
    return n == 0 ? 1 : n;
}

// Appends one entry per file to `download.m_Files`, converting '/' to '\\'. Each entry starts with
// priority 3, unchecked and nothing done. A zero piece length returns FALSE before the division in
// `PiecesForFile`.
BOOL CAddNewBtDownloadDlg::FillFileEntries(qvDownload& download, const lt::torrent_info& info)
{
    const lt::file_storage& fs = info.files();
    for (lt::file_index_t i : fs.file_range()) {
        if (info.piece_length() == 0)
            return FALSE;
        DownloadFileEntry entry;
        CString path(Utf8ToWString(fs.file_path(i).c_str()).c_str());
        path.Replace(L'/', L'\\');
        entry.m_strPath = path;
        entry.m_nSize = fs.file_size(i);
        entry.m_nDone = 0;
        entry.m_nPieces = PiecesForFile(entry.m_nSize, info.piece_length());
        entry.m_nPiecesDone = 0;
        entry.m_nIndex = static_cast<int>(i);
        entry.m_nPriority = 3;
        entry.m_bChecked = 0;
        download.m_Files.push_back(entry);
    }
    return TRUE;
}

// Skipped files force mode 1. If space is to be reserved, `dwAT` is used, except that 2 becomes 0.
// Otherwise the mode is 2. For example, reserve with `dwAT` 2 gives 0, and reserve with `dwAT` 1
// gives 1. `OnMiscellaneous` reads any mode other than 2 as "reserve space".
DWORD CAddNewBtDownloadDlg::StorageModeFor(BOOL hasSkippedFiles, BOOL reserveSpace, DWORD dwAT)
{
    if (hasSkippedFiles)
        return 1;
    if (reserveSpace)
        return dwAT == 2 ? 0 : dwAT;
    return 2;
}

// Tries the download's own folder first, then the last folder picked, then the configured save
// path, taking each of the last two only if it exists. It falls back to the root.
CString CAddNewBtDownloadDlg::InitialSaveFolder(const CString& downloadFolder)
{
    if (!downloadFolder.IsEmpty())
        return downloadFolder;
    if (GetFileAttributesW(g_Options.strLastSavePath) != INVALID_FILE_ATTRIBUTES)
        return g_Options.strLastSavePath;
    if (GetFileAttributesW(g_Options.strSavePath) != INVALID_FILE_ATTRIBUTES)
        return g_Options.strSavePath;
    return L"\\";
}

// An empty string becomes "\\", and "\\Storage" becomes "\\Storage\\". A folder that already ends
// in a backslash is returned unchanged.
CString CAddNewBtDownloadDlg::WithFinalBackslash(const CString& folder)
{
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\')
        return folder + L"\\";
    return folder;
}

CString CAddNewBtDownloadDlg::TorrentName(const lt::torrent_info& info)
{
    return CString(Utf8ToWString(info.name().c_str()).c_str());
}

CString CAddNewBtDownloadDlg::InfoHashText(const lt::torrent_info& info)
{
    // `get_best` yields one 20-byte hash even for a torrent carrying more than one, and
    // `InfoHashToHex` reads those bytes straight from `data()`.
    lt::sha1_hash hash = info.info_hashes().get_best();
    return qvxDownloads::InfoHashToHex(reinterpret_cast<const BYTE*>(hash.data()));
}

void CAddNewBtDownloadDlg::FillTorrentTotals(qvDownload& download, const lt::torrent_info& info)
{
    download.m_nTotalSize = info.total_size();
    download.m_nNumPieces = info.num_pieces();
    download.m_nPieceLength = info.piece_length();
    // Appends one zero per piece rather than resizing, so the caller must clear `m_PieceMap`
    // first, as `OnOK` does.
    download.m_PieceMap.insert(download.m_PieceMap.end(), static_cast<size_t>(info.num_pieces()), 0);
    // A torrent without a creation date keeps the download's empty date.
    std::time_t created = info.creation_date();
    if (created != 0) {
        struct tm t {};
        // The creation date is converted as UTC.
        if (gmtime_r(&created, &t)) {
            TmToSystemTime(download.m_CreationDate, t);
            download.m_CreationDate.wMilliseconds = 0;
        }
    }
}

void CAddNewBtDownloadDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1007, m_strSaveFolder);
}

BOOL CAddNewBtDownloadDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    qvadd::SetDialogFonts(this, 2, {1004, 1006, 1005, 1007});

    CString error;
    m_pTorrentInfo = LoadTorrent(m_strTorrentPath, error);
    // A missing download record is reported with the same unreadable-file message, and the dialog
    // ends with IDCANCEL.
    if (!m_pTorrentInfo || !m_spDownload) {
        CString format, text;
        format.LoadString(IDS_TORRENT_FILE_UNREADABLE);
        text.Format(format, (LPCWSTR)m_strTorrentPath, (LPCWSTR)error);
        MessageBox(text, nullptr, MB_OK | MB_ICONERROR);
        EndDialog(IDCANCEL);
        return FALSE;
    }
    if (!FillFileEntries(*m_spDownload, *m_pTorrentInfo))
        return FALSE;

    m_strName = TorrentName(*m_pTorrentInfo);
    m_strInfoHash = InfoHashText(*m_pTorrentInfo);
    SetDlgItemText(1005, m_strName);

    // The save folder chosen here is written back at once, so the record has a path even if OK is
    // never pressed.
    m_strSaveFolder = InitialSaveFolder(m_spDownload->m_strSavePath);
    m_spDownload->m_strSavePath = m_strSaveFolder;
    SetDlgItemText(1007, m_strSaveFolder);

    return qvadd::CreateSoftKeyBar(this, 103);
}

void CAddNewBtDownloadDlg::OnOK()
{
    if (!m_pTorrentInfo || !m_spDownload) {
        EndDialog(IDCANCEL);
        return;
    }
    UpdateData(TRUE);
    CString folder;
    // The text is read from the control itself, so a folder typed by hand is kept; it always ends
    // in a backslash.
    GetDlgItemText(1007, folder);
    m_spDownload->m_strSavePath = WithFinalBackslash(folder);

    m_spDownload->m_strName = TorrentName(*m_pTorrentInfo);
    m_spDownload->m_strInfoHash = m_strInfoHash;
    CString torrentComment(Utf8ToWString(m_pTorrentInfo->comment().c_str()).c_str());
    // The " ... " separator is written even when both comments are empty.
    m_spDownload->m_strComment.Format(L"%s ... %s", (LPCWSTR)torrentComment, (LPCWSTR)m_strComment);
    // An OK after a refusal fills the download again.
    m_spDownload->m_PieceMap.clear();
    FillTorrentTotals(*m_spDownload, *m_pTorrentInfo);
    m_spDownload->m_bSequential = m_bSequential;
    m_spDownload->m_strCreatedBy = CString(Utf8ToWString(m_pTorrentInfo->creator().c_str()).c_str());
    // Without a callback the dialog accepts at once. A callback result other than IDOK or IDCANCEL
    // leaves the dialog open for another try.
    const int result = m_fnAccept ? m_fnAccept(this, m_bTopOfQueue) : IDOK;
    if (result == IDOK || result == IDCANCEL)
        EndDialog(result);
}

void CAddNewBtDownloadDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Rerun on every resize so the controls follow the dialog's new width.
    AlignControls(m_hWnd, ALIGN_LEFT, 1, 1004, 1005);
    FitControlsToWidth(m_hWnd, 2, 1005, 1007);
}

void CAddNewBtDownloadDlg::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CDialog::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    // Only the soft-key popup is filled, from the add-torrent menu.
    if (nIndex == ID_SOFTKEY_MENU)
        qvadd::FillEmptyPopup(pPopupMenu, IDR_MENU_ADDTORRENT);
}

void CAddNewBtDownloadDlg::OnFolderClicked()
{
    OnSelectFolder();
}

void CAddNewBtDownloadDlg::OnTrackerLogin()
{
    CBtTrackerPasswordDlg dlg;
    dlg.m_spDownload = m_spDownload;
    dlg.DoModal();
}

void CAddNewBtDownloadDlg::OnMiscellaneous()
{
    if (!m_spDownload)
        return;
    CBtMiscDlg dlg;
    // The misc dialog shows reserve space as on for any storage mode other than 2; its choice is
    // mapped back through `StorageModeFor`.
    dlg.m_bReserveSpace = m_spDownload->m_dwStorageMode != 2 ? 1 : 0;
    dlg.m_bTopOfQueue = m_bTopOfQueue;
    dlg.m_bSequential = m_bSequential;
    if (dlg.DoModal() != IDOK)
        return;
    m_spDownload->m_dwStorageMode =
        StorageModeFor(m_spDownload->HasSkippedFiles(), dlg.m_bReserveSpace, g_Options.dwAT);
    m_bTopOfQueue = dlg.m_bTopOfQueue;
    m_bSequential = dlg.m_bSequential;
}

void CAddNewBtDownloadDlg::OnFiles()
{
    if (!m_spDownload || !m_pTorrentInfo)
        return;
    CBtFilesDlg dlg;
    dlg.m_pDownload = m_spDownload;
    dlg.SetTorrentInfo(m_pTorrentInfo.get());
    dlg.DoModal();
}

void CAddNewBtDownloadDlg::OnSelectFolder()
{
    // Pulls any typed folder into `m_strSaveFolder` first, so the picker starts from it.
    UpdateData(TRUE);
    CString chosen;
    if (qvadd::PickFolder(m_strSaveFolder, chosen)) {
        m_strSaveFolder = chosen;
        // Remembered in the options, where `InitialSaveFolder` uses it for a later download that
        // has no folder of its own.
        g_Options.strLastSavePath = chosen;
    }
    UpdateData(FALSE);
    if (m_spDownload)
        m_spDownload->m_strSavePath = m_strSaveFolder;
}

void CAddNewBtDownloadDlg::OnComment()
{
    // A second visit shows the comment typed on the first, so OK keeps it
    // rather than wiping it.
    CCommentDlg dlg;
    dlg.m_strText = m_strComment;
    if (dlg.DoModal() == IDOK)
        m_strComment = dlg.m_strText;
}
