// Icons from icon resources. Each image of an icon (PNG, or a device-
// independent bitmap with its transparency mask) is turned into one picture
// with alpha, which the imaging component decodes and draws; an HICON is a
// checked handle in the kernel's table.
#include "imaging.h"
#include "winres.h"
#include "winuser.h"

#include "kernel/detail/handles.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Bitmap images wider or taller than this are rejected before any surface is made.
constexpr int kMaxIconSide = 1024;

// Table object for one HICON. It holds one reference to the decoded image, released when the
// object is destroyed.
class IconObject final : public pl::KernelObject {
public:
    IconObject(IImage* image, int w, int h, bool shared) : image(image), width(w), height(h), shared(shared) {}
    ~IconObject() override
    {
        if (image)
            image->Release();
    }
    IImage* image;
    // The size to draw when DrawIconEx gets 0 without DI_DEFAULTSIZE: the requested size if it was
    // positive, else the image's own size.
    const int width, height;
    const bool shared;  // from LoadIcon / LR_SHARED: lives for the whole run
};

// Callers treat an empty result as an invalid icon handle.
std::shared_ptr<IconObject> LookupIcon(HICON h)
{
    return pl::LookupHandleAs<IconObject>(reinterpret_cast<HANDLE>(h));
}

// Little-endian reads with no bounds check; callers check the length first.
uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Stream callback for the PNG writer: appends each chunk to the vector passed as closure and never
// reports failure.
cairo_status_t AppendChunk(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::vector<uint8_t>*>(closure)->insert(static_cast<std::vector<uint8_t>*>(closure)->end(), data,
                                                        data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A bitmap image of an icon (BITMAPINFOHEADER, colour table, XOR rows, AND
// mask; rows bottom-up, height counted twice) as PNG bytes; empty when the
// data does not hold together.
std::vector<uint8_t> PngFromIconBitmap(const uint8_t* p, size_t n)
{
    // The first field is the header size. It must be at least 40 and must fit in the data.
    if (n < 40 || Le32(p) < 40 || Le32(p) > n)
        return {};
    const int32_t w = static_cast<int32_t>(Le32(p + 4));
    const int32_t h2 = static_cast<int32_t>(Le32(p + 8));
    const int bpp = Le16(p + 14);
    const uint32_t compression = Le32(p + 16);
    uint32_t used = Le32(p + 32);
    // The stored height counts colour rows and mask rows, so the picture is half of it: a 32x32
    // icon stores 64.
    const int32_t h = h2 / 2;
    if (w <= 0 || h <= 0 || w > kMaxIconSide || h > kMaxIconSide || compression != 0)
        return {};
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return {};
    // Palette entries: the used count if non-zero, else 2^bpp, and none for 24 or 32 bpp. For
    // example, 4 bpp with a count of 0 gives 16 entries, 64 bytes.
    size_t colors = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
    if (colors > 256)
        return {};
    const size_t header = Le32(p);
    // Rows are padded to 4 bytes. At w = 20 and 4 bpp, (80+31)/32*4 = 12 bytes; the 1-bit mask row
    // is (20+31)/32*4 = 4 bytes.
    const size_t xorStride = ((size_t(w) * bpp + 31) / 32) * 4;
    const size_t andStride = ((size_t(w) + 31) / 32) * 4;
    const size_t xorAt = header + colors * 4;
    const size_t andAt = xorAt + xorStride * size_t(h);
    // The colour rows must fit or the image fails. A short mask is merely dropped, and those
    // pixels stay opaque.
    const bool hasMask = andAt + andStride * size_t(h) <= n;
    if (xorAt + xorStride * size_t(h) > n)
        return {};

    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return {};
    }
    // The pixel memory is written directly, so the surface is flushed first and marked dirty
    // afterwards.
    cairo_surface_flush(s);
    uint8_t* out = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    bool anyAlpha = false;
    // A 32-bit image uses its alpha bytes only if at least one is non-zero; all-zero alpha is
    // treated as opaque and the mask applies instead.
    if (bpp == 32)
        for (int y = 0; y < h && !anyAlpha; ++y)
            for (int x = 0; x < w; ++x)
                if (p[xorAt + size_t(y) * xorStride + size_t(x) * 4 + 3]) {
                    anyAlpha = true;
                    break;
                }
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom-up, so output row y reads source row h-1-y.
        const uint8_t* row = p + xorAt + size_t(h - 1 - y) * xorStride;
        const uint8_t* mask = hasMask ? p + andAt + size_t(h - 1 - y) * andStride : nullptr;
        auto* dst = reinterpret_cast<uint32_t*>(out + ptrdiff_t(y) * stride);
        for (int x = 0; x < w; ++x) {
            uint32_t r = 0, g = 0, b = 0, a = 255;
            if (bpp >= 24) {
                const uint8_t* px = row + size_t(x) * (bpp / 8);
                b = px[0];
                g = px[1];
                r = px[2];
                if (bpp == 32 && anyAlpha)
                    a = px[3];
            } else {
                size_t bit = size_t(x) * bpp;
                // Pixels are packed high bits first. At 4 bpp and x = 3: bit = 12, byte 1, shift
                // 8-4-4 = 0, so the low nibble. An index past the palette stays black.
                uint32_t index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                if (index < colors) {
                    const uint8_t* q = p + header + index * 4;
                    b = q[0];
                    g = q[1];
                    r = q[2];
                }
            }
            // A set mask bit makes the pixel transparent, unless 32-bit alpha is in use.
            if (!(bpp == 32 && anyAlpha) && mask && ((mask[x / 8] >> (7 - x % 8)) & 1))
                a = 0;
            // Premultiplied, as the surface format wants.
            r = r * a / 255;
            g = g * a / 255;
            b = b * a / 255;
            // One native-order 32-bit word per pixel, as the surface format expects.
            dst[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    cairo_surface_mark_dirty(s);
    std::vector<uint8_t> png;
    // Re-encoding as PNG means the imaging component only ever receives PNG data; on failure the
    // result is empty.
    cairo_status_t st = cairo_surface_write_to_png_stream(s, AppendChunk, &png);
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS)
        png.clear();
    return png;
}

// Returns an image holding one reference for the caller, or null. Anything without the PNG
// signature is taken as a bitmap image and converted.
IImage* DecodeImage(const uint8_t* p, size_t n)
{
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> converted;
    if (n < 8 || std::memcmp(p, kPng, 8) != 0) {
        converted = PngFromIconBitmap(p, n);
        if (converted.empty())
            return nullptr;
        p = converted.data();
        n = converted.size();
    }
    // COM is set up for this call only. Any non-negative result, including "already initialised",
    // is balanced by CoUninitialize; a failure is not.
    const bool init = CoInitializeEx(nullptr, COINIT_MULTITHREADED) >= 0;
    IImagingFactory* factory = nullptr;
    IImage* image = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                   reinterpret_cast<void**>(&factory)))) {
        if (FAILED(factory->CreateImageFromBuffer(p, static_cast<UINT>(n), BufferDisposalFlagNone, &image)))
            image = nullptr;
        factory->Release();
    }
    if (init)
        CoUninitialize();
    return image;
}

