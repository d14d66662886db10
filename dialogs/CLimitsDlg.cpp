/*
 * The Limits settings page. The constructor copies five limits from g_Options, showing a stored
 * half-open value of -1 as 0. OnInitDialog puts them into five number fields and adds the
 * OK/Cancel menu bar. OnOK reads each field, bounds it and stores it under the download manager's
 * lock, then calls the manager's three apply methods.
 */
#include "dialogs/CLimitsDlg.h"

#include "app/qvxDownloads.h"
#include "app/qvxOptions.h"
#include "dialogs/qvDialogPattern.h"
#include "res/resource.h"

IMPLEMENT_DYNAMIC(CLimitsDlg, CDialog)

BEGIN_MESSAGE_MAP(CLimitsDlg, CDialog)
END_MESSAGE_MAP()

CLimitsDlg::CLimitsDlg(CWnd* pParent)
    : CDialog(IDD_LIMITS, pParent), m_nHalfOpen(static_cast<int>(g_Options.dwHalfOpen)),
      m_nDownloads(static_cast<int>(g_Options.dwMaxDlds)), m_nSeeds(static_cast<int>(g_Options.dwMaxSeeding)),
      m_nConnections(static_cast<int>(g_Options.dwMaxConns)), m_nActives(static_cast<int>(g_Options.dwMaxActives))
{
    // -1 is the stored "no limit". Shown as 0, it comes back through HalfOpenFromEntry as -1 when
    // OK is pressed on an unchanged page.
    if (m_nHalfOpen == -1)
        m_nHalfOpen = 0;
}

int CLimitsDlg::HalfOpenFromEntry(int nEntry)
{
    // Worked cases: an entry of 0 or -3 gives -1 (no limit), 15 gives 10, and 7 stays 7.
    if (nEntry <= 0)
        return -1;
    return nEntry > MAX_HALF_OPEN ? MAX_HALF_OPEN : nEntry;
}

BOOL CLimitsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDialogFonts(this, 3, {1020, 1026, 1021, 1019, 1025, 1023, 1024, 1027});
    SetDlgItemInt(1019, static_cast<UINT>(m_nHalfOpen), TRUE);
    SetDlgItemInt(1023, static_cast<UINT>(m_nDownloads), TRUE);
    SetDlgItemInt(1024, static_cast<UINT>(m_nSeeds), TRUE);
    SetDlgItemInt(1025, static_cast<UINT>(m_nConnections), TRUE);
    SetDlgItemInt(1027, static_cast<UINT>(m_nActives), TRUE);
    return CreateDialogMenuBar(this, IDR_OKCANCEL_MENUBAR);
}

void CLimitsDlg::OnOK()
{
    // A field that holds no number keeps its setting.
    int n = 0;
    // The worker reads these under the manager's lock (the session's start, the queue).
    std::lock_guard<std::recursive_mutex> settings(g_Downloads.m_Lock);
    // Half-open goes through HalfOpenFromEntry rather than Clamp, so 0 means no limit instead of
    // being raised to a minimum.
    if (ReadNumberField(this, 1019, &n)) {
        m_nHalfOpen = n;
        g_Options.dwHalfOpen = static_cast<DWORD>(HalfOpenFromEntry(n));
    }
    // Clamp bounds each entry: 0 downloads stores 1, and 500 connections (field 1025) stores 300.
    if (ReadNumberField(this, 1023, &n))
        g_Options.dwMaxDlds = static_cast<DWORD>(m_nDownloads = Clamp(n, MIN_DOWNLOADS, MAX_DOWNLOADS));
    if (ReadNumberField(this, 1024, &n))
        g_Options.dwMaxSeeding = static_cast<DWORD>(m_nSeeds = Clamp(n, MIN_SEEDS, MAX_SEEDS));
    if (ReadNumberField(this, 1025, &n))
        g_Options.dwMaxConns = static_cast<DWORD>(m_nConnections = Clamp(n, MIN_CONNECTIONS, MAX_CONNECTIONS));
    if (ReadNumberField(this, 1027, &n))
        g_Options.dwMaxActives = static_cast<DWORD>(m_nActives = Clamp(n, MIN_ACTIVES, MAX_ACTIVES));
    // The guard lives to the end of the function, so these calls run while the lock is still held,
    // after all five options are written.
    g_Downloads.ApplySessionSettings();
    g_Downloads.SetMaxHalfOpen(static_cast<int>(g_Options.dwHalfOpen));
    g_Downloads.ApplyMaxConnections();
    EndDialog(IDOK);
}
