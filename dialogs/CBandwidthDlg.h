// Settings page "Bandwidth": the session's upload and download limits (KB/s)
// and its upload slots.
#pragma once

#include <afxwin.h>

class CBandwidthDlg : public CDialog {
    DECLARE_DYNAMIC(CBandwidthDlg)
public:
    explicit CBandwidthDlg(CWnd* pParent = nullptr);

    enum { MAX_UPLOAD_SLOTS = 100 };
    // Upload slots as entered on the page, stored as the setting keeps them
    // (0 is no limit, -1; more than 100 is 100).
    static int SlotsFromEntry(int nEntry);

    int m_nUploadKB;    // Torrents.dwUploadRateLimit in KB/s, 0 no limit
    int m_nDownloadKB;  // Torrents.dwDownloadRateLimit in KB/s, 0 no limit
    int m_nSlots;       // Torrents.dwUploadSlotLimit, 0 no limit

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()
};