// Reads the group directory and the image closest to cx x cy (equal or
// larger first, then the most colours).
HICON LoadIconResource(HINSTANCE inst, LPCWSTR name, int cx, int cy, bool shared)
{
    HRSRC group = FindResourceW(inst, name, RT_GROUP_ICON);
    if (!group)
        return nullptr;
    const auto* dir = static_cast<const uint8_t*>(LockResource(LoadResource(inst, group)));
    DWORD size = SizeofResource(inst, group);
    // The group directory is a 6-byte header (type 1 at offset 2, count at offset 4) followed by
    // 14-byte entries.
    if (!dir || size < 6 || Le16(dir + 2) != 1) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    const size_t count = Le16(dir + 4);
    if (size < 6 + count * 14 || count == 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    int best = -1;
    long bestScore = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = dir + 6 + i * 14;
        // A width or height byte of 0 means 256; the bit depth is at offset 6 and the image's
        // resource id at offset 12.
        int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256, bits = Le16(e + 6);
        // Prefer an image at least as large as asked (scaled down), the
        // nearest size, then the deepest colours.
        long miss = std::abs(w - cx) + std::abs(h - cy);
        // Lower wins. Too small adds 1,000,000, each pixel of size difference adds 64 and each bit
        // of depth subtracts 1. Asked for 32x32: 32x32 at 32 bpp scores -32, ahead of 32x32 at 8
        // bpp (-8) and 48x48 at 32 bpp (2016). A tie keeps the earlier entry.
        long score = (w >= cx && h >= cy ? 0 : 1000000) + miss * 64 - bits;
        if (best < 0 || score < bestScore) {
            best = static_cast<int>(i);
            bestScore = score;
        }
    }
    const uint8_t* e = dir + 6 + size_t(best) * 14;
    HRSRC image = FindResourceW(inst, MAKEINTRESOURCEW(Le16(e + 12)), RT_ICON);
    if (!image)
        return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(inst, image)));
    IImage* decoded = bytes ? DecodeImage(bytes, SizeofResource(inst, image)) : nullptr;
    if (!decoded) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    ImageInfo info{};
    decoded->GetImageInfo(&info);
    auto obj = std::make_shared<IconObject>(decoded, cx > 0 ? cx : int(info.Width), cy > 0 ? cy : int(info.Height),
                                            shared);
    // The table object now owns the decoded image's reference; the caller gets the table handle.
    return reinterpret_cast<HICON>(pl::AddHandle(obj));
}

