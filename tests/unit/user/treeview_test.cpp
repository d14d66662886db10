// The tree view in the folder pickers' shape: a root that lists its folders
// when it expands, children asked for when shown, selection by taps and
// keys, single-expand, label editing, pictures and scrolling.
#include "controls_support.h"

#include "afxcmn.h"
#include "user/detail/input.h"
#include "winshell.h"

using namespace dlgtest;
using namespace ctltest;
namespace input = pl::user::input;

namespace {

// Fixture for a tree with one root, "My Device", whose three folders are added by the parent's
// notify handler the first time the root expands. Add, ItemPoint and Children are the helpers the
// tests use to insert folders, aim taps and read child texts in order.
class TreeViewTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // The control id 1013 is what appears in every logged notification, as in
        // "nm(1013,TVN_ITEMEXPANDING)".
        tree = Make(WC_TREEVIEW, L"",
                    TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS |
                        TVS_SINGLEEXPAND,
                    {10, 10, 310, 410}, 1013);
        ctl.Attach(tree);
        SHFILEINFO sfi{};
        // With SHGFI_SYSICONINDEX the return value is the system image list handle, not a success
        // flag, which is why it is cast to HIMAGELIST.
        images = reinterpret_cast<HIMAGELIST>(SHGetFileInfo(L"\\", 0, &sfi, sizeof sfi,
                                                            SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
        // Images come from this list by index: 3 for the root and 1 for every folder added through
        // Add.
        ctl.SetImageList(CImageList::FromHandle(images), TVSIL_NORMAL);
        // The picker's parent: an item expanding for the first time gets its folders.
        OnNotify([this](NMHDR* nm) -> LRESULT {
            if (nm->code == TVN_ITEMEXPANDING) {
                auto* tv = reinterpret_cast<NMTREEVIEW*>(nm);
                // Children are added only when the item has none yet, so expanding again after a
                // plain collapse does not add duplicates; after TVE_COLLAPSERESET the item is
                // empty and gets filled again.
                if (tv->action == TVE_EXPAND && !ctl.GetChildItem(tv->itemNew.hItem)) {
                    for (const wchar_t* name : {L"Storage Card", L"Temp", L"Windows"})
                        Add(name, tv->itemNew.hItem);
                }
            }
            if (nm->code == TVN_GETDISPINFO) {
                auto* di = reinterpret_cast<NMTVDISPINFO*>(nm);
                // Items inserted with I_CHILDRENCALLBACK have their button decided here from their
                // data: -1 (Add's default) gives 1, and 0 gives 0.
                if (di->item.mask & TVIF_CHILDREN)
                    di->item.cChildren = di->item.lParam != 0;
            }
            return 0;
        });
        // This InsertItem overload takes no child count, so the SetItem below sets cChildren to 1
        // and the root shows a button before it has any children.
        root = ctl.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM, L"My Device",
                              3, 3, 0, 0, -1, TVI_ROOT, TVI_LAST);
        TVITEM it{};
        it.mask = TVIF_CHILDREN;
        it.hItem = root;
        it.cChildren = 1;
        ctl.SetItem(&it);
        // Pending messages are dispatched and the log is read and dropped, so each test's log
        // starts with only what the test itself causes.
        Drain();
        Log();
    }
    void TearDown() override
    {
        ctl.Detach();
        ControlsTest::TearDown();
    }
    // Every folder gets image 1 and a callback child count, so whether it shows a button depends
    // on `data` through the TVN_GETDISPINFO answer above.
    HTREEITEM Add(const wchar_t* name, HTREEITEM parent, LPARAM data = -1)
    {
        TVINSERTSTRUCT is{};
        is.hParent = parent;
        is.hInsertAfter = TVI_LAST;
        is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
        is.item.pszText = const_cast<LPWSTR>(name);
        is.item.iImage = is.item.iSelectedImage = 1;
        is.item.cChildren = I_CHILDRENCALLBACK;
        is.item.lParam = data;
        return ctl.InsertItem(&is);
    }
    POINT ItemPoint(HTREEITEM i, bool button = false)
    {
        RECT r{};
        ctl.GetItemRect(i, &r, TRUE);
        // The point is the centre of the label rectangle (TRUE asks for the text part only).
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        if (button) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(images, &cx, &cy);
            // For the button the point steps left past the icon, 5 more pixels and half the
            // indent. For example, with a label left of 60, 16-pixel icons and an indent of 20:
            // 60-16-5-10 = 29.
            p.x = r.left - cx - 5 - int(ctl.GetIndent()) / 2;
        }
        // Converted to screen coordinates, the form in which points are handed to Tap.
        ClientToScreen(tree, &p);
        return p;
    }
    std::vector<std::wstring> Children(HTREEITEM parent)
    {
        std::vector<std::wstring> out;
        for (HTREEITEM c = ctl.GetChildItem(parent); c; c = ctl.GetNextSiblingItem(c))
            out.emplace_back(ctl.GetItemText(c).GetString());
        return out;
    }
    HWND tree = nullptr;
    HIMAGELIST images = nullptr;
    HTREEITEM root = nullptr;
    CTreeCtrl ctl;
};

