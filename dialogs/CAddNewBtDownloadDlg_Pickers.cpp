// The folder and file pickers as the adding dialogs use them, once their
// sources are part of the client (add_sources.cmake tells); until then no
// folder or file can be picked and the dialogs keep what they show.
#include "dialogs/CAddNewBtDownloadDlg_Common.h"

#include <vector>

#ifdef QVADD_HAVE_FOLDER_PICKER
#include "dialogs/CSelectFolderDlg.h"
#endif
#ifdef QVADD_HAVE_FILE_PICKER
#include "dialogs/CFileOpenDlg.h"
#endif

#include <cwchar>

namespace qvadd {

namespace {

template <class A>
size_t CountOf(const A& a)
{
    if constexpr (requires { a.size(); })
        return static_cast<size_t>(a.size());
    else
        return static_cast<size_t>(a.GetSize());
}

}  // namespace

BOOL PickFolder(const CString& preset, CString& chosen)
{
#ifdef QVADD_HAVE_FOLDER_PICKER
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
#else
    (void)preset;
    (void)chosen;
    return FALSE;
#endif
}

PickedFiles PickFiles(const CString& title, const CString& pattern)
{
    PickedFiles picked;
#ifdef QVADD_HAVE_FILE_PICKER
    CFileOpenDlg dlg;
    dlg.m_strTitle = title;
    dlg.m_strFilter = pattern;
    dlg.DoModal();
    picked.strFolder = dlg.m_strFolder;
    for (size_t i = 0; i < CountOf(dlg.m_astrFiles); ++i)
        picked.astrFiles.push_back(dlg.m_astrFiles[i]);
#else
    (void)title;
    (void)pattern;
#endif
    return picked;
}

}  // namespace qvadd
