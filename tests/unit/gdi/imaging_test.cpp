// PNG images through the imaging component: decode from memory, blend onto a DC.
#include "canvas.h"
#include "imaging.h"

#include <cairo.h>

#include <string>

namespace {

using gditest::Canvas;

// Cairo calls this for each chunk of PNG output, and it appends the chunk to the string passed as
// the closure. Returning success lets writing continue.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A 4 x 2 image: opaque red, blue at half alpha, fully transparent, opaque
// green; second row the same reversed.
std::string TestPng()
{
    // Cairo ARGB32 pixels are 32-bit words, 0xAARRGGBB with premultiplied alpha. The surface is
    // flushed before the direct writes and marked dirty after them.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
    cairo_surface_flush(s);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    // The stride is in bytes, so dividing by 4 gives pixels per row, which may exceed the width.
    int stride = cairo_image_surface_get_stride(s) / 4;
    const uint32_t row[4] = {0xFFFF0000u, 0x80000080u /* premultiplied blue, alpha 128 */, 0x00000000u, 0xFF00FF00u};
    for (int x = 0; x < 4; ++x) {
        px[x] = row[x];
        // The second row is green, transparent, half blue, red.
        px[stride + x] = row[3 - x];
    }
    cairo_surface_mark_dirty(s);
    std::string png;
    cairo_surface_write_to_png_stream(s, Append, &png);
    cairo_surface_destroy(s);
    return png;
}

class GdiImaging : public ::testing::Test {
protected:
    // Each test starts COM and creates its own factory.
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                   reinterpret_cast<void**>(&factory)),
                  S_OK);
    }
    void TearDown() override
    {
        // TearDown still runs when SetUp fails partway, so a factory that was never created is
        // skipped.
        if (factory)
            factory->Release();
        CoUninitialize();
    }
    IImage* Load(const std::string& bytes)
    {
        IImage* image = nullptr;
        // EXPECT is used because ASSERT cannot appear in a function that returns a value. On
        // failure, callers get null and stop at their own ASSERT_NE.
        EXPECT_EQ(factory->CreateImageFromBuffer(bytes.data(), UINT(bytes.size()), BufferDisposalFlagNone, &image), S_OK);
        return image;
    }
    IImagingFactory* factory = nullptr;
};

TEST_F(GdiImaging, DecodesAndBlendsByAlpha)
{
    std::string png = TestPng();
    IImage* image = Load(png);
    ASSERT_NE(image, nullptr);
    // The pixels checked below would come out wrong if the image still read from these zeroed
    // bytes.
    png.assign(png.size(), '\0');  // the image no longer needs the buffer
    ASSERT_EQ(image->SetImageFlags(ImageFlagsCaching), S_OK);
    ImageInfo info{};
    ASSERT_EQ(image->GetImageInfo(&info), S_OK);
    EXPECT_EQ(info.Width, 4u);
    EXPECT_EQ(info.Height, 2u);

    Canvas cv(20, 20);
    RECT dst{10, 10, 14, 12};
    // The 4 by 2 image fills x 10..13 and y 10..11 at its own size.
    ASSERT_EQ(image->Draw(cv.dc(), &dst, nullptr), S_OK);
    EXPECT_EQ(cv.At(10, 10), RGB(255, 0, 0));
    // 50% blue over white: the premultiplied 128 plus 127/255 of the white.
    EXPECT_EQ(cv.At(11, 10), RGB(127, 127, 255));
    EXPECT_EQ(cv.At(12, 10), RGB(255, 255, 255));
    EXPECT_EQ(cv.At(13, 10), RGB(0, 255, 0));
    // The second row is reversed, so its first pixel is green.
    EXPECT_EQ(cv.At(10, 11), RGB(0, 255, 0));
    EXPECT_EQ(cv.BoxNot(RGB(255, 255, 255)), (RECT{10, 10, 14, 12}));
    image->Release();
}

