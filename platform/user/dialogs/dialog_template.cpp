// Reading DLGTEMPLATE / DLGTEMPLATEEX bytes. Every read is bounds-checked: a
// template handed in through CreateDialogIndirect has no size, and the
// parser is also fed arbitrary bytes by its fuzz target.
#include "user/detail/dialog_template.h"

#include "text/detail/utf.h"

#include <algorithm>

namespace pl::user {
namespace {

class Reader {
public:
    Reader(const BYTE* p, size_t n) : m_p(p), m_n(n) {}

    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }
    size_t remaining() const { return m_pos < m_n ? m_n - m_pos : 0; }

    WORD U16()
    {
        if (!Need(2))
            return 0;
        WORD v = static_cast<WORD>(m_p[m_pos] | (m_p[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    DWORD U32()
    {
        DWORD lo = U16();
        DWORD hi = U16();
        return lo | (hi << 16);
    }
    BYTE U8()
    {
        if (!Need(1))
            return 0;
        return m_p[m_pos++];
    }
    // A zero-terminated UTF-16 text.
    std::wstring Text()
    {
        size_t start = m_pos;
        for (;;) {
            if (!Need(2))
                return {};
            WORD c = U16();
            if (c == 0)
                break;
        }
        std::string_view bytes(reinterpret_cast<const char*>(m_p + start), m_pos - start - 2);
        return WideFromUtf16LE(bytes);
    }
    SzOrOrd TextOrOrdinal()
    {
        SzOrOrd v;
        if (!Need(2))
            return v;
        WORD first = static_cast<WORD>(m_p[m_pos] | (m_p[m_pos + 1] << 8));
        if (first == 0) {
            m_pos += 2;
        } else if (first == 0xFFFF) {
            m_pos += 2;
            v.kind = SzOrOrd::Kind::Ordinal;
            v.ordinal = U16();
        } else {
            v.kind = SzOrOrd::Kind::Text;
            v.text = Text();
        }
        return v;
    }
    void Bytes(std::vector<BYTE>& out, size_t n)
    {
        if (!Need(n))
            return;
        out.assign(m_p + m_pos, m_p + m_pos + n);
        m_pos += n;
    }
    void Align4()
    {
        size_t to = (m_pos + 3) & ~size_t(3);
        // The last item needs no padding after it, so running out here is fine.
        m_pos = to <= m_n ? to : m_n;
    }

private:
    bool Need(size_t n)
    {
        if (!m_ok || n > m_n - m_pos) {
            m_ok = false;
            return false;
        }
        return true;
    }

    const BYTE* m_p;
    size_t m_n;
    size_t m_pos = 0;
    bool m_ok = true;
};

}  // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const void* data, size_t size)
{
    if (!data)
        return std::nullopt;
    Reader r(static_cast<const BYTE*>(data), size);
    DialogTemplate t;
    WORD first = r.U16();
    WORD second = r.U16();
    WORD count;
    if (first == 1 && second == 0xFFFF) {
        t.extended = true;
        t.helpId = r.U32();
        t.exStyle = r.U32();
        t.style = r.U32();
    } else {
        t.style = first | (DWORD(second) << 16);
        t.exStyle = r.U32();
    }
    count = r.U16();
    t.x = static_cast<short>(r.U16());
    t.y = static_cast<short>(r.U16());
    t.cx = static_cast<short>(r.U16());
    t.cy = static_cast<short>(r.U16());
    t.menu = r.TextOrOrdinal();
    t.cls = r.TextOrOrdinal();
    t.caption = r.Text();
    if (t.style & DS_SETFONT) {
        t.hasFont = true;
        t.pointSize = r.U16();
        if (t.extended) {
            t.weight = r.U16();
            t.italic = r.U8() != 0;
            t.charset = r.U8();
        }
        t.face = r.Text();
    }
    if (!r.ok())
        return std::nullopt;

    // The count is the template's claim; reserve only what the remaining bytes
    // could hold (an item takes at least 24 bytes: its fixed part, an ordinal or
    // empty class and title, and the creation-data size).
    t.items.reserve(std::min<size_t>(count, r.remaining() / 24));
    for (WORD i = 0; i < count; ++i) {
        r.Align4();
        DialogItemTemplate it;
        if (t.extended) {
            it.helpId = r.U32();
            it.exStyle = r.U32();
            it.style = r.U32();
        } else {
            it.style = r.U32();
            it.exStyle = r.U32();
        }
        it.x = static_cast<short>(r.U16());
        it.y = static_cast<short>(r.U16());
        it.cx = static_cast<short>(r.U16());
        it.cy = static_cast<short>(r.U16());
        it.id = t.extended ? r.U32() : r.U16();
        it.cls = r.TextOrOrdinal();
        it.text = r.TextOrOrdinal();
        WORD extra = r.U16();
        if (extra) {
            // The extended form counts only the data; the plain one counts the
            // count word as well.
            size_t n = t.extended ? extra : (extra >= 2 ? extra - 2u : 0u);
            r.Bytes(it.creationData, n);
        }
        if (!r.ok())
            return std::nullopt;
        t.items.push_back(std::move(it));
    }
    return t;
}

std::wstring PredefinedClassName(WORD atom)
{
    switch (atom) {
    case 0x80: return L"BUTTON";
    case 0x81: return L"EDIT";
    case 0x82: return L"STATIC";
    case 0x83: return L"LISTBOX";
    case 0x84: return L"SCROLLBAR";
    case 0x85: return L"COMBOBOX";
    default: return {};
    }
}

}  // namespace pl::user
