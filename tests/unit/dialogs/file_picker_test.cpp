// The file picker and the folder picker on a prepared device root: the tree,
// the list, sorting, the file manager's commands and the folder commands, with
// bad names and vanished folders. Commands are sent as their menus send them;
// one test opens each tap-and-hold menu.
#include "dialog_script.h"

#include "app/qvxLogger.h"
#include "app/qvxMessages.h"
#include "dialogs/CFileOpenDlg.h"
#include "dialogs/CSelectFolderDlg.h"
#include "sandbox.h"
#include "user/detail/input.h"
#include "user/detail/shell_ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace dlgscript;
namespace fs = std::filesystem;

namespace {

fs::path Root()
{
    return qvx::test::Sandbox::Current().DeviceRoot();
}

void MakeFile(const fs::path& p, size_t size)
{
    // The parent folders are made first because the stream does not create them; Prepare relies on
    // this to make pick/A along with inside.dat.
    fs::create_directories(p.parent_path());
    // The unnamed stream closes at the end of this statement, so the file holds exactly size bytes
    // before Prepare sets its time; beta's 5000 bytes, for one, are what the list shows as 4.9K.
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
}

// \pick with files of several sizes and dates, a hidden one, a folder A holding
// a file and a folder B, and an empty folder.
void Prepare()
{
    // The error_code form keeps remove_all from throwing, so a missing or half-removed folder left
    // by an earlier test does not stop the setup.
    std::error_code ec;
    // The tests rename, delete and add entries, so the whole tree is rebuilt from nothing before
    // each one.
    fs::remove_all(Root() / "pick", ec);
    // The sizes order the files differently from their names: by size Alpha (10) comes first, then
    // gamma (300), then beta (5000).
    MakeFile(Root() / "pick/beta.torrent", 5000);
    MakeFile(Root() / "pick/Alpha.torrent", 10);
    MakeFile(Root() / "pick/gamma.txt", 300);
    // A dot-file, which the tests expect never to appear among the list's rows.
    MakeFile(Root() / "pick/.hidden", 1);
    MakeFile(Root() / "pick/A/inside.dat", 1);
    // A holds both a file and a subfolder: the tree can be walked down to A\B, and the delete
    // tests expect A to stay because of inside.dat.
    fs::create_directories(Root() / "pick/A/B");
    // Empty has no entries at all; the tree test expects its list to be empty and its expand
    // button to go.
    fs::create_directories(Root() / "pick/Empty");
    // Distinct times: gamma oldest, Alpha newest.
    auto now = fs::file_time_type::clock::now();
    // Times are set only after every file is written, since writing a file would move its time
    // again.
    fs::last_write_time(Root() / "pick/gamma.txt", now - std::chrono::hours(48));
    fs::last_write_time(Root() / "pick/beta.torrent", now - std::chrono::hours(24));
    fs::last_write_time(Root() / "pick/Alpha.torrent", now);
}

// Reads column 0 of every row in display order, so a sort can be checked as a sequence of names.
std::vector<std::wstring> Rows(CFileOpenDlg& dlg)
{
    std::vector<std::wstring> rows;
    for (int i = 0; i < dlg.m_List.GetItemCount(); ++i)
        rows.push_back(std::wstring(dlg.m_List.GetItemText(i, 0)));
    return rows;
}

void SelectRow(CFileOpenDlg& dlg, const wchar_t* name)
{
    // Every row is set or cleared, so afterwards only rows with that name are selected, and none
    // when the name is missing; the list commands act on this selection.
    for (int i = 0; i < dlg.m_List.GetItemCount(); ++i)
        dlg.m_List.SetItemState(i, dlg.m_List.GetItemText(i, 0) == name ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

HTREEITEM FindChild(CTreeCtrl& tree, HTREEITEM parent, const wchar_t* text)
{
    // Only direct children are searched; null comes back when none has the text, and ExpandTo
    // passes that on.
    for (HTREEITEM h = tree.GetChildItem(parent); h; h = tree.GetNextSiblingItem(h))
        if (tree.GetItemText(h) == text)
            return h;
    return nullptr;
}

// The tree item of a folder path below the root, expanding on the way.
HTREEITEM ExpandTo(CTreeCtrl& tree, std::vector<const wchar_t*> parts)
{
    HTREEITEM h = tree.GetRootItem();
    for (const wchar_t* part : parts) {
        // Each level is expanded before its children are searched, since FindChild sees only items
        // already in the tree.
        tree.Expand(h, TVE_EXPAND);
        h = FindChild(tree, h, part);
        // A missing part ends the walk with null; an empty list of parts returns the root item
        // itself.
        if (!h)
            return nullptr;
    }
    return h;
}

void Command(CWnd& target, UINT id)
{
    // SendMessage runs the command before returning, so its effect can be checked on the next
    // line; steps that open a message box post the command instead, so DoModal's loop keeps
    // running and the next script step can answer the box.
    target.SendMessage(WM_COMMAND, id, 0);
}

// A label edit as the control reports it (begin, then end with the text).
LRESULT ListRename(CFileOpenDlg& dlg, int row, const wchar_t* text)
{
    // The same structure is sent twice, in the order the control sends it: first the begin notice
    // carrying only the row, then the end notice carrying the new text.
    NMLVDISPINFO info{};
    info.hdr.hwndFrom = dlg.m_List.m_hWnd;
    info.hdr.idFrom = 1058;
    info.hdr.code = LVN_BEGINLABELEDIT;
    info.item.iItem = row;
    dlg.SendMessage(WM_NOTIFY, 1058, reinterpret_cast<LPARAM>(&info));
    // The text is copied into a writable buffer that lives until the second send, since pszText is
    // a non-const pointer.
    std::wstring copy = text ? text : L"";
    info.hdr.code = LVN_ENDLABELEDIT;
    // A null text is how the list view reports a cancelled edit; the rename test uses it on
    // Alpha.torrent.
    info.item.pszText = text ? copy.data() : nullptr;
    // The dialog's answer to the end notice is returned; the tests check the outcome on disk
    // rather than this value.
    return dlg.SendMessage(WM_NOTIFY, 1058, reinterpret_cast<LPARAM>(&info));
}

// The pickers stand on the platform's tree and list views.
// Probed: a report list gets a header and a row, a tree a root item.
bool ControlsThere()
{
    // Both windows are parentless popups, made only to see whether the platform's classes work.
    HWND list = CreateWindowW(WC_LISTVIEW, L"", WS_POPUP | LVS_REPORT, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND tree = CreateWindowW(WC_TREEVIEW, L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    bool ok = list && tree;
    if (ok) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.pszText = const_cast<LPWSTR>(L"c");
        col.cx = 50;
        SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.pszText = const_cast<LPWSTR>(L"r");
        // LVM_GETHEADER gives a header only in report view, and LVM_INSERTITEM returns the new
        // row's index, which is 0 for the first row.
        ok = SendMessageW(list, LVM_GETHEADER, 0, 0) != 0 &&
             SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) == 0;
        TVINSERTSTRUCTW tvi{};
        tvi.hParent = TVI_ROOT;
        tvi.hInsertAfter = TVI_LAST;
        tvi.item.mask = TVIF_TEXT;
        tvi.item.pszText = const_cast<LPWSTR>(L"t");
        // A tree insert returns the new item or null, and TVGN_ROOT must then find that item as
        // the first root.
        ok = ok && SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&tvi)) != 0 &&
             SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0) != 0;
    }
    // The probe windows are destroyed whatever the outcome.
    if (list)
        DestroyWindow(list);
    if (tree)
        DestroyWindow(tree);
    return ok;
}

class FilePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ControlsThere())
            GTEST_SKIP() << "the platform has no tree and list views yet";
        RegisterStandIns();
        Prepare();
    }
    void TearDown() override
    {
        ClearScript();
        Drain();
    }
};

TEST(FilePickerSize, FormatFileSizeGroupsByFour)
{
    // Each case is a byte count and the text it must give. Up to 1024 bytes the count is shown in
    // bytes, 1025 becomes 1.0K, from 102400 kilobytes lose their decimal, and from 1048576 the
    // unit is M. Whole kilobytes are cut, not rounded: 1048575 bytes are 1023.999K and show as
    // 1023K, while 102399 bytes, 99.999K, round up to 100.0 in the one-decimal form. 4294967295 is
    // the largest DWORD.
    const struct {
        DWORD size;
        const wchar_t* text;
    } cases[] = {
        {0, L"0B"},         {500, L"500B"},      {1024, L"1024B"},   {1025, L"1.0K"},
        {2048, L"2.0K"},    {102399, L"1 00.0K"}, {102400, L"100K"},  {102401, L"100K"},
        {204800, L"200K"},  {1048575, L"1023K"}, {1048576, L"1.0M"}, {1073741824, L"10 24.0M"},
        {4294967295u, L"40 96.0M"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(CFileOpenDlg::FormatFileSize(c.size)), c.text) << c.size;
}

TEST_F(FilePickerTest, ListsTheFolderSortsAndChoosesAFile)
{
    CFileOpenDlg dlg;
    // The dialog opens on pick, given in its own form with a backslash at each end, and
    // m_strFolder keeps that form after closing.
    dlg.m_strFolder = L"\\pick\\";
    std::vector<std::wstring> byName, bySize, bySizeDesc;
    std::wstring sizeText;
    HTREEITEM hPick = nullptr;
    // The first step runs inside DoModal once the dialog is up; the second posts IDOK, so DoModal
    // returns it.
    Script({[&] {
                // In name order the rows hold only the three visible files: the dot-file and the
                // folders A and Empty are not listed.
                byName = Rows(dlg);
                // Row 1 is beta.torrent in name order; its 5000 bytes are 4.88K, shown with one
                // decimal as 4.9K.
                sizeText = std::wstring(dlg.m_List.GetItemText(1, 1));
                hPick = FindChild(dlg.m_Tree, dlg.m_Tree.GetRootItem(), L"pick");
                EXPECT_EQ(std::wstring(dlg.m_Tree.GetItemText(dlg.m_Tree.GetRootItem())), L"My Device");
                NMHEADER h{};
                // The click notice comes from the list's header window and names column 1, the
                // size column; the id in the message is left 0.
                h.hdr.hwndFrom = dlg.m_List.GetHeaderCtrl()->m_hWnd;
                h.hdr.code = HDN_ITEMCLICK;
                h.iItem = 1;
                dlg.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&h));
                bySize = Rows(dlg);
                // A second click on the same column reverses the order; after it, m_nSortColumn
                // holds -2 rather than the column number.
                dlg.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&h));
                bySizeDesc = Rows(dlg);
                EXPECT_EQ(dlg.m_nSortColumn, -2);
                // OK takes the selected rows: m_astrFiles gets the bare name, and the folder stays
                // in m_strFolder.
                SelectRow(dlg, L"gamma.txt");
            },
            [&] { dlg.PostMessage(WM_COMMAND, IDOK, 0); }});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(byName, (std::vector<std::wstring>{L"Alpha.torrent", L"beta.torrent", L"gamma.txt"}));
    EXPECT_EQ(sizeText, L"4.9K");
    EXPECT_NE(hPick, nullptr);
    EXPECT_EQ(bySize, (std::vector<std::wstring>{L"Alpha.torrent", L"gamma.txt", L"beta.torrent"}));
    EXPECT_EQ(bySizeDesc, (std::vector<std::wstring>{L"beta.torrent", L"gamma.txt", L"Alpha.torrent"}));
    ASSERT_EQ(dlg.m_astrFiles.size(), 1u);
    EXPECT_EQ(dlg.m_astrFiles[0], L"gamma.txt");
    EXPECT_EQ(dlg.m_strFolder, L"\\pick\\");
}