TEST_F(GdiImaging, ScalesByNearestPixelAndHonoursTheClip)
{
    IImage* image = Load(TestPng());
    ASSERT_NE(image, nullptr);
    Canvas cv(30, 30);
    // At twice the size, each source pixel becomes a 2 by 2 block. Every pixel must match the
    // top-left pixel of its block.
    RECT dst{0, 0, 8, 4};  // twice the size
    image->Draw(cv.dc(), &dst, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(cv.At(x, y), cv.At(x / 2 * 2, y / 2 * 2)) << x << "," << y;
    // (7,3) is in the last block of the second row, which came from the red pixel.
    EXPECT_EQ(cv.At(7, 3), RGB(255, 0, 0));

    cv.Fill(RGB(255, 255, 255));
    // Only pixel (1,0) is inside the clip; it takes the half-blue source pixel.
    IntersectClipRect(cv.dc(), 1, 0, 2, 1);
    dst = RECT{0, 0, 4, 2};
    image->Draw(cv.dc(), &dst, nullptr);
    EXPECT_EQ(cv.BoxNot(RGB(255, 255, 255)), (RECT{1, 0, 2, 1}));

    RECT empty{5, 5, 5, 9};
    // A zero-width destination succeeds and draws nothing.
    EXPECT_EQ(image->Draw(cv.dc(), &empty, nullptr), S_OK);
    EXPECT_NE(image->Draw(nullptr, &dst, nullptr), S_OK);
    image->Release();
}

TEST_F(GdiImaging, BadInputFailsCleanly)
{
    // The out pointer starts non-null so the test can see that a failed call clears it.
    IImage* image = reinterpret_cast<IImage*>(1);
    const std::string notPng = "GIF89a not a png at all, but long enough to look at";
    EXPECT_TRUE(FAILED(factory->CreateImageFromBuffer(notPng.data(), UINT(notPng.size()), BufferDisposalFlagNone, &image)));
    EXPECT_EQ(image, nullptr);
    std::string png = TestPng();
    std::string truncated = png.substr(0, png.size() / 2);
    EXPECT_TRUE(FAILED(factory->CreateImageFromBuffer(truncated.data(), UINT(truncated.size()), BufferDisposalFlagNone,
                                                      &image)));
    // A header claiming a huge image is refused before decoding.
    std::string huge = png;
    // In a PNG, byte 16 is the first byte of the IHDR width. Setting it to 0x7F makes the width at
    // least 0x7F000000.
    huge[16] = 0x7F;
    EXPECT_TRUE(FAILED(factory->CreateImageFromBuffer(huge.data(), UINT(huge.size()), BufferDisposalFlagNone, &image)));
    EXPECT_TRUE(FAILED(factory->CreateImageFromBuffer(png.data(), 0, BufferDisposalFlagNone, &image)));
    // With no place to store the image, the call returns E_POINTER.
    EXPECT_EQ(factory->CreateImageFromBuffer(png.data(), UINT(png.size()), BufferDisposalFlagNone, nullptr), E_POINTER);
}

TEST(GdiImagingSetup, FactoryNeedsComAndTheRightClass)
{
    void* p = reinterpret_cast<void*>(1);
    // Before COM is started, creation fails and the out pointer, preset to 1, is cleared.
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &p),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // A second start on the same thread returns S_FALSE, but it still counts, so two
    // CoUninitialize calls below balance the two starts.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    // An interface ID used as a class ID names no registered class.
    EXPECT_EQ(CoCreateInstance(IID_IImage, nullptr, CLSCTX_INPROC_SERVER, IID_IImagingFactory, &p), REGDB_E_CLASSNOTREG);
    // The right class with an interface it lacks gives E_NOINTERFACE.
    EXPECT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IImage, &p), E_NOINTERFACE);
    IUnknown* unk = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&unk)),
              S_OK);
    IImagingFactory* f = nullptr;
    EXPECT_EQ(unk->QueryInterface(IID_IImagingFactory, reinterpret_cast<void**>(&f)), S_OK);
    // QueryInterface added a reference to the same object, so releases count down from 2: first to
    // 1, then to 0.
    EXPECT_EQ(f->Release(), 1u);
    EXPECT_EQ(unk->Release(), 0u);
    CoUninitialize();
    CoUninitialize();
}

}  // namespace
