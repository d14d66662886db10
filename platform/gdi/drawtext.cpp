// DrawTextW: lines, word breaks, alignment, ellipsis and prefixes on top of
// the measured text runs.
#include "gdi/detail/text.h"

#include <algorithm>
#include <climits>
#include <cwchar>

using namespace pl::gdi;

namespace {

// One output line: its text after prefix removal and wrapping, underline ranges counted from the
// start of that text, and a width that stays 0 until the measuring pass fills it in before
// CALCRECT or drawing use it.
struct Line {
    std::wstring text;
    text::Ranges underline;
    int width = 0;
};

// Removes the '&' prefixes: "&&" is one '&', "&x" underlines x.
void StripPrefixes(std::wstring_view in, bool hide, std::wstring& out, std::vector<bool>& marked)
{
    // out and marked grow in step, so marked[i] says whether out[i] is underlined. A lone '&' at
    // the very end is dropped. Example: "a&&b&c" gives out "a&bc" and marked {false, false, false,
    // true}. With hide set, the prefixed character is kept but not marked.
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == L'&') {
            if (i + 1 >= in.size())
                break;
            ++i;
            if (in[i] != L'&') {
                out += in[i];
                marked.push_back(!hide);
                continue;
            }
        }
        out += in[i];
        marked.push_back(false);
    }
}

