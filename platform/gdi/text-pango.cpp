// Fonts and text over Pango (fontconfig faces, cairo rendering).
//
// Determinism: one private font map; metrics hinted to whole pixels; glyph
// positions rounded; kerning and ligatures off, so a text's advance is the
// sum of its characters' advances. Sizes are absolute pixel sizes, so the
// font map's resolution never changes a result. Grey anti-aliased text uses
// slight hinting, mono text full hinting.
#include "gdi/detail/text.h"
#include "gdi/detail/screen.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ and Clang reports address_sanitizer through __has_feature.
// Either one turns on the two leak-checker hooks below.
#define QVX_GDI_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVX_GDI_LEAK_CHECKER 1
#endif
#endif
#ifdef QVX_GDI_LEAK_CHECKER
// fontconfig keeps fonts and patterns for the whole process in memory the
// leak checker cannot follow (pointers stored as offsets), partly from Pango's
// own threads; none of it is ours. Any program that draws text links this.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
// The checker lists the suppressions it used at every exit, which reads as a
// fault on a clean run; a real leak is still reported in full.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
#endif

namespace pl::gdi {

// The realised form of a Font. It holds a Pango description sized in absolute pixels, the
// anti-alias, underline and strike-out flags taken from the LOGFONTW, a serial and the computed
// metrics. It owns desc and frees it when destroyed.
struct FontImpl {
    PangoFontDescription* desc = nullptr;
    bool antialias = false;
    bool underline = false;
    bool strikeOut = false;
    uint64_t serial = 0;  // identifies the realisation in the layout cache
    // Filled once by ComputeMetrics during Realize. Metrics and GetTextMetricsW hand out or copy
    // this very field.
    TEXTMETRICW tm{};

    ~FontImpl()
    {
        if (desc)
            pango_font_description_free(desc);
    }
};

// A Font keeps only its LOGFONTW; the Pango side is built by Realize on first use.
Font::Font(const LOGFONTW& lf) : logfont(lf) {}
Font::~Font() = default;

namespace text {
namespace {

// Metrics, Width, Advances and Draw each take this lock before they realise a font or touch the
// layout cache. So engine(), the cache and every FontImpl are only used while it is held.
std::mutex g_lock;  // Pango's font map and contexts are not thread-safe

// Builds a context on the shared map. Hinted metrics make ascent, descent and advances whole
// pixels, and rounded glyph positions keep every glyph on a pixel. The options object is copied
// into the context, so it is destroyed at once.
PangoContext* MakeContext(PangoFontMap* map, cairo_antialias_t aa, cairo_hint_style_t hint)
{
    PangoContext* ctx = pango_font_map_create_context(map);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, aa);
    cairo_font_options_set_hint_style(fo, hint);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_subpixel_order(fo, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    pango_cairo_context_set_font_options(ctx, fo);
    cairo_font_options_destroy(fo);
    pango_cairo_context_set_resolution(ctx, 96.0);
    pango_context_set_round_glyph_positions(ctx, TRUE);
    pango_context_set_base_dir(ctx, PANGO_DIRECTION_LTR);
    return ctx;
}

// Lower-cases only ASCII letters. UTF-8 bytes of other characters are all 0x80 or above, so they
// pass unchanged and a name still matches in any Latin case.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Process-wide Pango state: one font map and two contexts on it. gray serves anti-aliased fonts
// and mono all others. There is also a table from the lower-cased family name to the name as
// installed, built once from the map's family list.
class Engine {
public:
    Engine()
    {
        m_map = pango_cairo_font_map_new();
        gray = MakeContext(m_map, CAIRO_ANTIALIAS_GRAY, CAIRO_HINT_STYLE_SLIGHT);
        mono = MakeContext(m_map, CAIRO_ANTIALIAS_NONE, CAIRO_HINT_STYLE_FULL);
        PangoFontFamily** families = nullptr;
        int n = 0;
        pango_font_map_list_families(m_map, &families, &n);
        // When two installed families differ only in case, emplace keeps the first one listed.
        for (int i = 0; i < n; ++i)
            m_families.emplace(Lower(pango_font_family_get_name(families[i])), pango_font_family_get_name(families[i]));
        g_free(families);
    }

