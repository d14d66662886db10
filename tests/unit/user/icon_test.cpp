// Icons from icon resources: the image chosen by size, transparency from
// alpha or from the mask, shared and own icons.
#include "dialog_support.h"

using namespace dlgtest;

namespace {

constexpr COLORREF kBack = RGB(255, 0, 255);

TEST(Icons, TheLargeImageIsChosenForTheSystemSizeAndBlendsByAlpha)
{
    HICON h = LoadIconW(nullptr, MAKEINTRESOURCEW(IDI_TEST));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(IDI_TEST)), h);  // shared
    const int cx = GetSystemMetrics(SM_CXICON);
    Canvas c(cx + 4, cx + 4, kBack);
    ASSERT_TRUE(DrawIcon(c.dc(), 2, 2, h));
    // 64 x 64 PNG: blue, its top left quarter transparent.
    EXPECT_EQ(c.At(2 + cx * 3 / 4, 2 + cx / 4), RGB(0, 0, 255));
    EXPECT_EQ(c.At(2 + cx / 4, 2 + cx / 4), kBack);
    EXPECT_EQ(c.At(1, 1), kBack);
    EXPECT_EQ(c.At(cx + 2, cx + 2), kBack);
    EXPECT_TRUE(DestroyIcon(h));  // a shared icon stays
    EXPECT_TRUE(DrawIconEx(c.dc(), 0, 0, h, 8, 8, 0, nullptr, DI_NORMAL));
}

struct ImageCase {
    int size;
    COLORREF opaque;
    POINT opaqueAt, clearAt;  // in image pixels
};

TEST(Icons, BitmapImagesUseTheirAlphaOrTheirMask)
{
    const ImageCase cases[] = {
        {16, RGB(255, 0, 0), {8, 8}, {1, 1}},   // 32-bit with alpha: red centre
        {32, RGB(0, 255, 0), {24, 5}, {5, 5}},  // 4-bit with a mask over its left half
    };
    for (const ImageCase& k : cases) {
        SCOPED_TRACE(k.size);
        HICON h = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(IDI_TEST), IMAGE_ICON, k.size, k.size, 0));
        ASSERT_NE(h, nullptr);
        Canvas c(k.size, k.size, kBack);
        ASSERT_TRUE(DrawIconEx(c.dc(), 0, 0, h, 0, 0, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(c.At(k.opaqueAt.x, k.opaqueAt.y), k.opaque);
        EXPECT_EQ(c.At(k.clearAt.x, k.clearAt.y), kBack);
        // A brush fills behind the picture first.
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        ASSERT_TRUE(DrawIconEx(c.dc(), 0, 0, h, 0, 0, 0, white, DI_NORMAL));
        EXPECT_EQ(c.At(k.clearAt.x, k.clearAt.y), RGB(255, 255, 255));
        DeleteObject(white);
        EXPECT_TRUE(DestroyIcon(h));
        EXPECT_FALSE(DestroyIcon(h));  // an own icon goes
        EXPECT_FALSE(DrawIconEx(c.dc(), 0, 0, h, 0, 0, 0, nullptr, DI_NORMAL));
    }
}

TEST(Icons, ScalingAndFailures)
{
    HICON h = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(IDI_TEST), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(h, nullptr);
    Canvas c(48, 48, kBack);
    ASSERT_TRUE(DrawIconEx(c.dc(), 0, 0, h, 48, 48, 0, nullptr, DI_NORMAL));  // 16 px image drawn at 48
    EXPECT_EQ(c.At(24, 24), RGB(255, 0, 0));
    EXPECT_EQ(c.At(11, 11), kBack);  // 4 transparent image pixels = 12 screen pixels
    EXPECT_EQ(c.At(12, 12), RGB(255, 0, 0));
    DestroyIcon(h);

    SetLastError(0);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(4711)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(IDI_TEST), IMAGE_BITMAP, 0, 0, 0), nullptr);
    EXPECT_FALSE(DrawIconEx(c.dc(), 0, 0, reinterpret_cast<HICON>(0x12345), 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_FALSE(DestroyIcon(nullptr));
}

}  // namespace
