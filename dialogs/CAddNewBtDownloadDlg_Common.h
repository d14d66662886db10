// Helpers every adding dialog shares: label fonts, the soft-key bar, the
// folder picker and the file picker when they are there.
#pragma once

#include <afxwin.h>
#include <aygshell.h>

#include <initializer_list>
#include <vector>

#include "framework/qvInterface.h"

namespace qvadd {

// The first nBold controls get the bold font, the rest the normal one.
inline void SetDialogFonts(CWnd* pDlg, int nBold, std::initializer_list<int> ids)
{
    int i = 0;
    for (int id : ids) {
        HFONT font = i++ < nBold ? (HFONT)g_Interface.m_fontBold : (HFONT)g_Interface.m_fontNormal;
        ::SendDlgItemMessageW(pDlg->GetSafeHwnd(), id, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
}

// The dialog's soft-key bar from a menu-bar resource; FALSE when it cannot be made.
inline BOOL CreateSoftKeyBar(CWnd* pDlg, UINT nBarId)
{
    SHMENUBARINFO mbi{};
    mbi.cbSize = 36;
    mbi.hwndParent = pDlg->GetSafeHwnd();
    mbi.dwFlags = 0;
    mbi.nToolBarId = nBarId;
    mbi.hInstRes = AfxGetResourceHandle();
    return SHCreateMenuBar(&mbi);
}

// Gives control id the focus with the caret after its text, so that what the
// user types goes on from what it shows (the dialog manager would select the
// text, and the first key would replace it). FALSE when there is no such
// control: OnInitDialog then leaves the focus to the dialog manager.
inline BOOL FocusWithCaretAtEnd(CWnd* pDlg, int id)
{
    CWnd* pField = pDlg->GetDlgItem(id);
    if (!pField)
        return FALSE;
    const int nEnd = pField->GetWindowTextLength();
    pField->SetFocus();
    pField->SendMessage(EM_SETSEL, static_cast<WPARAM>(nEnd), nEnd);
    return TRUE;
}

// Fills an empty soft-key popup with the items of the first popup of menu
// resource nMenuId (the dialog's own list of items).
inline void FillEmptyPopup(CMenu* pPopup, UINT nMenuId)
{
    if (!pPopup || pPopup->GetMenuItemCount() > 0)
        return;
    CMenu menu;
    if (!menu.LoadMenu(nMenuId))
        return;
    CMenu* source = menu.GetSubMenu(0);
    if (!source)
        return;
    for (int i = 0; i < static_cast<int>(source->GetMenuItemCount()); ++i) {
        UINT id = source->GetMenuItemID(i);
        if (id == 0) {
            pPopup->AppendMenu(MF_SEPARATOR, 0, static_cast<LPCWSTR>(nullptr));
            continue;
        }
        CString text;
        source->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        pPopup->AppendMenu(MF_STRING, id, text);
    }
}

// Runs the folder picker preset with folder; TRUE with the chosen path ("\"
// for an empty choice) in chosen after OK.
BOOL PickFolder(const CString& preset, CString& chosen);

// Runs the file picker (title, pattern); the folder and the names picked.
struct PickedFiles {
    CString strFolder;
    std::vector<CString> astrFiles;
};
PickedFiles PickFiles(const CString& title, const CString& pattern);

}  // namespace qvadd
