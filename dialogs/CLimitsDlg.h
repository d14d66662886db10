// Settings page "Limits": half-open connections, the session's connection
// limit and the numbers of active downloads, seeds and torrents. Entries out
// of range are clamped, never refused.
#pragma once

#include <afxwin.h>

class CLimitsDlg : public CDialog {
    DECLARE_DYNAMIC(CLimitsDlg)
public:
    explicit CLimitsDlg(CWnd* pParent = nullptr);

    // The bounds the page keeps each entry in. Each takes in every value the
    // speed guide sets (its slow lines allow a single active torrent), so OK on
    // a page left as it was never undoes the guide.
    enum {
        MAX_HALF_OPEN = 10,
        MIN_DOWNLOADS = 1, MAX_DOWNLOADS = 8,
        MIN_SEEDS = 1, MAX_SEEDS = 4,
        MIN_CONNECTIONS = 30, MAX_CONNECTIONS = 300,
        MIN_ACTIVES = 1, MAX_ACTIVES = 20,
    };
    static int Clamp(int n, int nMin, int nMax) { return n < nMin ? nMin : (n > nMax ? nMax : n); }
    // The half-open setting for an entry: 0 is no limit (-1, as the page shows
    // it), more than 10 is 10.
    static int HalfOpenFromEntry(int nEntry);

    int m_nHalfOpen;  // shown: -1 as 0
    int m_nDownloads;
    int m_nSeeds;
    int m_nConnections;
    int m_nActives;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()
};
