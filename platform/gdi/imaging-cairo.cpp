// The imaging component: PNG decoding by cairo, alpha blending onto DCs.
#include "imaging.h"
#include "gdi/detail/dc.h"

#include <atomic>
#include <cstring>

namespace pl::gdi {
namespace {

// The largest width or height accepted, checked from the header before any decoding.
constexpr uint32_t kMaxImageSide = 8192;

// A read cursor over the caller's buffer for cairo's stream callback. pos never passes size.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Each read is all or nothing: a request past the end fails with READ_ERROR and copies nothing.
// size - pos cannot underflow because pos <= size.
cairo_status_t ReadChunk(void* closure, unsigned char* out, unsigned int length)
{
    auto* r = static_cast<Reader*>(closure);
    if (length > r->size - r->pos)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// An ARGB32 (premultiplied) surface of the PNG image, or null. The header is
// checked first so a forged size cannot make the decoder allocate gigabytes.
cairo_surface_t* DecodePng(const uint8_t* data, size_t size)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes cover the signature plus the first chunk with its length, type, 13 data bytes and
    // CRC. Width and height are read from offsets 16 and 20.
    if (size < 33 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return nullptr;
    uint32_t w = BigEndian32(data + 16), h = BigEndian32(data + 20);
    if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide)
        return nullptr;
    Reader reader{data, size, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadChunk, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Other formats are painted with the SOURCE operator, so pixels are copied rather than
    // blended. Opaque input comes out with alpha 255.
    if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32)
        return s;
    // Opaque and other formats: bring everything to one layout.
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                                       cairo_image_surface_get_height(s));
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    if (cairo_surface_status(argb) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(argb);
        return nullptr;
    }
    return argb;
}

// Rounded division of a product of two bytes by 255. Example: 255 * 255 = 65025; adding 128 gives
// 65153, whose shift by 8 is 254; (65153 + 254) >> 8 = 255.
inline uint32_t Div255(uint32_t v)
{
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// Premultiplied source over an opaque destination.
inline uint32_t Over(uint32_t s, uint32_t d)
{
    uint32_t a = s >> 24;
    if (a == 255)
        return s;
    if (a == 0)
        return d | 0xFF000000u;
    uint32_t inv = 255 - a;
    uint32_t r = ((s >> 16) & 0xFF) + Div255(((d >> 16) & 0xFF) * inv);
    uint32_t g = ((s >> 8) & 0xFF) + Div255(((d >> 8) & 0xFF) * inv);
    uint32_t b = (s & 0xFF) + Div255((d & 0xFF) * inv);
    return 0xFF000000u | (r > 255 ? 255 : r) << 16 | (g > 255 ? 255 : g) << 8 | (b > 255 ? 255 : b);
}

// Owns the surface reference handed over by DecodePng. The count starts at 1 for the creator, and
// the private destructor means only Release deletes.
class Image final : public IImage {
public:
    explicit Image(cairo_surface_t* s) : m_surface(s) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IImage) {
            AddRef();
            *ppv = static_cast<IImage*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    // Always reports 32bpp ARGB with the alpha flag set, whatever the pixels hold, and ORs in the
    // flags given to SetImageFlags. Each tile is one row of the full width.
    HRESULT GetImageInfo(ImageInfo* info) override
    {
        if (!info)
            return E_POINTER;
        std::memset(info, 0, sizeof *info);
        info->PixelFormat = PixelFormat32bppARGB;
        info->Width = UINT(cairo_image_surface_get_width(m_surface));
        info->Height = UINT(cairo_image_surface_get_height(m_surface));
        info->TileWidth = info->Width;
        info->TileHeight = 1;
        info->Xdpi = info->Ydpi = 96.0;
        info->Flags = m_flags | ImageFlagsHasAlpha | ImageFlagsColorSpaceRGB;
        return S_OK;
    }

    HRESULT SetImageFlags(UINT flags) override
    {
        m_flags = flags;
        return S_OK;
    }

    // Scales the clipped source onto the destination by nearest neighbour. A source rectangle
    // wholly outside the image fails, and an empty destination succeeds without drawing.
    HRESULT Draw(HDC hdc, const RECT* dstRect, const RECT* srcRect) override
    {
        if (!dstRect)
            return E_POINTER;
        auto dc = LookupDC(hdc);
        if (!dc)
            return E_INVALIDARG;
        const int iw = cairo_image_surface_get_width(m_surface), ih = cairo_image_surface_get_height(m_surface);
        RECT src{0, 0, iw, ih};
        if (srcRect) {
            src = Intersect(*srcRect, src);
            if (RectEmpty(src))
                return E_INVALIDARG;
        }
        if (dstRect->right <= dstRect->left || dstRect->bottom <= dstRect->top)
            return S_OK;
        // Destination in surface coordinates; the mapping is computed on the
        // whole rectangle, then only the clipped part is written.
        const int64_t dl = dc->SurfX(dstRect->left), dt = dc->SurfY(dstRect->top);
        const int64_t dw = int64_t(dc->SurfX(dstRect->right)) - dl, dh = int64_t(dc->SurfY(dstRect->bottom)) - dt;
        if (dw <= 0 || dh <= 0)
            return S_OK;
        const int64_t sw = src.right - src.left, sh = src.bottom - src.top;
        Pixels from = PixelsOf(m_surface);
        Pixels to = dc->BeginPixels();
        // The LONG casts truncate the 64-bit destination bounds.
        RECT full{LONG(dl), LONG(dt), LONG(dl + dw), LONG(dt + dh)};
        std::vector<int> columns;
        for (const RECT& c : dc->Clip()) {
            RECT q = Intersect(full, c);
            if (RectEmpty(q))
                continue;
            columns.resize(size_t(q.right - q.left));
            // Maps each pixel centre to a source column: src.left + (2 * (x - dl) + 1) * sw / (2 *
            // dw). Example: dw = 4, sw = 2 gives columns 0, 0, 1, 1. Columns are recomputed for
            // each clip rectangle, for its own span only.
            for (int x = q.left; x < q.right; ++x)  // nearest source pixel centre
                columns[size_t(x - q.left)] = int(src.left + ((2 * (x - dl) + 1) * sw) / (2 * dw));
            for (int y = q.top; y < q.bottom; ++y) {
                int sy = int(src.top + ((2 * (y - dt) + 1) * sh) / (2 * dh));
                const uint32_t* s = from.Row(sy);
                uint32_t* d = to.Row(y);
                for (int x = q.left; x < q.right; ++x)
                    d[x] = Over(s[columns[size_t(x - q.left)]], d[x]);
            }
        }
        // Pairs with BeginPixels, after every clip rectangle has been written.
        dc->EndPixels();
        return S_OK;
    }

private:
    ~Image() { cairo_surface_destroy(m_surface); }

    cairo_surface_t* m_surface;
    std::atomic<ULONG> m_refs{1};
    UINT m_flags = 0;
};

class Factory final : public IImagingFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IImagingFactory) {
            AddRef();
            *ppv = static_cast<IImagingFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    // *image is cleared first, so every failure leaves it null. Only BufferDisposalFlagNone is
    // accepted. The buffer is only read while decoding, and the surface holds the decoded pixels.
    HRESULT CreateImageFromBuffer(const void* buffer, UINT size, BufferDisposalFlag disposalFlag,
                                  IImage** image) override
    {
        if (!image)
            return E_POINTER;
        *image = nullptr;
        if (!buffer)
            return E_POINTER;
        if (disposalFlag != BufferDisposalFlagNone)
            return E_INVALIDARG;
        cairo_surface_t* s = DecodePng(static_cast<const uint8_t*>(buffer), size);
        if (!s)
            return E_INVALIDARG;
        *image = new Image(s);
        return S_OK;
    }

private:
    ~Factory() = default;
    std::atomic<ULONG> m_refs{1};
};

// A count kept per thread. The first CoInitializeEx returns S_OK and later ones S_FALSE.
// CoUninitialize stops at zero, and the threading model is not recorded.
thread_local int t_comInits = 0;

}  // namespace
}  // namespace pl::gdi

using namespace pl::gdi;

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit)
{
    if (pvReserved || (dwCoInit != COINIT_MULTITHREADED && dwCoInit != COINIT_APARTMENTTHREADED))
        return E_INVALIDARG;
    return t_comInits++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_comInits > 0)
        --t_comInits;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (t_comInits == 0)
        return CO_E_NOTINITIALIZED;
    if (pUnkOuter)
        return CLASS_E_NOAGGREGATION;
    if (!(dwClsContext & CLSCTX_INPROC_SERVER) || rclsid != CLSID_ImagingFactory)
        return REGDB_E_CLASSNOTREG;
    // Each call makes a new factory. QueryInterface adds the caller's reference and Release drops
    // the creation one, so when the interface is unsupported the factory is deleted and *ppv stays
    // null.
    auto* f = new Factory;
    HRESULT hr = f->QueryInterface(riid, ppv);
    f->Release();
    return hr;
}
