/*
 * Shared helpers the dialogs call during setup and validation. They apply fonts by control id,
 * create the soft-key bar and read number fields into an int.
 */
#include "dialogs/qvDialogPattern.h"

#include <aygshell.h>

#include <climits>

#include "framework/qvInterface.h"

void SetDialogFonts(CWnd* pDlg, int nBold, std::initializer_list<int> ids)
{
    int i = 0;
    for (int id : ids) {
        // i counts list positions, not controls found, so a missing id still uses up one bold
        // slot.
        CFont& font = i++ < nBold ? g_Interface.m_fontBold : g_Interface.m_fontNormal;
        HWND hCtrl = ::GetDlgItem(pDlg->m_hWnd, id);
        if (hCtrl)
            ::SendMessageW(hCtrl, WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), TRUE);
    }
}

BOOL CreateDialogMenuBar(CWnd* pDlg, UINT nBarId)
{
    SHMENUBARINFO mbi{};
    mbi.cbSize = 36;
    mbi.hwndParent = pDlg->m_hWnd;
    mbi.dwFlags = 0;
    mbi.nToolBarId = nBarId;
    mbi.hInstRes = AfxGetResourceHandle();
    return SHCreateMenuBar(&mbi);
}

BOOL ReadNumberField(CWnd* pDlg, int nId, int* pnValue)
{
    BOOL bTranslated = FALSE;
    // TRUE asks for a signed read, so a leading minus is accepted here.
    const int n = static_cast<int>(pDlg->GetDlgItemInt(nId, &bTranslated, TRUE));
    if (!bTranslated)
        return FALSE;
    *pnValue = n;
    return TRUE;
}

BOOL ReadUnsignedNumberField(CWnd* pDlg, int nId, int* pnValue)
{
    if (ReadNumberField(pDlg, nId, pnValue))
        return TRUE;
    CString text;
    pDlg->GetDlgItemText(nId, text);
    text.Trim();
    if (text.IsEmpty())
        return FALSE;
    // Only pure digits reach INT_MAX. "99999999999" fails the signed read and becomes INT_MAX,
    // while "-99999999999" fails it too and then returns FALSE on the '-'.
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < L'0' || text[i] > L'9')
            return FALSE;
    *pnValue = INT_MAX;
    return TRUE;
}