TEST_F(FilePickerTest, TreePathsAndTheFilterFollowTheSelection)
{
    CFileOpenDlg dlg;
    // The filter has a capital T, yet both .torrent files are listed under pick and gamma.txt is
    // not, so the match ignores case.
    dlg.m_strFilter = L"*.Torrent";
    std::wstring pathB, pathRoot;
    std::vector<std::wstring> rootRows, pickRows, emptyRows;
    bool emptyHasButton = true;
    Script({[&] {
                rootRows = Rows(dlg);
                // B lies two levels below pick; its path comes back with a backslash at each end.
                HTREEITEM hB = ExpandTo(dlg.m_Tree, {L"pick", L"A", L"B"});
                ASSERT_NE(hB, nullptr);
                pathB = std::wstring(dlg.GetTreeItemPath(hB));
                // The root item, shown as My Device, has a single backslash as its path.
                pathRoot = std::wstring(dlg.GetTreeItemPath(dlg.m_Tree.GetRootItem()));
                // Selecting a tree item fills the list with that folder's files.
                dlg.m_Tree.SelectItem(ExpandTo(dlg.m_Tree, {L"pick"}));
                pickRows = Rows(dlg);
                HTREEITEM hEmpty = ExpandTo(dlg.m_Tree, {L"pick", L"Empty"});
                // Empty has no subfolders, so after expanding it the item data is 0, which the
                // check takes to mean no expand button is left.
                dlg.m_Tree.Expand(hEmpty, TVE_EXPAND);
                emptyHasButton = dlg.m_Tree.GetItemData(hEmpty) != 0;
                dlg.m_Tree.SelectItem(hEmpty);
                emptyRows = Rows(dlg);
            },
            [] { SoftKey(0); }});
    dlg.DoModal();
    EXPECT_EQ(pathB, L"\\pick\\A\\B\\");
    EXPECT_EQ(pathRoot, L"\\");
    EXPECT_EQ(pickRows, (std::vector<std::wstring>{L"Alpha.torrent", L"beta.torrent"}));
    EXPECT_TRUE(emptyRows.empty());
    EXPECT_FALSE(emptyHasButton);
    EXPECT_TRUE(dlg.m_astrFiles.empty());  // Cancel
}

