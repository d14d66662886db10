// Pictures of the controls at the device's screen classes, for looking at:
// with QVX_CONTROL_SHOTS=<folder> a page of fields and the file picker's list
// and tree are shown at 480x640@192 and 240x320@96, and the screen is saved
// as <folder>/<page>-<mode>.png. Without the variable the test is skipped.
#include "controls_support.h"
#include "controls_data/controls.h"

#include "afxcmn.h"
#include "host/detail/host.h"
#include "winshell.h"

#include <cstdlib>

using namespace dlgtest;

namespace {

TEST(ControlShots, FieldsAndPickerControls)
{
    // An unset or empty variable skips the test, so ordinary runs write no pictures.
    const char* folder = std::getenv("QVX_CONTROL_SHOTS");
    if (!folder || !*folder)
        GTEST_SKIP() << "set QVX_CONTROL_SHOTS to a folder to get the pictures";
    // Each mode pairs the name used in the picture files with the screen mode that is set before
    // that mode's dialogs are created.
    struct Mode {
        const char* name;
        pl::host::ScreenMode mode;
    } modes[] = {{"480x640", {480, 640, 192}}, {"240x320", {240, 320, 96}}};
    for (const Mode& m : modes) {
        // The mode is set before either dialog exists, so both pictures of a pass are taken with
        // that mode in effect.
        pl::host::SetScreenMode(m.mode);
        HWND fields = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_FIELDS), nullptr, TraceProc, 0);
        ASSERT_NE(fields, nullptr);
        // The combo's items and its choice are sent by message, so its field shows the chosen
        // text.
        for (const wchar_t* s : {L"None", L"Sock4", L"Sock5", L"HTTP"})
            SendDlgItemMessageW(fields, 1036, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendDlgItemMessageW(fields, 1036, CB_SETCURSEL, 2, 0);
        SetDlgItemInt(fields, 1005, 6881, FALSE);
        SetDlgItemTextW(fields, 1025, L"secret");
        SetDlgItemTextW(fields, 1009, L"A comment that is long enough to wrap over a few lines of the field.");
        SendDlgItemMessageW(fields, 1065, PBM_SETPOS, 60, 0);
        ShowWindow(fields, SW_SHOW);
        SetFocus(GetDlgItem(fields, 1005));
        Drain();
        // The picture goes to <folder>/fields-<mode>.png; EXPECT rather than ASSERT lets a failed
        // save be reported while the remaining pictures are still taken.
        EXPECT_TRUE(pl::host::SavePng(pl::host::Snapshot(), std::string(folder) + "/fields-" + m.name + ".png"));
        // The open list gets a picture of its own, taken with the fields dialog still shown behind
        // it.
        SendDlgItemMessageW(fields, 1036, CB_SHOWDROPDOWN, TRUE, 0);
        Drain();
        EXPECT_TRUE(pl::host::SavePng(pl::host::Snapshot(), std::string(folder) + "/combo-" + m.name + ".png"));
        // The fields dialog is destroyed before the picker is made, so the picker's picture holds
        // only the picker.
        DestroyWindow(fields);
        Drain();

        HWND picker = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_PICKER), nullptr, TraceProc, 0);
        ASSERT_NE(picker, nullptr);
        SHFILEINFO sfi{};
        // With SHGFI_SYSICONINDEX the call returns the system image list, and
        // SHGFI_USEFILEATTRIBUTES means the named file need not exist.
        auto images = reinterpret_cast<HIMAGELIST>(SHGetFileInfo(
            L"\\MyText.txt", FILE_ATTRIBUTE_NORMAL, &sfi, sizeof sfi,
            SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
        // MFC wrappers are attached to the dialog's own tree and list controls, and are detached
        // again before the dialog is destroyed.
        CTreeCtrl tree;
        tree.Attach(GetDlgItem(picker, 1013));
        tree.SetImageList(CImageList::FromHandle(images), TVSIL_NORMAL);
        HTREEITEM root = tree.InsertItem(L"My Device", 3, 3);
        for (const wchar_t* n : {L"Storage Card", L"Temp", L"Windows"})
            tree.InsertItem(n, 1, 2, root);
        tree.Expand(root, TVE_EXPAND);
        // The second child of the root is selected, the one inserted as "Temp".
        tree.SelectItem(tree.GetNextSiblingItem(tree.GetChildItem(root)));
        CListCtrl list;
        list.Attach(GetDlgItem(picker, 1058));
        list.SetImageList(CImageList::FromHandle(images), LVSIL_SMALL);
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        // Column widths scale with the mode's dpi: 110 at 96 dpi, 220 at 192.
        list.InsertColumn(0, L"Name", LVCFMT_LEFT, 110 * m.mode.dpi / 96);
        list.InsertColumn(1, L"Size", LVCFMT_RIGHT, 50 * m.mode.dpi / 96);
        list.InsertColumn(2, L"Date", LVCFMT_RIGHT, 60 * m.mode.dpi / 96);
        const wchar_t* files[][3] = {{L"ubuntu.torrent", L"20.5K", L"3/5/09"},
                                     {L"notes.txt", L"500B", L"3/6/09"},
                                     {L"data.bin", L"10 24.0M", L"3/7/09"}};
        for (int i = 0; i < 3; ++i) {
            list.InsertItem(i, files[i][0], i == 0 ? 6 : i == 1 ? 5 : 0);
            list.SetItemText(i, 1, files[i][1]);
            list.SetItemText(i, 2, files[i][2]);
        }
        // The first row is selected, so the full-row selection shows in the picture.
        list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        ShowWindow(picker, SW_SHOW);
        Drain();
        EXPECT_TRUE(pl::host::SavePng(pl::host::Snapshot(), std::string(folder) + "/picker-" + m.name + ".png"));
        // Both wrappers let go of their handles before DestroyWindow, so they never hold a
        // destroyed window.
        list.Detach();
        tree.Detach();
        DestroyWindow(picker);
        Drain();
    }
}

}  // namespace
