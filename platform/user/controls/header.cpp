// The header: the column titles above a report list view. It keeps the
// columns (text, width, alignment, image); a tap on a title sends
// HDN_ITEMCLICK to its parent.
#include "user/controls/controls.h"
#include "user/controls/paint_control.h"
#include "commctrl.h"
#include "wingdi.h"

#include <algorithm>
#include <string>
#include <vector>

namespace pl::user {
namespace {

// One column as stored. A new column starts left-aligned with text and no image; an image index of
// -1 is skipped when painting, because Paint requires it to be 0 or more.
struct Column {
    std::wstring text;
    // Width in pixels. Set clamps it, so it is never negative, and ItemRect adds these widths up
    // to place each column.
    int cxy = 0;
    int fmt = HDF_LEFT | HDF_STRING;
    // Kept only for the caller: stored by Set and returned by Get, never read by the header
    // itself.
    LPARAM param = 0;
    int image = -1;
};

// Per-window state. It is created at WM_NCCREATE, kept in window slot 0 and deleted at
// WM_NCDESTROY.
struct Header {
    std::vector<Column> items;
    // The image list and the font are only stored and handed back; nothing here destroys them.
    HIMAGELIST images = nullptr;
    HFONT font = nullptr;
    // Index of the title under the button between button-down and release or loss of capture, -1
    // otherwise; Paint fills that title with the shadow colour.
    int pressed = -1;
};

Header* Of(HWND h)
{
    return ControlState<Header>(h);
}

// Columns sit side by side from x = 0 with no gaps, so column i starts at the sum of the widths
// before it. For example, widths 100, 80 and 60 put column 2 at 180..240. Each column takes the
// full client height, and the caller must pass a valid index.
RECT ItemRect(HWND h, const Header& hd, int i)
{
    RECT rc;
    GetClientRect(h, &rc);
    int x = 0;
    for (int k = 0; k < i; ++k)
        x += hd.items[size_t(k)].cxy;
    return {x, 0, x + hd.items[size_t(i)].cxy, rc.bottom};
}

void Paint(HWND h, HDC hdc)
{
    Header* hd = Of(h);
    if (!hd)
        return;
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    // Font, background mode and text colour are changed below; RestoreDC puts the caller's DC back
    // as it was.
    const int saved = SaveDC(hdc);
    if (hd->font)
        SelectObject(hdc, hd->font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    // One brush per paint, deleted at the end. It draws the pressed fill, the column separators
    // and the bottom line.
    HBRUSH edge = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    int ix = 0, iy = 0;
    if (hd->images)
        ImageList_GetIconSize(hd->images, &ix, &iy);
    for (int i = 0; i < int(hd->items.size()); ++i) {
        const Column& c = hd->items[size_t(i)];
        RECT r = ItemRect(h, *hd, i);
        if (i == hd->pressed)
            FillRect(hdc, &r, edge);
        // A one-pixel separator on the column's right edge; the text rectangle stops 5 px short so
        // it never covers it.
        RECT line{r.right - 1, r.top, r.right, r.bottom};
        FillRect(hdc, &line, edge);
        RECT t{r.left + 4, r.top, r.right - 5, r.bottom};
        const bool image = hd->images && (c.fmt & HDF_IMAGE) && c.image >= 0;
        if (image) {
            // Centres the image vertically: a 24 px header with 16 px icons gives y = 4. The image
            // then takes its width plus 2 px from the text on that side.
            const int y = r.top + (r.bottom - r.top - iy) / 2;
            if (c.fmt & HDF_BITMAP_ON_RIGHT) {
                ImageList_Draw(hd->images, c.image, hdc, t.right - ix, y, ILD_TRANSPARENT);
                t.right -= ix + 2;
            } else {
                ImageList_Draw(hd->images, c.image, hdc, t.left, y, ILD_TRANSPARENT);
                t.left += ix + 2;
            }
        }
        // Only the justify bits choose alignment; any value other than right or centre draws left.
        UINT align = (c.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT    ? DT_RIGHT
                     : (c.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                                                               : DT_LEFT;
        // Long titles end in an ellipsis inside the column, and "&" is drawn literally rather than
        // as an underline.
        DrawTextW(hdc, c.text.c_str(), -1, &t, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    // Drawn across the whole client width, so the area past the last column gets the line too.
    RECT bottom{rc.left, rc.bottom - 1, rc.right, rc.bottom};
    FillRect(hdc, &bottom, edge);
    DeleteObject(edge);
    RestoreDC(hdc, saved);
}

// Returns the column containing p, or -1 past the last column. PtInRect excludes the right edge,
// so a point on a boundary belongs to the column to its right.
int HitItem(HWND h, const Header& hd, POINT p)
{
    for (int i = 0; i < int(hd.items.size()); ++i) {
        RECT r = ItemRect(h, hd, i);
        if (PtInRect(&r, p))
            return i;
    }
    return -1;
}

// Fills only the fields named in the mask. Text is cut to cchTextMax - 1 characters and always
// terminated: a 4-character buffer receives "Nam" from "Name".
void Get(const Column& c, HDITEMW& it)
{
    if (it.mask & HDI_WIDTH)
        it.cxy = c.cxy;
    if (it.mask & HDI_FORMAT)
        it.fmt = c.fmt;
    if (it.mask & HDI_LPARAM)
        it.lParam = c.param;
    if (it.mask & HDI_IMAGE)
        it.iImage = c.image;
    if ((it.mask & HDI_TEXT) && it.pszText && it.cchTextMax > 0) {
        size_t n = std::min(c.text.size(), size_t(it.cchTextMax) - 1);
        c.text.copy(it.pszText, n);
        it.pszText[n] = 0;
    }
}

// Applies only the masked fields; a negative width becomes 0. Null text or the callback marker is
// ignored, so the old text stays (empty for a new column).
void Set(Column& c, const HDITEMW& it)
{
    if (it.mask & HDI_WIDTH)
        c.cxy = std::max(0, it.cxy);
    if (it.mask & HDI_FORMAT)
        c.fmt = it.fmt;
    if (it.mask & HDI_LPARAM)
        c.param = it.lParam;
    if (it.mask & HDI_IMAGE)
        c.image = it.iImage;
    if ((it.mask & HDI_TEXT) && it.pszText && it.pszText != LPSTR_TEXTCALLBACKW)
        c.text = it.pszText;
}

}  // namespace

LRESULT CALLBACK HeaderWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // No state exists before WM_NCCREATE or after WM_NCDESTROY. Those messages go to default
    // handling, which lets every case below use hd without a check.
    Header* hd = Of(h);
    if (!hd && msg != WM_NCCREATE)
        return DefWindowProcW(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE:
        SetWindowLongPtrW(h, 0, reinterpret_cast<LONG_PTR>(new Header));
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_NCDESTROY:
        // The slot is cleared before the delete, so any later message finds no state.
        SetWindowLongPtrW(h, 0, 0);
        delete hd;
        return DefWindowProcW(h, msg, wParam, lParam);
    case WM_PRINTCLIENT:
        Paint(h, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT:
        return PaintControl(h, wParam, Paint);
    case WM_ERASEBKGND:
        // Nothing is erased here because Paint fills the whole client area itself, which avoids
        // flicker.
        return 1;
    case WM_SETFONT:
        hd->font = reinterpret_cast<HFONT>(wParam);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(hd->font);
    case WM_LBUTTONDOWN: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Capture is taken only when a title was hit, so the button-up arrives even if the pointer
        // leaves the window.
        hd->pressed = HitItem(h, *hd, p);
        if (hd->pressed >= 0) {
            SetCapture(h);
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    }
    case WM_LBUTTONUP: {  // a tap that ends on the title it began on
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The press is cleared first, whatever happens. Releasing over another title, or outside
        // the titles, only cancels without notifying.
        const int was = hd->pressed;
        hd->pressed = -1;
        if (GetCapture() == h)
            ReleaseCapture();
        InvalidateRect(h, nullptr, FALSE);
        if (was >= 0 && HitItem(h, *hd, p) == was) {
            NMHEADERW nm{};
            nm.hdr.hwndFrom = h;
            nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID(h));
            nm.hdr.code = HDN_ITEMCLICKW;
            nm.iItem = was;
            nm.iButton = 0;
            // Sent synchronously to the parent; iButton 0 marks the left button.
            SendMessageW(GetParent(h), WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // lParam is the window gaining capture. Another window taking it cancels the press with no
        // click; our own ReleaseCapture finds pressed already at -1.
        if (reinterpret_cast<HWND>(lParam) != h && hd->pressed >= 0) {
            hd->pressed = -1;
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case HDM_GETITEMCOUNT:
        return LRESULT(hd->items.size());
    case HDM_INSERTITEMW: {
        const auto* it = reinterpret_cast<const HDITEMW*>(lParam);
        if (!it)
            return -1;
        // The index is clamped, so a negative value inserts first and a large one appends: with 3
        // columns, wParam 10 inserts at 3. The index actually used is returned.
        int at = std::clamp(static_cast<int>(wParam), 0, int(hd->items.size()));
        Column c;
        // Defaults stand for every field left out of the mask.
        Set(c, *it);
        hd->items.insert(hd->items.begin() + at, c);
        InvalidateRect(h, nullptr, FALSE);
        return at;
    }
    case HDM_DELETEITEM: {
        const int i = static_cast<int>(wParam);
        // An out-of-range index changes nothing and returns FALSE.
        if (i < 0 || i >= int(hd->items.size()))
            return FALSE;
        hd->items.erase(hd->items.begin() + i);
        InvalidateRect(h, nullptr, FALSE);
        return TRUE;
    }
    case HDM_GETITEMW:
    case HDM_SETITEMW: {
        const int i = static_cast<int>(wParam);
        auto* it = reinterpret_cast<HDITEMW*>(lParam);
        if (!it || i < 0 || i >= int(hd->items.size()))
            return FALSE;
        if (msg == HDM_GETITEMW) {
            Get(hd->items[size_t(i)], *it);
        } else {
            Set(hd->items[size_t(i)], *it);
            InvalidateRect(h, nullptr, FALSE);
            InvalidateRect(GetParent(h), nullptr, FALSE);  // the list's columns follow
        }
        return TRUE;
    }
    case HDM_GETITEMRECT: {
        const int i = static_cast<int>(wParam);
        auto* r = reinterpret_cast<RECT*>(lParam);
        // The rectangle is in the header's client coordinates.
        if (!r || i < 0 || i >= int(hd->items.size()))
            return FALSE;
        *r = ItemRect(h, *hd, i);
        return TRUE;
    }
    case HDM_SETIMAGELIST: {
        HIMAGELIST old = hd->images;
        hd->images = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(h, nullptr, FALSE);
        // The previous list is returned, not destroyed.
        return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(hd->images);
    default:
        return DefWindowProcW(h, msg, wParam, lParam);
    }
}

}  // namespace pl::user