TEST_F(FilePickerTest, CopyPasteMakesACopyOfAndAsksBeforeOverwriting)
{
    CFileOpenDlg dlg;
    dlg.m_strFolder = L"\\pick\\";
    std::wstring question;
    bool clipEmptied = false;
    Script({[&] {
                // The first copy is pasted into its own folder, where nothing is in the way, so
                // the send returns with Copy of Alpha.torrent made and no question asked.
                SelectRow(dlg, L"Alpha.torrent");
                Command(dlg.m_List, qvListCtrl::ID_COPY);
                Command(dlg.m_List, qvListCtrl::ID_PASTE);
                // After a paste from a copy, the copy flag and the list of copied files are both
                // cleared.
                clipEmptied = !dlg.m_List.m_bClipCopy && dlg.m_List.m_astrClipFiles.empty();
                // Alpha is copied again; now Copy of Alpha.torrent exists, so the paste asks
                // before overwriting.
                SelectRow(dlg, L"Alpha.torrent");
                Command(dlg.m_List, qvListCtrl::ID_COPY);
                // The paste is posted because its question box blocks until the next step answers
                // it with No.
                dlg.m_List.PostMessage(WM_COMMAND, qvListCtrl::ID_PASTE, 0);
            },
            [&] { question = AnswerMessageBox(IDNO); },
            [] { SoftKey(0); }});
    dlg.DoModal();
    EXPECT_TRUE(fs::exists(Root() / "pick/Copy of Alpha.torrent"));
    EXPECT_TRUE(clipEmptied);
    // The narrow copy of the question serves only the failure message.
    EXPECT_NE(question.find(L"Copy of Alpha.torrent"), std::wstring::npos) << std::string(question.begin(), question.end());
}

