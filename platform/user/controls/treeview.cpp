// The tree view: items under items, each row indented by its depth with an
// expand button, dotted-free lines and its picture. A tap on the button
// expands or collapses, a tap on the item selects it; the keys move the
// selection (Left collapses or goes to the parent, Right expands or goes to
// the first child). Items whose children are not known yet ask their parent
// (TVN_GETDISPINFO). An HTREEITEM is a checked key into the control's table.
#include "user/controls/controls.h"
#include "user/controls/label_edit.h"
#include "user/controls/paint_control.h"
#include "commctrl.h"
#include "wingdi.h"
#include "wintext.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace pl::user {
namespace {

using Key = uintptr_t;
// Key 0 is the invisible root, which is also what a null HTREEITEM maps to. Find and the message
// handlers treat it as "no item".
constexpr Key kRoot = 0;

// Each Node lists its children in display order. `cChildren` is consulted only when `children` is
// empty, and `textCallback` means the text is asked of the parent on each use.
struct Node {
    Key parent = kRoot;
    std::vector<Key> children;
    std::wstring text;
    bool textCallback = false;
    int image = 0;
    int selImage = 0;
    UINT state = 0;
    LPARAM param = 0;
    int cChildren = 0;  // I_CHILDRENCALLBACK: asked when needed
};

// `nodes` always holds the root entry from WM_NCCREATE on. `next` only grows, so a deleted item's
// key is not handed out again.
struct Tree {
    std::unordered_map<Key, Node> nodes;  // kRoot is the invisible root
    Key next = 0x1000;
    Key selected = kRoot;
    // `top` is an index into Rows(), clamped by UpdateScroll.
    int top = 0;  // first visible row shown
    HIMAGELIST images = nullptr, stateImages = nullptr;
    HFONT font = nullptr;
    bool focused = false;
    // A zero `indent` or `itemHeight` means the value is derived: RowHeight from the font and
    // image size, Indent from RowHeight.
    int indent = 0;
    int itemHeight = 0;
    HWND editor = nullptr;
    Key editItem = kRoot;
    // `redraw` is cleared by WM_SETREDRAW(FALSE). While it is clear, Redraw does nothing and
    // scroll bar updates are not repainted.
    bool redraw = true;
};

Tree* Of(HWND h)
{
    return ControlState<Tree>(h);
}

DWORD Style(HWND h)
{
    return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE));
}

Key KeyOf(HTREEITEM i)
{
    return reinterpret_cast<Key>(i);
}

HTREEITEM ItemOf(Key k)
{
    return reinterpret_cast<HTREEITEM>(k);
}

// A handle counts as an item only if its key is in the table, so stale or invented handles give
// null.
Node* Find(Tree& t, HTREEITEM i)
{
    Key k = KeyOf(i);
    if (k == kRoot)
        return nullptr;
    auto it = t.nodes.find(k);
    return it == t.nodes.end() ? nullptr : &it->second;
}

int TextHeight(HFONT font)
{
    // The screen DC is used with the tree's font selected. The height is at least 1 so that
    // PerPage never divides by zero.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return std::max<int>(1, tm.tmHeight);
}

int RowHeight(const Tree& t)
{
    if (t.itemHeight > 0)
        return t.itemHeight;
    int ix = 0, iy = 0;
    if (t.images)
        ImageList_GetIconSize(t.images, &ix, &iy);
    // Worked example: a 16-pixel font and 16-pixel icons give 16 + 4 = 20 pixels per row.
    return std::max(TextHeight(t.font), iy) + 4;
}

int Indent(const Tree& t)
{
    return t.indent > 0 ? t.indent : RowHeight(t);
}

