// qvicons: draws the program's PNG icons listed in a manifest, or one picture
// as an icon file of several sizes (the program icon).
//
//   qvicons MANIFEST OUTDIR [--sheet FILE]
//   qvicons --ico FILE.ico KIND SIZE...
//
// An icon file holds one square PNG image per size, as the platform's icon
// resources take them.
//
// Each manifest line "id name width height" becomes OUTDIR/name.png, the picture
// being the name without its size suffix ("state-idle-22" draws "state-idle").
// Lines starting with '#' and blank lines are skipped. --sheet also writes all
// icons side by side on one image, to look at them together. Files are written
// through a temporary name and a rename. Errors end the run with status 1.
#include "drawings.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One manifest line after parsing. The `DrawEntry` function reuses it to describe a single
// picture: the `--ico` path builds one with id 0 and equal width and height.
struct Entry {
    int id = 0;
    std::string name;
    int width = 0;
    int height = 0;
};

// Strips a trailing size suffix only when everything after the last dash is digits. For example,
// "state-idle-22" becomes "state-idle". The name comes back unchanged for "state-idle" (the suffix
// "idle" is not digits), for "state-" (nothing follows the dash), for "a-1b", and for a name with
// no dash at all.
std::string KindOf(const std::string& name)
{
    size_t dash = name.rfind('-');
    if (dash == std::string::npos || dash + 1 == name.size())
        return name;
    for (size_t i = dash + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return name;
    return name.substr(0, dash);
}

bool ReadManifest(const std::string& path, std::vector<Entry>& out)
{
    std::ifstream in(path);
    if (!in) {
        std::cerr << path << ": cannot open\n";
        return false;
    }
    std::string line;
    // The counter advances on every line, including skipped ones, so error messages point at the
    // real line of the file.
    for (int number = 1; std::getline(in, line); ++number) {
        size_t start = line.find_first_not_of(" \t\r");
        // Whitespace may come before the '#', so an indented comment is still skipped.
        if (start == std::string::npos || line[start] == '#')
            continue;
        std::istringstream fields(line);
        Entry e;
        // Any text after the height is not read, so extra fields are ignored. Sizes must be 1 to
        // 512 on both axes. On an error, entries read before the bad line stay in `out`.
        if (!(fields >> e.id >> e.name >> e.width >> e.height) || e.width < 1 || e.height < 1 || e.width > 512 ||
            e.height > 512) {
            std::cerr << path << ":" << number << ": expected: id name width height\n";
            return false;
        }
        out.push_back(e);
    }
    return true;
}

// Writes to "target.tmp", for example out/state-idle-22.png.tmp, then renames it over the target.
// A reader never sees a half-written PNG. On either failure, the temporary file is left behind.
bool WritePng(cairo_surface_t* surface, const std::filesystem::path& target)
{
    std::filesystem::path temp = target;
    temp += ".tmp";
    if (cairo_surface_write_to_png(surface, temp.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::cerr << temp << ": cannot write\n";
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::cerr << target << ": " << ec.message() << "\n";
        return false;
    }
    return true;
}

// On success, the caller owns the returned surface and must destroy it. On failure, the surface is
// destroyed here and null is returned.
cairo_surface_t* DrawEntry(const Entry& e)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, e.width, e.height);
    cairo_t* cr = cairo_create(surface);
    bool known = icons::Draw(KindOf(e.name), cr, e.width, e.height);
    // The error status lives on the context, so it has to be read before `cairo_destroy`.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (!known || status != CAIRO_STATUS_SUCCESS) {
        std::cerr << e.name << ": " << (known ? cairo_status_to_string(status) : "no such picture") << "\n";
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // The flush makes the pixel data complete before it is encoded or used as a source for the
    // sheet.
    cairo_surface_flush(surface);
    return surface;
}