TEST_F(TreeViewTest, ExpandingAsksTheParentWhichMayFillTheItem)
{
    // The expansion triggers TVN_ITEMEXPANDING, where the handler inserts the three folders before
    // the control shows them, so only the two expand notifications are logged.
    EXPECT_TRUE(ctl.Expand(root, TVE_EXPAND));
    EXPECT_EQ(Children(root), (std::vector<std::wstring>{L"Storage Card", L"Temp", L"Windows"}));
    EXPECT_EQ(Log(), "nm(1013,TVN_ITEMEXPANDING) nm(1013,TVN_ITEMEXPANDED)");
    EXPECT_TRUE(ctl.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED);
    // A refusal keeps it as it is.
    OnNotify([](NMHDR* nm) -> LRESULT { return nm->code == TVN_ITEMEXPANDING; });
    EXPECT_FALSE(ctl.Expand(root, TVE_COLLAPSE));
    EXPECT_TRUE(ctl.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED);
    OnNotify(nullptr);
    // Collapsing with a reset drops the children, so the next expansion reads the folder again.
    EXPECT_TRUE(ctl.Expand(root, TVE_COLLAPSE | TVE_COLLAPSERESET));
    EXPECT_EQ(ctl.GetChildItem(root), nullptr);
    // Only the root is left.
    EXPECT_EQ(ctl.GetCount(), 1u);
}

TEST_F(TreeViewTest, ChildrenFlagIsAskedWhenNeeded)
{
    ctl.Expand(root, TVE_EXPAND);
    HTREEITEM temp = ctl.GetNextSiblingItem(ctl.GetChildItem(root));
    EXPECT_TRUE(ctl.ItemHasChildren(temp));  // item data -1: the parent says yes
    Log();
    ctl.SetItemData(temp, 0);  // listed and found empty
    EXPECT_FALSE(ctl.ItemHasChildren(temp));
    // After the data changes, the next query asks the parent again (exactly one notification), so
    // the earlier answer is not kept.
    EXPECT_EQ(Log(), "nm(1013,TVN_GETDISPINFO)");
}

