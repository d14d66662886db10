// The speed guide: the user picks the speed of the device's line from ten
// names, and OK applies a fixed preset of session limits for it.
#pragma once

#include <afxstr.h>
#include <afxwin.h>

// The ten line speeds, slowest first; their positions are the rows of the
// preset table and the values of Torrents.dwSG.
extern CString g_SpeedGuideNames[10];

// Columns of the preset table.
enum {
    SG_UPLOAD_SLOTS = 0,
    SG_UPLOAD_LIMIT = 1,    // bytes/s
    SG_MAX_ACTIVE = 2,
    SG_MAX_DOWNLOADS = 3,
    SG_CONNECTIONS = 4,     // global
    SG_TORRENT_CONNECTIONS = 5,
    SG_COLUMNS = 6,
    SG_ROWS = 10,
};
// Six columns of ten rows, stored column after column.
extern const int SPEED_GUIDE_PRESETS[SG_COLUMNS * SG_ROWS];
inline int SpeedGuidePreset(int nRow, int nColumn)
{
    return SPEED_GUIDE_PRESETS[nColumn * SG_ROWS + nRow];
}

class CSpeedGuideDlg : public CDialog {
    DECLARE_DYNAMIC(CSpeedGuideDlg)
public:
    explicit CSpeedGuideDlg(CWnd* pParent = nullptr);

    // Shows the preset of the list's selected row in the value texts.
    void ShowPreset();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSpeedCloseUp();
    afx_msg void OnSpeedSelChange();
    DECLARE_MESSAGE_MAP()
};
