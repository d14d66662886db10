// The list view. The report view shows a header and one row per item with
// its sub-items in columns; the list and small-icon views show the rows with
// their first column only; the icon view lays large pictures out in a grid.
// Rows are selected by taps (Ctrl or Shift add to the selection), by keys,
// or by LVM_SETITEMSTATE; a pen that moves away from a row while down starts
// LVN_BEGINRDRAG (the device's drag selection); tap-and-hold goes to the
// shell's gesture recognition, which tells the parent (GN_CONTEXTMENU). A
// hold on a selected row keeps the whole selection for the menu it opens.
#include "user/controls/controls.h"
#include "user/controls/label_edit.h"
#include "user/controls/paint_control.h"
#include "aygshell.h"
#include "commctrl.h"
#include "wingdi.h"
#include "wintext.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pl::user {
namespace {

// One item. texts[0] is the label and texts[k] is sub-item k; missing entries read as empty. image
// indexes the view's image list, state holds LVIS_ bits, and param is the caller's value used by
// sorting, finding and notifications.
struct Row {
    std::vector<std::wstring> texts;  // by sub-item
    int image = 0;
    UINT state = 0;
    LPARAM param = 0;
};

// Per-window state: allocated on WM_NCCREATE, stored in window slot 0, and deleted on
// WM_NCDESTROY.
struct ListView {
    std::vector<Row> rows;
    HWND header = nullptr;
    HIMAGELIST small = nullptr, normal = nullptr, stateImages = nullptr;
    HFONT font = nullptr;
    DWORD exStyle = 0;
    int top = 0;  // first row shown
    int mark = -1;  // where a Shift selection is anchored
    bool focused = false;
    bool redraw = true;
    // Pen tracking
    int downRow = -1;
    // downRow is the row under the last pen down (-1 on empty space), and downAt is the client
    // point of that press. Both outlive the stroke, for NM_CLICK and LVN_BEGINRDRAG.
    POINT downAt{};
    // A pen down on a row that is selected already leaves the other selected
    // rows alone until the stroke shows what it is: a hold acts on the whole
    // selection, a tap or a drag selects this row only.
    int pendingRow = -1;
    // tracking is set while the pen is captured after a press the shell did not take as a hold.
    // dragged is set once the pen leaves the slop, so LVN_BEGINRDRAG is sent once per stroke.
    bool tracking = false;
    bool dragged = false;
    // editor is the open label editor and editRow its row; the editor's callback clears both.
    HWND editor = nullptr;
    int editRow = -1;
    // CLR_DEFAULT means the system window and text colours.
    COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT;
};

ListView* Of(HWND h)
{
    return ControlState<ListView>(h);
}

DWORD View(HWND h)
{
    // The view is read from the style on each call, so a style change takes effect at once.
    return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)) & LVS_TYPEMASK;
}

bool HasStyle(HWND h, DWORD s)
{
    return (static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)) & s) != 0;
}

int TextHeight(HFONT font)
{
    // Measures on a screen DC with the control's font selected. The result is at least 1, which
    // keeps the row and cell sizes used as divisors below positive.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return std::max<int>(1, tm.tmHeight);
}

bool ShowsHeader(HWND h)
{
    return View(h) == LVS_REPORT && !HasStyle(h, LVS_NOCOLUMNHEADER);
}

int HeaderHeight(HWND h, const ListView& lv)
{
    // Zero when no header is shown; otherwise the text height plus 8.
    return ShowsHeader(h) ? TextHeight(lv.font) + 8 : 0;
}

int RowHeight(const ListView& lv)
{
    // The taller of text and small picture, plus 4: a 13-pixel font with 16-pixel pictures gives
    // 20.
    int ix = 0, iy = 0;
    if (lv.small)
        ImageList_GetIconSize(lv.small, &ix, &iy);
    return std::max(TextHeight(lv.font), iy) + 4;
}

// The icon view's cell.
SIZE IconCell(const ListView& lv)
{
    // 32 x 32 is used when no large list is set. A cell is as wide as the picture plus 16 or four
    // text heights, whichever is more, and tall enough for the picture and two label lines:
    // 32-pixel pictures with a 13-pixel font give 52 x 66.
    int ix = 32, iy = 32;
    if (lv.normal)
        ImageList_GetIconSize(lv.normal, &ix, &iy);
    return {std::max(ix + 16, 4 * TextHeight(lv.font)), iy + 2 * TextHeight(lv.font) + 8};
}

RECT RowsArea(HWND h, const ListView& lv)
{
    RECT rc;
    GetClientRect(h, &rc);
    // The header's height is taken off the top. bottom is clamped so that a short window gives an
    // empty area, not an inverted one.
    rc.top += HeaderHeight(h, lv);
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    return rc;
}

int Columns(HWND h, const ListView& lv)
{
    RECT rc = RowsArea(h, lv);
    // At least 1: a 240-pixel-wide area with 52-pixel cells holds 4.
    return std::max(1, int(rc.right - rc.left) / int(IconCell(lv).cx));
}

// Rows (or icon-view lines) that fit.
int PerPage(HWND h, const ListView& lv)
{
    RECT rc = RowsArea(h, lv);
    // In the icon view this counts items, not lines: 3 lines of 4 columns give 12.
    if (View(h) == LVS_ICON)
        return std::max(1, int(rc.bottom - rc.top) / int(IconCell(lv).cy)) * Columns(h, lv);
    return std::max(1, int(rc.bottom - rc.top) / RowHeight(lv));
}

struct ColumnInfo {
    int x = 0, cx = 0, fmt = HDF_LEFT;
};

std::vector<ColumnInfo> ColumnsOf(const ListView& lv)
{
    std::vector<ColumnInfo> out;
    if (!lv.header)
        return out;
    // x accumulates the header widths in order, giving each column's offset from the row's left
    // edge. No header means no columns.
    const int n = int(SendMessageW(lv.header, HDM_GETITEMCOUNT, 0, 0));
    int x = 0;
    for (int i = 0; i < n; ++i) {
        HDITEMW it{};
        it.mask = HDI_WIDTH | HDI_FORMAT;
        SendMessageW(lv.header, HDM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&it));
        out.push_back({x, it.cxy, it.fmt});
        x += it.cxy;
    }
    return out;
}

