// Drawing PNG resources: where the image lands, blending, stretching, and the
// cases that draw nothing.
#include "drawing/qvxImages.h"

#include "../framework/gfx_test_util.h"

#include <gtest/gtest.h>

// These tests are built from the icon sources without the client library, which
// defines the program's global objects.
qvxImages g_Images;

using gfxtest::Canvas;

namespace {

const COLORREF kBack = RGB(10, 250, 10);  // a colour no icon uses

// The box of the pixels that are no longer the background.
RECT Changed(const Canvas& c)
{
    RECT r{c.width(), c.height(), 0, 0};
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.At(x, y) != kBack) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r.right ? r : RECT{};
}

}  // namespace

TEST(DrawResource, DrawsAtItsOwnSizeFromTheCorner)
{
    ASSERT_NE(g_pImagingFactory, nullptr);
    Canvas canvas(60, 60, kBack);
    RECT where{5, 7, 50, 50};  // larger than the image: only its corner counts
    EXPECT_EQ(g_Images.DrawResource(canvas.dc(), 147, L"PNG", &where), S_OK);
    RECT box = Changed(canvas);
    EXPECT_GE(box.left, 5);
    EXPECT_GE(box.top, 7);
    EXPECT_LE(box.right, 5 + 16);
    EXPECT_LE(box.bottom, 7 + 16);
    EXPECT_GT(box.right - box.left, 12);  // the disc fills most of its square
    // The disc is round: the image's transparent corner keeps the background,
    // its middle is covered.
    EXPECT_EQ(canvas.At(5, 7), kBack);
    EXPECT_NE(canvas.At(5 + 8, 7 + 3), kBack);
}

TEST(DrawResource, StretchFillsTheRectangle)
{
    Canvas canvas(80, 80, kBack);
    RECT where{4, 4, 68, 68};
    EXPECT_EQ(g_Images.DrawResource(canvas.dc(), 147, L"PNG", &where, TRUE), S_OK);
    RECT box = Changed(canvas);
    EXPECT_GT(box.right - box.left, 56);
    EXPECT_LE(box.right, 68);
    EXPECT_LE(box.bottom, 68);
}

TEST(DrawResource, MissingResourceOrFactoryDrawsNothing)
{
    Canvas canvas(40, 40, kBack);
    RECT where{0, 0, 40, 40};
    EXPECT_EQ(g_Images.DrawResource(canvas.dc(), 0, L"PNG", &where), 1);
    EXPECT_EQ(g_Images.DrawResource(canvas.dc(), 144, L"PNG", &where), 1);   // no such id
    EXPECT_EQ(g_Images.DrawResource(canvas.dc(), 147, L"BMP", &where), 1);   // no such type
    EXPECT_EQ(g_Images.DrawResource(canvas.dc(), 147, L"PNG", nullptr), 1);  // nowhere to draw

    IImagingFactory* factory = g_pImagingFactory;
    g_pImagingFactory = nullptr;
    EXPECT_EQ(g_Images.DrawResource(canvas.dc(), 147, L"PNG", &where), 1);
    g_pImagingFactory = factory;

    RECT none = Changed(canvas);
    EXPECT_EQ(none.right, 0);
}

TEST(DrawResource, ClippedByTheDeviceContext)
{
    Canvas canvas(40, 40, kBack);
    IntersectClipRect(canvas.dc(), 0, 0, 12, 40);
    RECT where{4, 4, 36, 36};
    EXPECT_EQ(g_Images.DrawResource(canvas.dc(), 162, L"PNG", &where), S_OK);  // the 32-px gear
    RECT box = Changed(canvas);
    EXPECT_GT(box.right, 4);
    EXPECT_LE(box.right, 12);
}