LRESULT Notify(HWND h, NMHDR& hdr, UINT code)
{
    hdr.hwndFrom = h;
    hdr.idFrom = UINT_PTR(GetDlgCtrlID(h));
    hdr.code = code;
    // The parent's reply is returned because TVN_ITEMEXPANDING, TVN_SELCHANGING,
    // TVN_BEGINLABELEDIT and TVN_ENDLABELEDIT read it as a veto or consent.
    return SendMessageW(GetParent(h), WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

// Fill adds TVIF_HANDLE to the mask and leaves the other mask bits to the caller. `stateMask`
// covers all 16 state bits.
void Fill(const Node& n, Key k, TVITEMW& it)
{
    it.hItem = ItemOf(k);
    it.mask |= TVIF_HANDLE;
    it.state = n.state;
    it.stateMask = 0xFFFF;
    it.lParam = n.param;
    it.iImage = n.image;
    it.iSelectedImage = n.selImage;
    it.cChildren = n.cChildren;
}

// Whether the item shows an expand button: its children, or what its parent
// says when the count is asked for.
bool HasChildren(HWND h, Tree& t, Key k)
{
    // `k` must already be in the table, since operator[] would add an empty node for an unknown
    // key.
    Node& n = t.nodes[k];
    if (!n.children.empty())
        return true;
    if (n.cChildren != I_CHILDRENCALLBACK)
        return n.cChildren != 0;
    // With I_CHILDRENCALLBACK the parent is asked on every call; the answer is not stored in the
    // node.
    NMTVDISPINFOW di{};
    di.item.mask = TVIF_CHILDREN;
    di.item.hItem = ItemOf(k);
    di.item.lParam = n.param;
    di.item.state = n.state;
    Notify(h, di.hdr, TVN_GETDISPINFOW);
    return di.item.cChildren != 0;
}

std::wstring TextOf(HWND h, Tree& t, Key k)
{
    Node& n = t.nodes[k];
    if (!n.textCallback)
        return n.text;
    // The parent may fill the 260-character buffer or point pszText at its own text. A null
    // pointer yields an empty string.
    wchar_t buf[260] = {};
    NMTVDISPINFOW di{};
    di.item.mask = TVIF_TEXT;
    di.item.hItem = ItemOf(k);
    di.item.lParam = n.param;
    di.item.pszText = buf;
    di.item.cchTextMax = 260;
    Notify(h, di.hdr, TVN_GETDISPINFOW);
    return di.item.pszText ? std::wstring(di.item.pszText) : L"";
}

void Visible(const Tree& t, Key k, int depth, std::vector<std::pair<Key, int>>& out)
{
    // Rows are collected depth first, each parent before its children. The walk descends only into
    // expanded items, starting at depth 0 under the root.
    const Node& n = t.nodes.at(k);
    for (Key c : n.children) {
        out.emplace_back(c, depth);
        if (t.nodes.at(c).state & TVIS_EXPANDED)
            Visible(t, c, depth + 1, out);
    }
}

std::vector<std::pair<Key, int>> Rows(const Tree& t)
{
    // Rows are recomputed on each call. Worked example: A expanded with children B and C, then D,
    // gives (A,0) (B,1) (C,1) (D,0).
    std::vector<std::pair<Key, int>> out;
    Visible(t, kRoot, 0, out);
    return out;
}

int PerPage(HWND h, const Tree& t)
{
    RECT rc;
    GetClientRect(h, &rc);
    // Only whole rows count, and the result is at least 1, even for a client shorter than one row.
    return std::max(1, int(rc.bottom - rc.top) / RowHeight(t));
}

void Redraw(HWND h, const Tree& t)
{
    if (t.redraw)
        InvalidateRect(h, nullptr, FALSE);
}

void UpdateScroll(HWND h, Tree& t)
{
    const int n = int(Rows(t).size());
    const int page = PerPage(h, t);
    // Worked example: 30 rows and a 10-row page keep `top` within 0 to 20, so the last page is
    // always full when there are enough rows.
    t.top = std::clamp(t.top, 0, std::max(0, n - page));
    if (Style(h) & TVS_NOSCROLL)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // With nMax n-1 and nPage set to the page, the thumb spans the visible share of the rows.
    si.nMax = std::max(0, n - 1);
    si.nPage = UINT(page);
    si.nPos = t.top;
    SetScrollInfo(h, SB_VERT, &si, t.redraw);
}

int RowIndex(const Tree& t, Key k)
{
    auto rows = Rows(t);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first == k)
            return int(i);
    return -1;
}

int DepthOf(const Tree& t, Key k)
{
    int d = 0;
    // Counts the ancestors below the root, so a top-level item has depth 0.
    for (Key p = t.nodes.at(k).parent; p != kRoot; p = t.nodes.at(p).parent)
        ++d;
    return d;
}

// The parts of a visible row: the whole row, the button and the label.
struct RowParts {
    RECT row{}, button{}, icon{}, label{};
};

RowParts PartsOf(HWND h, Tree& t, Key k, int index)
{
    RECT rc;
    GetClientRect(h, &rc);
    const int rh = RowHeight(t), ind = Indent(t);
    const DWORD style = Style(h);
    // TVS_LINESATROOT shifts every row one indent right, so top-level items get a button column.
    // Without it that column lies at negative x, off the client.
    const int depth = DepthOf(t, k) + ((style & TVS_LINESATROOT) ? 1 : 0);
    RowParts p;
    // Worked example: indent 20 at effective depth 2 gives x = 40 and the button in the column
    // from 20 to 40. A row's y comes from its distance below `top`.
    p.row = {rc.left, (index - t.top) * rh, rc.right, (index - t.top + 1) * rh};
    int x = depth * ind;
    p.button = {x - ind, p.row.top, x, p.row.bottom};
    int ix = 0, iy = 0;
    if (t.images)
        ImageList_GetIconSize(t.images, &ix, &iy);
    p.icon = {x + 2, p.row.top, x + 2 + ix, p.row.bottom};
    // Measuring the label needs a window DC with the tree's font. For a callback item, TextOf here
    // sends TVN_GETDISPINFOW.
    HDC dc = GetDC(h);
    HGDIOBJ old = t.font ? SelectObject(dc, t.font) : nullptr;
    std::wstring text = TextOf(h, t, k);
    SIZE sz{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &sz);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(h, dc);
    const int lx = t.images ? p.icon.right + 3 : x + 2;
    p.label = {lx, p.row.top, lx + sz.cx + 6, p.row.bottom};
    return p;
}

void Paint(HWND h, HDC hdc)
{
    Tree* t = Of(h);
    if (!t)
        return;
    RECT rc;
    GetClientRect(h, &rc);
    // The background is filled before SaveDC, and the row loop only draws over it.
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_WINDOW));
    const int saved = SaveDC(hdc);
    if (t->font)
        SelectObject(hdc, t->font);
    SetBkMode(hdc, TRANSPARENT);
    const DWORD style = Style(h);
    const bool selVisible = t->focused || (style & TVS_SHOWSELALWAYS);
    auto rows = Rows(*t);
    int ix = 0, iy = 0;
    if (t->images)
        ImageList_GetIconSize(t->images, &ix, &iy);
    HPEN linePen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
    for (int i = t->top; i < int(rows.size()); ++i) {
        const Key k = rows[size_t(i)].first;
        RowParts p = PartsOf(h, *t, k, i);
        // Drawing stops at the first row that starts below the client area.
        if (p.row.top >= rc.bottom)
            break;
        Node& n = t->nodes[k];
        const bool sel = k == t->selected && selVisible;
        const int cy = (p.row.top + p.row.bottom) / 2;
        // The line from the button to the item, and the button.
        const bool showButton = (style & TVS_HASBUTTONS) && (n.parent != kRoot || (style & TVS_LINESATROOT));
        if (style & TVS_HASLINES) {
            HGDIOBJ op = SelectObject(hdc, linePen);
            const int bx = (p.button.left + p.button.right) / 2;
            // The line is a horizontal stub from the button's centre to the right edge of the
            // button column.
            if (n.parent != kRoot || (style & TVS_LINESATROOT)) {
                MoveToEx(hdc, bx, cy, nullptr);
                LineTo(hdc, p.button.right, cy);
            }
            SelectObject(hdc, op);
        }
        if (showButton && HasChildren(h, *t, k)) {
            // The box is half the row height, at least 7, and made odd with `| 1` so the plus sign
            // has an exact centre pixel. Worked example: a 20-pixel row gives 11.
            const int s = std::max(7, (p.row.bottom - p.row.top) / 2) | 1;
            const int bx = (p.button.left + p.button.right) / 2;
            RECT b{bx - s / 2, cy - s / 2, bx + s / 2 + 1, cy + s / 2 + 1};
            FillRect(hdc, &b, GetSysColorBrush(COLOR_WINDOW));
            HBRUSH fr = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
            FrameRect(hdc, &b, fr);
            DeleteObject(fr);
            HBRUSH ink = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
            RECT minus{b.left + 2, cy, b.right - 2, cy + 1};
            FillRect(hdc, &minus, ink);
            // The minus bar is always drawn; the vertical bar that turns it into a plus appears
            // only while the item is collapsed.
            if (!(n.state & TVIS_EXPANDED)) {
                RECT plus{bx, b.top + 2, bx + 1, b.bottom - 2};
                FillRect(hdc, &plus, ink);
            }
            DeleteObject(ink);
        }
        if (t->images) {
            // The selected image follows the selection even when the highlight is hidden. A
            // negative index draws no picture.
            const int img = k == t->selected ? n.selImage : n.image;
            if (img >= 0)
                ImageList_Draw(t->images, img, hdc, p.icon.left, p.row.top + (p.row.bottom - p.row.top - iy) / 2,
                               ILD_TRANSPARENT);
        }
        if (sel) {
            HBRUSH hl = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(hdc, &p.label, hl);
            DeleteObject(hl);
        }
        SetTextColor(hdc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
        RECT tr = p.label;
        tr.left += 3;
        std::wstring text = TextOf(h, *t, k);
        DrawTextW(hdc, text.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // The focus rectangle appears only while the tree has focus, even under TVS_SHOWSELALWAYS.
        if (sel && t->focused)
            DrawFocusRect(hdc, &p.label);
    }
    DeleteObject(linePen);
    RestoreDC(hdc, saved);
}

void EnsureVisible(HWND h, Tree& t, Key k)
{
    // Its ancestors open first.
    for (Key p = t.nodes[k].parent; p != kRoot; p = t.nodes[p].parent)
        t.nodes[p].state |= TVIS_EXPANDED;
    const int i = RowIndex(t, k);
    const int page = PerPage(h, t);
    // The view scrolls as little as possible. Worked example: top 0, a 10-row page and row 15 give
    // top = 15 - 10 + 1 = 6.
    if (i < t.top)
        t.top = i;
    else if (i >= t.top + page)
        t.top = i - page + 1;
    UpdateScroll(h, t);
    Redraw(h, t);
}

bool Expand(HWND h, Tree& t, Key k, UINT code)
{
    auto it = t.nodes.find(k);
    if (k == kRoot || it == t.nodes.end())
        return false;
    const bool open = (it->second.state & TVIS_EXPANDED) != 0;
    // TVE_TOGGLE holds both the expand and collapse bits, so masking with it extracts the action,
    // and toggle is then resolved against the current state.
    UINT action = code & TVE_TOGGLE;
    if (action == TVE_TOGGLE)
        action = open ? TVE_COLLAPSE : TVE_EXPAND;
    // An item already in the wanted state returns success without notifying, unless
    // TVE_COLLAPSERESET forces the collapse path.
    if ((action == TVE_EXPAND) == open && !(code & TVE_COLLAPSERESET))
        return true;
    NMTREEVIEWW nm{};
    nm.action = action;
    Fill(it->second, k, nm.itemNew);
    // A nonzero reply from the parent refuses the change.
    if (Notify(h, nm.hdr, TVN_ITEMEXPANDINGW))
        return false;  // refused
    // The parent may destroy the window or delete the item while handling the notification, so
    // both are looked up again before use.
    if (!IsWindow(h) || !Of(h) || t.nodes.find(k) == t.nodes.end())
        return false;
    Node& n = t.nodes[k];
    if (action == TVE_EXPAND) {
        n.state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        n.state &= ~UINT(TVIS_EXPANDED);
        if (code & TVE_COLLAPSERESET) {
            // The children are copied first because each TVM_DELETEITEM removes its key from the
            // vector being walked.
            std::vector<Key> kids = n.children;
            for (Key c : kids)
                SendMessageW(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(ItemOf(c)));
            t.nodes[k].state &= ~UINT(TVIS_EXPANDEDONCE);
        }
        // A selection inside moves to the collapsed item.
        for (Key p = t.selected; p != kRoot; p = t.nodes[p].parent)
            if (t.nodes[p].parent == k) {
                SendMessageW(h, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(ItemOf(k)));
                break;
            }
    }
    // The deletions and selection change above send messages, so the window and item are checked
    // again.
    if (!IsWindow(h) || t.nodes.find(k) == t.nodes.end())
        return false;
    Fill(t.nodes[k], k, nm.itemNew);
    Notify(h, nm.hdr, TVN_ITEMEXPANDEDW);
    UpdateScroll(h, t);
    Redraw(h, t);
    return true;
}

bool Select(HWND h, Tree& t, Key k, UINT cause)
{
    // Passing kRoot clears the selection; any other key must exist.
    if (k != kRoot && t.nodes.find(k) == t.nodes.end())
        return false;
    if (k == t.selected)
        return true;
    NMTREEVIEWW nm{};
    nm.action = cause;
    const Key old = t.selected;
    if (old != kRoot)
        Fill(t.nodes[old], old, nm.itemOld);
    if (k != kRoot)
        Fill(t.nodes[k], k, nm.itemNew);
    // A nonzero reply to TVN_SELCHANGING cancels the change.
    if (Notify(h, nm.hdr, TVN_SELCHANGINGW))
        return false;
    if (!IsWindow(h) || (k != kRoot && t.nodes.find(k) == t.nodes.end()))
        return false;
    // The old item may have been deleted during the notification, so it is looked up with count
    // before operator[].
    if (old != kRoot && t.nodes.count(old))
        t.nodes[old].state &= ~UINT(TVIS_SELECTED);
    t.selected = k;
    if (k != kRoot) {
        t.nodes[k].state |= TVIS_SELECTED;
        EnsureVisible(h, t, k);
    }
    Redraw(h, t);
    // The items are filled again so that TVN_SELCHANGED reports their state bits after the change.
    if (old != kRoot && t.nodes.count(old))
        Fill(t.nodes[old], old, nm.itemOld);
    if (k != kRoot)
        Fill(t.nodes[k], k, nm.itemNew);
    Notify(h, nm.hdr, TVN_SELCHANGEDW);
    // Single-expand trees open the chosen item and close the one left, unless it holds the new one.
    if ((Style(h) & TVS_SINGLEEXPAND) && cause == TVC_BYMOUSE && IsWindow(h) && Of(h)) {
        if (old != kRoot && t.nodes.count(old)) {
            bool ancestor = false;
            // Worked example: moving from A to its grandchild C finds A among C's ancestors, so A
            // stays open; moving to an unrelated item collapses A.
            for (Key p = k; p != kRoot; p = t.nodes[p].parent)
                ancestor = ancestor || p == old;
            if (!ancestor)
                Expand(h, t, old, TVE_COLLAPSE);
        }
        if (k != kRoot && t.nodes.count(k))
            Expand(h, t, k, TVE_EXPAND);
    }
    return true;
}

void DeleteNode(HWND h, Tree& t, Key k)
{
    // Deletion is post-order, so TVN_DELETEITEM arrives for children before their parent. It is
    // sent while the node is still in the table, so its lParam can be read.
    Node& n = t.nodes[k];
    std::vector<Key> kids = n.children;
    for (Key c : kids)
        DeleteNode(h, t, c);
    NMTREEVIEWW nm{};
    Fill(t.nodes[k], k, nm.itemOld);
    Notify(h, nm.hdr, TVN_DELETEITEMW);
    Node& p = t.nodes[t.nodes[k].parent];
    // The key is removed from its parent's list before the node is erased, so Rows never meets a
    // missing child.
    p.children.erase(std::remove(p.children.begin(), p.children.end(), k), p.children.end());
    if (t.selected == k)
        t.selected = kRoot;
    // An editor open on this item is ended through EndLabelEditor before the node goes.
    if (t.editItem == k && t.editor)
        EndLabelEditor(t.editor, true);
    t.nodes.erase(k);
}

void SortChildren(HWND h, Tree& t, Key k, PFNTVCOMPARE cmp, LPARAM data)
{
    auto& kids = t.nodes[k].children;
    // stable_sort keeps equal items in their current order. A comparison callback sees only each
    // item's lParam; otherwise text is compared case-insensitively, which may ask the parent
    // through TextOf.
    if (cmp)
        std::stable_sort(kids.begin(), kids.end(),
                         [&](Key a, Key b) { return cmp(t.nodes[a].param, t.nodes[b].param, data) < 0; });
    else
        std::stable_sort(kids.begin(), kids.end(), [&](Key a, Key b) {
            return lstrcmpiW(TextOf(h, t, a).c_str(), TextOf(h, t, b).c_str()) < 0;
        });
    Redraw(h, t);
}

HWND BeginEdit(HWND h, Tree& t, Key k)
{
    // Any editor already open is ended first, whatever item it belongs to.
    if (t.editor)
        EndLabelEditor(t.editor, false);
    if (k == kRoot || !t.nodes.count(k))
        return nullptr;
    EnsureVisible(h, t, k);
    std::wstring text = TextOf(h, t, k);
    NMTVDISPINFOW di{};
    Fill(t.nodes[k], k, di.item);
    di.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE | TVIF_HANDLE;
    di.item.pszText = text.data();
    // During TVN_BEGINLABELEDIT, pszText points into the local copy of the text.
    di.item.cchTextMax = int(text.size()) + 1;
    if (Notify(h, di.hdr, TVN_BEGINLABELEDITW))
        return nullptr;
    if (!IsWindow(h) || !t.nodes.count(k))
        return nullptr;
    RowParts p = PartsOf(h, t, k, RowIndex(t, k));
    RECT rc;
    GetClientRect(h, &rc);
    // Worked example: a label spanning 40 to 70 in a 300-wide client gives right = max(90,
    // min(300, 120)) = 120.
    RECT r{p.label.left, p.label.top, std::max(p.label.right + 20, std::min(rc.right, p.label.left + 80)),
           p.label.bottom};
    t.editItem = k;
    // The callback runs when the editor closes. It captures only `h` and `k` and looks the tree up
    // again, since the tree or item may be gone by then. A null `newText` means the edit was
    // cancelled.
    t.editor = OpenLabelEditor(h, r, text, t.font, [h, k](const std::wstring* newText) {
        Tree* t = Of(h);
        if (!t)
            return;
        t->editor = nullptr;
        t->editItem = kRoot;
        if (!t->nodes.count(k))
            return;
        std::wstring copy = newText ? *newText : L"";
        NMTVDISPINFOW di{};
        Fill(t->nodes[k], k, di.item);
        di.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_HANDLE;
        di.item.pszText = newText ? copy.data() : nullptr;
        di.item.cchTextMax = int(copy.size()) + 1;
        // The text is stored only if the parent replies nonzero. Storing it ends callback mode for
        // that item.
        const LRESULT keep = Notify(h, di.hdr, TVN_ENDLABELEDITW);
        if (newText && keep && IsWindow(h) && (t = Of(h)) && t->nodes.count(k)) {
            t->nodes[k].text = copy;
            t->nodes[k].textCallback = false;
        }
        if (IsWindow(h) && (t = Of(h))) {
            Redraw(h, *t);
            // Focus returns to the tree only if it is not already on some other window.
            if (GetFocus() == nullptr)
                SetFocus(h);
        }
    });
    return t.editor;
}

}  // namespace