TEST_F(FilePickerTest, CutIntoTheSameFolderDropsTheClipboard)
{
    CFileOpenDlg dlg;
    dlg.m_strFolder = L"\\pick\\";
    bool dropped = false;
    Script({[&] {
                // A cut pasted back into its own folder moves nothing; the clipboard state is
                // dropped and beta.torrent stays where it was.
                SelectRow(dlg, L"beta.torrent");
                Command(dlg.m_List, qvListCtrl::ID_CUT);
                Command(dlg.m_List, qvListCtrl::ID_PASTE);
                dropped = !dlg.m_List.m_bClipCut && dlg.m_List.m_astrClipFiles.empty();
            },
            [] { SoftKey(0); }});
    dlg.DoModal();
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(fs::exists(Root() / "pick/beta.torrent"));
}

TEST_F(FilePickerTest, RenameKeepsTheExtensionAndRefusesBadNames)
{
    CFileOpenDlg dlg;
    dlg.m_strFolder = L"\\pick\\";
    // A 300-character name, which the rename is expected to refuse like the bad names.
    const std::wstring longName(300, L'n');
    std::vector<std::wstring> afterBad;
    Script({[&] {
                SelectRow(dlg, L"beta.torrent");
                int row = dlg.m_List.GetNextItem(-1, LVNI_SELECTED);
                // Only the base name is edited: the dialog keeps the extension, so beta.torrent
                // becomes renamed.torrent.
                ListRename(dlg, row, L"renamed");
                // Names with a colon, either slash, or a climb out of the folder are all refused;
                // with the kept extension the last would be ..\..\out.txt, which the checks below
                // look for one and two levels above pick.
                for (const wchar_t* bad : {L"a:b", L"x\\y", L"x/y", L"..", L"..\\..\\out"}) {
                    // gamma.txt is selected again before each try, so every attempt is aimed at it
                    // whatever the previous one left selected.
                    SelectRow(dlg, L"gamma.txt");
                    ListRename(dlg, dlg.m_List.GetNextItem(-1, LVNI_SELECTED), bad);
                }
                SelectRow(dlg, L"gamma.txt");
                ListRename(dlg, dlg.m_List.GetNextItem(-1, LVNI_SELECTED), longName.c_str());
                SelectRow(dlg, L"Alpha.torrent");
                ListRename(dlg, dlg.m_List.GetNextItem(-1, LVNI_SELECTED), nullptr);  // cancelled
                // The refresh reads the folder again, so afterBad shows what is on disk rather
                // than what the edits left in the list.
                Command(dlg.m_List, qvListCtrl::ID_REFRESH);
                afterBad = Rows(dlg);
            },
            [] { SoftKey(0); }});
    dlg.DoModal();
    EXPECT_TRUE(fs::exists(Root() / "pick/renamed.torrent"));
    EXPECT_FALSE(fs::exists(Root() / "pick/beta.torrent"));
    EXPECT_EQ(afterBad, (std::vector<std::wstring>{L"Alpha.torrent", L"gamma.txt", L"renamed.torrent"}));
    // Nothing went anywhere else.
    EXPECT_FALSE(fs::exists(Root() / "out.txt"));
    EXPECT_FALSE(fs::exists(Root().parent_path() / "out.txt"));
    // The kept extension would have turned a:b into a:b.txt.
    EXPECT_FALSE(fs::exists(Root() / "pick/a:b.txt"));
}

