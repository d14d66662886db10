/*
 * Shows and edits the session's rate limits and upload slots. The constructor turns the stored
 * byte limits into KB/s. OnOK stores the fields back under the downloads lock and passes them on
 * to a running session.
 */
#include "dialogs/CBandwidthDlg.h"

#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "dialogs/qvDialogPattern.h"
#include "framework/qvUtils.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CBandwidthDlg, CDialog)

BEGIN_MESSAGE_MAP(CBandwidthDlg, CDialog)
END_MESSAGE_MAP()

CBandwidthDlg::CBandwidthDlg(CWnd* pParent)
    : CDialog(IDD_BANDWIDTH, pParent),
      m_nUploadKB(BytesToKilobytes(static_cast<int>(g_Options.dwUploadRateLimit))),
      m_nDownloadKB(BytesToKilobytes(static_cast<int>(g_Options.dwDownloadRateLimit))),
      m_nSlots(static_cast<int>(g_Options.dwUploadSlotLimit))
{
    // The setting keeps "no slot limit" as -1, and the field shows it as 0.
    if (m_nSlots == -1)
        m_nSlots = 0;
}

// For example 0 gives -1, 150 gives 100 and 5 stays 5; negative entries come back unchanged.
int CBandwidthDlg::SlotsFromEntry(int nEntry)
{
    if (nEntry == 0)
        return -1;
    if (nEntry > MAX_UPLOAD_SLOTS)
        return MAX_UPLOAD_SLOTS;
    return nEntry;
}

BOOL CBandwidthDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDialogFonts(this, 4, {1010, 1011, 1012, 1016, 1013, 1014, 1017});
    SetDlgItemInt(1013, static_cast<UINT>(m_nUploadKB), TRUE);
    SetDlgItemInt(1014, static_cast<UINT>(m_nDownloadKB), TRUE);
    SetDlgItemInt(1017, static_cast<UINT>(m_nSlots), TRUE);
    return CreateDialogMenuBar(this, IDR_OKCANCEL_MENUBAR);
}

void CBandwidthDlg::OnOK()
{
    // A field that holds no number keeps its setting, as a negative entry does.
    int n = 0;
    // Written and the flag read under the lock the worker starts the session under.
    std::lock_guard<std::recursive_mutex> settings(g_Downloads.m_Lock);
    if (ReadNumberField(this, 1014, &n) && n >= 0) {
        m_nDownloadKB = n;
        g_Options.dwDownloadRateLimit = static_cast<DWORD>(KilobytesToBytesLimit(n));
    }
    if (ReadNumberField(this, 1013, &n) && n >= 0) {
        m_nUploadKB = n;
        g_Options.dwUploadRateLimit = static_cast<DWORD>(KilobytesToBytesLimit(n));
    }
    if (ReadNumberField(this, 1017, &n)) {
        m_nSlots = n;
        g_Options.dwUploadSlotLimit = static_cast<DWORD>(SlotsFromEntry(n));
    }
    // Without a started session only the stored options change. The slot limit goes to the session
    // as it is stored, -1 for none.
    if (g_Downloads.m_bSessionStarted) {
        g_Downloads.SetMaxUploads(static_cast<int>(g_Options.dwUploadSlotLimit));
        g_Downloads.SetDownloadRateLimit(static_cast<int>(g_Options.dwDownloadRateLimit));
        g_Downloads.SetUploadRateLimit(static_cast<int>(g_Options.dwUploadRateLimit));
    }
    // OK closes as accepted even when no field held a number.
    EndDialog(IDOK);
}
