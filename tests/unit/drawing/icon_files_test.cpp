// The PNG icons in res/icons/png and the program icon res/icons/Quorvelix.ico
// are what tools/icons draws, and the resource script names each under its id.
#include "drawings.h"
#include "icon_test_util.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

// One manifest line: the resource id, the file's name without ".png", and the width and height the
// PNG must have.
struct Entry {
    UINT id;
    std::string name;
    int width, height;
};

// Reads the icon manifest line by line. Blank lines and lines starting with '#' are skipped, and a
// line whose first four fields do not parse as id, name, width and height is dropped without an
// error, so only the count check in the test catches it.
std::vector<Entry> Manifest()
{
    std::vector<Entry> out;
    std::ifstream in(QVX_SOURCE_DIR "/res/icons/icons.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream f(line);
        Entry e{};
        if (f >> e.id >> e.name >> e.width >> e.height)
            out.push_back(e);
    }
    return out;
}

// Gives the whole file as raw bytes; a missing or unreadable file gives an empty string, which the
// test reports as missing.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(IconFiles, ResourcesAreTheFilesAndTheFilesAreCurrent)
{
    const auto entries = Manifest();
    // The manifest must list exactly 50 images, so a dropped line or an empty manifest fails here
    // before any file is read.
    ASSERT_EQ(entries.size(), 50u);
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        const std::string path = std::string(QVX_SOURCE_DIR "/res/icons/png/") + e.name + ".png";
        const std::string file = ReadFile(path);
        ASSERT_FALSE(file.empty()) << "missing " << path << " (build qvx_update_icons)";
        // The embedded "PNG" resource must match the file on disk byte for byte, not merely show
        // the same picture.
        EXPECT_EQ(icontest::PngResource(e.id), file) << "resource " << e.id << " is not " << path;

        cairo_surface_t* stored = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(stored), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(stored), e.width);
        ASSERT_EQ(cairo_image_surface_get_height(stored), e.height);

        cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, e.width, e.height);
        cairo_t* cr = cairo_create(drawn);
        // The picture name is the manifest name up to its last '-', so "state-idle-16" draws
        // "state-idle"; a name without '-' is passed whole, since rfind gives npos.
        ASSERT_TRUE(icons::Draw(e.name.substr(0, e.name.rfind('-')), cr, e.width, e.height));
        cairo_destroy(cr);
        // Flushing makes the drawing reach the pixel data before the loop below reads that data
        // directly.
        cairo_surface_flush(drawn);

        // Small differences are allowed, so that another version of the image
        // library does not fail the test; a changed picture does.
        int worst = 0;
        // Rows are addressed through each surface's own stride, which may be wider than four bytes
        // per pixel, and each pixel is compared channel by channel. The variable worst holds the
        // largest difference of any single 8-bit channel in the image, out of 255.
        for (int y = 0; y < e.height; ++y) {
            auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(stored) +
                                                        y * cairo_image_surface_get_stride(stored));
            auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(drawn) +
                                                        y * cairo_image_surface_get_stride(drawn));
            for (int x = 0; x < e.width; ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((a[x] >> shift) & 0xFF) - int((b[x] >> shift) & 0xFF)));
        }
        EXPECT_LE(worst, 24) << path << " differs from what qvicons draws (build qvx_update_icons)";
        cairo_surface_destroy(drawn);
        cairo_surface_destroy(stored);
    }
}

namespace {

// Reads the little-endian 32-bit value at the given offset, as the icon directory stores it; the
// bytes 10 00 00 00 give 16.
uint32_t Le32At(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// Read cursor over an in-memory PNG for cairo's stream reader.
struct PngReader {
    const std::string* bytes;
    size_t at;
};

cairo_surface_t* SurfaceFromPng(const std::string& png)
{
    PngReader reader{&png, 0};
    return cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<PngReader*>(closure);
            // A request past the end gives a read error, so a truncated image becomes a failed
            // surface status instead of a read beyond the string.
            if (r->at + length > r->bytes->size())
                return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r->bytes->data() + r->at, length);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
}

}  // namespace

// The program icon (resource 128, which the About box shows and the file
// association names) holds the picture at every icon size of the screen
// classes, as qvicons draws it, and each size loads.
TEST(IconFiles, TheProgramIconHasEverySizeTheScreensUse)
{
    const std::string ico = ReadFile(QVX_SOURCE_DIR "/res/icons/Quorvelix.ico");
    ASSERT_GE(ico.size(), 6u) << "missing res/icons/Quorvelix.ico (build qvx_update_icons)";
    // Byte 2 is the low byte of the directory's type field, which is 1 for an icon file.
    ASSERT_EQ(ico[2], 1);
    // The image count is the little-endian 16-bit field in bytes 4 and 5.
    const int count = uint8_t(ico[4]) | uint8_t(ico[5]) << 8;
    std::vector<int> sides;
    for (int i = 0; i < count; ++i) {
        // Directory entries follow the 6-byte header at 16 bytes each, so entry 2 starts at byte
        // 38.
        const size_t e = 6 + 16 * size_t(i);
        ASSERT_LE(e + 16, ico.size());
        // The first byte of an entry is the image width; the height check below relies on each
        // image being square.
        const int side = uint8_t(ico[e]);
        sides.push_back(side);
        SCOPED_TRACE(side);
        // Byte 12 of an entry holds the image's offset in the file and byte 8 its length; the
        // image there is read as a PNG.
        const std::string png = ico.substr(Le32At(ico, e + 12), Le32At(ico, e + 8));
        cairo_surface_t* stored = SurfaceFromPng(png);
        ASSERT_EQ(cairo_surface_status(stored), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(stored), side);
        ASSERT_EQ(cairo_image_surface_get_height(stored), side);
        cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
        cairo_t* cr = cairo_create(drawn);
        ASSERT_TRUE(icons::Draw("program", cr, side, side));
        cairo_destroy(cr);
        cairo_surface_flush(drawn);
        int worst = 0;
        for (int y = 0; y < side; ++y) {
            auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(stored) +
                                                        y * cairo_image_surface_get_stride(stored));
            auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(drawn) +
                                                        y * cairo_image_surface_get_stride(drawn));
            for (int x = 0; x < side; ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((a[x] >> shift) & 0xFF) - int((b[x] >> shift) & 0xFF)));
        }
        EXPECT_LE(worst, 24) << "differs from what qvicons draws (build qvx_update_icons)";
        cairo_surface_destroy(drawn);
        cairo_surface_destroy(stored);

        // Each size the file holds must also load from the built program icon resource.
        HANDLE icon = LoadImageW(nullptr, MAKEINTRESOURCEW(128), IMAGE_ICON, side, side, 0);
        EXPECT_NE(icon, nullptr);
        if (icon)
            DestroyIcon(static_cast<HICON>(icon));
    }
    // Small and large icons at 96 DPI, at the high and at the very high class.
    EXPECT_EQ(sides, (std::vector<int>{16, 22, 32, 44, 64}));
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(128), RT_GROUP_ICON), nullptr);
}