TEST_F(FilePickerTest, DeleteFilesAskFirstAndAFolderWithFilesStays)
{
    CFileOpenDlg dlg;
    dlg.m_strFolder = L"\\pick\\";
    std::wstring askedFiles, askedFolder;
    bool folderItemStays = false;
    HTREEITEM hA = nullptr;
    Script({[&] {
                SelectRow(dlg, L"gamma.txt");
                // The delete is posted because it asks first; the next step answers Yes, and
                // gamma.txt goes.
                dlg.m_List.PostMessage(WM_COMMAND, qvListCtrl::ID_DELETE_FILES, 0);
            },
            [&] { askedFiles = AnswerMessageBox(IDYES); },
            [&] {
                // The tree is walked from its root, so this works whichever folder the list shows.
                hA = ExpandTo(dlg.m_Tree, {L"pick", L"A"});
                dlg.m_Tree.SelectItem(hA);
                // A holds inside.dat, so the folder delete, though confirmed with Yes, leaves A on
                // disk and its item in the tree.
                dlg.m_Tree.PostMessage(WM_COMMAND, qvTreeCtrl::ID_DELETE_FOLDER, 0);
            },
            [&] { askedFolder = AnswerMessageBox(IDYES); },
            [&] { folderItemStays = FindChild(dlg.m_Tree, dlg.m_Tree.GetParentItem(hA), L"A") != nullptr; },
            [] { SoftKey(0); }});
    dlg.DoModal();
    EXPECT_EQ(askedFiles, L"Are you sure?");
    EXPECT_FALSE(fs::exists(Root() / "pick/gamma.txt"));
    EXPECT_EQ(askedFolder, L"Are you sure you want to delete the folder \\pick\\A?");
    EXPECT_TRUE(fs::exists(Root() / "pick/A/inside.dat"));
    EXPECT_TRUE(folderItemStays);
}

TEST_F(FilePickerTest, NewFolderCountsTheFoldersOfThatName)
{
    CFileOpenDlg dlg;
    Script({[&] {
                HTREEITEM hPick = ExpandTo(dlg.m_Tree, {L"pick"});
                dlg.m_Tree.SelectItem(hPick);
                // New Folder acts on the selected item, pick, and leaves the new folder in label
                // edit.
                Command(dlg.m_Tree, qvTreeCtrl::ID_NEW_FOLDER);
                // wParam TRUE ends the edit as cancelled, so the folder keeps the name it was made
                // with.
                dlg.m_Tree.SendMessage(TVM_ENDEDITLABELNOW, TRUE, 0);
                // pick is selected again so the second folder also goes into pick; its first name
                // is taken, so it becomes New Folder1.
                dlg.m_Tree.SelectItem(hPick);
                Command(dlg.m_Tree, qvTreeCtrl::ID_NEW_FOLDER);
                dlg.m_Tree.SendMessage(TVM_ENDEDITLABELNOW, TRUE, 0);
            },
            [] { SoftKey(0); }});
    dlg.DoModal();
    EXPECT_TRUE(fs::is_directory(Root() / "pick/New Folder"));
    EXPECT_TRUE(fs::is_directory(Root() / "pick/New Folder1"));
}

TEST_F(FilePickerTest, AFolderThatVanishesOrRefusesWritesIsHandled)
{
    CFileOpenDlg dlg;
    dlg.m_strFolder = L"\\pick\\A\\";
    std::vector<std::wstring> afterVanish;
    std::wstring failed;
    Script({[&] {
                // inside.dat is copied before its folder is removed from under the dialog.
                SelectRow(dlg, L"inside.dat");
                Command(dlg.m_List, qvListCtrl::ID_COPY);
                fs::remove_all(Root() / "pick/A");
                // After the refresh, the list of a folder that no longer exists is empty.
                Command(dlg.m_List, qvListCtrl::ID_REFRESH);
                afterVanish = Rows(dlg);
                // A paste whose source went away fails and says so.
                dlg.m_List.PostMessage(WM_COMMAND, qvListCtrl::ID_PASTE, 0);
            },
            [&] { failed = AnswerMessageBox(IDOK); },
            [] { SoftKey(0); }});
    dlg.DoModal();
    EXPECT_TRUE(afterVanish.empty());
    EXPECT_EQ(failed, L"Paste failed.");
}

// ---- the folder picker ----

class FolderPickerTest : public FilePickerTest {};

std::wstring SelectedPath(CSelectFolderDlg& dlg)
{
    // GetItemPath writes the path of the selected tree item into s; the folder picker gives it
    // without a trailing backslash.
    CString s;
    dlg.GetItemPath(dlg.m_Tree, dlg.m_Tree.GetSelectedItem(), s);
    return std::wstring(s);
}