RECT RowRect(HWND h, const ListView& lv, int i)
{
    RECT area = RowsArea(h, lv);
    if (View(h) == LVS_ICON) {
        SIZE cell = IconCell(lv);
        const int cols = Columns(h, lv);
        // The icon view lays items out from the start of top's line, and k is the offset from that
        // item. Negative k uses floor division for the line: with 4 columns, k from -1 to -4 lands
        // on line -1 and k = -5 on line -2.
        const int first = (lv.top / cols) * cols;
        const int k = i - first;
        const int x = area.left + (k % cols) * cell.cx;
        const int y = area.top + (k >= 0 ? k / cols : -1 - (-k - 1) / cols) * cell.cy;
        return {x, y, x + cell.cx, y + cell.cy};
    }
    const int rh = RowHeight(lv);
    // Other views stack rows of equal height downward from top; rows before top get negative
    // positions.
    const int y = area.top + (i - lv.top) * rh;
    return {area.left, y, area.right, y + rh};
}

int HitRow(HWND h, const ListView& lv, POINT p, UINT* flags = nullptr)
{
    RECT area = RowsArea(h, lv);
    if (flags)
        *flags = LVHT_NOWHERE;
    if (!PtInRect(&area, p)) {
        // A point outside the area reports ABOVE, BELOW, or TORIGHT for any other side, and no
        // row.
        if (flags)
            *flags = p.y < area.top ? LVHT_ABOVE : p.y >= area.bottom ? LVHT_BELOW : LVHT_TORIGHT;
        return -1;
    }
    // The scan reaches Columns() items beyond the page on each side, so partly shown rows and icon
    // lines at either edge are hit too. A point in the area but on no row returns -1 with
    // LVHT_NOWHERE.
    const int last = std::min(int(lv.rows.size()), lv.top + PerPage(h, lv) + Columns(h, lv));
    for (int i = std::max(0, lv.top - Columns(h, lv)); i < last; ++i) {
        RECT r = RowRect(h, lv, i);
        if (PtInRect(&r, p)) {
            if (flags)
                *flags = LVHT_ONITEMLABEL;
            return i;
        }
    }
    return -1;
}

void Redraw(HWND h, const ListView& lv)
{
    // No erase is asked for, because WM_ERASEBKGND does nothing and Paint fills the area itself.
    if (lv.redraw)
        InvalidateRect(h, nullptr, FALSE);
}

void UpdateScroll(HWND h, ListView& lv)
{
    const int page = PerPage(h, lv);
    const int n = int(lv.rows.size());
    // top is clamped so that the last page is full when possible: 10 rows with 4 per page allow
    // top 0 to 6. The icon view then rounds top down to the start of its line.
    lv.top = std::clamp(lv.top, 0, std::max(0, n - page));
    if (View(h) == LVS_ICON)
        lv.top -= lv.top % Columns(h, lv);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, n - 1);
    si.nPage = UINT(page);
    si.nPos = lv.top;
    // With LVS_NOSCROLL, top is still clamped but no scroll bar is set.
    if (!HasStyle(h, LVS_NOSCROLL))
        SetScrollInfo(h, SB_VERT, &si, lv.redraw);
}