    // The installed family of that name (any case), or empty.
    std::string Installed(const std::string& name) const
    {
        auto it = m_families.find(Lower(name));
        return it == m_families.end() ? std::string() : it->second;
    }

    PangoContext* gray;
    PangoContext* mono;

private:
    PangoFontMap* m_map;
    std::unordered_map<std::string, std::string> m_families;
};

Engine& engine()
{
    static Engine* e = new Engine;  // fonts are needed until the very end
    return *e;
}

// Starts at 1 and is taken once per realised font, so no two FontImpl objects share a serial and a
// cached layout is never reused for another font.
std::atomic<uint64_t> g_serial{1};

// Wide text to UTF-8 for Pango, one code point per character so indexes map
// back; offsets[i] is where character i starts, offsets[n] the end. Control
// characters become an invisible zero-width character (they draw nothing and
// break no line), tabs a space, non-characters U+FFFD.
std::string ToUtf8(std::wstring_view text, std::vector<int>* offsets)
{
    std::string out;
    out.reserve(text.size());
    if (offsets)
        offsets->clear();
    // Each wchar_t is taken as one code point, and its offset is pushed before it is encoded. That
    // makes offsets[i] the first byte of character i.
    for (wchar_t wc : text) {
        if (offsets)
            offsets->push_back(int(out.size()));
        uint32_t c = uint32_t(wc);
        if (c == '\t')
            c = ' ';
        else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029)
            c = 0x200B;
        else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0xFFFD;
        // Standard UTF-8 by range. For example, U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then
        // 0x80|(0xE9&0x3F) = 0xA9.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    if (offsets)
        offsets->push_back(int(out.size()));
    return out;
}

// The device's interface faces are narrow sans faces: dialog templates are
// laid out in units of their average character width, and a 156-unit template
// must fit the device's 240 px (480 px at 192 DPI). The regular sans face is
// about a tenth too wide for that, so these names take its condensed cut.
bool IsDeviceInterfaceFace(const std::wstring& face)
{
    // The match is exact after ASCII lower-casing, so a name with extra spaces or a suffix does
    // not count.
    static const wchar_t* const kFaces[] = {L"ms sans serif", L"ms shell dlg", L"ms shell dlg 2", L"tahoma"};
    std::wstring lower;
    for (wchar_t c : face)
        lower += (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c;
    for (const wchar_t* f : kFaces)
        if (lower == f)
            return true;
    return false;
}

// Chooses the family to ask Pango for. An interface face that is not installed itself becomes
// DejaVu Sans with *condensed set. Otherwise an installed face is used in its installed spelling.
// Failing that, a preferred family is picked from the pitch and family bits, or a fontconfig
// generic alias when that family is absent.
std::string FamilyFor(const LOGFONTW& lf, bool* condensed)
{
    std::wstring face;
    // lfFaceName need not be terminated; reading stops at LF_FACESIZE characters.
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i)
        face += lf.lfFaceName[i];
    Engine& e = engine();
    *condensed = false;
    // An interface face that is installed under its own name skips this branch and is found below
    // like any other face.
    if (IsDeviceInterfaceFace(face) && e.Installed(ToUtf8(face, nullptr)).empty()) {
        std::string sans = e.Installed("DejaVu Sans");
        if (!sans.empty()) {
            *condensed = true;
            return sans;
        }
    }
    if (!face.empty()) {
        std::string found = e.Installed(ToUtf8(face, nullptr));
        if (!found.empty())
            return found;
    }
    // The low two bits hold the pitch and the high four the family. Pitch is tested first, so
    // FIXED_PITCH|FF_ROMAN gives the mono family, not the serif one.
    int family = lf.lfPitchAndFamily & 0xF0, pitch = lf.lfPitchAndFamily & 0x03;
    const char* preferred = "DejaVu Sans";
    const char* generic = "Sans";
    if (pitch == FIXED_PITCH || family == FF_MODERN) {
        preferred = "DejaVu Sans Mono";
        generic = "Monospace";
    } else if (family == FF_ROMAN) {
        preferred = "DejaVu Serif";
        generic = "Serif";
    }
    std::string found = e.Installed(preferred);
    return found.empty() ? generic : found;
}

// Builds a layout in the font's context with kerning and ligatures off for the whole text.
// Underline ranges are character indexes [first, last), turned into byte offsets through offsets.
// With the text "File", the range {0,1} underlines bytes 0 to 1, the "F". Empty ranges and ranges
// whose last index lies past the end are skipped. Ranges are ignored when the whole font is
// already underlined.
PangoLayout* NewLayout(const FontImpl& f, const std::string& utf8, const std::vector<int>* offsets,
                       const Ranges* underline)
{
    Engine& e = engine();
    PangoLayout* l = pango_layout_new(f.antialias ? e.gray : e.mono);
    pango_layout_set_auto_dir(l, FALSE);
    pango_layout_set_font_description(l, f.desc);
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_font_features_new("kern 0, liga 0, clig 0, calt 0"));
    if (f.underline)
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (f.strikeOut)
        pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    if (underline && offsets && !f.underline) {
        for (auto [first, last] : *underline) {
            if (first >= last || last >= offsets->size())
                continue;
            PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            a->start_index = guint((*offsets)[first]);
            a->end_index = guint((*offsets)[last]);
            pango_attr_list_insert(attrs, a);
        }
    }
    // The layout takes its own reference to the attribute list, so ours is dropped here.
    pango_layout_set_attributes(l, attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_text(l, utf8.data(), int(utf8.size()));
    return l;
}

// The logical width in whole pixels. With kerning off and positions rounded, it is the sum of the
// characters' advances.
int LayoutWidth(PangoLayout* l)
{
    PangoRectangle logical;
    pango_layout_get_pixel_extents(l, nullptr, &logical);
    return logical.width;
}

// Cell height (ascent + descent, whole pixels) of the face at em pixels.
int CellHeight(const FontImpl& f, int em)
{
    // Works on a copy, so f.desc stays unsized while Realize searches for the size.
    PangoFontDescription* d = pango_font_description_copy(f.desc);
    pango_font_description_set_absolute_size(d, double(em) * PANGO_SCALE);
    PangoFontMetrics* m = pango_context_get_metrics(f.antialias ? engine().gray : engine().mono, d, nullptr);
    int h = PANGO_PIXELS(pango_font_metrics_get_ascent(m)) + PANGO_PIXELS(pango_font_metrics_get_descent(m));
    pango_font_metrics_unref(m);
    pango_font_description_free(d);
    return h;
}

// Fills f.tm for the face at em pixels. Height and ascent come from an empty layout, and the
// average width from Pango's metrics. The maximum width and external leading come from cairo's
// extents when the font loads. The rest comes from the LOGFONTW and the screen DPI.
void ComputeMetrics(FontImpl& f, int em, const LOGFONTW& lf)
{
    TEXTMETRICW& tm = f.tm;
    // The empty layout's line is what every drawn line is positioned by.
    PangoLayout* l = NewLayout(f, std::string(), nullptr, nullptr);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(l, nullptr, &logical);
    tm.tmHeight = logical.height;
    tm.tmAscent = PANGO_PIXELS(pango_layout_get_baseline(l));
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    g_object_unref(l);
    // The part of the cell beyond the character height: a 16 px cell at em 13 gives 3. It is never
    // negative.
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - em);