LRESULT CALLBACK TreeViewWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Tree* t = Of(h);
    if (!t && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: {
        auto* st = new Tree;
        // The root node is created with the state, so parent lookups for top-level items always
        // find an entry.
        st->nodes[kRoot] = Node{};
        SetWindowLongPtrW(h, 0, reinterpret_cast<LONG_PTR>(st));
        return DefWindowProcW(h, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
        SetWindowLongPtrW(h, 0, 0);
        delete t;
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_SIZE:
        UpdateScroll(h, *t);
        Redraw(h, *t);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PRINTCLIENT:
        Paint(h, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT:
        return PaintControl(h, wParam, Paint);
    case WM_ERASEBKGND:
        return 1;
    case WM_SETREDRAW:
        // Turning redraw back on recomputes the scroll bar and repaints, catching up on changes
        // made while it was off.
        t->redraw = wParam != 0;
        if (t->redraw) {
            UpdateScroll(h, *t);
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_SETFONT:
        t->font = reinterpret_cast<HFONT>(wParam);
        UpdateScroll(h, *t);
        Redraw(h, *t);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(t->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        t->focused = msg == WM_SETFOCUS;
        Redraw(h, *t);
        NMHDR nm{};
        Notify(h, nm, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A tap first ends any label edit. SetFocus can run other code, so the state is fetched
        // again before it is used.
        if (t->editor)
            EndLabelEditor(t->editor, false);
        if (GetFocus() != h)
            SetFocus(h);
        if (!IsWindow(h) || !(t = Of(h)))
            return 0;
        TVHITTESTINFO hi{};
        hi.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The hit test goes through the control's own TVM_HITTEST, so it uses the same row layout
        // as painting.
        SendMessageW(h, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi));
        const Key k = KeyOf(hi.hItem);
        if (k != kRoot) {
            // The button, or a second tap on the chosen item, opens or closes it.
            if ((hi.flags & TVHT_ONITEMBUTTON) || (msg == WM_LBUTTONDBLCLK && k == t->selected))
                Expand(h, *t, k, TVE_TOGGLE);
            else
                Select(h, *t, k, TVC_BYMOUSE);
        }
        if (IsWindow(h)) {
            NMHDR nm{};
            // NM_CLICK is sent for every tap, even one on no item.
            Notify(h, nm, NM_CLICK);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        NMTVKEYDOWN kd{};
        kd.wVKey = WORD(wParam);
        // TVN_KEYDOWN goes to the parent first. Its reply is ignored, and the key is still handled
        // unless the window or state is gone.
        Notify(h, kd.hdr, TVN_KEYDOWN);
        if (!IsWindow(h) || !(t = Of(h)))
            return 0;
        auto rows = Rows(*t);
        // With no selection `i` is -1, so Down selects row 0 and Page Down selects row page - 1.
        int i = t->selected == kRoot ? -1 : RowIndex(*t, t->selected);
        auto go = [&](int to) {
            if (rows.empty())
                return;
            // Targets past either end are clamped to the first or last visible row.
            to = std::clamp(to, 0, int(rows.size()) - 1);
            Select(h, *t, rows[size_t(to)].first, TVC_BYKEYBOARD);
        };
        switch (wParam) {
        case VK_UP: go(i < 0 ? 0 : i - 1); return 0;
        case VK_DOWN: go(i + 1); return 0;
        case VK_HOME: go(0); return 0;
        case VK_END: go(int(rows.size()) - 1); return 0;
        case VK_PRIOR: go(i - PerPage(h, *t)); return 0;
        case VK_NEXT: go(i + PerPage(h, *t)); return 0;
        case VK_LEFT:
            if (t->selected != kRoot) {
                if (t->nodes[t->selected].state & TVIS_EXPANDED)
                    Expand(h, *t, t->selected, TVE_COLLAPSE);
                else if (t->nodes[t->selected].parent != kRoot)
                    Select(h, *t, t->nodes[t->selected].parent, TVC_BYKEYBOARD);
            }
            return 0;
        case VK_RIGHT:
            if (t->selected != kRoot && HasChildren(h, *t, t->selected)) {
                if (!(t->nodes[t->selected].state & TVIS_EXPANDED))
                    Expand(h, *t, t->selected, TVE_EXPAND);
                else if (!t->nodes[t->selected].children.empty())
                    Select(h, *t, t->nodes[t->selected].children.front(), TVC_BYKEYBOARD);
            }
            return 0;
        case VK_RETURN: {
            NMHDR nm{};
            Notify(h, nm, NM_RETURN);
            return 0;
        }
        default:
            return DefWindowProcW(h, msg, wParam, lParam);
        }
    }
    case WM_VSCROLL: {
        const int page = PerPage(h, *t);
        switch (LOWORD(wParam)) {
        // These steps may push `top` out of range; UpdateScroll below clamps it.
        case SB_LINEUP: --t->top; break;
        case SB_LINEDOWN: ++t->top; break;
        case SB_PAGEUP: t->top -= page; break;
        case SB_PAGEDOWN: t->top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_TRACKPOS;
            GetScrollInfo(h, SB_VERT, &si);
            // Both tracking and the final thumb position read the live track position from the
            // scroll bar.
            t->top = si.nTrackPos;
            break;
        }
        default: break;
        }
        UpdateScroll(h, *t);
        Redraw(h, *t);
        return 0;
    }
    case TVM_INSERTITEMW: {
        const auto* is = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
        if (!is)
            return 0;
        // A null or TVI_ROOT parent means the root. An unknown parent makes the insert fail with a
        // null handle.
        Key parent = is->hParent == TVI_ROOT || !is->hParent ? kRoot : KeyOf(is->hParent);
        if (!t->nodes.count(parent))
            return 0;
        Node n;
        n.parent = parent;
        const TVITEMW& it = is->item;
        if (it.mask & TVIF_TEXT) {
            // LPSTR_TEXTCALLBACKW marks the text as supplied by the parent on demand; nothing is
            // stored.
            n.textCallback = it.pszText == LPSTR_TEXTCALLBACKW;
            if (!n.textCallback && it.pszText)
                n.text = it.pszText;
        }
        if (it.mask & TVIF_IMAGE)
            n.image = it.iImage;
        if (it.mask & TVIF_SELECTEDIMAGE)
            n.selImage = it.iSelectedImage;
        if (it.mask & TVIF_PARAM)
            n.param = it.lParam;
        if (it.mask & TVIF_STATE)
            n.state = it.state & it.stateMask & ~UINT(TVIS_SELECTED);
        if (it.mask & TVIF_CHILDREN)
            n.cChildren = it.cChildren;
        const Key k = t->next++;
        auto& kids = t->nodes[parent].children;
        if (is->hInsertAfter == TVI_FIRST) {
            kids.insert(kids.begin(), k);
        } else if (is->hInsertAfter == TVI_SORT) {
            // TVI_SORT inserts after the last sibling whose text compares at or below the new
            // item's stored text. Worked example: siblings "a" and "c" take "b" between them. A
            // callback item compares by its empty stored text.
            auto at = kids.begin();
            while (at != kids.end() && lstrcmpiW(TextOf(h, *t, *at).c_str(), n.text.c_str()) <= 0)
                ++at;
            kids.insert(at, k);
        } else if (is->hInsertAfter == TVI_LAST || !is->hInsertAfter) {
            kids.push_back(k);
        } else {
            auto at = std::find(kids.begin(), kids.end(), KeyOf(is->hInsertAfter));
            // An hInsertAfter that is not among the siblings lands at the end.
            kids.insert(at == kids.end() ? at : at + 1, k);
        }
        t->nodes[k] = std::move(n);
        if (t->redraw) {
            UpdateScroll(h, *t);
            Redraw(h, *t);
        }
        return reinterpret_cast<LRESULT>(ItemOf(k));
    }
    case TVM_DELETEITEM: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        // Deleting the root or null clears every item but keeps the root entry, and scrolls back
        // to the top.
        if (item == TVI_ROOT || !item) {
            std::vector<Key> kids = t->nodes[kRoot].children;
            for (Key c : kids)
                if (t->nodes.count(c))
                    DeleteNode(h, *t, c);
            t->top = 0;
        } else {
            if (!Find(*t, item))
                return FALSE;
            const Key k = KeyOf(item);
            const Key parent = t->nodes[k].parent;
            const bool wasSelected = t->selected == k;
            DeleteNode(h, *t, k);
            if (wasSelected && parent != kRoot)
                t->selected = kRoot;
        }
        UpdateScroll(h, *t);
        Redraw(h, *t);
        return TRUE;
    }
    case TVM_EXPAND:
        return Expand(h, *t, KeyOf(reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam));
    case TVM_SELECTITEM: {
        const Key k = KeyOf(reinterpret_cast<HTREEITEM>(lParam));
        if (wParam == TVGN_CARET)
            return Select(h, *t, k, TVC_UNKNOWN);
        // The item is brought into view and then made the top row. UpdateScroll's clamp can stop
        // it short of the top near the end of the list.
        if (wParam == TVGN_FIRSTVISIBLE && t->nodes.count(k)) {
            EnsureVisible(h, *t, k);
            t->top = RowIndex(*t, k);
            UpdateScroll(h, *t);
            Redraw(h, *t);
            return TRUE;
        }
        // TVGN_DROPHILITE returns TRUE but keeps no state.
        return wParam == TVGN_DROPHILITE;
    }
    case TVM_GETNEXTITEM: {
        const Key k = KeyOf(reinterpret_cast<HTREEITEM>(lParam));
        const bool known = k != kRoot && t->nodes.count(k);
        auto siblings = [&](int d) -> Key {
            if (!known)
                return kRoot;
            auto& kids = t->nodes[t->nodes[k].parent].children;
            auto at = std::find(kids.begin(), kids.end(), k);
            // Worked example: for the last of three siblings, d = 1 gives index 3, which is out of
            // range, so kRoot (no item) comes back.
            const long i = long(at - kids.begin()) + d;
            return i >= 0 && i < long(kids.size()) ? kids[size_t(i)] : kRoot;
        };
        Key r = kRoot;
        switch (wParam) {
        case TVGN_ROOT: r = t->nodes[kRoot].children.empty() ? kRoot : t->nodes[kRoot].children.front(); break;
        case TVGN_NEXT: r = siblings(1); break;
        case TVGN_PREVIOUS: r = siblings(-1); break;
        case TVGN_PARENT: r = known ? t->nodes[k].parent : kRoot; break;
        case TVGN_CHILD: {
            // A null or TVI_ROOT handle asks for the first top-level item.
            const Key from = (k == kRoot || reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT) ? kRoot : k;
            if (from == kRoot || known)
                r = t->nodes[from].children.empty() ? kRoot : t->nodes[from].children.front();
            break;
        }
        case TVGN_CARET: r = t->selected; break;
        case TVGN_FIRSTVISIBLE: {
            auto rows = Rows(*t);
            r = t->top < int(rows.size()) ? rows[size_t(t->top)].first : kRoot;
            break;
        }
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
            auto rows = Rows(*t);
            int i = known ? RowIndex(*t, k) : -1;
            i += wParam == TVGN_NEXTVISIBLE ? 1 : -1;
            // An unknown item yields no neighbour, even where the computed index falls inside the
            // rows.
            r = i >= 0 && i < int(rows.size()) && known ? rows[size_t(i)].first : kRoot;
            break;
        }
        case TVGN_LASTVISIBLE: {
            auto rows = Rows(*t);
            r = rows.empty() ? kRoot : rows.back().first;
            break;
        }
        default: break;
        }
        return reinterpret_cast<LRESULT>(ItemOf(r));
    }
    case TVM_GETITEMW: {
        auto* it = reinterpret_cast<TVITEMW*>(lParam);
        Node* n = it ? Find(*t, it->hItem) : nullptr;
        if (!n)
            return FALSE;
        const Key k = KeyOf(it->hItem);
        if ((it->mask & TVIF_TEXT) && it->pszText && it->cchTextMax > 0) {
            std::wstring text = TextOf(h, *t, k);
            // Worked example: cchTextMax 5 and the text "abcdefg" copy "abcd" and a terminator.
            size_t len = std::min(text.size(), size_t(it->cchTextMax) - 1);
            text.copy(it->pszText, len);
            it->pszText[len] = 0;
        }
        if (it->mask & TVIF_IMAGE)
            it->iImage = n->image;
        if (it->mask & TVIF_SELECTEDIMAGE)
            it->iSelectedImage = n->selImage;
        if (it->mask & TVIF_PARAM)
            it->lParam = n->param;
        if (it->mask & TVIF_STATE)
            it->state = n->state & (it->stateMask ? it->stateMask : 0xFFFFu);
        if (it->mask & TVIF_CHILDREN)
            it->cChildren = HasChildren(h, *t, k) ? 1 : 0;
        return TRUE;
    }
    case TVM_SETITEMW: {
        const auto* it = reinterpret_cast<const TVITEMW*>(lParam);
        Node* n = it ? Find(*t, it->hItem) : nullptr;
        if (!n)
            return FALSE;
        if (it->mask & TVIF_TEXT) {
            n->textCallback = it->pszText == LPSTR_TEXTCALLBACKW;
            if (!n->textCallback)
                n->text = it->pszText ? it->pszText : L"";
        }
        if (it->mask & TVIF_IMAGE)
            n->image = it->iImage;
        if (it->mask & TVIF_SELECTEDIMAGE)
            n->selImage = it->iSelectedImage;
        if (it->mask & TVIF_PARAM)
            n->param = it->lParam;
        if (it->mask & TVIF_CHILDREN)
            n->cChildren = it->cChildren;
        if (it->mask & TVIF_STATE) {
            // Expanded and selected are the control's to keep; the other bits follow the caller.
            const UINT mask = it->stateMask & ~UINT(TVIS_SELECTED);
            n->state = (n->state & ~mask) | (it->state & mask);
        }
        UpdateScroll(h, *t);
        Redraw(h, *t);
        return TRUE;
    }
    case TVM_GETITEMSTATE: {
        Node* n = Find(*t, reinterpret_cast<HTREEITEM>(wParam));
        return n ? LRESULT(n->state & UINT(lParam)) : 0;
    }
    case TVM_GETCOUNT:
        // The root entry is excluded from the count.
        return LRESULT(t->nodes.size() - 1);
    case TVM_GETVISIBLECOUNT:
        return PerPage(h, *t);
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r)
            return FALSE;
        // On input, the RECT's first bytes carry the item handle, as this message expects. A
        // nonzero wParam returns the label rectangle, zero the whole row.
        const Key k = KeyOf(*reinterpret_cast<HTREEITEM*>(r));
        if (k == kRoot || !t->nodes.count(k))
            return FALSE;
        const int i = RowIndex(*t, k);
        // Items under a collapsed ancestor have no row and give FALSE.
        if (i < 0)
            return FALSE;
        RowParts p = PartsOf(h, *t, k, i);
        *r = wParam ? p.label : p.row;
        return TRUE;
    }
    case TVM_HITTEST: {
        auto* hi = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (!hi)
            return 0;
        hi->hItem = nullptr;
        RECT rc;
        GetClientRect(h, &rc);
        if (hi->pt.y < rc.top || hi->pt.y >= rc.bottom || hi->pt.x < rc.left || hi->pt.x >= rc.right) {
            hi->flags = hi->pt.y < rc.top ? TVHT_ABOVE : hi->pt.y >= rc.bottom ? TVHT_BELOW
                        : hi->pt.x < rc.left ? TVHT_TOLEFT : TVHT_TORIGHT;
            return 0;
        }
        auto rows = Rows(*t);
        // The row is found by dividing y by the row height and adding `top`. Rows past the end
        // give TVHT_NOWHERE with no item.
        const int i = t->top + hi->pt.y / RowHeight(*t);
        hi->flags = TVHT_NOWHERE;
        if (i < 0 || i >= int(rows.size()))
            return 0;
        const Key k = rows[size_t(i)].first;
        RowParts p = PartsOf(h, *t, k, i);
        hi->hItem = ItemOf(k);
        // The parts are tested in order. The button counts only when the item shows children;
        // otherwise a tap in that column falls through to the label or indent cases.
        if (PtInRect(&p.button, hi->pt) && HasChildren(h, *t, k))
            hi->flags = TVHT_ONITEMBUTTON;
        else if (t->images && PtInRect(&p.icon, hi->pt))
            hi->flags = TVHT_ONITEMICON;
        else if (PtInRect(&p.label, hi->pt))
            hi->flags = TVHT_ONITEMLABEL;
        else
            hi->flags = hi->pt.x < p.button.left ? TVHT_ONITEMINDENT : TVHT_ONITEMRIGHT;
        // A tap anywhere on the row counts as one on the item, as a pen needs.
        if (hi->flags == TVHT_ONITEMRIGHT || hi->flags == TVHT_ONITEMINDENT)
            hi->flags |= TVHT_ONITEMLABEL;
        return reinterpret_cast<LRESULT>(hi->hItem);
    }
    case TVM_ENSUREVISIBLE: {
        const Key k = KeyOf(reinterpret_cast<HTREEITEM>(lParam));
        if (k == kRoot || !t->nodes.count(k))
            return FALSE;
        EnsureVisible(h, *t, k);
        return TRUE;
    }
    case TVM_SORTCHILDREN: {
        // TVI_ROOT sorts the top-level items.
        const Key k = reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT ? kRoot : KeyOf(reinterpret_cast<HTREEITEM>(lParam));
        if (!t->nodes.count(k))
            return FALSE;
        SortChildren(h, *t, k, nullptr, 0);
        return TRUE;
    }
    case TVM_SORTCHILDRENCB: {
        const auto* s = reinterpret_cast<const TVSORTCB*>(lParam);
        if (!s)
            return FALSE;
        const Key k = s->hParent == TVI_ROOT ? kRoot : KeyOf(s->hParent);
        if (!t->nodes.count(k))
            return FALSE;
        SortChildren(h, *t, k, s->lpfnCompare, s->lParam);
        return TRUE;
    }
    case TVM_EDITLABELW:
        if (GetFocus() != h)
            SetFocus(h);
        return reinterpret_cast<LRESULT>(BeginEdit(h, *t, KeyOf(reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(t->editor);
    case TVM_ENDEDITLABELNOW:
        if (t->editor)
            EndLabelEditor(t->editor, wParam != 0);
        return TRUE;
    case TVM_SETIMAGELIST: {
        // Both lists are stored and returned, but Paint draws only from `images`.
        HIMAGELIST* slot = wParam == TVSIL_STATE ? &t->stateImages : &t->images;
        HIMAGELIST old = *slot;
        *slot = reinterpret_cast<HIMAGELIST>(lParam);
        UpdateScroll(h, *t);
        Redraw(h, *t);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? t->stateImages : t->images);
    case TVM_GETINDENT:
        return Indent(*t);
    case TVM_SETINDENT:
        t->indent = static_cast<int>(wParam);
        Redraw(h, *t);
        return 0;
    case TVM_GETITEMHEIGHT:
        return RowHeight(*t);
    case TVM_SETITEMHEIGHT: {
        const int old = RowHeight(*t);
        // The height is read as a signed short, so a value at or below zero restores the derived
        // height. The height in effect before the change is returned.
        t->itemHeight = static_cast<int>(static_cast<short>(wParam));
        UpdateScroll(h, *t);
        Redraw(h, *t);
        return old;
    }
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR:
        // Colour changes are accepted and ignored. The getters report the system colours that
        // Paint uses.
        return static_cast<LRESULT>(CLR_DEFAULT);
    case TVM_GETBKCOLOR:
        return GetSysColor(COLOR_WINDOW);
    case TVM_GETTEXTCOLOR:
        return GetSysColor(COLOR_WINDOWTEXT);
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

}  // namespace pl::user