// The callback appends each chunk cairo hands it to `out`. The caller treats an empty result as a
// failure to encode.
std::vector<unsigned char> PngBytes(cairo_surface_t* surface)
{
    std::vector<unsigned char> out;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* v = static_cast<std::vector<unsigned char>*>(closure);
            v->insert(v->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    return out;
}

// Appends the low 16 bits least significant byte first.
void Le16(std::string& b, unsigned v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}

// Appends 32 bits little-endian. For example, 0x00012345 gives the bytes 45 23 01 00.
void Le32(std::string& b, unsigned v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}

// The icon file: its directory (type 1, one entry per image) and the images.
int WriteIco(const std::filesystem::path& target, const std::string& kind, const std::vector<int>& sizes)
{
    // Every size is drawn and encoded before any byte is written, so a failure at any size leaves
    // no file behind.
    std::vector<std::vector<unsigned char>> images;
    for (int size : sizes) {
        cairo_surface_t* s = DrawEntry(Entry{0, kind, size, size});
        if (!s)
            return 1;
        images.push_back(PngBytes(s));
        cairo_surface_destroy(s);
        if (images.back().empty()) {
            std::cerr << kind << " at " << size << ": cannot encode\n";
            return 1;
        }
    }
    std::string file;
    Le16(file, 0);
    Le16(file, 1);
    // The header is reserved 0, type 1, and the image count.
    Le16(file, unsigned(sizes.size()));
    // Images start after the 6-byte header and one 16-byte directory entry per size. For sizes 16,
    // 32 and 48, the first image is at 54. If the first two PNGs are 900 and 2000 bytes, the
    // second starts at 954 and the third at 2954.
    unsigned offset = unsigned(6 + 16 * sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        // A byte holds at most 255, so a size of 256 is written as 0.
        file += char(sizes[i] >= 256 ? 0 : sizes[i]);  // width, height (0 is 256)
        file += char(sizes[i] >= 256 ? 0 : sizes[i]);
        file += char(0);  // no palette
        file += char(0);
        Le16(file, 1);   // planes
        Le16(file, 32);  // bits per pixel
        Le32(file, unsigned(images[i].size()));
        Le32(file, offset);
        offset += unsigned(images[i].size());
    }
    // Images are appended in the same order as their directory entries, which keeps each stored
    // offset pointing at its own image.
    for (const auto& image : images)
        file.append(reinterpret_cast<const char*>(image.data()), image.size());
    std::filesystem::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(file.data(), std::streamsize(file.size()));
        if (!out) {
            std::cerr << temp << ": cannot write\n";
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::cerr << target << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Requires --ico, a file, a kind and at least one size.
    if (argc >= 5 && std::string(argv[1]) == "--ico") {
        std::vector<int> sizes;
        for (int i = 4; i < argc; ++i) {
            // `atoi` gives 0 for text that is not a number, which the range check below rejects.
            const int size = std::atoi(argv[i]);
            if (size < 1 || size > 256) {
                std::cerr << argv[i] << ": a size from 1 to 256\n";
                return 1;
            }
            sizes.push_back(size);
        }
        const int rc = WriteIco(argv[2], argv[3], sizes);
        // Frees cairo's internal caches. It comes after every surface and context has been
        // destroyed.
        cairo_debug_reset_static_data();
        return rc;
    }
    const char* usage =
        "usage: qvicons MANIFEST OUTDIR [--sheet FILE]\n"
        "       qvicons --ico FILE.ico KIND SIZE...\n"
        "Draws every icon the manifest lists into OUTDIR as PNG files; --sheet also\n"
        "writes one contact sheet of them all. --ico draws one picture at each size\n"
        "into an icon file.\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << usage;
        return 0;
    }
    // Accepts exactly MANIFEST OUTDIR, or MANIFEST OUTDIR --sheet FILE. Anything else prints the
    // usage and exits with 1.
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--sheet")) {
        std::cerr << usage;
        return 1;
    }
    std::vector<Entry> entries;
    if (!ReadManifest(argv[1], entries))
        return 1;
    std::filesystem::path outDir = argv[2];
    std::error_code ec;
    // Any failure here surfaces later, when the first PNG cannot be written.
    std::filesystem::create_directories(outDir, ec);

    std::vector<cairo_surface_t*> drawn;
    bool ok = true;
    // Stops at the first entry that cannot be drawn or written. PNGs already written stay.
    // Surfaces drawn so far are still freed at the end. `drawn[i]` always matches `entries[i]`,
    // which the sheet relies on.
    for (const Entry& e : entries) {
        cairo_surface_t* s = DrawEntry(e);
        if (!s) {
            ok = false;
            break;
        }
        drawn.push_back(s);
        if (!WritePng(s, outDir / (e.name + ".png"))) {
            ok = false;
            break;
        }
    }
    if (ok && argc == 5) {
        // Ten icons a row, each at its size and beside it three times enlarged
        // pixel by pixel, on the screens' face colour.
        const int perRow = 10, zoom = 3, cell = 64 + 126 * zoom / 2 + 16;
        // Rounds up: 23 icons give 3 rows. Each cell is 64 + 64*3 + 24 = 280 wide and 378/2 + 16 =
        // 205 high, plus an 8-pixel margin.
        const int rows = int((drawn.size() + perRow - 1) / perRow);
        cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, perRow * (64 + 64 * zoom + 24),
                                                            rows * (126 * zoom / 2 + 16) + 8);
        cairo_t* cr = cairo_create(sheet);
        cairo_set_source_rgb(cr, 0.87, 0.89, 0.93);
        cairo_paint(cr);
        (void)cell;
        for (size_t i = 0; i < drawn.size(); ++i) {
            // This is the icon's top-left corner inside its cell. The enlarged copy is placed 8
            // pixels to the right of the icon's own width.
            double x = double(i % perRow) * (64 + 64 * zoom + 24) + 8;
            double y = double(i / perRow) * (126 * zoom / 2 + 16) + 8;
            cairo_set_source_surface(cr, drawn[i], x, y);
            cairo_paint(cr);
            cairo_save(cr);
            cairo_translate(cr, x + entries[i].width + 8, y);
            // Icons up to 64 pixels high are enlarged 3 times, larger ones 1.5 times. For example,
            // a 22-pixel icon becomes 66 pixels wide.
            cairo_scale(cr, zoom / 2.0 * (entries[i].height > 64 ? 1 : 2), zoom / 2.0 * (entries[i].height > 64 ? 1 : 2));
            cairo_set_source_surface(cr, drawn[i], 0, 0);
            // The filter belongs to the source pattern that `set_source_surface` just made.
            // Nearest sampling keeps each pixel a sharp block instead of a blur.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_destroy(cr);
        ok = WritePng(sheet, argv[4]);
        cairo_surface_destroy(sheet);
    }
    for (cairo_surface_t* s : drawn)
        cairo_surface_destroy(s);
    cairo_debug_reset_static_data();
    return ok ? 0 : 1;
}