TEST_F(FolderPickerTest, StartsAtTheGivenFolderOrItsDeepestExistingParent)
{
    // Each case gives a start path and the path expected to be selected. A missing last part falls
    // back to its parent, \pick\A; an empty start and a top-level folder that does not exist both
    // end on the root, whose path is empty.
    const struct {
        const wchar_t* start;
        const wchar_t* selected;
    } cases[] = {{L"\\pick\\A\\B", L"\\pick\\A\\B"}, {L"\\pick\\A\\Missing", L"\\pick\\A"}, {L"", L""},
                 {L"\\nowhere", L""}};
    for (const auto& c : cases) {
        CSelectFolderDlg dlg;
        // m_szPath is both the start folder and the result, so after OK it holds the selected
        // path.
        wcscpy(dlg.m_szPath, c.start);
        std::wstring selected;
        // The right soft key confirms, so DoModal returns IDOK in every case.
        Script({[&] { selected = SelectedPath(dlg); }, [] { SoftKey(1); }});
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(std::wstring(dlg.m_szPath), c.selected);
    }
}

LRESULT FolderRename(CSelectFolderDlg& dlg, HTREEITEM h, const wchar_t* text)
{
    // Built the way the tree control reports an edit: the begin notice carries the item's current
    // text, the end notice the new one.
    NMTVDISPINFO info{};
    info.hdr.hwndFrom = dlg.m_Tree.m_hWnd;
    info.hdr.idFrom = 1013;
    info.hdr.code = TVN_BEGINLABELEDIT;
    info.item.hItem = h;
    CString old = dlg.m_Tree.GetItemText(h);
    // The begin notice gets a writable pointer to the old text, as the control would give one.
    info.item.pszText = old.GetBuffer();
    dlg.SendMessage(WM_NOTIFY, 1013, reinterpret_cast<LPARAM>(&info));
    // The new text is copied into a buffer that outlives the send.
    std::wstring copy = text;
    info.hdr.code = TVN_ENDLABELEDIT;
    info.item.pszText = copy.data();
    return dlg.SendMessage(WM_NOTIFY, 1013, reinterpret_cast<LPARAM>(&info));
}

// Collects the log lines the program would show.
std::vector<std::wstring> g_lines;
LRESULT CALLBACK LogSink(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Each log line arrives as a heap string in lParam; the sink copies it and frees it with
    // free(), so the line belongs to the sink once sent.
    if (m == WM_QVX_LOGLINE) {
        g_lines.emplace_back(reinterpret_cast<wchar_t*>(l));
        free(reinterpret_cast<wchar_t*>(l));
        return 0;
    }
    // Other messages, window creation among them, go to the default procedure.
    return DefWindowProcW(h, m, w, l);
}

