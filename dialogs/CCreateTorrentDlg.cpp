/*
 * Collects the inputs for a new torrent file and builds it. Menu commands fill the members. The
 * source and save folder come from pickers. The creator, web seeds and comment come through
 * CCommentDlg, and seed, private and piece size come through COthersDlg. The tracker list and the
 * torrent name are read from their edit controls only when OnRun starts. OnRun checks the inputs,
 * then calls CreateTorrent with callbacks that size and advance the progress bar. It writes the
 * result into the save folder and closes with IDOK, or reports the error and stays open. Both OK
 * and the run command go through OnRun.
 */
#include "dialogs/CCreateTorrentDlg.h"

#include "app/qvxLogger.h"
#include "app/qvxMessages.h"
#include "app/qvxOptions.h"
#include "dialogs/CAddNewBtDownloadDlg_Common.h"
#include <commctrl.h>
#include "dialogs/CCommentDlg.h"
#include "dialogs/COthersDlg.h"
#include "framework/qvLayout.h"
#include "framework/qvVersionInfo.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CCreateTorrentDlg, CDialog)

BEGIN_MESSAGE_MAP(CCreateTorrentDlg, CDialog)
    ON_STN_CLICKED(1054, &CCreateTorrentDlg::OnSaveFolderClicked)
    ON_WM_INITMENUPOPUP()
    ON_WM_SIZE()
    ON_COMMAND(32882, &CCreateTorrentDlg::OnSelectSaveFolder)
    ON_COMMAND(32879, &CCreateTorrentDlg::OnAddComment)
    ON_COMMAND(32880, &CCreateTorrentDlg::OnOthers)
    ON_COMMAND(32876, &CCreateTorrentDlg::OnSelectSourceFile)
    ON_COMMAND(32877, &CCreateTorrentDlg::OnSelectSourceFolder)
    ON_COMMAND(32878, &CCreateTorrentDlg::OnAddWebSeeds)
    ON_COMMAND(32883, &CCreateTorrentDlg::OnSetCreator)
    ON_COMMAND(32884, &CCreateTorrentDlg::OnRun)
END_MESSAGE_MAP()

CCreateTorrentDlg::CCreateTorrentDlg(CWnd* pParent)
    // Seed starts checked: a new torrent is offered for seeding unless the
    // user clears the box on the Others page.
    : CDialog(IDD_CREATETORRENT, pParent), m_bSeed(1), m_bPrivate(0), m_nPieceSizeIndex(0),
      m_strSaveFolder(g_Options.strLastSavePath), m_strCreator(GetAppNameAndVersion().c_str())
{
}

void CCreateTorrentDlg::ParseTrackers()
{
    CString text;
    // Before the window exists the text stays empty, so the tracker list ends up cleared.
    if (m_hWnd)
        GetDlgItemText(1061, text);
    m_astrTrackers = SplitCsv(text);
}

CString CCreateTorrentDlg::GetWebSeedsText() const
{
    CString text;
    // Joins the web seeds with bare commas, the form SplitCsv reads back. For example, URLs a and
    // b give "a,b", and an empty list gives an empty string.
    for (size_t i = 0; i < m_astrWebSeeds.size(); ++i) {
        if (i)
            text += L",";
        text += m_astrWebSeeds[i];
    }
    return text;
}

void CCreateTorrentDlg::SetWebSeedsText(const CString& text)
{
    // Replaces the whole list, so any URL removed from the text is dropped.
    m_astrWebSeeds = SplitCsv(text);
}

void CCreateTorrentDlg::HashProgress(CCreateTorrentDlg* pDlg, int piece)
{
    // With a null dialog or no bar window, the callback does nothing.
    if (!pDlg || !pDlg->m_Progress.GetSafeHwnd())
        return;
    // The position is the piece number reported by CreateTorrent, measured against the range OnRun
    // set to the piece count.
    pDlg->m_Progress.SendMessage(PBM_SETPOS, static_cast<WPARAM>(piece), 0);
    pDlg->UpdateData(FALSE);
    // Hashing runs on this thread: paint the bar now, or nothing moves until the end.
    pDlg->m_Progress.UpdateWindow();
}

void CCreateTorrentDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // The bar is bound on the first exchange that finds control 1065, and later exchanges skip it.
    // A template without the control leaves m_Progress unattached, which every progress call
    // checks for.
    if (!m_Progress.GetSafeHwnd() && GetDlgItem(1065))
        DDX_Control(pDX, 1065, m_Progress);
}

BOOL CCreateTorrentDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    qvadd::SetDialogFonts(this, 4, {1059, 1062, 1063, 1053, 1060, 1061, 1064, 1054});
    SetDlgItemText(1054, m_strSaveFolder);
    if (!qvadd::CreateSoftKeyBar(this, 114))
        return FALSE;
    // This 0 to 100 range is provisional; OnRun resets it to the piece count before hashing.
    if (m_Progress.GetSafeHwnd())
        m_Progress.SendMessage(PBM_SETRANGE32, 0, 100);
    UpdateData(FALSE);
    return TRUE;
}

void CCreateTorrentDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    AlignControls(m_hWnd, ALIGN_LEFT, 6, 1059, 1060, 1062, 1061, 1063, 1053, 1054);
    FitControlsToWidth(m_hWnd, 6, 1059, 1060, 1062, 1061, 1053, 1054);
    PlaceLabeledControl(m_hWnd, 1063, 1064, FALSE);
    AlignControls(m_hWnd, ALIGN_RIGHT, 1, 1061, 1064);
    DockControl(m_hWnd, 1065, DOCK_BOTTOM);
}

void CCreateTorrentDlg::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CDialog::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    // Only the soft-key menu's popup is filled, from IDR_MENU_CREATETORRENT.
    if (nIndex == ID_SOFTKEY_MENU)
        qvadd::FillEmptyPopup(pPopupMenu, IDR_MENU_CREATETORRENT);
}

void CCreateTorrentDlg::OnSelectSourceFile()
{
    theApp.Log(LOG_DEBUG, L"Create Torrent Metafile - select a file");
    CString title;
    title.LoadString(IDS_CREATE_SELECT_FILE);
    qvadd::PickedFiles picked = qvadd::PickFiles(title, L"*.*");
    theApp.Log(LOG_DEBUG, L"Return Create Torrent Metafile - select a file");
    // The source changes only when exactly one file is picked; picking none or several leaves it
    // as it was.
    if (picked.astrFiles.size() == 1) {
        m_strSource = picked.strFolder + picked.astrFiles.front();
        SetDlgItemText(1060, m_strSource);
        UpdateData(FALSE);
    }
}

void CCreateTorrentDlg::OnSelectSourceFolder()
{
    theApp.Log(LOG_DEBUG, L"Create Torrent Metafile - select a folder");
    CString chosen;
    // Only a successful pick replaces the source.
    if (qvadd::PickFolder(CString(), chosen)) {
        m_strSource = chosen;
        theApp.Log(LOG_DEBUG, L"Return Create Torrent Metafile - select a folder");
        SetDlgItemText(1060, m_strSource);
        UpdateData(FALSE);
    }
}

void CCreateTorrentDlg::OnSaveFolderClicked()
{
    OnSelectSaveFolder();
}

void CCreateTorrentDlg::OnSelectSaveFolder()
{
    CString chosen;
    // The picker opens at the current save folder. A chosen folder is also stored as the last save
    // path, which the constructor uses as the next dialog's default.
    if (qvadd::PickFolder(m_strSaveFolder, chosen)) {
        m_strSaveFolder = chosen;
        g_Options.strLastSavePath = chosen;
    }
    // This runs even when the pick fails, which just redisplays the current folder.
    SetDlgItemText(1054, m_strSaveFolder);
    UpdateData(FALSE);
}

void CCreateTorrentDlg::OnSetCreator()
{
    CCommentDlg dlg;
    dlg.m_strCaption.LoadString(IDS_CREATE_CREATOR_CAPTION);
    dlg.m_strText = m_strCreator;
    // A cancel keeps the previous creator, which starts as the application's name and version.
    if (dlg.DoModal() == IDOK)
        m_strCreator = dlg.m_strText;
}

