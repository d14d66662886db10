// Image lists: a row of equally sized pictures with alpha. Each picture is
// kept as its own premultiplied ARGB image and blended onto the DC by its
// alpha; an HIMAGELIST is a checked handle in the kernel's table.
#include "commctrl.h"
#include "winres.h"

#include "gdi/detail/dc.h"
#include "gdi/detail/surface_dc.h"
#include "kernel/detail/handles.h"
#include "user/controls/imagelist.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace pl::user {
namespace {

// Largest width or height ImageList_Create accepts, in pixels; both sides must also be at least 1.
constexpr int kMaxSide = 1024;

// Divides by 255 with rounding and without a division, exact for a product of two bytes: for v =
// 255 * 255 = 65025, v becomes 65153, 65153 >> 8 is 254, and (65153 + 254) >> 8 gives 255.
uint32_t Div255(uint32_t v)
{
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// Premultiplied source over an opaque destination.
uint32_t Over(uint32_t s, uint32_t d)
{
    // With premultiplied colours each channel is s + d * (255 - a) / 255, and the result is always
    // opaque. Full alpha returns the source, and zero alpha returns the destination with its alpha
    // byte forced to 255, so both skip the arithmetic.
    const uint32_t a = s >> 24;
    if (a == 255)
        return s;
    if (a == 0)
        return d | 0xFF000000u;
    const uint32_t inv = 255 - a;
    const uint32_t r = ((s >> 16) & 0xFF) + Div255(((d >> 16) & 0xFF) * inv);
    const uint32_t g = ((s >> 8) & 0xFF) + Div255(((d >> 8) & 0xFF) * inv);
    const uint32_t b = (s & 0xFF) + Div255((d & 0xFF) * inv);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// One picture: premultiplied ARGB pixels of the list's size.
struct Picture {
    // Owns one cairo reference and releases it on destruction; copying is deleted so that each
    // reference is released once. Move assignment swaps, so the surface held before is released
    // when the moved-from side is destroyed.
    cairo_surface_t* argb = nullptr;
    Picture() = default;
    explicit Picture(cairo_surface_t* s) : argb(s) {}
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    Picture(Picture&& o) noexcept : argb(o.argb) { o.argb = nullptr; }
    Picture& operator=(Picture&& o) noexcept
    {
        std::swap(argb, o.argb);
        return *this;
    }
    ~Picture()
    {
        if (argb)
            cairo_surface_destroy(argb);
    }
};

// Each list fixes cx and cy for its lifetime, and every picture it makes or accepts has that size.
// lock guards pictures: surfaces are referenced under it before they are drawn or copied outside
// it. bk is the background ImageList_DrawEx fills when asked for CLR_DEFAULT.
class ImageListObject final : public pl::KernelObject {
public:
    ImageListObject(int cx, int cy) : cx(cx), cy(cy) {}
    const int cx, cy;
    std::mutex lock;
    std::vector<Picture> pictures;
    COLORREF bk = CLR_NONE;
};

std::shared_ptr<ImageListObject> Lookup(HIMAGELIST h)
{
    // Null when the handle does not resolve to an image list. The shared pointer keeps the object
    // alive for the caller's whole call, even if ImageList_Destroy runs meanwhile.
    return pl::LookupHandleAs<ImageListObject>(reinterpret_cast<HANDLE>(h));
}

// A picture from a cx x cy ARGB surface (taken over).
bool MakePicture(cairo_surface_t* argb, Picture& out)
{
    // The Picture takes the reference even when the surface is in an error state, so the caller
    // must not destroy the surface after either outcome; on failure the Picture destroys it.
    out = Picture(argb);
    return cairo_surface_status(argb) == CAIRO_STATUS_SUCCESS;
}

// Blends the picture onto the DC at dst (logical units, the picture's own
// size; scaled by nearest pixel otherwise), through the DC's clip.
bool DrawPicture(HDC hdc, cairo_surface_t* pic, const RECT& dst)
{
    // Fails only when the DC handle is unknown.
    auto dc = pl::gdi::LookupDC(hdc);
    if (!dc)
        return false;
    const int iw = cairo_image_surface_get_width(pic), ih = cairo_image_surface_get_height(pic);
    // dst is converted to surface pixels through the DC's mapping. Width and height are taken in
    // 64 bits so that far-apart coordinates cannot overflow. An empty or inverted target draws
    // nothing and still counts as success.
    const int64_t dl = dc->SurfX(dst.left), dt = dc->SurfY(dst.top);
    const int64_t dw = int64_t(dc->SurfX(dst.right)) - dl, dh = int64_t(dc->SurfY(dst.bottom)) - dt;
    if (dw <= 0 || dh <= 0)
        return true;
    // Pixels are written directly between BeginPixels and EndPixels, one clip rectangle at a time,
    // so only the parts of dst inside the DC's clip change.
    pl::gdi::Pixels from = pl::gdi::PixelsOf(pic);
    pl::gdi::Pixels to = dc->BeginPixels();
    RECT full{LONG(dl), LONG(dt), LONG(dl + dw), LONG(dt + dh)};
    for (const RECT& c : dc->Clip()) {
        RECT q{std::max(full.left, c.left), std::max(full.top, c.top), std::min(full.right, c.right),
               std::min(full.bottom, c.bottom)};
        if (q.left >= q.right || q.top >= q.bottom)
            continue;
        for (int y = q.top; y < q.bottom; ++y) {
            // Nearest-pixel sampling at pixel centres: the source index is ((2 * offset + 1) *
            // size) / (2 * target). A 16-pixel picture drawn over 32 pixels maps offsets 0 and 1
            // to 0, and offset 31 to (63 * 16) / 64 = 15, so no index reaches the picture's size.
            const uint32_t* s = from.Row(int(((2 * (y - dt) + 1) * ih) / (2 * dh)));
            uint32_t* d = to.Row(y);
            for (int x = q.left; x < q.right; ++x)
                d[x] = Over(s[((2 * (x - dl) + 1) * iw) / (2 * dw)], d[x]);
        }
    }
    dc->EndPixels();
    return true;
}

// Cuts the bitmap into pictures of the list's width. A pixel is transparent
// where the mask bitmap is white, or where it has the mask colour.
int AddFromBitmap(HIMAGELIST himl, HBITMAP hbm, HBITMAP mask, bool useColor, COLORREF crMask)
{
    auto il = Lookup(himl);
    cairo_surface_t* src = pl::gdi::BitmapSurface(hbm);
    // A missing list or bitmap surface gives -1 before anything is built.
    if (!il || !src)
        return -1;
    cairo_surface_t* msk = mask ? pl::gdi::BitmapSurface(mask) : nullptr;
    // Flushing makes cairo's pending drawing visible in the raw pixel data read below.
    cairo_surface_flush(src);
    if (msk)
        cairo_surface_flush(msk);
    const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    // Only whole pictures are cut. A 50-pixel-wide bitmap in a 16-wide list gives 3 pictures, and
    // its last 2 columns are dropped; a bitmap narrower than one picture adds nothing and fails.
    const int n = w / il->cx;
    if (n <= 0)
        return -1;
    // The key is the mask colour as an opaque pixel; with useColor false it is never consulted.
    const uint32_t key = useColor ? (0xFF000000u | (GetRValue(crMask) << 16) | (GetGValue(crMask) << 8) |
                                     GetBValue(crMask))
                                  : 0;
    // A bitmap without an alpha channel has the top byte of each pixel set to 255 below, so its
    // pixels become opaque.
    const bool srcAlpha = cairo_image_surface_get_format(src) == CAIRO_FORMAT_ARGB32;
    std::vector<Picture> made;
    for (int i = 0; i < n; ++i) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, il->cx, il->cy);
        auto* dst = cairo_image_surface_get_data(s);
        const int dstride = cairo_image_surface_get_stride(s);
        const auto* sp = cairo_image_surface_get_data(src);
        const int sstride = cairo_image_surface_get_stride(src);
        for (int y = 0; y < il->cy; ++y) {
            auto* drow = reinterpret_cast<uint32_t*>(dst + y * dstride);
            for (int x = 0; x < il->cx; ++x) {
                // Lines below the bitmap's height stay transparent, so a bitmap shorter than the
                // list still fills whole pictures.
                if (y >= h) {
                    drow[x] = 0;
                    continue;
                }
                uint32_t p = reinterpret_cast<const uint32_t*>(sp + y * sstride)[i * il->cx + x];
                if (!srcAlpha)
                    p |= 0xFF000000u;
                // The key is compared with alpha forced to 255, so it matches whatever alpha the
                // source pixel has. A mask pixel counts as white when its three colour bytes are
                // all 0xFF. Pixels beyond the mask's own size are kept.
                bool clear = useColor && (p | 0xFF000000u) == key;
                if (msk && y < cairo_image_surface_get_height(msk) &&
                    i * il->cx + x < cairo_image_surface_get_width(msk)) {
                    uint32_t m = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(msk) +
                                                                  y * cairo_image_surface_get_stride(msk))[i * il->cx + x];
                    clear = clear || (m & 0xFFFFFF) == 0xFFFFFF;
                }
                // Zero is the transparent pixel in premultiplied form.
                drow[x] = clear ? 0 : p;
            }
        }
        // Tells cairo its data was written directly, once the loops have finished.
        cairo_surface_mark_dirty(s);
        Picture pic;
        // Pictures made so far are released by the vector when this returns -1; nothing has been
        // added to the list yet.
        if (!MakePicture(s, pic))
            return -1;
        made.push_back(std::move(pic));
    }
    // All pictures are appended in one locked step, so they get consecutive indices; the first
    // one's index is returned.
    std::lock_guard g(il->lock);
    int first = int(il->pictures.size());
    for (auto& p : made)
        il->pictures.push_back(std::move(p));
    return first;
}

}  // namespace