TEST_F(FolderPickerTest, NewFoldersAreNumberedAndBadNamesAreRefusedWithALogLine)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = LogSink;
    wc.lpszClassName = L"PickerLogSink";
    // The sink is a plain window with only a procedure and a class name; the app's main window
    // handle is pointed at it so log lines reach LogSink.
    RegisterClassW(&wc);
    HWND sink = CreateWindowW(L"PickerLogSink", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    theApp.SetMainWindowHandle(sink);
    // Lines from earlier tests are dropped so only this run's refusals are counted.
    g_lines.clear();

    CSelectFolderDlg dlg;
    wcscpy(dlg.m_szPath, L"\\pick\\Empty");
    std::wstring firstName, secondName;
    Script({[&] {
                // The picker opens with \pick\Empty selected.
                HTREEITEM hEmpty = dlg.m_Tree.GetSelectedItem();
                // Here the command goes to the dialog, not to the tree as in the file picker.
                dlg.SendMessage(WM_COMMAND, CTreeCtrlExt::ID_NEW_FOLDER, 0);
                dlg.m_Tree.SendMessage(TVM_ENDEDITLABELNOW, TRUE, 0);
                // The new folder is selected once made, so its name is read from the selection;
                // the edit was cancelled, so the name is the one it was given.
                firstName = std::wstring(dlg.m_Tree.GetItemText(dlg.m_Tree.GetSelectedItem()));
                // Empty is selected again, so the second folder is made there as well and becomes
                // New Folder1.
                dlg.m_Tree.SelectItem(hEmpty);
                dlg.SendMessage(WM_COMMAND, CTreeCtrlExt::ID_NEW_FOLDER, 0);
                dlg.m_Tree.SendMessage(TVM_ENDEDITLABELNOW, TRUE, 0);
                HTREEITEM hSecond = dlg.m_Tree.GetSelectedItem();
                secondName = std::wstring(dlg.m_Tree.GetItemText(hSecond));
                // bad:name and .. are refused, each with one Error Folder Name line; Renamed is
                // then accepted and replaces New Folder1.
                FolderRename(dlg, hSecond, L"bad:name");
                FolderRename(dlg, hSecond, L"..");
                FolderRename(dlg, hSecond, L"Renamed");
            },
            [] { SoftKey(1); }});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    Drain();
    // The handle is cleared before the sink window is destroyed, so nothing later logs to a window
    // that is gone.
    theApp.SetMainWindowHandle(nullptr);
    DestroyWindow(sink);
    EXPECT_EQ(firstName, L"New Folder");
    EXPECT_EQ(secondName, L"New Folder1");
    EXPECT_TRUE(fs::is_directory(Root() / "pick/Empty/New Folder"));
    EXPECT_TRUE(fs::is_directory(Root() / "pick/Empty/Renamed"));
    EXPECT_FALSE(fs::exists(Root() / "pick/Empty/bad:name"));
    EXPECT_EQ(std::wstring(dlg.m_szPath), L"\\pick\\Empty\\Renamed");
    // Only the two refused renames log this line; the accepted one does not.
    int refused = 0;
    for (const auto& line : g_lines)
        refused += line == L"Error Folder Name";
    EXPECT_EQ(refused, 2);
}

TEST_F(FolderPickerTest, DeletingAFolderThatHoldsFilesLeavesIt)
{
    CSelectFolderDlg dlg;
    // A holds inside.dat; the delete is confirmed, yet A stays, and the selection, and with it
    // m_szPath, still names it.
    wcscpy(dlg.m_szPath, L"\\pick\\A");
    std::wstring asked;
    Script({[&] { dlg.PostMessage(WM_COMMAND, CTreeCtrlExt::ID_DELETE_FOLDER, 0); },
            [&] { asked = AnswerMessageBox(IDYES); },
            [] { SoftKey(1); }});
    dlg.DoModal();
    EXPECT_EQ(asked, L"Are you sure you want to delete the folder \\pick\\A?");
    EXPECT_TRUE(fs::exists(Root() / "pick/A/inside.dat"));
    EXPECT_EQ(std::wstring(dlg.m_szPath), L"\\pick\\A");
}

TEST_F(FolderPickerTest, TapAndHoldOffersNewRenameDelete)
{
    CSelectFolderDlg dlg;
    std::vector<std::wstring> items;
    POINT held{};
    Script({[&] {
                RECT r;
                dlg.m_Tree.GetClientRect(&r);
                // A point near the top left of the tree's client area, turned into screen
                // coordinates for the pen.
                POINT pt{10, 5};
                dlg.m_Tree.ClientToScreen(&pt);
                held = pt;
                // The pen is held down, so the next step finds the tap-and-hold menu open.
                pl::user::input::PenDown(pt, true);
            },
            [&] {
                HWND h;
                // The open menu's item texts are read in order, the menu is dismissed, and the pen
                // is lifted where it went down.
                if (auto* menu = pl::user::CurrentOpenMenu(&h)) {
                    for (const auto& item : menu->Items())
                        items.push_back(item.text);
                    menu->Cancel();
                }
                pl::user::input::PenUp(held);
            },
            [] { SoftKey(0); }});
    dlg.DoModal();
    EXPECT_EQ(items, (std::vector<std::wstring>{L"New Folder", L"Rename", L"Delete"}));
}

}  // namespace