// Yields one single-character range per marked position, relative to from, so the ranges index the
// line's own text. Neighbouring marks are not merged. from + len must not exceed marked.size().
text::Ranges RangesOf(const std::vector<bool>& marked, size_t from, size_t len)
{
    text::Ranges r;
    for (size_t i = 0; i < len; ++i)
        if (marked[from + i])
            r.emplace_back(i, i + 1);
    return r;
}

}  // namespace

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
    // An unknown hdc returns 0 before any parameter check, so this path sets no last error here.
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    if (!lprc || cchText < -1 || (!lpchText && cchText != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A count of -1 means the text ends at its terminator. Null text is allowed only with a count
    // of 0, and it becomes an empty view.
    size_t length = cchText == -1 ? std::wcslen(lpchText) : size_t(cchText);
    std::wstring_view src(lpchText ? lpchText : L"", length);
    Font& font = *dc->st.font.get();
    const TEXTMETRICW& tm = text::Metrics(font);
    // Lines are stepped by lineHeight, but an opaque background only covers tmHeight of each line.
    const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    const bool single = format & DT_SINGLELINE;

    // Empty text draws nothing and returns 0. CALCRECT gives zero width, and one line of height in
    // single-line mode but none otherwise.
    if (src.empty()) {
        if (format & DT_CALCRECT) {
            lprc->right = lprc->left;
            lprc->bottom = lprc->top + (single ? lineHeight : 0);
        }
        return 0;
    }

    std::wstring disp;
    std::vector<bool> marked;
    if (format & DT_NOPREFIX) {
        disp.assign(src);
        marked.assign(disp.size(), false);
    } else {
        // marked has the same size as disp on both paths, which RangesOf relies on.
        StripPrefixes(src, format & DT_HIDEPREFIX, disp, marked);
    }

    // Paragraphs: [start, end) of disp.
    std::vector<std::pair<size_t, size_t>> paras;
    if (single) {
        paras.emplace_back(0, disp.size());
    } else {
        size_t start = 0;
        // "\n", "\r" and "\r\n" each end a paragraph, and "\r\n" counts once. Example: "a\r\nb\n"
        // gives [0,1), [3,4) and [5,5), and the empty last one is popped below.
        for (size_t i = 0; i <= disp.size(); ++i) {
            if (i == disp.size() || disp[i] == L'\n' || disp[i] == L'\r') {
                paras.emplace_back(start, i);
                if (i < disp.size() && disp[i] == L'\r' && i + 1 < disp.size() && disp[i + 1] == L'\n')
                    ++i;
                start = i + 1;
            }
        }
        // A final line break ends the last line; it does not start a new one.
        if (paras.size() > 1 && paras.back().first == disp.size())
            paras.pop_back();
    }

    // Computed in 64 bits so right - left cannot overflow. It is negative for an inverted
    // rectangle, and then no character fits.
    const int64_t avail = int64_t(lprc->right) - lprc->left;
    const bool wrap = (format & DT_WORDBREAK) && !single;
    std::vector<Line> lines;
    std::vector<int> adv;
    for (auto [pstart, pend] : paras) {
        std::wstring_view para(disp.data() + pstart, pend - pstart);
        if (!wrap) {
            // Without word breaks a paragraph stays one line however wide it is. DT_END_ELLIPSIS
            // can still shorten it below.
            lines.push_back(Line{std::wstring(para), RangesOf(marked, pstart, para.size())});
            continue;
        }
        if (para.empty()) {
            lines.push_back(Line{});
            continue;
        }
        // Advances are additive (no kerning), so one measure serves every line.
        text::Advances(font, para, adv);
        // Prefix sums: the width of [from, to) is adv[to-1] - adv[from-1]. Example: with adv {5,
        // 11, 18}, widthOf(1, 3) = 18 - 5 = 13.
        auto widthOf = [&](size_t from, size_t to) {  // [from, to)
            if (to <= from)
                return 0;
            return adv[to - 1] - (from ? adv[from - 1] : 0);
        };
        size_t pos = 0;
        while (pos < para.size()) {
            size_t fit = 0;  // characters from pos that fit
            // fit grows one character at a time and ends at the longest run from pos that is no
            // wider than avail.
            while (pos + fit < para.size() && widthOf(pos, pos + fit + 1) <= avail)
                ++fit;
            size_t end, next;
            if (pos + fit == para.size()) {
                end = next = para.size();
            } else {
                size_t brk = std::wstring_view::npos;
                // The search starts at the first character that did not fit, so a space just past
                // the fitting run still counts. j > pos keeps a space at pos from being a break.
                // Example: "ab cd" with 4 characters fitting: j = 4 and j = 3 fail, j = 2 is a
                // space, so the line is "ab".
                for (size_t j = pos + fit; j > pos; --j)
                    if (para[j] == L' ') {
                        brk = j;
                        break;
                    }
                if (brk != std::wstring_view::npos) {
                    end = brk;
                    next = brk;
                } else {
                    // A word wider than the line is broken between characters.
                    end = next = pos + std::max<size_t>(fit, 1);
                }
            }
            // Trailing spaces are trimmed before the line is stored, and they do not count towards
            // its width.
            while (end > pos && para[end - 1] == L' ')
                --end;
            lines.push_back(Line{std::wstring(para.substr(pos, end - pos)), RangesOf(marked, pstart + pos, end - pos)});
            // Spaces at a break are skipped, so the next line never starts with them.
            while (next < para.size() && para[next] == L' ')
                ++next;
            pos = next;
        }
    }

    for (Line& line : lines) {
        line.width = text::Width(font, line.text);
        // Keeps the longest prefix whose advance plus the width of the dots fits, which may be no
        // characters at all. Example: avail 40, dots 9, adv {10, 20, 30, 40}: keep = 3, since 30 +
        // 9 <= 40 but 40 + 9 > 40. Underlines past keep are dropped, and the width is measured
        // again.
        if ((format & DT_END_ELLIPSIS) && line.width > avail) {
            static const std::wstring_view kDots = L"...";
            int dots = text::Width(font, kDots);
            text::Advances(font, line.text, adv);
            size_t keep = 0;
            while (keep < line.text.size() && int64_t(adv[keep]) + dots <= avail)
                ++keep;
            line.text.resize(keep);
            line.text += kDots;
            std::erase_if(line.underline, [&](const auto& r) { return r.second > keep; });
            line.width = text::Width(font, line.text);
        }
    }

    // The height of all lines, capped at INT_MAX.
    const int total = int(std::min<int64_t>(int64_t(lines.size()) * lineHeight, INT_MAX));
    if (format & DT_CALCRECT) {
        int maxWidth = 0;
        for (const Line& line : lines)
            maxWidth = std::max(maxWidth, line.width);
        // CALCRECT leaves left and top alone, sets right from the widest line and bottom from the
        // total height, and returns without drawing.
        lprc->right = LONG(std::clamp<int64_t>(int64_t(lprc->left) + maxWidth, INT_MIN, INT_MAX));
        lprc->bottom = LONG(std::clamp<int64_t>(int64_t(lprc->top) + total, INT_MIN, INT_MAX));
        return total;
    }

    int64_t y = lprc->top;
    // Vertical alignment applies only to single lines. The centring offset goes negative when the
    // rectangle is shorter than a line.
    if (single && (format & DT_VCENTER))
        y = lprc->top + (int64_t(lprc->bottom) - lprc->top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        y = int64_t(lprc->bottom) - lineHeight;
    const int64_t firstY = y;

    // Unless DT_NOCLIP is set, the clip is cut down to the rectangle in surface coordinates. Parts
    // left empty are dropped.
    ClipList clip = dc->Clip();
    if (!(format & DT_NOCLIP)) {
        RECT box = dc->SurfRect(*lprc);
        ClipList narrowed;
        for (const RECT& r : clip) {
            RECT q = Intersect(r, box);
            if (!RectEmpty(q))
                narrowed.push_back(q);
        }
        clip.swap(narrowed);
    }
    // In OPAQUE mode only each line's own cell (width by tmHeight) gets the background, not the
    // whole rectangle.
    const bool opaque = dc->st.bkMode == OPAQUE;
    for (const Line& line : lines) {
        int64_t x = lprc->left;
        // Each line is aligned on its own from avail and its measured width. Centring truncates
        // towards zero.
        if (format & DT_CENTER)
            x = lprc->left + (avail - line.width) / 2;
        else if (format & DT_RIGHT)
            x = int64_t(lprc->right) - line.width;
        int sx = dc->SurfX(x), sy = dc->SurfY(y);
        if (opaque && line.width > 0) {
            Pixels px = dc->BeginPixels();
            FillSolid(px, clip, RECT{sx, sy, sx + line.width, sy + tm.tmHeight}, PixelFromColor(dc->st.bkColor));
            dc->EndPixels();
        }
        if (!line.text.empty())
            text::Draw(*dc, font, sx, sy, line.text, clip, dc->st.textColor, &line.underline);
        y += lineHeight;
    }
    // For a vertically placed single line, the result runs from the top of the rectangle to the
    // bottom of the text. Example: top 0, bottom 30, lineHeight 16 gives y = 7 and a result of 23.
    int64_t result = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? firstY - lprc->top + total : total;
    return int(std::clamp<int64_t>(result, INT_MIN, INT_MAX));
}
