/*
 * Lets the user pick a line speed from g_SpeedGuideNames and applies that row of a fixed preset
 * table. OnInitDialog fills the list and selects the stored row, dwSG. ShowPreset copies the
 * selected row's six values into read-only texts, and both the close-up and selection-change
 * notifications call it, so the texts always show the row OK would apply. OK writes the six limits
 * into g_Options while holding g_Downloads.m_Lock, applies them to the download manager and
 * records the row.
 */
#include "dialogs/CSpeedGuideDlg.h"

#include "dialogs/qvDialogPattern.h"
#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "framework/qvUtils.h"
#include "res/resource.h"


// The table is column after column: column c's ten rows start at index c*10. For example,
// SpeedGuidePreset(3, SG_UPLOAD_LIMIT) reads index 13, 22528 bytes/s. The groups must stay in the
// order of the SG_ column values.
const int SPEED_GUIDE_PRESETS[SG_COLUMNS * SG_ROWS] = {
    // upload slots
    1, 2, 3, 3, 4, 6, 7, 8, 8, 9,
    // upload limit, bytes/s
    3072, 5120, 9216, 22528, 48128, 94208, 102400, 102400, 102400, 102400,
    // maximum active torrents
    1, 1, 1, 2, 3, 5, 6, 8, 10, 20,
    // maximum active downloads
    1, 1, 1, 1, 2, 3, 4, 6, 7, 8,
    // global connection limit
    30, 75, 80, 130, 170, 200, 250, 300, 300, 300,
    // per-torrent connection limit
    20, 30, 50, 60, 70, 80, 90, 100, 100, 100,
};

IMPLEMENT_DYNAMIC(CSpeedGuideDlg, CDialog)

BEGIN_MESSAGE_MAP(CSpeedGuideDlg, CDialog)
    ON_CBN_CLOSEUP(1042, &CSpeedGuideDlg::OnSpeedCloseUp)
    ON_CBN_SELCHANGE(1042, &CSpeedGuideDlg::OnSpeedSelChange)
END_MESSAGE_MAP()

CSpeedGuideDlg::CSpeedGuideDlg(CWnd* pParent) : CDialog(IDD_SPEED_GUIDE, pParent) {}

BOOL CSpeedGuideDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDialogFonts(this, 7, {1000, 1043, 1044, 1047, 1049, 1051, 1021, 1042, 1045, 1046, 1048, 1050, 1052, 1053});
    for (const CString& name : g_SpeedGuideNames)
        SendDlgItemMessage(1042, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(name)));
    // dwSG indexes the list directly. A value outside it leaves no selection, and ShowPreset then
    // changes nothing.
    SendDlgItemMessage(1042, CB_SETCURSEL, static_cast<WPARAM>(static_cast<int>(g_Options.dwSG)));
    ShowPreset();
    UpdateData(FALSE);
    return CreateDialogMenuBar(this, IDR_OKCANCEL_MENUBAR);
}

void CSpeedGuideDlg::ShowPreset()
{
    const int r = static_cast<int>(SendDlgItemMessage(1042, CB_GETCURSEL));
    // With no selection or a row past the table, the texts keep what they showed before.
    if (r < 0 || r >= SG_ROWS)
        return;
    CString text;
    // Only the upload limit is formatted as a byte size followed by "/s"; the other values are
    // shown as plain numbers.
    text.Format(L"%s/s", static_cast<LPCWSTR>(FormatByteSize(SpeedGuidePreset(r, SG_UPLOAD_LIMIT), TRUE)));
    SetDlgItemText(1045, text);
    SetDlgItemInt(1046, static_cast<UINT>(SpeedGuidePreset(r, SG_UPLOAD_SLOTS)), TRUE);
    SetDlgItemInt(1048, static_cast<UINT>(SpeedGuidePreset(r, SG_TORRENT_CONNECTIONS)), TRUE);
    SetDlgItemInt(1050, static_cast<UINT>(SpeedGuidePreset(r, SG_CONNECTIONS)), TRUE);
    SetDlgItemInt(1052, static_cast<UINT>(SpeedGuidePreset(r, SG_MAX_ACTIVE)), TRUE);
    SetDlgItemInt(1053, static_cast<UINT>(SpeedGuidePreset(r, SG_MAX_DOWNLOADS)), TRUE);
}

void CSpeedGuideDlg::OnSpeedCloseUp()
{
    UpdateData(TRUE);
    ShowPreset();
}

// The arrow keys change the choice without opening the list: the values on show
// follow every change, so they are always those OK applies.
void CSpeedGuideDlg::OnSpeedSelChange()
{
    ShowPreset();
}

void CSpeedGuideDlg::OnOK()
{
    // A failed data exchange keeps the dialog open.
    if (!UpdateData(TRUE))
        return;
    const int r = static_cast<int>(SendDlgItemMessage(1042, CB_GETCURSEL));
    // With no valid row, OK closes without changing any option, dwSG included.
    if (r >= 0 && r < SG_ROWS) {
        // The worker reads these under the manager's lock (the session's start, the queue).
        std::lock_guard<std::recursive_mutex> settings(g_Downloads.m_Lock);
        g_Options.dwUploadSlotLimit = static_cast<DWORD>(SpeedGuidePreset(r, SG_UPLOAD_SLOTS));
        g_Options.dwUploadRateLimit = static_cast<DWORD>(SpeedGuidePreset(r, SG_UPLOAD_LIMIT));
        g_Options.dwMaxConns = static_cast<DWORD>(SpeedGuidePreset(r, SG_CONNECTIONS));
        g_Options.dwTorrentMaxConnection = static_cast<DWORD>(SpeedGuidePreset(r, SG_TORRENT_CONNECTIONS));
        g_Options.dwMaxDlds = static_cast<DWORD>(SpeedGuidePreset(r, SG_MAX_DOWNLOADS));
        g_Options.dwMaxActives = static_cast<DWORD>(SpeedGuidePreset(r, SG_MAX_ACTIVE));
        // All six options are written before any apply call, and everything runs under the lock.
        g_Downloads.ApplySessionSettings();
        g_Downloads.ApplyMaxConnections();
        g_Downloads.SetMaxUploads(static_cast<int>(g_Options.dwUploadSlotLimit));
        g_Downloads.SetUploadRateLimit(static_cast<int>(g_Options.dwUploadRateLimit));
        // Stored last, inside the lock, so dwSG names the row whose values were just applied.
        g_Options.dwSG = static_cast<DWORD>(r);
    }
    EndDialog(IDOK);
}