    PangoContext* ctx = f.antialias ? engine().gray : engine().mono;
    PangoFontMetrics* m = pango_context_get_metrics(ctx, f.desc, nullptr);
    tm.tmAveCharWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m));
    pango_font_metrics_unref(m);

    // These defaults stand when the font cannot be loaded.
    tm.tmMaxCharWidth = tm.tmAveCharWidth;
    tm.tmExternalLeading = 0;
    if (PangoFont* pf = pango_context_load_font(ctx, f.desc)) {
        if (cairo_scaled_font_t* sf = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(pf))) {
            cairo_font_extents_t fe;
            cairo_scaled_font_extents(sf, &fe);
            tm.tmMaxCharWidth = std::max<LONG>(tm.tmAveCharWidth, LONG(std::ceil(fe.max_x_advance)));
            // The line spacing the font asks for beyond the cell, never negative.
            tm.tmExternalLeading = std::max<LONG>(0, LONG(std::lround(fe.height)) - tm.tmHeight);
        }
        g_object_unref(pf);
    }
    // Pango weights use the same 100 to 1000 scale as lfWeight, which Realize has already clamped
    // into that range.
    tm.tmWeight = pango_font_description_get_weight(f.desc);
    tm.tmOverhang = 0;
    ScreenMetrics sm = GetScreenMetrics();
    tm.tmDigitizedAspectX = sm.dpiX;
    tm.tmDigitizedAspectY = sm.dpiY;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf.lfItalic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    bool fixed = (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN;
    // As on the platform, the "fixed pitch" bit is set for variable-pitch fonts.
    tm.tmPitchAndFamily = BYTE((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | (lf.lfPitchAndFamily & 0xF0));
    tm.tmCharSet = lf.lfCharSet;
}

// Builds the FontImpl once per Font and keeps it in font.impl. Later calls return the same object,
// so the serial and metrics stay fixed for the Font's life. Callers hold g_lock.
FontImpl& Realize(Font& font)
{
    if (font.impl)
        return *font.impl;
    const LOGFONTW& lf = font.logfont;
    auto f = std::make_unique<FontImpl>();
    f->serial = g_serial++;
    // Both smoothed qualities use the grey context; every other quality draws mono.
    f->antialias = lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY;
    f->underline = lf.lfUnderline != 0;
    f->strikeOut = lf.lfStrikeOut != 0;
    f->desc = pango_font_description_new();
    bool condensed = false;
    std::string family = FamilyFor(lf, &condensed);
    pango_font_description_set_family(f->desc, family.c_str());
    if (condensed)
        pango_font_description_set_stretch(f->desc, PANGO_STRETCH_CONDENSED);
    // A weight of 0 or less means FW_NORMAL. Other values are clamped: 1500 gives 1000 and 50
    // gives 100.
    int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 100, 1000);
    pango_font_description_set_weight(f->desc, PangoWeight(weight));
    pango_font_description_set_style(f->desc, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);

    constexpr int kMaxEm = 2048;
    int em;
    // A negative height is the character height itself: -13 gives em 13. Anything below -2048 is
    // held at 2048.
    if (lf.lfHeight < 0) {
        em = lf.lfHeight < -kMaxEm ? kMaxEm : int(-lf.lfHeight);
    } else if (lf.lfHeight == 0) {
        em = ScaleFrom96(12, GetScreenMetrics().dpiY);
    } else {
        // The largest character height whose cell fits the requested height.
        int want = std::min<int>(lf.lfHeight, kMaxEm);
        int probe = CellHeight(*f, 1000);
        em = std::clamp(int(int64_t(want) * 1000 / std::max(probe, 1)), 1, kMaxEm);
        while (em > 1 && CellHeight(*f, em) > want)
            --em;
        while (em < kMaxEm && CellHeight(*f, em + 1) <= want)
            ++em;
    }
    // Whichever branch ran, the font is at least 1 px.
    em = std::max(em, 1);
    pango_font_description_set_absolute_size(f->desc, double(em) * PANGO_SCALE);
    ComputeMetrics(*f, em, lf);
    font.impl = std::move(f);
    return *font.impl;
}