// Integer ids become "#" plus the number and strings are upper-cased, so names differing only in
// case share a cache entry.
std::wstring NameKey(LPCWSTR name)
{
    if (IS_INTRESOURCE(name))
        return L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name));
    std::wstring k = name;
    for (auto& c : k)
        c = static_cast<wchar_t>(std::towupper(c));
    return k;
}

// Shared icons: one per module, name and size for the whole run, as the
// platform hands out the same icon to every LoadIcon of it.
HICON LoadShared(HINSTANCE inst, LPCWSTR name, int cx, int cy)
{
    // The lock is held across the load itself, so concurrent loads wait for each other. Entries
    // are never removed; a failed load is not cached and is retried on the next call.
    static std::mutex lock;
    static std::map<std::tuple<HINSTANCE, std::wstring, int, int>, HICON> cache;
    std::lock_guard g(lock);
    auto key = std::make_tuple(inst, NameKey(name), cx, cy);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    HICON h = LoadIconResource(inst, name, cx, cy, true);
    if (h)
        cache.emplace(std::move(key), h);
    return h;
}

}  // namespace

HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName)
{
    if (!lpIconName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Always shared and always at the system icon size.
    return LoadShared(hInstance, lpIconName, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
}

HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    // Only icon resources from a module are supported; files and other image types fail.
    if (type != IMAGE_ICON || !name || (fuLoad & LR_LOADFROMFILE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Without LR_DEFAULTSIZE a zero size stays 0. Every entry then counts as large enough, so the
    // smallest image is chosen and drawn at its own size.
    if (cx == 0 && (fuLoad & LR_DEFAULTSIZE))
        cx = GetSystemMetrics(SM_CXICON);
    if (cy == 0 && (fuLoad & LR_DEFAULTSIZE))
        cy = GetSystemMetrics(SM_CYICON);
    HICON h = (fuLoad & LR_SHARED) ? LoadShared(hInst, name, cx, cy) : LoadIconResource(hInst, name, cx, cy, false);
    return reinterpret_cast<HANDLE>(h);
}

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT, HBRUSH hbrFlickerFreeDraw,
                UINT diFlags)
{
    auto icon = LookupIcon(hIcon);
    if (!icon)
        return FALSE;
    if (cxWidth == 0)
        cxWidth = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : icon->width;
    if (cyWidth == 0)
        cyWidth = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : icon->height;
    RECT dst{xLeft, yTop, xLeft + cxWidth, yTop + cyWidth};
    // With a brush, the target area is filled first and a failed fill fails the whole call.
    if (hbrFlickerFreeDraw && !FillRect(hdc, &dst, hbrFlickerFreeDraw))
        return FALSE;
    // Without DI_IMAGE only the fill is done, and the call still reports success.
    if (!(diFlags & DI_IMAGE))
        return TRUE;
    return SUCCEEDED(icon->image->Draw(hdc, &dst, nullptr)) ? TRUE : FALSE;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
    // Draws at the system icon size, not the size the icon was loaded at.
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

BOOL DestroyIcon(HICON hIcon)
{
    auto icon = LookupIcon(hIcon);
    if (!icon)
        return FALSE;
    // A shared icon reports success but stays in the table, so cached handles remain valid.
    if (icon->shared)
        return TRUE;  // shared icons stay for the whole run
    pl::RemoveHandle(reinterpret_cast<HANDLE>(hIcon));
    return TRUE;
}
