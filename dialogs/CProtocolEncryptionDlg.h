// Settings page "Protocol Encryption": the incoming and outgoing policies and
// the encryption level. The lists show the policies from the weakest up
// ("Disabled" is policy 2, "Forced" policy 0) and the levels from 1.
#pragma once

#include <afxwin.h>

class CProtocolEncryptionDlg : public CDialog {
    DECLARE_DYNAMIC(CProtocolEncryptionDlg)
public:
    explicit CProtocolEncryptionDlg(CWnd* pParent = nullptr);

    // Policy (0 forced, 1 enabled, 2 disabled) <-> row of the policy lists.
    static int PolicyToItem(DWORD dwPolicy) { return 2 - static_cast<int>(dwPolicy); }
    static DWORD ItemToPolicy(int nItem) { return static_cast<DWORD>(2 - nItem); }
    // Level (1 plaintext, 2 RC4, 3 both) <-> row of the level list.
    static int LevelToItem(DWORD dwLevel) { return static_cast<int>(dwLevel) - 1; }
    static DWORD ItemToLevel(int nItem) { return static_cast<DWORD>(nItem + 1); }

    DWORD m_dwInPolicy;
    DWORD m_dwOutPolicy;
    DWORD m_dwLevel;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