void LayoutHeader(HWND h, ListView& lv)
{
    if (!lv.header)
        return;
    RECT rc;
    GetClientRect(h, &rc);
    const int hh = HeaderHeight(h, lv);
    // The header always spans the client width; a height of 0 (other views, or LVS_NOCOLUMNHEADER)
    // hides it.
    SetWindowPos(lv.header, nullptr, 0, 0, rc.right, hh, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(lv.header, hh > 0 ? SW_SHOWNA : SW_HIDE);
}

LRESULT Notify(HWND h, NMHDR& hdr, UINT code)
{
    // Sends WM_NOTIFY synchronously and returns the parent's answer. The parent may destroy the
    // control or change its rows meanwhile, which is why callers check IsWindow and Of again
    // afterwards.
    hdr.hwndFrom = h;
    hdr.idFrom = UINT_PTR(GetDlgCtrlID(h));
    hdr.code = code;
    return SendMessageW(GetParent(h), WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

void NotifyRow(HWND h, UINT code, int row, POINT at = {}, UINT oldState = 0, UINT newState = 0)
{
    ListView* lv = Of(h);
    NMLISTVIEW nm{};
    nm.iItem = row;
    nm.ptAction = at;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    // uChanged is set only for a real state change. lParam is filled only for a valid row, so row
    // -1 sends 0.
    if (oldState != newState)
        nm.uChanged = LVIF_STATE;
    if (lv && row >= 0 && row < int(lv->rows.size()))
        nm.lParam = lv->rows[size_t(row)].param;
    Notify(h, nm.hdr, code);
}

// Changes a row's state bits under `mask`; LVN_ITEMCHANGED when they change.
void SetState(HWND h, ListView& lv, int i, UINT state, UINT mask)
{
    if (i < 0 || i >= int(lv.rows.size()))
        return;
    // Under LVS_SINGLESEL, selecting a row first deselects the others; focus is exclusive in every
    // style. Each cleared row gets its own LVN_ITEMCHANGED before this row's.
    if (HasStyle(h, LVS_SINGLESEL) && (mask & LVIS_SELECTED) && (state & LVIS_SELECTED))
        for (int k = 0; k < int(lv.rows.size()); ++k)
            if (k != i && (lv.rows[size_t(k)].state & LVIS_SELECTED))
                SetState(h, lv, k, 0, LVIS_SELECTED);
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        for (int k = 0; k < int(lv.rows.size()); ++k)
            if (k != i && (lv.rows[size_t(k)].state & LVIS_FOCUSED))
                SetState(h, lv, k, 0, LVIS_FOCUSED);
    Row& r = lv.rows[size_t(i)];
    const UINT old = r.state;
    // Only bits in mask change: old 0x3, state 0 and mask 0x2 give 0x1.
    r.state = (old & ~mask) | (state & mask);
    if (r.state != old) {
        Redraw(h, lv);
        NotifyRow(h, LVN_ITEMCHANGED, i, {}, old, r.state);
    }
}

void SelectOnly(HWND h, ListView& lv, int i)
{
    // With i = -1 every selection is cleared and the focus stays where it was.
    for (int k = 0; k < int(lv.rows.size()); ++k)
        if (k != i && (lv.rows[size_t(k)].state & LVIS_SELECTED))
            SetState(h, lv, k, 0, LVIS_SELECTED);
    if (i >= 0)
        SetState(h, lv, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void EnsureVisible(HWND h, ListView& lv, int i)
{
    if (i < 0 || i >= int(lv.rows.size()))
        return;
    const int page = PerPage(h, lv);
    // Scrolls only as far as needed: with 5 rows per page and top 0, row 7 makes top 3. A row
    // already shown leaves top alone.
    if (i < lv.top)
        lv.top = i;
    else if (i >= lv.top + page)
        lv.top = i - page + 1;
    UpdateScroll(h, lv);
    Redraw(h, lv);
}

void Paint(HWND h, HDC hdc)
{
    ListView* lv = Of(h);
    if (!lv)
        return;
    RECT rc;
    GetClientRect(h, &rc);
    // SaveDC and RestoreDC undo the font, clip and background mode set here.
    const int saved = SaveDC(hdc);
    if (lv->font)
        SelectObject(hdc, lv->font);
    HBRUSH back = lv->bk == CLR_DEFAULT || lv->bk == CLR_NONE ? nullptr : CreateSolidBrush(lv->bk);
    RECT area = RowsArea(h, *lv);
    // Only the rows area is filled, since the header paints itself. A CLR_NONE background also
    // falls back to the window colour.
    FillRect(hdc, &area, back ? back : GetSysColorBrush(COLOR_WINDOW));
    if (back)
        DeleteObject(back);
    IntersectClipRect(hdc, area.left, area.top, area.right, area.bottom);
    SetBkMode(hdc, TRANSPARENT);
    const DWORD view = View(h);
    // The selection is drawn only while the control has the focus or has LVS_SHOWSELALWAYS.
    const bool selVisible = lv->focused || HasStyle(h, LVS_SHOWSELALWAYS);
    const COLORREF textColor = lv->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : lv->text;
    const auto cols = ColumnsOf(*lv);
    // One extra line past the page is drawn, clipped, so a partly shown last row or icon line
    // still appears.
    const int last = std::min(int(lv->rows.size()), lv->top + PerPage(h, *lv) + Columns(h, *lv));
    int ix = 0, iy = 0;
    HIMAGELIST images = view == LVS_ICON ? lv->normal : lv->small;
    if (images)
        ImageList_GetIconSize(images, &ix, &iy);
    for (int i = lv->top; i < last; ++i) {
        const Row& row = lv->rows[size_t(i)];
        RECT r = RowRect(h, *lv, i);
        if (r.top >= area.bottom)
            break;
        const bool sel = (row.state & LVIS_SELECTED) && selVisible;
        COLORREF fg = textColor;
        if (view == LVS_ICON) {
            // The picture is centred in the cell, 4 pixels from its top. The label box starts
            // below the picture and is filled with the highlight colour when the item is selected.
            if (images && row.image >= 0)
                ImageList_Draw(images, row.image, hdc, r.left + (r.right - r.left - ix) / 2, r.top + 4,
                               sel ? ILD_SELECTED : ILD_TRANSPARENT);
            RECT t{r.left + 2, r.top + 6 + iy, r.right - 2, r.bottom - 2};
            if (sel) {
                HBRUSH hl = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
                FillRect(hdc, &t, hl);
                DeleteObject(hl);
                fg = GetSysColor(COLOR_HIGHLIGHTTEXT);
            }
            SetTextColor(hdc, fg);
            if (!row.texts.empty())
                DrawTextW(hdc, row.texts[0].c_str(), -1, &t, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
            continue;
        }
        // Report, list, small icons: the picture, then the columns' texts.
        const bool report = view == LVS_REPORT && !cols.empty();
        // Outside the report view, or without columns, the whole row width acts as the first
        // column.
        const int firstWidth = report ? cols[0].cx : (r.right - r.left);
        RECT selRect = r;
        // The highlight covers only the first column, unless the report view has
        // LVS_EX_FULLROWSELECT, and it starts right of the picture.
        if (!report || !(lv->exStyle & LVS_EX_FULLROWSELECT))
            selRect.right = r.left + firstWidth;
        if (images)
            selRect.left = r.left + ix + 4;
        if (sel) {
            HBRUSH hl = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(hdc, &selRect, hl);
            DeleteObject(hl);
        }
        if (images && row.image >= 0)
            ImageList_Draw(images, row.image, hdc, r.left + 2, r.top + (r.bottom - r.top - iy) / 2,
                           ILD_TRANSPARENT);
        const int ncols = report ? int(cols.size()) : 1;
        for (int c = 0; c < ncols; ++c) {
            RECT t = report ? RECT{r.left + cols[size_t(c)].x, r.top, r.left + cols[size_t(c)].x + cols[size_t(c)].cx,
                                   r.bottom}
                            : r;
            // Text is inset 3 pixels on each side, and the first column's text starts after the
            // picture.
            if (c == 0 && images)
                t.left += ix + 4;
            t.left += 3;
            t.right -= 3;
            const bool inSel = sel && (c == 0 || (report && (lv->exStyle & LVS_EX_FULLROWSELECT)));
            SetTextColor(hdc, inSel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg);
            // Alignment follows each column's header format; other views align left.
            const int fmt = report ? cols[size_t(c)].fmt & HDF_JUSTIFYMASK : HDF_LEFT;
            const UINT align = fmt == HDF_RIGHT ? DT_RIGHT : fmt == HDF_CENTER ? DT_CENTER : DT_LEFT;
            if (size_t(c) < row.texts.size())
                DrawTextW(hdc, row.texts[size_t(c)].c_str(), -1, &t,
                          align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        // The focus rectangle takes the highlight's extent and is drawn only while the control has
        // the focus.
        if ((row.state & LVIS_FOCUSED) && lv->focused)
            DrawFocusRect(hdc, &selRect);
    }
    RestoreDC(hdc, saved);
}

LRESULT GetItemText(const ListView& lv, int i, LVITEMW& it)
{
    // Text is truncated to cchTextMax - 1 characters and always terminated: a buffer of 4 receives
    // 'Hel' from 'Hello', and 3 is returned. A missing sub-item gives an empty string.
    if (i < 0 || i >= int(lv.rows.size()) || !it.pszText || it.cchTextMax <= 0)
        return 0;
    const Row& r = lv.rows[size_t(i)];
    std::wstring t = size_t(it.iSubItem) < r.texts.size() && it.iSubItem >= 0 ? r.texts[size_t(it.iSubItem)] : L"";
    size_t n = std::min(t.size(), size_t(it.cchTextMax) - 1);
    t.copy(it.pszText, n);
    it.pszText[n] = 0;
    return LRESULT(n);
}

bool SetItem(HWND h, ListView& lv, const LVITEMW& it)
{
    if (it.iItem < 0 || it.iItem >= int(lv.rows.size()) || it.iSubItem < 0)
        return false;
    Row& r = lv.rows[size_t(it.iItem)];
    // The callback marker leaves the stored text unchanged. A sub-item beyond the row's texts
    // extends them with empty strings.
    if ((it.mask & LVIF_TEXT) && it.pszText != LPSTR_TEXTCALLBACKW) {
        if (r.texts.size() <= size_t(it.iSubItem))
            r.texts.resize(size_t(it.iSubItem) + 1);
        r.texts[size_t(it.iSubItem)] = it.pszText ? it.pszText : L"";
    }
    // Picture, data and state belong to the item, so they are set only through sub-item 0.
    if (it.iSubItem == 0) {
        if (it.mask & LVIF_IMAGE)
            r.image = it.iImage;
        if (it.mask & LVIF_PARAM)
            r.param = it.lParam;
        if (it.mask & LVIF_STATE)
            SetState(h, lv, it.iItem, it.state, it.stateMask);
    }
    Redraw(h, lv);
    return true;
}

void EndEdit(HWND h, ListView& lv, bool cancel)
{
    // The editor's callback runs at once, clearing lv.editor and lv.editRow.
    if (lv.editor)
        EndLabelEditor(lv.editor, cancel);
    (void)h;
}

HWND BeginEdit(HWND h, ListView& lv, int i)
{
    // Any open editor is ended, with its text saved, before a new one starts.
    EndEdit(h, lv, false);
    if (i < 0 || i >= int(lv.rows.size()))
        return nullptr;
    EnsureVisible(h, lv, i);
    NMLVDISPINFOW di{};
    di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    di.item.iItem = i;
    std::wstring text = lv.rows[size_t(i)].texts.empty() ? L"" : lv.rows[size_t(i)].texts[0];
    di.item.pszText = text.data();
    di.item.cchTextMax = int(text.size()) + 1;
    di.item.lParam = lv.rows[size_t(i)].param;
    di.item.state = lv.rows[size_t(i)].state;
    // The parent sees a copy of the label and may refuse with a non-zero answer. It may also
    // delete rows or the control, hence the check that follows.
    if (Notify(h, di.hdr, LVN_BEGINLABELEDITW))
        return nullptr;  // refused
    if (!IsWindow(h) || i >= int(lv.rows.size()))
        return nullptr;
    RECT r = RowRect(h, lv, i);
    int ix = 0, iy = 0;
    if (lv.small && View(h) != LVS_ICON)
        ImageList_GetIconSize(lv.small, &ix, &iy);
    // The editor sits right of the small picture. In the report view it is as wide as the first
    // column, but at least 40 pixels.
    r.left += ix + 4;
    const auto cols = ColumnsOf(lv);
    if (View(h) == LVS_REPORT && !cols.empty())
        r.right = std::max(r.left + 40, LONG(cols[0].cx));
    lv.editRow = i;
    // The callback looks the state up again by window, because the list may be gone when the edit
    // ends. LVN_ENDLABELEDITW carries a null text on cancel. The label is replaced only when text
    // was given and the parent answers non-zero. The focus returns to the list if nothing else
    // holds it.
    lv.editor = OpenLabelEditor(h, r, text, lv.font, [h](const std::wstring* newText) {
        ListView* lv = Of(h);
        if (!lv)
            return;
        const int row = lv->editRow;
        lv->editor = nullptr;
        lv->editRow = -1;
        if (row < 0 || row >= int(lv->rows.size()))
            return;
        std::wstring copy = newText ? *newText : L"";
        NMLVDISPINFOW di{};
        di.item.mask = LVIF_TEXT | LVIF_PARAM;
        di.item.iItem = row;
        di.item.pszText = newText ? copy.data() : nullptr;
        di.item.cchTextMax = int(copy.size()) + 1;
        di.item.lParam = lv->rows[size_t(row)].param;
        const LRESULT keep = Notify(h, di.hdr, LVN_ENDLABELEDITW);
        if (newText && keep && IsWindow(h) && (lv = Of(h)) && row < int(lv->rows.size())) {
            if (lv->rows[size_t(row)].texts.empty())
                lv->rows[size_t(row)].texts.resize(1);
            lv->rows[size_t(row)].texts[0] = copy;
            Redraw(h, *lv);
        }
        if (IsWindow(h) && GetFocus() == nullptr)
            SetFocus(h);
    });
    return lv.editor;
}

void MoveFocusTo(HWND h, ListView& lv, int to, bool extend)
{
    if (lv.rows.empty())
        return;
    // The target is clamped, so keys past either end stop at the first or last row.
    to = std::clamp(to, 0, int(lv.rows.size()) - 1);
    if (extend && !HasStyle(h, LVS_SINGLESEL)) {
        // Extending selects every row from the mark to the target and deselects the rest: mark 2
        // and target 5 select rows 2 to 5. Otherwise the target becomes the only selection and the
        // new mark.
        if (lv.mark < 0)
            lv.mark = to;
        const int a = std::min(lv.mark, to), b = std::max(lv.mark, to);
        for (int k = 0; k < int(lv.rows.size()); ++k)
            SetState(h, lv, k, (k >= a && k <= b) ? LVIS_SELECTED : 0, LVIS_SELECTED);
        SetState(h, lv, to, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        SelectOnly(h, lv, to);
        lv.mark = to;
    }
    EnsureVisible(h, lv, to);
}

// The stroke turned out a tap or a drag: the row the pen went down on becomes
// the only selected one, as a pen down on an unselected row makes it at once.
void ResolvePending(HWND h, ListView& lv)
{
    // pendingRow is cleared before selecting, so each stroke resolves it once.
    const int row = lv.pendingRow;
    lv.pendingRow = -1;
    if (row >= 0 && row < int(lv.rows.size()))
        MoveFocusTo(h, lv, row, false);
}

}  // namespace

LRESULT CALLBACK ListViewWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ListView* lv = Of(h);
    if (!lv && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        // State is created before any other handler needs it.
        SetWindowLongPtrW(h, 0, reinterpret_cast<LONG_PTR>(new ListView));
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_CREATE:
        // The header always exists, so columns are kept in every view; LayoutHeader shows it only
        // when the report view needs it.
        lv->header = CreateWindowExW(0, WC_HEADERW, L"", WS_CHILD | HDS_BUTTONS | HDS_HORZ, 0, 0, 0, 0, h, nullptr,
                                     nullptr, nullptr);
        LayoutHeader(h, *lv);
        UpdateScroll(h, *lv);
        return 0;
    case WM_NCDESTROY:
        // Lists set with LVS_SHAREIMAGELISTS stay with the caller; the others are destroyed with
        // the control.
        if (!HasStyle(h, LVS_SHAREIMAGELISTS)) {
            if (lv->small)
                ImageList_Destroy(lv->small);
            if (lv->normal)
                ImageList_Destroy(lv->normal);
            if (lv->stateImages)
                ImageList_Destroy(lv->stateImages);
        }
        SetWindowLongPtrW(h, 0, 0);
        delete lv;
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_SIZE:
    case WM_STYLECHANGED:
        LayoutHeader(h, *lv);
        UpdateScroll(h, *lv);
        Redraw(h, *lv);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PRINTCLIENT:
        Paint(h, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT:
        return PaintControl(h, wParam, Paint);
    case WM_ERASEBKGND:
        // Paint fills the background itself, so erasing is skipped.
        return 1;
    case WM_SETREDRAW:  // off while a caller fills the list; on repaints it
        lv->redraw = wParam != 0;
        if (lv->redraw) {
            UpdateScroll(h, *lv);
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_SETFONT:
        // The font is borrowed rather than destroyed with the control, and it is passed on to the
        // header.
        lv->font = reinterpret_cast<HFONT>(wParam);
        if (lv->header)
            SendMessageW(lv->header, WM_SETFONT, wParam, lParam);
        LayoutHeader(h, *lv);
        UpdateScroll(h, *lv);
        Redraw(h, *lv);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(lv->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // A repaint is needed because the selection's visibility depends on the focus.
        lv->focused = msg == WM_SETFOCUS;
        Redraw(h, *lv);
        NMHDR nm{};
        Notify(h, nm, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    }
    case WM_NOTIFY: {  // the header's notifications go on to the parent; a title tap is a column click
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        // Header notifications reach the parent unchanged. The column click follows them, with
        // iSubItem set to the header's item index. Notifications from any other window are
        // answered with 0.
        if (nm && nm->hwndFrom == lv->header) {
            LRESULT r = SendMessageW(GetParent(h), WM_NOTIFY, wParam, lParam);
            if (nm->code == HDN_ITEMCLICKW && IsWindow(h)) {
                NMLISTVIEW cl{};
                cl.iItem = -1;
                cl.iSubItem = reinterpret_cast<NMHEADERW*>(nm)->iItem;
                Notify(h, cl.hdr, LVN_COLUMNCLICK);
            }
            return r;
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Any open edit is saved and the focus taken before hit-testing. Either step may destroy
        // the control, so the state is fetched again.
        EndEdit(h, *lv, false);
        if (GetFocus() != h)
            SetFocus(h);
        if (!IsWindow(h) || !(lv = Of(h)))
            return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int row = HitRow(h, *lv, p);
        if (row >= 0) {
            // Ctrl toggles the row and moves the focus and mark without touching other rows. A
            // plain press on a selected row defers the choice to pendingRow. Shift, or a press on
            // an unselected row, selects at once.
            if ((wParam & MK_CONTROL) && !HasStyle(h, LVS_SINGLESEL)) {
                SetState(h, *lv, row, (lv->rows[size_t(row)].state & LVIS_SELECTED) ^ LVIS_SELECTED,
                         LVIS_SELECTED);
                SetState(h, *lv, row, LVIS_FOCUSED, LVIS_FOCUSED);
                lv->mark = row;
            } else if (!(wParam & MK_SHIFT) && (lv->rows[size_t(row)].state & LVIS_SELECTED)) {
                lv->pendingRow = row;
            } else {
                MoveFocusTo(h, *lv, row, (wParam & MK_SHIFT) != 0);
            }
        } else if (!(wParam & (MK_CONTROL | MK_SHIFT))) {
            // A press on empty space without modifiers clears the selection.
            SelectOnly(h, *lv, -1);
        }
        // A pendingRow left by an earlier stroke is dropped unless this press set it.
        if (lv->pendingRow != row)
            lv->pendingRow = -1;
        lv->downRow = row;
        lv->downAt = p;
        lv->dragged = false;
        // Tap-and-hold: the shell tells the parent and eats the rest of the stroke.
        SHRGINFO rg{};
        rg.cbSize = sizeof rg;
        rg.hwndClient = h;
        rg.ptDown = p;
        rg.dwFlags = SHRG_NOTIFYPARENT;
        // SHRecognizeGesture watches for the hold itself. When it reports GN_CONTEXTMENU, the
        // pending row is dropped so that the menu acts on the whole selection, and no capture is
        // taken. Otherwise the stroke is captured, so moves and the release come here.
        if (SHRecognizeGesture(&rg) == GN_CONTEXTMENU) {
            if (IsWindow(h) && (lv = Of(h)))
                lv->pendingRow = -1;
            return 0;
        }
        if (!IsWindow(h) || !(lv = Of(h)))
            return 0;
        lv->tracking = true;
        SetCapture(h);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!lv->tracking || lv->dragged)
            return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The slop grows with the font, never below 4: an 18-pixel font gives 6. Leaving it over a
        // row turns a pending press into a sole selection and sends LVN_BEGINRDRAG once, with the
        // press point. A stroke from empty space never drags.
        const int slop = std::max(4, TextHeight(lv->font) / 3);
        if (lv->downRow >= 0 && (std::abs(p.x - lv->downAt.x) > slop || std::abs(p.y - lv->downAt.y) > slop)) {
            lv->dragged = true;
            ResolvePending(h, *lv);
            if (!IsWindow(h) || !(lv = Of(h)))
                return 0;
            NotifyRow(h, LVN_BEGINRDRAG, lv->downRow, lv->downAt);
        }
        return 0;
    }
    case WM_LBUTTONUP: {  // a tap (not a drag) is a click
        // A release after a drag or a hold sends nothing.
        const bool tap = lv->tracking && !lv->dragged;
        const int pending = lv->pendingRow;  // releasing the capture drops it
        lv->tracking = false;
        if (GetCapture() == h)
            ReleaseCapture();
        if (!IsWindow(h) || !(lv = Of(h)))
            return 0;
        // A tap restores and resolves the pending row. It then sends NM_CLICK with the pressed row
        // (-1 for empty space) and the press point.
        if (tap) {
            lv->pendingRow = pending;
            ResolvePending(h, *lv);
            if (!IsWindow(h) || !(lv = Of(h)))
                return 0;
            NMITEMACTIVATE nm{};
            nm.iItem = lv->downRow;
            nm.ptAction = lv->downAt;
            Notify(h, nm.hdr, NM_CLICK);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Only losing the capture to another window ends tracking.
        if (reinterpret_cast<HWND>(lParam) != h) {
            lv->tracking = false;
            lv->pendingRow = -1;  // the stroke was taken away: the selection stays
        }
        return 0;
    case WM_KEYDOWN: {
        NMLVKEYDOWN kd{};
        kd.wVKey = WORD(wParam);
        // LVN_KEYDOWN goes out for every key before it is handled.
        Notify(h, kd.hdr, LVN_KEYDOWN);
        if (!IsWindow(h) || !(lv = Of(h)))
            return 0;
        const int focus = int(SendMessageW(h, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        // Up and Down move a whole line in the icon view; Left and Right act only in that view.
        const int step = View(h) == LVS_ICON ? Columns(h, *lv) : 1;
        switch (wParam) {
        // With no focused row, Up and Down go to row 0; MoveFocusTo clamps every target.
        case VK_UP: MoveFocusTo(h, *lv, focus < 0 ? 0 : focus - step, shift); return 0;
        case VK_DOWN: MoveFocusTo(h, *lv, focus < 0 ? 0 : focus + step, shift); return 0;
        case VK_LEFT:
            if (View(h) == LVS_ICON)
                MoveFocusTo(h, *lv, focus - 1, shift);
            return 0;
        case VK_RIGHT:
            if (View(h) == LVS_ICON)
                MoveFocusTo(h, *lv, focus + 1, shift);
            return 0;
        case VK_HOME: MoveFocusTo(h, *lv, 0, shift); return 0;
        case VK_END: MoveFocusTo(h, *lv, int(lv->rows.size()) - 1, shift); return 0;
        case VK_PRIOR: MoveFocusTo(h, *lv, focus - PerPage(h, *lv), shift); return 0;
        case VK_NEXT: MoveFocusTo(h, *lv, focus + PerPage(h, *lv), shift); return 0;
        case VK_SPACE:
            // Space toggles the focused row's selection, and only with multiple selection allowed.
            if (focus >= 0 && !HasStyle(h, LVS_SINGLESEL))
                SetState(h, *lv, focus, (lv->rows[size_t(focus)].state & LVIS_SELECTED) ^ LVIS_SELECTED,
                         LVIS_SELECTED);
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
        const int page = PerPage(h, *lv);
        int top = lv->top;
        // A line step is one row, or one icon line in the icon view. Page steps use PerPage, and
        // the thumb uses the tracked position; UpdateScroll clamps whatever results.
        switch (LOWORD(wParam)) {
        case SB_LINEUP: top -= View(h) == LVS_ICON ? Columns(h, *lv) : 1; break;
        case SB_LINEDOWN: top += View(h) == LVS_ICON ? Columns(h, *lv) : 1; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_TRACKPOS;
            GetScrollInfo(h, SB_VERT, &si);
            top = si.nTrackPos;
            break;
        }
        default: break;
        }
        lv->top = top;
        UpdateScroll(h, *lv);
        Redraw(h, *lv);
        return 0;
    }
    // ---- Rows
    case LVM_GETITEMCOUNT:
        return LRESULT(lv->rows.size());
    case LVM_SETITEMCOUNT:
        // Only reserves room; no rows are created.
        lv->rows.reserve(size_t(wParam));
        return TRUE;
    case LVM_INSERTITEMW: {
        const auto* it = reinterpret_cast<const LVITEMW*>(lParam);
        // Sub-items cannot be inserted this way.
        if (!it || it->iSubItem != 0)
            return -1;
        // A negative or too large index appends.
        int at = it->iItem < 0 || it->iItem > int(lv->rows.size()) ? int(lv->rows.size()) : it->iItem;
        Row r;
        r.texts.resize(1);
        if ((it->mask & LVIF_TEXT) && it->pszText && it->pszText != LPSTR_TEXTCALLBACKW)
            r.texts[0] = it->pszText;
        if (it->mask & LVIF_IMAGE)
            r.image = it->iImage;
        if (it->mask & LVIF_PARAM)
            r.param = it->lParam;
        lv->rows.insert(lv->rows.begin() + at, std::move(r));
        lv->pendingRow = -1;  // rows moved under the pen
        // A mark at or after the insertion point moves down with its row.
        if (lv->mark >= at)
            ++lv->mark;
        // State is applied after the insertion, so LVN_ITEMCHANGED names the new index.
        if (it->mask & LVIF_STATE)
            SetState(h, *lv, at, it->state, it->stateMask);
        // With redraw off, the scroll bar waits for WM_SETREDRAW.
        if (lv->redraw) {
            UpdateScroll(h, *lv);
            Redraw(h, *lv);
        }
        return at;
    }
    case LVM_DELETEITEM: {
        const int i = static_cast<int>(wParam);
        if (i < 0 || i >= int(lv->rows.size()))
            return FALSE;
        // LVN_DELETEITEM is sent before the removal so the parent can still read the row's data;
        // the index is checked again afterwards.
        NotifyRow(h, LVN_DELETEITEM, i);
        if (!IsWindow(h) || !(lv = Of(h)) || i >= int(lv->rows.size()))
            return FALSE;
        lv->rows.erase(lv->rows.begin() + i);
        lv->pendingRow = -1;
        // The mark is reset only when it now runs past the end; otherwise it keeps its index.
        if (lv->mark >= int(lv->rows.size()))
            lv->mark = -1;
        UpdateScroll(h, *lv);
        Redraw(h, *lv);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        EndEdit(h, *lv, true);
        // An open edit is cancelled first. The rows are then cleared after a single
        // LVN_DELETEALLITEMS (item -1), with no notification per row.
        NotifyRow(h, LVN_DELETEALLITEMS, -1);
        if (!IsWindow(h) || !(lv = Of(h)))
            return FALSE;
        lv->rows.clear();
        lv->top = 0;
        lv->mark = -1;
        lv->pendingRow = -1;
        UpdateScroll(h, *lv);
        Redraw(h, *lv);
        return TRUE;
    }
    case LVM_GETITEMW: {
        auto* it = reinterpret_cast<LVITEMW*>(lParam);
        if (!it || it->iItem < 0 || it->iItem >= int(lv->rows.size()))
            return FALSE;
        const Row& r = lv->rows[size_t(it->iItem)];
        if (it->mask & LVIF_TEXT)
            GetItemText(*lv, it->iItem, *it);
        if (it->mask & LVIF_IMAGE)
            it->iImage = r.image;
        if (it->mask & LVIF_PARAM)
            it->lParam = r.param;
        // Only the state bits named in stateMask are returned.
        if (it->mask & LVIF_STATE)
            it->state = r.state & it->stateMask;
        return TRUE;
    }
    case LVM_SETITEMW: {
        const auto* it = reinterpret_cast<const LVITEMW*>(lParam);
        return it && SetItem(h, *lv, *it);
    }
    case LVM_GETITEMTEXTW: {
        auto* it = reinterpret_cast<LVITEMW*>(lParam);
        return it ? GetItemText(*lv, static_cast<int>(wParam), *it) : 0;
    }
    case LVM_SETITEMTEXTW: {
        auto* it = reinterpret_cast<LVITEMW*>(lParam);
        if (!it)
            return FALSE;
        LVITEMW copy = *it;
        // Only the text is set, for the item in wParam and the sub-item named in the structure.
        copy.mask = LVIF_TEXT;
        copy.iItem = static_cast<int>(wParam);
        return SetItem(h, *lv, copy);
    }
    case LVM_SETITEMSTATE: {  // row -1: every row
        const auto* it = reinterpret_cast<const LVITEMW*>(lParam);
        if (!it)
            return FALSE;
        const int i = static_cast<int>(wParam);
        if (i == -1) {
            // Each row is set in turn; the loop stops if a notification destroyed the control.
            for (int k = 0; k < int(lv->rows.size()) && IsWindow(h); ++k)
                SetState(h, *lv, k, it->state, it->stateMask);
            return TRUE;
        }
        if (i < 0 || i >= int(lv->rows.size()))
            return FALSE;
        SetState(h, *lv, i, it->state, it->stateMask);
        // Selecting a single row this way makes it the mark.
        if ((it->stateMask & it->state & LVIS_SELECTED))
            lv->mark = i;
        return TRUE;
    }
    case LVM_GETITEMSTATE: {
        const int i = static_cast<int>(wParam);
        return (i < 0 || i >= int(lv->rows.size())) ? 0 : LRESULT(lv->rows[size_t(i)].state & UINT(lParam));
    }
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(lv->rows.begin(), lv->rows.end(), [](const Row& r) { return r.state & LVIS_SELECTED; });
    case LVM_GETNEXTITEM: {
        const UINT flags = LOWORD(lParam);
        const int start = static_cast<int>(wParam);
        const int n = int(lv->rows.size());
        // ABOVE and BELOW step one index without looking at state, and they are tested before the
        // state flags.
        if (flags & LVNI_ABOVE)
            return start > 0 ? start - 1 : -1;
        if (flags & LVNI_BELOW)
            return start + 1 < n ? start + 1 : -1;
        const UINT want = (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0) |
                          (flags & LVNI_CUT ? LVIS_CUT : 0) | (flags & LVNI_DROPHILITED ? LVIS_DROPHILITED : 0);
        // Returns the first row after start that has every wanted bit. With no state flags any row
        // matches, so start -1 gives row 0.
        for (int i = std::max(0, start + 1); i < n; ++i)
            if ((lv->rows[size_t(i)].state & want) == want)
                return i;
        return -1;
    }
    case LVM_GETSELECTIONMARK:
        return lv->mark;
    case LVM_SETSELECTIONMARK: {
        const int old = lv->mark;
        lv->mark = static_cast<int>(lParam);
        return old;
    }
    case LVM_SORTITEMS: {  // by the caller's comparator of item data; a stable sort
        auto cmp = reinterpret_cast<PFNLVCOMPARE>(lParam);
        if (!cmp)
            return FALSE;
        const LPARAM data = static_cast<LPARAM>(wParam);
        // Rows whose comparison is not below zero keep their order. Indexes change, so the mark
        // and pendingRow are reset; top stays.
        std::stable_sort(lv->rows.begin(), lv->rows.end(),
                         [&](const Row& a, const Row& b) { return cmp(a.param, b.param, data) < 0; });
        lv->mark = -1;
        lv->pendingRow = -1;
        Redraw(h, *lv);
        return TRUE;
    }
    case LVM_FINDITEMW: {
        const auto* fi = reinterpret_cast<const LVFINDINFOW*>(lParam);
        if (!fi)
            return -1;
        const int n = int(lv->rows.size());
        // Each row is tried once, starting after wParam. With 5 rows, start 3 and LVFI_WRAP, the
        // order is 4, 0, 1, 2, 3; without LVFI_WRAP only row 4 is tried. A start of -1 covers rows
        // 0 to 4.
        for (int k = 1; k <= n; ++k) {
            int i = static_cast<int>(wParam) + k;
            if (i >= n) {
                if (!(fi->flags & LVFI_WRAP))
                    break;
                i -= n;
            }
            const Row& r = lv->rows[size_t(i)];
            if ((fi->flags & LVFI_PARAM) && r.param == fi->lParam)
                return i;
            if ((fi->flags & (LVFI_STRING | LVFI_PARTIAL)) && fi->psz && !r.texts.empty()) {
                const std::wstring& t = r.texts[0];
                const size_t len = wcslen(fi->psz);
                // LVFI_PARTIAL asks for a case-insensitive prefix of the label, which must be at
                // least as long as the search text. LVFI_STRING alone compares the whole label,
                // ignoring case.
                if (fi->flags & LVFI_PARTIAL ? CompareStringW(0, NORM_IGNORECASE, t.c_str(), int(std::min(len, t.size())),
                                                              fi->psz, int(len)) == CSTR_EQUAL && t.size() >= len
                                             : lstrcmpiW(t.c_str(), fi->psz) == 0)
                    return i;
            }
        }
        return -1;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* hi = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!hi)
            return -1;
        hi->iItem = HitRow(h, *lv, hi->pt, &hi->flags);
        hi->iSubItem = 0;
        // In the report view the sub-item is the column whose span holds x; elsewhere it stays 0.
        if (hi->iItem >= 0 && View(h) == LVS_REPORT) {
            const auto cols = ColumnsOf(*lv);
            for (size_t c = 0; c < cols.size(); ++c)
                if (hi->pt.x >= cols[c].x && hi->pt.x < cols[c].x + cols[c].cx)
                    hi->iSubItem = int(c);
        }
        return hi->iItem;
    }
    case LVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        const int i = static_cast<int>(wParam);
        if (!r || i < 0 || i >= int(lv->rows.size()))
            return FALSE;
        // The caller passes the LVIR_ code in left. LVIR_ICON keeps the picture's width plus 4,
        // LVIR_LABEL starts after it, and any other code returns the whole row or cell. The icon
        // view uses no picture width here.
        const LONG code = r->left;
        *r = RowRect(h, *lv, i);
        int ix = 0, iy = 0;
        if (lv->small && View(h) != LVS_ICON)
            ImageList_GetIconSize(lv->small, &ix, &iy);
        if (code == LVIR_ICON)
            r->right = r->left + ix + 4;
        else if (code == LVIR_LABEL)
            r->left += ix + 4;
        return TRUE;
    }
    case LVM_ENSUREVISIBLE:
        EnsureVisible(h, *lv, static_cast<int>(wParam));
        return TRUE;
    case LVM_SCROLL:
        // The pixel offset becomes whole rows, truncated: 30 pixels with 20-pixel rows scroll one
        // row.
        lv->top += static_cast<int>(lParam) / RowHeight(*lv);
        UpdateScroll(h, *lv);
        Redraw(h, *lv);
        return TRUE;
    case LVM_GETTOPINDEX:
        return lv->top;
    case LVM_GETCOUNTPERPAGE:
        return PerPage(h, *lv);
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
    case LVM_ARRANGE:
        Redraw(h, *lv);
        return TRUE;
    case LVM_EDITLABELW:
        // A negative item cancels any edit. Otherwise the list takes the focus first, and the
        // editor handle, or null, is returned.
        if (static_cast<int>(wParam) < 0) {
            EndEdit(h, *lv, true);
            return 0;
        }
        if (GetFocus() != h)
            SetFocus(h);
        return reinterpret_cast<LRESULT>(BeginEdit(h, *lv, static_cast<int>(wParam)));
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(lv->editor);
    // ---- Columns (kept by the header)
    case LVM_INSERTCOLUMNW: {
        const auto* c = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!c || !lv->header)
            return -1;
        HDITEMW it{};
        it.mask = HDI_FORMAT | HDI_WIDTH;
        // Width defaults to 60, and only the justification bits of the format are kept. The
        // header's insert result is returned as the column index.
        it.fmt = HDF_STRING | ((c->mask & LVCF_FMT) ? (c->fmt & LVCFMT_JUSTIFYMASK) : HDF_LEFT);
        it.cxy = (c->mask & LVCF_WIDTH) ? c->cx : 60;
        if ((c->mask & LVCF_TEXT) && c->pszText) {
            it.mask |= HDI_TEXT;
            it.pszText = c->pszText;
        }
        LRESULT r = SendMessageW(lv->header, HDM_INSERTITEMW, wParam, reinterpret_cast<LPARAM>(&it));
        Redraw(h, *lv);
        return r;
    }
    case LVM_DELETECOLUMN: {
        // Texts of that sub-item are removed from every row, and later sub-items shift left;
        // column 0's texts are never removed.
        LRESULT r = lv->header ? SendMessageW(lv->header, HDM_DELETEITEM, wParam, 0) : FALSE;
        for (Row& row : lv->rows)
            if (wParam < row.texts.size() && wParam > 0)
                row.texts.erase(row.texts.begin() + static_cast<long>(wParam));
        Redraw(h, *lv);
        return r;
    }
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW: {
        auto* c = reinterpret_cast<LVCOLUMNW*>(lParam);
        if (!c || !lv->header)
            return FALSE;
        HDITEMW it{};
        // Only format, width and, with LVCF_TEXT, text are exchanged. Setting reads the header
        // item first, so fields the caller leaves out keep their values.
        it.mask = HDI_FORMAT | HDI_WIDTH | ((c->mask & LVCF_TEXT) ? HDI_TEXT : 0);
        if (msg == LVM_GETCOLUMNW) {
            it.pszText = c->pszText;
            it.cchTextMax = c->cchTextMax;
            if (!SendMessageW(lv->header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&it)))
                return FALSE;
            c->fmt = it.fmt & HDF_JUSTIFYMASK;
            c->cx = it.cxy;
            return TRUE;
        }
        SendMessageW(lv->header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&it));
        if (c->mask & LVCF_FMT)
            it.fmt = (it.fmt & ~HDF_JUSTIFYMASK) | (c->fmt & LVCFMT_JUSTIFYMASK);
        if (c->mask & LVCF_WIDTH)
            it.cxy = c->cx;
        it.pszText = c->pszText;
        Redraw(h, *lv);
        return SendMessageW(lv->header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&it));
    }
    case LVM_GETCOLUMNWIDTH: {
        HDITEMW it{};
        it.mask = HDI_WIDTH;
        return lv->header && SendMessageW(lv->header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&it)) ? it.cxy
                                                                                                             : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        HDITEMW it{};
        it.mask = HDI_WIDTH;
        // The width is read as signed from the low word. Any negative value sizes the column to
        // its widest text plus 12.
        it.cxy = static_cast<short>(LOWORD(lParam));
        if (it.cxy < 0) {  // to the widest text of the column
            HDC dc = GetDC(h);
            HGDIOBJ old = lv->font ? SelectObject(dc, lv->font) : nullptr;
            int widest = 0;
            for (const Row& r : lv->rows)
                if (wParam < r.texts.size()) {
                    SIZE sz{};
                    GetTextExtentPoint32W(dc, r.texts[wParam].c_str(), int(r.texts[wParam].size()), &sz);
                    widest = std::max<int>(widest, sz.cx);
                }
            if (old)
                SelectObject(dc, old);
            ReleaseDC(h, dc);
            it.cxy = widest + 12;
        }
        Redraw(h, *lv);
        return lv->header && SendMessageW(lv->header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&it));
    }
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(lv->header);
    case LVM_GETSTRINGWIDTHW: {
        auto* s = reinterpret_cast<LPCWSTR>(lParam);
        if (!s)
            return 0;
        HDC dc = GetDC(h);
        HGDIOBJ old = lv->font ? SelectObject(dc, lv->font) : nullptr;
        SIZE sz{};
        GetTextExtentPoint32W(dc, s, int(wcslen(s)), &sz);
        if (old)
            SelectObject(dc, old);
        ReleaseDC(h, dc);
        return sz.cx;
    }
    // ---- Looks
    case LVM_SETIMAGELIST: {
        auto il = reinterpret_cast<HIMAGELIST>(lParam);
        // A WPARAM other than LVSIL_SMALL or LVSIL_STATE sets the large list. The old list is
        // returned, not destroyed. The row height may change with the small list, hence the scroll
        // update.
        HIMAGELIST* slot = wParam == LVSIL_SMALL ? &lv->small : wParam == LVSIL_STATE ? &lv->stateImages : &lv->normal;
        HIMAGELIST old = *slot;
        *slot = il;
        UpdateScroll(h, *lv);
        Redraw(h, *lv);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL ? lv->small
                                         : wParam == LVSIL_STATE ? lv->stateImages
                                                                 : lv->normal);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD old = lv->exStyle;
        // A zero mask changes every bit.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        lv->exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        Redraw(h, *lv);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return lv->exStyle;
    case LVM_SETBKCOLOR:
    case LVM_SETTEXTBKCOLOR:
        // LVM_SETTEXTBKCOLOR only repaints, since text is drawn with a transparent background.
        if (msg == LVM_SETBKCOLOR)
            lv->bk = static_cast<COLORREF>(lParam);
        Redraw(h, *lv);
        return TRUE;
    case LVM_GETBKCOLOR:
        // CLR_DEFAULT reads as the system window colour; CLR_NONE is returned as set.
        return lv->bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : lv->bk;
    case LVM_SETTEXTCOLOR:
        lv->text = static_cast<COLORREF>(lParam);
        Redraw(h, *lv);
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return lv->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : lv->text;
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

}  // namespace pl::user