int ImageListAddArgb(HIMAGELIST himl, cairo_surface_t* argb)
{
    auto il = Lookup(himl);
    // Only surfaces of exactly the list's size are accepted.
    if (!il || !argb || cairo_image_surface_get_width(argb) != il->cx ||
        cairo_image_surface_get_height(argb) != il->cy)
        return -1;
    // The extra reference is the one MakePicture takes over, so the caller's own reference stays
    // the caller's.
    cairo_surface_reference(argb);
    Picture pic;
    if (!MakePicture(argb, pic))
        return -1;
    std::lock_guard g(il->lock);
    il->pictures.push_back(std::move(pic));
    return int(il->pictures.size()) - 1;
}

}  // namespace pl::user

using namespace pl::user;

void InitCommonControls() {}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    // Succeeds only when the structure is given and its size field matches; the classes it asks
    // for are not looked at.
    return picce && picce->dwSize == sizeof(INITCOMMONCONTROLSEX);
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int)
{
    // The colour flags and the initial and growth counts are ignored: pictures are always 32-bit
    // ARGB and the vector grows as needed. An invalid size sets ERROR_INVALID_PARAMETER and
    // returns null.
    if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return reinterpret_cast<HIMAGELIST>(pl::AddHandle(std::make_shared<ImageListObject>(cx, cy)));
}