// Recently used layouts: painters measure a text and then draw it, every paint.
class LayoutCache {
public:
    // layout is owned by the cache and released when the cache is cleared. offsets are the
    // per-character byte offsets from ToUtf8. width is the layout's pixel width, measured once.
    struct Entry {
        PangoLayout* layout;
        std::vector<int> offsets;
        int width;
    };

    ~LayoutCache() { Clear(); }

    // The key is the font's serial as four 16-bit units followed by the text, so the same text in
    // two fonts gives two entries. A returned Entry stays valid until a later Get empties the
    // cache or the cache is destroyed.
    const Entry& Get(const FontImpl& f, std::wstring_view text)
    {
        std::wstring key;
        key.reserve(text.size() + 4);
        for (int i = 0; i < 4; ++i)
            key += wchar_t((f.serial >> (16 * i)) & 0xFFFF);
        key.append(text);
        auto it = m_map.find(key);
        if (it != m_map.end())
            return it->second;
        // At 512 entries the whole cache is emptied at once rather than evicting one entry.
        if (m_map.size() >= 512)
            Clear();
        Entry e;
        std::string utf8 = ToUtf8(text, &e.offsets);
        e.layout = NewLayout(f, utf8, &e.offsets, nullptr);
        e.width = LayoutWidth(e.layout);
        return m_map.emplace(std::move(key), std::move(e)).first->second;
    }

private:
    void Clear()
    {
        for (auto& [k, e] : m_map)
            g_object_unref(e.layout);
        m_map.clear();
    }

