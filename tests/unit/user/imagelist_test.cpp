// Image lists and the shell's system image list: pictures cut from bitmaps,
// transparency by mask colour, drawing checked in pixels.
#include "dialog_support.h"
#include "controls_data/controls.h"

#include "afxcmn.h"
#include "commctrl.h"
#include "winfile.h"
#include "winshell.h"

#include <set>

using namespace dlgtest;

namespace {

// ImageList_LoadBitmap cuts the bitmap into 16-pixel-wide pictures; a count of 3 means the strip
// is three pictures wide. Magenta is the mask colour.
TEST(ImageList, BitmapIsCutIntoPicturesAndTheMaskColourIsTransparent)
{
    HIMAGELIST il = ImageList_LoadBitmap(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_MARKS), 16, 0,
                                         RGB(255, 0, 255));
    ASSERT_NE(il, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(il), 3);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(il, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    Canvas c(64, 20, RGB(0, 255, 0));
    struct Case {
        int image;
        COLORREF centre;
    } cases[] = {{0, RGB(0, 255, 0)}, {1, RGB(255, 0, 0)}, {2, RGB(0, 0, 255)}};
    for (const Case& k : cases) {
        // Pictures are drawn 20 pixels apart, at x = 0, 20 and 40, and 2 pixels down. The centre
        // is sampled at +8, giving y = 10, and the corner at +1, giving y = 3. Picture 0's centre
        // is expected to be the canvas green, so its middle is mask colour too.
        ASSERT_TRUE(ImageList_Draw(il, k.image, c.dc(), 20 * k.image, 2, ILD_TRANSPARENT));
        EXPECT_EQ(c.At(20 * k.image + 8, 10), k.centre) << k.image;
        EXPECT_EQ(c.At(20 * k.image + 1, 3), RGB(0, 255, 0)) << k.image;  // magenta let the canvas through
    }
    // Index 3 is one past the last picture, so drawing it fails.
    EXPECT_FALSE(ImageList_Draw(il, 3, c.dc(), 0, 0, ILD_NORMAL));
    EXPECT_TRUE(ImageList_Remove(il, 0));
    EXPECT_EQ(ImageList_GetImageCount(il), 2);
    EXPECT_TRUE(ImageList_Destroy(il));
    EXPECT_FALSE(ImageList_Destroy(il));  // a stale handle fails
    // A destroyed list reports a count of 0 rather than its old count.
    EXPECT_EQ(ImageList_GetImageCount(il), 0);
}

TEST(ImageList, ClassLibraryObjectOwnsItsList)
{
    HIMAGELIST h;
    {
        CImageList marks;
        ASSERT_TRUE(marks.Create(IDB_MARKS, 16, 0, RGB(255, 0, 255)));
        h = marks.m_hImageList;
        EXPECT_EQ(marks.GetImageCount(), 3);
        // FromHandle gives back the object that owns the list while that object lives.
        EXPECT_EQ(CImageList::FromHandle(h), &marks);
    }
    EXPECT_EQ(ImageList_GetImageCount(h), 0);  // destroyed with the object
    // A temporary object for a foreign list never destroys it.
    HIMAGELIST other = ImageList_Create(8, 8, ILC_COLOR32, 0, 0);
    CImageList* temp = CImageList::FromHandle(other);
    ASSERT_NE(temp, nullptr);
    EXPECT_FALSE(temp->DeleteImageList());
    // This succeeds only if the list survived DeleteImageList on the temporary object.
    EXPECT_TRUE(ImageList_Destroy(other));
}

TEST(SystemImageList, PicturesByKindOfPath)
{
    CreateDirectoryW(L"\\Docs", nullptr);
    HANDLE f = CreateFileW(L"\\Docs\\a.torrent", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);

    SHFILEINFO sfi{};
    auto small = reinterpret_cast<HIMAGELIST>(SHGetFileInfo(L"\\MyText.txt", FILE_ATTRIBUTE_NORMAL, &sfi, sizeof sfi,
                                                            SHGFI_SYSICONINDEX | SHGFI_SMALLICON |
                                                                SHGFI_USEFILEATTRIBUTES));
    ASSERT_NE(small, nullptr);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(small, &cx, &cy);
    HDC screen = GetDC(nullptr);
    // The small size scales 16 pixels from 96 dpi with rounding, because 48 is half of 96. At 144
    // dpi: (2304 + 48) / 96 = 24.5, which becomes 24.
    EXPECT_EQ(cx, (16 * GetDeviceCaps(screen, LOGPIXELSY) + 48) / 96);
    ReleaseDC(nullptr, screen);
    const int text = sfi.iIcon;

    // Returns -2 when the call fails, so a failure cannot be mistaken for the -1 that an unfilled
    // iIcon would keep.
    auto index = [](const wchar_t* path, DWORD attributes, UINT extra) {
        SHFILEINFO i{};
        i.iIcon = -1;
        DWORD_PTR r = SHGetFileInfo(path, attributes, &i, sizeof i, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra);
        return r ? i.iIcon : -2;
    };
    const int folder = index(L"\\Docs", 0, 0);
    const int torrent = index(L"\\Docs\\a.torrent", 0, 0);
    const int device = index(L"\\", 0, 0);
    const int plain = index(L"\\x.bin", FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES);
    EXPECT_EQ(index(L"\\Docs\\missing.txt", 0, 0), -2);  // looked up on the device: not there
    // Five kinds of path, a text file, a folder, a torrent, the root and a plain file, must give
    // five different pictures.
    const std::set<int> all{text, folder, torrent, device, plain};
    EXPECT_EQ(all.size(), 5u);
    for (int i : all)
        EXPECT_TRUE(i >= 0 && i < ImageList_GetImageCount(small)) << i;
    // The directory attribute alone, without looking at the device, chooses the folder's picture.
    EXPECT_EQ(index(L"\\New", FILE_ATTRIBUTE_DIRECTORY, SHGFI_USEFILEATTRIBUTES), folder);
    // The same list every time, never destroyed by a control that shares it.
    EXPECT_EQ(SHGetFileInfo(L"\\", 0, &sfi, sizeof sfi, SHGFI_SYSICONINDEX | SHGFI_SMALLICON),
              reinterpret_cast<DWORD_PTR>(small));
}

}  // namespace