BOOL ImageList_Destroy(HIMAGELIST himl)
{
    if (!Lookup(himl))
        return FALSE;
    // Removing the handle does not free pictures still in use: callers holding the shared pointer
    // from an earlier lookup keep the object, and surfaces being drawn hold their own references.
    pl::RemoveHandle(reinterpret_cast<HANDLE>(himl));
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl)
{
    auto il = Lookup(himl);
    if (!il)
        return 0;
    std::lock_guard g(il->lock);
    return int(il->pictures.size());
}

BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount)
{
    auto il = Lookup(himl);
    if (!il)
        return FALSE;
    std::lock_guard g(il->lock);
    // Shrinking drops pictures from the end. Growing appends fully transparent pictures, because a
    // new cairo image surface starts zeroed. A failed surface stops the growth, and the pictures
    // added so far are kept.
    while (il->pictures.size() > uNewCount)
        il->pictures.pop_back();
    while (il->pictures.size() < uNewCount) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, il->cx, il->cy);
        Picture p;
        if (!MakePicture(s, p))
            return FALSE;
        il->pictures.push_back(std::move(p));
    }
    return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask)
{
    return AddFromBitmap(himl, hbmImage, hbmMask, false, 0);
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask)
{
    return AddFromBitmap(himl, hbmImage, nullptr, crMask != CLR_NONE, crMask);
}

