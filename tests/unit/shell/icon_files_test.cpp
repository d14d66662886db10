// The PNG icons in res/icons/png are what tools/icons draws from the manifest,
// and the resource script names each under its id.
#include "drawings.h"
#include "icon_test_util.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

struct Entry {
    UINT id;
    std::string name;
    int width, height;
};

// Reads the manifest line by line and skips empty lines and lines that start with '#'. A line is
// kept only if its id, name, width and height all parse in that order, so a malformed line is
// dropped without notice. An unreadable file gives an empty list.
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

// Reads the whole file in binary mode. A missing or unreadable file gives an empty string, which
// the test reports as missing.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(IconFiles, ResourcesAreTheFilesAndTheFilesAreCurrent)
{
    const auto entries = Manifest();
    // The fixed count catches a manifest line that was dropped as malformed, which would otherwise
    // just go unchecked.
    ASSERT_EQ(entries.size(), 50u);
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        const std::string path = std::string(QVX_SOURCE_DIR "/res/icons/png/") + e.name + ".png";
        const std::string file = ReadFile(path);
        ASSERT_FALSE(file.empty()) << "missing " << path << " (build qvx_update_icons)";
        // The resource must equal the file byte for byte, not just decode to the same image.
        EXPECT_EQ(icontest::PngResource(e.id), file) << "resource " << e.id << " is not " << path;

        cairo_surface_t* stored = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(stored), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(stored), e.width);
        ASSERT_EQ(cairo_image_surface_get_height(stored), e.height);

        cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, e.width, e.height);
        cairo_t* cr = cairo_create(drawn);
        // The drawing's name is everything before the last '-', so "name-22" draws "name". A name
        // with no '-' is kept whole, since rfind gives npos.
        ASSERT_TRUE(icons::Draw(e.name.substr(0, e.name.rfind('-')), cr, e.width, e.height));
        cairo_destroy(cr);
        cairo_surface_flush(drawn);

        // Small differences are allowed, so that another version of the image
        // library does not fail the test; a changed picture does.
        int worst = 0;
        for (int y = 0; y < e.height; ++y) {
            // Rows are reached through each surface's stride, because a row may be padded beyond
            // width * 4 bytes.
            auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(stored) +
                                                        y * cairo_image_surface_get_stride(stored));
            auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(drawn) +
                                                        y * cairo_image_surface_get_stride(drawn));
            // Each 32-bit pixel is compared one 8-bit channel at a time. worst ends as the largest
            // channel difference anywhere in the image.
            for (int x = 0; x < e.width; ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((a[x] >> shift) & 0xFF) - int((b[x] >> shift) & 0xFF)));
        }
        EXPECT_LE(worst, 24) << path << " differs from what qvicons draws (build qvx_update_icons)";
        cairo_surface_destroy(drawn);
        cairo_surface_destroy(stored);
    }
}