void CCreateTorrentDlg::OnAddWebSeeds()
{
    CCommentDlg dlg;
    dlg.m_strCaption.LoadString(IDS_CREATE_URLS_CAPTION);
    dlg.m_strText = GetWebSeedsText();
    // The list is edited as one comma-separated text and split again only on OK.
    if (dlg.DoModal() == IDOK)
        SetWebSeedsText(dlg.m_strText);
}

void CCreateTorrentDlg::OnAddComment()
{
    // The page shows the comment typed before, so OK keeps it rather than
    // wiping it.
    CCommentDlg dlg;
    dlg.m_strText = m_strComment;
    if (dlg.DoModal() == IDOK)
        m_strComment = dlg.m_strText;
}

void CCreateTorrentDlg::OnOthers()
{
    COthersDlg dlg;
    // The three settings are copied in and, only on IDOK, copied back out; a cancel leaves them
    // untouched.
    dlg.m_bSeed = m_bSeed;
    dlg.m_bPrivate = m_bPrivate;
    dlg.m_nPieceSizeIndex = m_nPieceSizeIndex;
    if (dlg.DoModal() != IDOK)
        return;
    m_bSeed = dlg.m_bSeed;
    m_bPrivate = dlg.m_bPrivate;
    m_nPieceSizeIndex = dlg.m_nPieceSizeIndex;
}

void CCreateTorrentDlg::OnOK()
{
    OnRun();
}

void CCreateTorrentDlg::OnRun()
{
    ParseTrackers();
    GetDlgItemText(1064, m_strTorrentName);
    // The root folder counts as no source: a torrent of the whole device is never meant.
    BOOL noSource = m_strSource.IsEmpty() || m_strSource == L"\\";
    if (noSource || m_astrTrackers.empty() || m_strTorrentName.IsEmpty()) {
        // Only the first missing input is reported, checked in order: source (120), trackers
        // (119), then name (121). For example, a source with neither trackers nor a name shows
        // 119.
        UINT message = noSource ? 120u : (m_astrTrackers.empty() ? 119u : 121u);
        AfxMessageBox(message, MB_OK);
        return;
    }

    CreateParams params;
    params.strSource = m_strSource;
    // The index chosen on the Others page is turned into the piece size by PieceSizeForIndex.
    params.nPieceSize = PieceSizeForIndex(m_nPieceSizeIndex);
    params.astrTrackers = m_astrTrackers;
    params.astrWebSeeds = m_astrWebSeeds;
    params.strCreator = m_strCreator;
    params.strComment = m_strComment;
    params.bPrivate = m_bPrivate;

    std::vector<char> data;
    CString error;
    // CreateTorrent fills data on success or error on failure. Its first callback sets the bar's
    // range to the piece count, and its second moves the bar to each piece it reports.
    BOOL ok = CreateTorrent(
        params, data, error,
        [this](int pieces) {
            if (m_Progress.GetSafeHwnd())
                m_Progress.SendMessage(PBM_SETRANGE32, 0, static_cast<LPARAM>(pieces));
        },
        [this](int piece) { HashProgress(this, piece); });
    if (ok) {
        // The file is written only after creation succeeds; its path is built from the save folder
        // and the typed torrent name.
        m_strResultPath = ResultFileName(m_strSaveFolder, m_strTorrentName);
        ok = WriteTorrentFile(m_strResultPath, data, error);
    }
    if (!ok) {
        // The dialog stays open so that the user can change the source or folder.
        theApp.LogResource(LOG_ERROR, IDS_LOG_CREATE_TORRENT_FAILED, (LPCWSTR)error);
        CString format, text;
        format.LoadString(IDS_CREATE_TORRENT_FAILED);
        text.Format(format, (LPCWSTR)error);
        MessageBox(text, nullptr, MB_OK | MB_ICONERROR);
        // Clearing the path means a failed run leaves no result path behind.
        m_strResultPath.Empty();
        return;
    }
    // On this path m_strResultPath holds the file just written, ready for the caller after IDOK.
    EndDialog(IDOK);
}