    std::unordered_map<std::wstring, Entry> m_map;
};

LayoutCache& cache()
{
    static LayoutCache* c = new LayoutCache;
    return *c;
}


// sx and sy are the cell's top-left in surface pixels. An empty clip list shows nothing, so
// nothing is drawn. Example: with tmAscent 12 and a layout baseline of 14 (a taller fallback
// face), drawing starts at sy-2, so the baseline still lands at sy+12.
void Show(DC& dc, const FontImpl& f, PangoLayout* l, int sx, int sy, const ClipList& clip, COLORREF color)
{
    if (clip.empty())
        return;
    cairo_t* cr = cairo_create(dc.Target());
    cairo_new_path(cr);
    for (const RECT& r : clip)
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
    // Baseline at tmAscent below the cell top, whatever fallback fonts the
    // text needed.
    int baseline = PANGO_PIXELS(pango_layout_get_baseline(l));
    cairo_move_to(cr, sx, sy + f.tm.tmAscent - baseline);
    pango_cairo_show_layout(cr, l);
    cairo_destroy(cr);
}

}  // namespace

// The reference points into the Font's FontImpl and stays valid as long as the Font.
const TEXTMETRICW& Metrics(Font& font)
{
    std::lock_guard guard(g_lock);
    return Realize(font).tm;
}

int Width(Font& font, std::wstring_view text)
{
    std::lock_guard guard(g_lock);
    return cache().Get(Realize(font), text).width;
}

// out[i] is the x where character i ends, taken as where character i+1 starts; the last entry is
// the layout width. The running maximum keeps the values non-decreasing. For "ab" with advances 7
// and 8, out is {7, 15}. Empty text gives an empty out.
void Advances(Font& font, std::wstring_view text, std::vector<int>& out)
{
    std::lock_guard guard(g_lock);
    const auto& e = cache().Get(Realize(font), text);
    out.resize(text.size());
    int prev = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int x = e.width;
        if (i + 1 < text.size()) {
            PangoRectangle pos;
            pango_layout_index_to_pos(e.layout, e.offsets[i + 1], &pos);
            x = PANGO_PIXELS(pos.x);
        }
        prev = std::max(prev, x);
        out[i] = prev;
    }
}

void Draw(DC& dc, Font& font, int sx, int sy, std::wstring_view text, const ClipList& clip, COLORREF color,
          const Ranges* underline)
{
    std::lock_guard guard(g_lock);
    FontImpl& f = Realize(font);
    // Cache keys do not include underline ranges, so text with ranges gets a throwaway layout that
    // is released after drawing.
    if (underline && !underline->empty()) {
        std::vector<int> offsets;
        std::string utf8 = ToUtf8(text, &offsets);
        PangoLayout* l = NewLayout(f, utf8, &offsets, underline);
        Show(dc, f, l, sx, sy, clip, color);
        g_object_unref(l);
        return;
    }
    Show(dc, f, cache().Get(f, text).layout, sx, sy, clip, color);
}

}  // namespace text
}  // namespace pl::gdi