int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon)
{
    auto il = Lookup(himl);
    if (!il || !hicon)
        return -1;
    // The icon is drawn at the list's size into a fresh transparent surface through a temporary
    // surface DC. That DC is deleted before the picture takes the surface.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, il->cx, il->cy);
    HDC dc = pl::gdi::CreateSurfaceDC(s, {0, 0});
    BOOL ok = dc && DrawIconEx(dc, 0, 0, hicon, il->cx, il->cy, 0, nullptr, DI_NORMAL);
    if (dc)
        DeleteDC(dc);
    Picture pic;
    if (!ok || !MakePicture(s, pic))
        return -1;
    std::lock_guard g(il->lock);
    // An index outside the list, such as -1, appends instead, and the new index is returned.
    if (i < 0 || i >= int(il->pictures.size())) {
        il->pictures.push_back(std::move(pic));
        return int(il->pictures.size()) - 1;
    }
    il->pictures[size_t(i)] = std::move(pic);
    return i;
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask)
{
    auto il = Lookup(himl);
    if (!il || i < 0 || i >= ImageList_GetImageCount(himl))
        return FALSE;
    // The bitmap's pictures are appended starting at index added. The first one is moved into slot
    // i, and the list is cut back to its old length, dropping the moved-from slot and any further
    // pictures. With 5 pictures and a 2-picture bitmap, pictures 5 and 6 are made, picture 5
    // replaces i, and resize(5) removes both.
    int added = AddFromBitmap(himl, hbmImage, hbmMask, false, 0);
    if (added < 0)
        return FALSE;
    std::lock_guard g(il->lock);
    il->pictures[size_t(i)] = std::move(il->pictures[size_t(added)]);
    il->pictures.resize(size_t(added));
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i)
{
    auto il = Lookup(himl);
    if (!il)
        return FALSE;
    std::lock_guard g(il->lock);
    // -1 removes every picture; otherwise the later pictures move down one index.
    if (i == -1) {
        il->pictures.clear();
        return TRUE;
    }
    if (i < 0 || i >= int(il->pictures.size()))
        return FALSE;
    il->pictures.erase(il->pictures.begin() + i);
    return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk, COLORREF,
                      UINT fStyle)
{
    auto il = Lookup(himl);
    if (!il)
        return FALSE;
    cairo_surface_t* pic = nullptr;
    {
        std::lock_guard g(il->lock);
        if (i < 0 || i >= int(il->pictures.size()))
            return FALSE;
        // The extra reference lets drawing happen outside the lock while another thread removes or
        // replaces the picture.
        pic = cairo_surface_reference(il->pictures[size_t(i)].argb);
    }
    // A zero or negative dx or dy means the list's own size; any other size is scaled by
    // DrawPicture.
    RECT dst{x, y, x + (dx > 0 ? dx : il->cx), y + (dy > 0 ? dy : il->cy)};
    // CLR_DEFAULT takes the list's colour. The background is filled unless it is CLR_NONE or
    // ILD_TRANSPARENT is asked for. The foreground colour argument is ignored.
    COLORREF bk = rgbBk == CLR_DEFAULT ? il->bk : rgbBk;
    if (bk != CLR_NONE && !(fStyle & ILD_TRANSPARENT)) {
        HBRUSH b = CreateSolidBrush(bk);
        FillRect(hdcDst, &dst, b);
        DeleteObject(b);
    }
    const bool drawn = DrawPicture(hdcDst, pic, dst);
    cairo_surface_destroy(pic);
    if (!drawn)
        return FALSE;
    if (fStyle & ILD_BLEND50) {  // the selection look: every other pixel in the highlight colour
        COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
        // Odd lines start one pixel later, giving a checkerboard. GetPixel returns CLR_INVALID for
        // points outside the clip, so those points are left untouched.
        for (int yy = dst.top; yy < dst.bottom; ++yy)
            for (int xx = dst.left + ((yy - dst.top) & 1); xx < dst.right; xx += 2)
                if (GetPixel(hdcDst, xx, yy) != CLR_INVALID)
                    SetPixel(hdcDst, xx, yy, hl);
    }
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle)
{
    return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    auto il = Lookup(himl);
    if (!il || !cx || !cy)
        return FALSE;
    *cx = il->cx;
    *cy = il->cy;
    return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info)
{
    auto il = Lookup(himl);
    if (!il || !info || i < 0 || i >= ImageList_GetImageCount(himl))
        return FALSE;
    std::memset(info, 0, sizeof *info);
    // rcImage places picture i as if all pictures sat side by side in one bitmap. The other fields
    // stay zero, so no bitmap handles are given out.
    info->rcImage = {i * il->cx, 0, (i + 1) * il->cx, il->cy};
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk)
{
    auto il = Lookup(himl);
    if (!il)
        return CLR_NONE;
    // The previous colour is returned; an unknown list gives CLR_NONE.
    COLORREF old = il->bk;
    il->bk = clrBk;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl)
{
    auto il = Lookup(himl);
    return il ? il->bk : CLR_NONE;
}

