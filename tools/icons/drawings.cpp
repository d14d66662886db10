// Each picture is designed on a 32-unit square (the folder on 32 x 37, the home
// picture on a 32-unit square with its reflection below) and scaled to the size
// asked for. Shapes are bold and few, so that they still read at 16 pixels;
// outlines are two units (one pixel at 16 px).
#include "drawings.h"

#include <cmath>
#include <functional>
#include <map>

namespace icons {
namespace {

struct Rgb {
    double r, g, b;
};

Rgb Hex(unsigned v)
{
    return Rgb{((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

Rgb Mix(Rgb a, Rgb b, double t)
{
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void Set(cairo_t* cr, Rgb c, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// A top-to-bottom gradient from a lighter to a darker shade of c.
void SetShaded(cairo_t* cr, Rgb c, double y0, double y1)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    Rgb light = Mix(c, Hex(0xFFFFFF), 0.35);
    Rgb dark = Mix(c, Hex(0x000000), 0.15);
    cairo_pattern_add_color_stop_rgb(p, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(p, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> pts)
{
    bool first = true;
    for (auto [x, y] : pts) {
        if (first)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
        first = false;
    }
    cairo_close_path(cr);
}

// Fills the current path with a shaded colour and strokes it in a darker one.
void FillAndOutline(cairo_t* cr, Rgb c, double y0, double y1, double line = 2.0)
{
    SetShaded(cr, c, y0, y1);
    cairo_fill_preserve(cr);
    Set(cr, Mix(c, Hex(0x000000), 0.45));
    cairo_set_line_width(cr, line);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// --- glyphs on a 32-unit square, white ------------------------------------

void ArrowDown(cairo_t* cr, double cx, double top, double bottom, double half)
{
    double shaft = half * 0.45;
    double neck = top + (bottom - top) * 0.45;
    Polygon(cr, {{cx - shaft, top}, {cx + shaft, top}, {cx + shaft, neck}, {cx + half, neck}, {cx, bottom},
                 {cx - half, neck}, {cx - shaft, neck}});
}

void ArrowUp(cairo_t* cr, double cx, double top, double bottom, double half)
{
    double shaft = half * 0.45;
    double neck = bottom - (bottom - top) * 0.45;
    Polygon(cr, {{cx - shaft, bottom}, {cx + shaft, bottom}, {cx + shaft, neck}, {cx + half, neck}, {cx, top},
                 {cx - half, neck}, {cx - shaft, neck}});
}

// --- the pictures --------------------------------------------------------

// A state: a shaded disc in the state's colour with a white glyph.
void StateDisc(cairo_t* cr, Rgb c, const std::function<void(cairo_t*)>& glyph)
{
    cairo_arc(cr, 16, 16, 14.5, 0, 2 * M_PI);
    FillAndOutline(cr, c, 2, 30);
    Set(cr, Hex(0xFFFFFF));
    glyph(cr);
}

void StateIdle(cairo_t* cr)  // paused or waiting: pause bars on grey
{
    StateDisc(cr, Hex(0x8A9099), [](cairo_t* c) {
        cairo_rectangle(c, 9.5, 8.5, 5, 15);
        cairo_rectangle(c, 17.5, 8.5, 5, 15);
        cairo_fill(c);
    });
}

void StateRunnable(cairo_t* cr)  // downloading: down arrow on blue
{
    StateDisc(cr, Hex(0x2F6FD8), [](cairo_t* c) {
        ArrowDown(c, 16, 6.5, 26, 9.5);
        cairo_fill(c);
    });
}

void StateCompleted(cairo_t* cr)  // complete and seeding: up arrow on green
{
    StateDisc(cr, Hex(0x2E9E44), [](cairo_t* c) {
        ArrowUp(c, 16, 6, 25.5, 9.5);
        cairo_fill(c);
    });
}

void StateActive(cairo_t* cr)  // transferring both ways: up and down arrows on orange
{
    StateDisc(cr, Hex(0xE8891C), [](cairo_t* c) {
        ArrowUp(c, 11.5, 6.5, 24, 5.5);
        ArrowDown(c, 20.5, 8, 25.5, 5.5);
        cairo_fill(c);
    });
}

void StateInactive(cairo_t* cr)  // nothing moving: a flat bar on slate
{
    StateDisc(cr, Hex(0x5D6B7E), [](cairo_t* c) {
        cairo_rectangle(c, 8, 13.5, 16, 5);
        cairo_fill(c);
    });
}

void StateError(cairo_t* cr)  // an exclamation mark on red
{
    StateDisc(cr, Hex(0xD23A2A), [](cairo_t* c) {
        cairo_rectangle(c, 13.5, 6.5, 5, 12.5);
        cairo_arc(c, 16, 23.5, 2.8, 0, 2 * M_PI);
        cairo_fill(c);
    });
}

void StateChecking(cairo_t* cr)  // checking the data: a ring on purple
{
    StateDisc(cr, Hex(0x7B4FC4), [](cairo_t* c) {
        cairo_set_line_width(c, 3.5);
        cairo_arc(c, 16, 16, 7, 0, 2 * M_PI);
        cairo_stroke(c);
    });
}

void Arrow(cairo_t* cr, bool right)  // a solid blue triangle pointing sideways
{
    if (right)
        Polygon(cr, {{8, 3.5}, {27.5, 16}, {8, 28.5}});
    else
        Polygon(cr, {{24, 3.5}, {4.5, 16}, {24, 28.5}});
    FillAndOutline(cr, Hex(0x2F6FD8), 3, 29, 2.0);
}

// A sheet of paper with its top right corner folded.
void Sheet(cairo_t* cr, double x, double y, double w, double h, double fold)
{
    Polygon(cr, {{x, y}, {x + w - fold, y}, {x + w, y + fold}, {x + w, y + h}, {x, y + h}});
    Set(cr, Hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    Set(cr, Hex(0x6B7280));
    cairo_set_line_width(cr, 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    Polygon(cr, {{x + w - fold, y}, {x + w - fold, y + fold}, {x + w, y + fold}});
    Set(cr, Hex(0xD5D9E0));
    cairo_fill_preserve(cr);
    Set(cr, Hex(0x6B7280));
    cairo_stroke(cr);
}

void Torrents(cairo_t* cr)  // a torrent file: a sheet with a blue arrow coming down into it
{
    Sheet(cr, 4, 2, 19, 26, 6);
    ArrowDown(cr, 22, 11, 30.5, 8.5);
    FillAndOutline(cr, Hex(0x2F6FD8), 11, 30, 1.6);
}

void Logs(cairo_t* cr)  // the log: lines of text on a clipboard
{
    RoundedRect(cr, 4, 4, 24, 27, 3);
    FillAndOutline(cr, Hex(0xA8743A), 4, 31);
    cairo_rectangle(cr, 7.5, 8.5, 17, 19.5);
    Set(cr, Hex(0xFFFFFF));
    cairo_fill(cr);
    RoundedRect(cr, 10.5, 1.5, 11, 6, 1.5);
    FillAndOutline(cr, Hex(0x9AA1AB), 1.5, 7.5, 1.5);
    Set(cr, Hex(0x4B5563));
    const double lengths[] = {13, 10, 13, 8};
    for (int i = 0; i < 4; ++i)
        cairo_rectangle(cr, 9.5, 11 + i * 4.2, lengths[i], 2.2);
    cairo_fill(cr);
}

void Options(cairo_t* cr)  // the settings: a gear
{
    const int teeth = 8;
    const double outer = 15, inner = 11.2;
    for (int i = 0; i < teeth * 2; ++i) {
        double a0 = (i - 0.5) * M_PI / teeth;
        double a1 = (i + 0.5) * M_PI / teeth;
        double r = (i % 2 == 0) ? outer : inner;
        double w = (i % 2 == 0) ? 0.16 : 0.0;  // tooth tops a little narrower
        if (i == 0)
            cairo_move_to(cr, 16 + r * std::cos(a0 + w), 16 + r * std::sin(a0 + w));
        cairo_line_to(cr, 16 + r * std::cos(a0 + w), 16 + r * std::sin(a0 + w));
        cairo_line_to(cr, 16 + r * std::cos(a1 - w), 16 + r * std::sin(a1 - w));
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, 16, 16, 4.6, 2 * M_PI, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    FillAndOutline(cr, Hex(0x6F7D8F), 1, 31, 1.6);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void Comment(cairo_t* cr)  // a comment: a speech bubble
{
    RoundedRect(cr, 2.5, 4, 27, 19, 5);
    cairo_new_sub_path(cr);
    Polygon(cr, {{8, 21}, {6.5, 29.5}, {16, 21}});
    SetShaded(cr, Hex(0xFFF3C4), 4, 24);
    cairo_fill_preserve(cr);
    Set(cr, Hex(0x8A6D1E));
    cairo_set_line_width(cr, 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    RoundedRect(cr, 3.5, 5, 25, 17, 4);  // covers the seam of bubble and tail
    SetShaded(cr, Hex(0xFFF3C4), 4, 24);
    cairo_fill(cr);
    Set(cr, Hex(0x8A6D1E));
    for (double x : {10.0, 16.0, 22.0})
        cairo_arc(cr, x, 13.5, 2.3, 0, 2 * M_PI), cairo_fill(cr);
}

void PieceCell(cairo_t* cr)  // a cell of the piece map: four pieces, one held
{
    const double cells[][2] = {{2, 2}, {17, 2}, {2, 17}, {17, 17}};
    for (int i = 0; i < 4; ++i) {
        cairo_rectangle(cr, cells[i][0] + 0.5, cells[i][1] + 0.5, 12, 12);
        FillAndOutline(cr, i == 0 ? Hex(0x2E9E44) : Hex(0xC9CED6), cells[i][1], cells[i][1] + 13, 1.6);
    }
}

// A priority: a rounded badge with chevrons, down and blue for low, up and red
// for high.
void Priority(cairo_t* cr, bool high)
{
    Rgb c = high ? Hex(0xD23A2A) : Hex(0x4A78C2);
    RoundedRect(cr, 2, 2, 28, 28, 6);
    FillAndOutline(cr, c, 2, 30);
    Set(cr, Hex(0xFFFFFF));
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (high) {
        for (double y : {13.0, 21.5}) {
            cairo_move_to(cr, 8.5, y + 3.5);
            cairo_line_to(cr, 16, y - 4);
            cairo_line_to(cr, 23.5, y + 3.5);
        }
    } else {
        cairo_move_to(cr, 8.5, 12.5);
        cairo_line_to(cr, 16, 20);
        cairo_line_to(cr, 23.5, 12.5);
    }
    cairo_stroke(cr);
}

// A folder with a sheet inside, on 32 x 37 units.
void Folder(cairo_t* cr)
{
    Rgb yellow = Hex(0xE9B949);
    Polygon(cr, {{1.5, 5}, {12, 5}, {14.5, 8.5}, {30.5, 8.5}, {30.5, 35.5}, {1.5, 35.5}});
    FillAndOutline(cr, Mix(yellow, Hex(0x000000), 0.12), 5, 36, 1.8);
    cairo_rectangle(cr, 5.5, 11, 21, 16);
    Set(cr, Hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    Set(cr, Hex(0x9AA1AB));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    Polygon(cr, {{1.5, 35.5}, {4.5, 16.5}, {30.5, 16.5}, {30.5, 35.5}});
    FillAndOutline(cr, yellow, 16, 36, 1.8);
}

// The house itself, on a 32-unit square.
void House(cairo_t* cr)
{
    cairo_rectangle(cr, 21, 4, 4, 8);  // chimney
    FillAndOutline(cr, Hex(0x9B3B2A), 4, 12, 1.5);
    cairo_rectangle(cr, 6, 14.5, 20, 16);  // walls
    FillAndOutline(cr, Hex(0xF1E3C8), 14, 31, 1.8);
    Polygon(cr, {{2, 16.5}, {16, 3}, {30, 16.5}});  // roof
    FillAndOutline(cr, Hex(0xC8432F), 3, 17, 1.8);
    cairo_rectangle(cr, 13, 21, 6.5, 9.5);  // door
    FillAndOutline(cr, Hex(0x7A4A22), 21, 31, 1.4);
    cairo_rectangle(cr, 8.5, 18, 3.5, 3.5);  // window
    FillAndOutline(cr, Hex(0x7FB2E5), 18, 22, 1.0);
}

// The house on the top square, mirrored below it and fading out.
void Home(cairo_t* cr, int width, int height)
{
    double s = width / 32.0;
    cairo_save(cr);
    cairo_scale(cr, s, s);
    House(cr);
    cairo_restore(cr);

    cairo_push_group(cr);
    cairo_save(cr);
    cairo_translate(cr, 0, 2 * 31.0 * s);
    cairo_scale(cr, s, -s);
    House(cr);
    cairo_restore(cr);
    cairo_pattern_t* reflection = cairo_pop_group(cr);
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, 31 * s, 0, height);
    cairo_pattern_add_color_stop_rgba(fade, 0, 0, 0, 0, 0.45);
    cairo_pattern_add_color_stop_rgba(fade, 0.7, 0, 0, 0, 0.0);
    cairo_set_source(cr, reflection);
    cairo_mask(cr, fade);
    cairo_pattern_destroy(fade);
    cairo_pattern_destroy(reflection);
}

// The program itself: a torrent coming down into the device's tray, white on a
// teal tile, with the swarm's three peers in orange along the top. Few and bold
// shapes, as it is also drawn at 16 pixels.
void Program(cairo_t* cr)
{
    RoundedRect(cr, 1.5, 1.5, 29, 29, 6);
    FillAndOutline(cr, Hex(0x168A9C), 1.5, 30.5, 1.5);
    Set(cr, Hex(0xF39A2B));
    for (double x : {8.0, 16.0, 24.0})
        cairo_arc(cr, x, 7, 2.6, 0, 2 * M_PI), cairo_fill(cr);
    Set(cr, Hex(0xFFFFFF));
    ArrowDown(cr, 16, 10.5, 22.5, 7.5);
    cairo_fill(cr);
    cairo_rectangle(cr, 6.5, 24.5, 19, 3);
    cairo_fill(cr);
}

}  // namespace

bool Draw(const std::string& kind, cairo_t* cr, int width, int height)
{
    if (kind == "home") {
        Home(cr, width, height);
        return true;
    }
    if (kind == "folder") {
        cairo_scale(cr, width / 32.0, height / 37.0);
        Folder(cr);
        return true;
    }
    static const std::map<std::string, std::function<void(cairo_t*)>> square = {
        {"state-idle", StateIdle},
        {"state-runnable", StateRunnable},
        {"state-completed", StateCompleted},
        {"state-active", StateActive},
        {"state-inactive", StateInactive},
        {"state-error", StateError},
        {"state-checking", StateChecking},
        {"arrow-left", [](cairo_t* c) { Arrow(c, false); }},
        {"arrow-right", [](cairo_t* c) { Arrow(c, true); }},
        {"torrents", Torrents},
        {"logs", Logs},
        {"options", Options},
        {"comment", Comment},
        {"piece-cell", PieceCell},
        {"priority-low", [](cairo_t* c) { Priority(c, false); }},
        {"priority-high", [](cairo_t* c) { Priority(c, true); }},
        {"program", Program},
    };
    auto it = square.find(kind);
    if (it == square.end())
        return false;
    cairo_scale(cr, width / 32.0, height / 32.0);
    it->second(cr);
    return true;
}

}  // namespace icons