// ---------------------------------------------------------------------------
// Public API

using namespace pl::gdi;

// A null pointer sets ERROR_INVALID_PARAMETER. The copy's last face slot is zeroed, so the stored
// face name is always terminated.
HFONT CreateFontIndirectW(const LOGFONTW* lplf)
{
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LOGFONTW lf = *lplf;
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(AddObject(std::make_shared<Font>(lf)));
}

// The face is truncated to LF_FACESIZE-1 characters. A null face leaves the name empty, and
// FamilyFor then chooses by the pitch and family bits.
HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName)
{
    LOGFONTW lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = BYTE(bItalic ? 1 : 0);
    lf.lfUnderline = BYTE(bUnderline ? 1 : 0);
    lf.lfStrikeOut = BYTE(bStrikeOut ? 1 : 0);
    lf.lfCharSet = BYTE(iCharSet);
    lf.lfOutPrecision = BYTE(iOutPrecision);
    lf.lfClipPrecision = BYTE(iClipPrecision);
    lf.lfQuality = BYTE(iQuality);
    lf.lfPitchAndFamily = BYTE(iPitchAndFamily);
    for (int i = 0; pszFaceName && i < LF_FACESIZE - 1 && pszFaceName[i]; ++i)
        lf.lfFaceName[i] = pszFaceName[i];
    return CreateFontIndirectW(&lf);
}