TEST_F(TreeViewTest, TapsSelectAndSingleExpandOpensTheChosenItem)
{
    ctl.Expand(root, TVE_EXPAND);
    HTREEITEM temp = ctl.GetNextSiblingItem(ctl.GetChildItem(root));
    Log();
    Tap(ItemPoint(temp));
    Drain();
    EXPECT_EQ(ctl.GetSelectedItem(), temp);
    EXPECT_EQ(GetFocus(), tree);
    const std::string log = Log();
    // find is used rather than equality because other notifications may come before or after this
    // run. The expansion follows selection because of TVS_SINGLEEXPAND.
    EXPECT_NE(log.find("nm(1013,TVN_SELCHANGING) nm(1013,TVN_SELCHANGED) nm(1013,TVN_ITEMEXPANDING)"),
              std::string::npos)
        << log;
    EXPECT_EQ(Children(temp).size(), 3u);  // opened, and the parent filled it
    // A tap on another folder closes the one left behind.
    HTREEITEM windows = ctl.GetNextSiblingItem(temp);
    Tap(ItemPoint(windows));
    Drain();
    EXPECT_EQ(ctl.GetSelectedItem(), windows);
    EXPECT_FALSE(ctl.GetItemState(temp, TVIS_EXPANDED) & TVIS_EXPANDED);
    // The expand button toggles without selecting.
    Log();
    // The second argument aims at the expand button instead of the label.
    Tap(ItemPoint(windows, true));
    Drain();
    EXPECT_FALSE(ctl.GetItemState(windows, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(ctl.GetSelectedItem(), windows);
}

TEST_F(TreeViewTest, KeysMoveExpandAndCollapse)
{
    // The tree needs focus so the presses reach it.
    SetFocus(tree);
    ctl.SelectItem(root);
    Log();
    struct Step {
        UINT vk;
        const wchar_t* selected;
        bool rootOpen;
    } steps[] = {
        {VK_RIGHT, L"My Device", true},  {VK_RIGHT, L"Storage Card", true}, {VK_DOWN, L"Temp", true},
        {VK_END, L"Windows", true},      {VK_LEFT, L"My Device", true},      {VK_LEFT, L"My Device", false},
    };
    for (const Step& s : steps) {
        Press(s.vk);
        Drain();
        EXPECT_EQ(ctl.GetItemText(ctl.GetSelectedItem()), CString(s.selected)) << s.vk;
        EXPECT_EQ((ctl.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED) != 0, s.rootOpen) << s.vk;
    }
}

TEST_F(TreeViewTest, NavigationDeletionAndStaleItems)
{
    ctl.Expand(root, TVE_EXPAND);
    HTREEITEM card = ctl.GetChildItem(root);
    HTREEITEM temp = ctl.GetNextSiblingItem(card);
    EXPECT_EQ(ctl.GetRootItem(), root);
    EXPECT_EQ(ctl.GetParentItem(temp), root);
    EXPECT_EQ(ctl.GetPrevSiblingItem(temp), card);
    EXPECT_EQ(ctl.GetNextVisibleItem(root), card);
    ctl.SelectItem(temp);
    EXPECT_TRUE(ctl.DeleteItem(temp));
    EXPECT_EQ(Children(root), (std::vector<std::wstring>{L"Storage Card", L"Windows"}));
    // Deleting the selected item leaves no selection.
    EXPECT_EQ(ctl.GetSelectedItem(), nullptr);
    EXPECT_FALSE(ctl.DeleteItem(temp));  // a stale item fails
    // A stale handle reads as empty text.
    EXPECT_EQ(ctl.GetItemText(temp), CString(L""));
    EXPECT_FALSE(ctl.SelectItem(temp));
    // Sorted insertion and sorting by text.
    TVINSERTSTRUCT is{};
    is.hParent = root;
    // TVI_SORT places "Temp2" among its siblings by text, between "Storage Card" and "Windows".
    is.hInsertAfter = TVI_SORT;
    is.item.mask = TVIF_TEXT;
    is.item.pszText = const_cast<LPWSTR>(L"Temp2");
    ctl.InsertItem(&is);
    EXPECT_EQ(Children(root), (std::vector<std::wstring>{L"Storage Card", L"Temp2", L"Windows"}));
    Add(L"Apps", root);
    ctl.SortChildren(root);
    EXPECT_EQ(Children(root), (std::vector<std::wstring>{L"Apps", L"Storage Card", L"Temp2", L"Windows"}));
}

TEST_F(TreeViewTest, LabelEditingAsksTheParentBothWays)
{
    ctl.Expand(root, TVE_EXPAND);
    HTREEITEM temp = ctl.GetNextSiblingItem(ctl.GetChildItem(root));
    struct Case {
        LRESULT keep;
        bool cancel;
        const wchar_t* after;
    } cases[] = {{1, false, L"New Folder"}, {0, false, L"Temp"}, {1, true, L"Temp"}};
    for (const Case& k : cases) {
        std::wstring seen;
        OnNotify([&](NMHDR* nm) -> LRESULT {
            if (nm->code == TVN_ENDLABELEDIT) {
                auto* di = reinterpret_cast<NMTVDISPINFO*>(nm);
                seen = di->item.pszText ? di->item.pszText : L"(null)";
                return k.keep;
            }
            return 0;
        });
        CEdit* edit = ctl.EditLabel(temp);
        ASSERT_NE(edit, nullptr);
        // Selecting everything makes the typed characters replace the old label.
        edit->SetSel(0, 1000);
        for (wchar_t ch : std::wstring(L"New Folder"))
            input::Char(ch);
        Drain();
        Press(k.cancel ? VK_ESCAPE : VK_RETURN);
        Drain();
        EXPECT_EQ(ctl.GetEditControl(), nullptr);
        EXPECT_EQ(seen, k.cancel ? L"(null)" : L"New Folder");
        EXPECT_EQ(ctl.GetItemText(temp), CString(k.after));
        // The label is restored so that the next case starts from "Temp".
        ctl.SetItemText(temp, L"Temp");
    }
}

TEST_F(TreeViewTest, SelectionPicturesAndScrolling)
{
    ctl.Expand(root, TVE_EXPAND);
    HTREEITEM temp = ctl.GetNextSiblingItem(ctl.GetChildItem(root));
    ctl.SelectItem(temp);
    RECT rc;
    GetClientRect(tree, &rc);
    Canvas c(rc.right, rc.bottom);
    PaintInto(tree, c);
    RECT label{}, other{};
    ctl.GetItemRect(temp, &label, TRUE);
    ctl.GetItemRect(ctl.GetChildItem(root), &other, TRUE);
    // The selected label must be filled with the highlight colour, and the unselected "Storage
    // Card" label must have none of it.
    EXPECT_GT(c.Count(label, GetSysColor(COLOR_HIGHLIGHT)), 50);
    EXPECT_EQ(c.Count(other, GetSysColor(COLOR_HIGHLIGHT)), 0);
    // The device's picture left of the root's label, drawn from the image list.
    RECT rootLabel{};
    ctl.GetItemRect(root, &rootLabel, TRUE);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    // The icon is drawn on a window-coloured background so its transparent pixels match the tree's
    // own background.
    Canvas icon(cx, cy, GetSysColor(COLOR_WINDOW));
    ImageList_Draw(images, 3, icon.dc(), 0, 0, ILD_TRANSPARENT);
    int same = 0;
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            same += c.At(rootLabel.left - 3 - cx + x, rootLabel.top + (rootLabel.bottom - rootLabel.top - cy) / 2 + y) ==
                    icon.At(x, y);
    // At least 90% of the pixels must match; for a 16x16 icon that is more than 230 of 256.
    EXPECT_GT(same, cx * cy * 9 / 10);
    // Many folders: the last one scrolled into view, the bar follows.
    for (int i = 0; i < 40; ++i)
        Add((L"Folder " + std::to_wstring(i)).c_str(), temp, 0);
    HTREEITEM last = ctl.GetChildItem(temp);
    while (ctl.GetNextSiblingItem(last))
        last = ctl.GetNextSiblingItem(last);
    // Selecting the last of 40 children keeps temp open and scrolls that child into the client
    // area, which moves the scroll bar off 0.
    ctl.SelectItem(last);
    EXPECT_TRUE(ctl.GetItemState(temp, TVIS_EXPANDED) & TVIS_EXPANDED);
    RECT lr{};
    EXPECT_TRUE(ctl.GetItemRect(last, &lr, FALSE));
    EXPECT_GE(lr.top, 0);
    EXPECT_LE(lr.bottom, rc.bottom);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(tree, SB_VERT, &si);
    EXPECT_GT(si.nPos, 0);
}

}  // namespace