HIMAGELIST ImageList_LoadImageW(HINSTANCE hi, LPCWSTR lpbmp, int cx, int, COLORREF crMask, UINT uType, UINT)
{
    // Only bitmap resources are loaded. cx is each picture's width and the bitmap's height becomes
    // the list's height; the growth count and load flags are ignored.
    if (uType != IMAGE_BITMAP)
        return nullptr;
    HBITMAP bmp = LoadBitmapW(hi, lpbmp);
    if (!bmp)
        return nullptr;
    BITMAP bm{};
    GetObjectW(bmp, sizeof bm, &bm);
    HIMAGELIST il = ImageList_Create(cx, bm.bmHeight, ILC_COLOR32 | ILC_MASK, 0, 0);
    // A bitmap that yields no picture destroys the new list. The loaded bitmap is deleted either
    // way, because its pixels have already been copied into the pictures.
    if (il && AddFromBitmap(il, bmp, nullptr, crMask != CLR_NONE, crMask) < 0) {
        ImageList_Destroy(il);
        il = nullptr;
    }
    DeleteObject(bmp);
    return il;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST himl)
{
    auto il = Lookup(himl);
    if (!il)
        return nullptr;
    HIMAGELIST copy = ImageList_Create(il->cx, il->cy, ILC_COLOR32, 0, 0);
    // Surfaces are referenced under the source's lock and added to the copy outside it. The copy
    // therefore shares the same pixel surfaces rather than copying pixels; each temporary
    // reference is dropped once the copy holds its own.
    std::vector<cairo_surface_t*> surfaces;
    {
        std::lock_guard g(il->lock);
        for (auto& p : il->pictures)
            surfaces.push_back(cairo_surface_reference(p.argb));
    }
    for (cairo_surface_t* s : surfaces) {
        ImageListAddArgb(copy, s);
        cairo_surface_destroy(s);
    }
    ImageList_SetBkColor(copy, il->bk);
    return copy;
}

HICON ImageList_GetIcon(HIMAGELIST, int, UINT)
{
    // Nothing in the program turns a picture back into an icon.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}