namespace {

// A negative count, or a positive count with a null string, is rejected. A zero count with a null
// string is accepted as empty text.
bool TextArgs(LPCWSTR s, int64_t c)
{
    if (c < 0 || (c > 0 && !s)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

}  // namespace

// The reference point is x,y, or the current position under TA_UPDATECP. It is moved by the text
// width and the alignment to the cell's top-left. After that come the optional rectangle fill, the
// opaque background and the text, all inside the DC's clip.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                 const INT* lpDx)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (!TextArgs(lpString, c))
        return FALSE;
    std::wstring_view str(lpString ? lpString : L"", c);
    Font& font = *dc->st.font.get();
    const TEXTMETRICW& tm = text::Metrics(font);

    // With lpDx the width is the sum of the given advances, so {5, 6, 7} gives 18. Without it, the
    // width is measured.
    int64_t width = 0;
    if (lpDx) {
        for (UINT i = 0; i < c; ++i)
            width += lpDx[i];
    } else {
        width = text::Width(font, str);
    }

    const UINT align = dc->st.textAlign;
    int64_t rx = x, ry = y;
    if (align & TA_UPDATECP) {
        rx = dc->st.curPos.x;
        ry = dc->st.curPos.y;
    }
    int64_t left = rx;
    // Masking with TA_CENTER picks out the horizontal alignment. For width 40 at x 100, TA_RIGHT
    // starts the text at 60 and TA_CENTER at 80.
    switch (align & TA_CENTER) {
    case TA_RIGHT: left = rx - width; break;
    case TA_CENTER: left = rx - width / 2; break;
    default: break;
    }
    int64_t top = ry;
    // The text starts at the reference y by default. TA_BOTTOM raises it by the cell height and
    // TA_BASELINE by the ascent.
    switch (align & TA_BASELINE) {
    case TA_BOTTOM: top = ry - tm.tmHeight; break;
    case TA_BASELINE: top = ry - tm.tmAscent; break;
    default: break;
    }
    // Left-aligned text moves the current position right by its width and right-aligned text moves
    // it left. Centred text leaves it where it is. The result is clamped into the LONG range.
    if (align & TA_UPDATECP) {
        if ((align & TA_CENTER) == TA_LEFT)
            dc->st.curPos.x = LONG(std::clamp<int64_t>(rx + width, INT_MIN, INT_MAX));
        else if ((align & TA_CENTER) == TA_RIGHT)
            dc->st.curPos.x = LONG(std::clamp<int64_t>(rx - width, INT_MIN, INT_MAX));
    }

    ClipList clip = dc->Clip();
    // lprect is in logical coordinates and goes through SurfRect. ETO_OPAQUE fills it with the
    // background colour, inside the clip, before any text. ETO_CLIPPED narrows every clip
    // rectangle to its overlap with it, and overlaps that come out empty are dropped.
    if (lprect) {
        RECT box = dc->SurfRect(*lprect);
        if (options & ETO_OPAQUE) {
            Pixels px = dc->BeginPixels();
            FillSolid(px, clip, box, PixelFromColor(dc->st.bkColor));
            dc->EndPixels();
        }
        if (options & ETO_CLIPPED) {
            ClipList narrowed;
            for (const RECT& r : clip) {
                RECT q = Intersect(r, box);
                if (!RectEmpty(q))
                    narrowed.push_back(q);
            }
            clip.swap(narrowed);
        }
    }
    int sx = dc->SurfX(left), sy = dc->SurfY(top);
    // The OPAQUE background mode fills the text's cell, width by tmHeight, even when ETO_OPAQUE
    // was not given.
    if (dc->st.bkMode == OPAQUE && width > 0) {
        Pixels px = dc->BeginPixels();
        FillSolid(px, clip, RECT{sx, sy, LONG(std::min<int64_t>(int64_t(sx) + width, INT_MAX)), sy + tm.tmHeight},
                  PixelFromColor(dc->st.bkColor));
        dc->EndPixels();
    }
    if (str.empty())
        return TRUE;
    // With lpDx, each character is drawn alone at the running sum of the earlier advances. The
    // position is clamped to half the int range.
    if (lpDx) {
        int64_t pos = sx;
        for (UINT i = 0; i < c; ++i) {
            text::Draw(*dc, font, int(std::clamp<int64_t>(pos, INT_MIN / 2, INT_MAX / 2)), sy, str.substr(i, 1), clip,
                       dc->st.textColor);
            pos += lpDx[i];
        }
    } else {
        text::Draw(*dc, font, sx, sy, str, clip, dc->st.textColor);
    }
    return TRUE;
}

// The signed count is checked before it is cast, so a negative count fails with
// ERROR_INVALID_PARAMETER.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c)
{
    if (!TextArgs(lpString, c))
        return FALSE;
    return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, UINT(c), nullptr);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (!TextArgs(lpString, c) || !psizl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Font& font = *dc->st.font.get();
    psizl->cx = text::Width(font, std::wstring_view(lpString ? lpString : L"", size_t(c)));
    psizl->cy = text::Metrics(font).tmHeight;
    return TRUE;
}

// adv holds cumulative ends of the characters. lpnFit counts the leading characters whose end is
// within nMaxExtent: ends {7, 15, 22} with a limit of 16 give 2. lpnDx receives the same
// cumulative values.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit, LPINT lpnDx,
                           LPSIZE lpSize)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (!TextArgs(lpszString, cchString) || !lpSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Font& font = *dc->st.font.get();
    std::wstring_view str(lpszString ? lpszString : L"", size_t(cchString));
    std::vector<int> adv;
    text::Advances(font, str, adv);
    if (lpnFit) {
        int fit = 0;
        while (fit < cchString && adv[size_t(fit)] <= nMaxExtent)
            ++fit;
        *lpnFit = fit;
    }
    if (lpnDx)
        for (int i = 0; i < cchString; ++i)
            lpnDx[i] = adv[size_t(i)];
    lpSize->cx = adv.empty() ? 0 : adv.back();
    lpSize->cy = text::Metrics(font).tmHeight;
    return TRUE;
}

// Copies the current font's metrics out.
BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm)
{
    auto dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (!lptm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lptm = text::Metrics(*dc->st.font.get());
    return TRUE;
}
