// The folder and file pickers as the adding dialogs use them.
#include "dialogs/CAddNewBtDownloadDlg_Common.h"

#include "dialogs/CFileOpenDlg.h"
#include "dialogs/CSelectFolderDlg.h"

#include <cwchar>

namespace qvadd {

BOOL PickFolder(const CString& preset, CString& chosen)
{
    CSelectFolderDlg dlg;
    size_t capacity = sizeof(dlg.m_szPath) / sizeof(dlg.m_szPath[0]);
    std::wcsncpy(dlg.m_szPath, preset, capacity - 1);
    dlg.m_szPath[capacity - 1] = 0;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    chosen = dlg.m_szPath;
    if (chosen.IsEmpty())
        chosen = L"\\";
    return TRUE;
}

PickedFiles PickFiles(const CString& title, const CString& pattern)
{
    PickedFiles picked;
    CFileOpenDlg dlg;
    dlg.m_strTitle = title;
    dlg.m_strFilter = pattern;
    dlg.DoModal();
    picked.strFolder = dlg.m_strFolder;
    picked.astrFiles.assign(dlg.m_astrFiles.begin(), dlg.m_astrFiles.end());
    return picked;
}

}  // namespace qvadd
