/*
 * Keeps a hive as a tree of keys and reads and writes its text form. Each key holds its sub-keys
 * in a map keyed by the folded name, so lookups ignore case and the sub-keys come out in
 * folded-name order. Its values sit in a vector kept in creation order and are searched linearly
 * with folded comparisons. SerializeHive walks the tree depth-first and writes one section per
 * key, building the escaped path in place. ParseHive goes the other way line by line: a section
 * header chooses the current key, creating it and the keys above it, and each value line after it
 * is stored in that key.
 */
#include "registry/detail/hive.h"

#include "text/detail/fold.h"
#include "text/detail/utf.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace pl::reg {

// Folds one code unit at a time, so the result always has the same length as the input.
std::wstring FoldName(std::wstring_view name)
{
    std::wstring out(name);
    for (wchar_t& c : out)
        c = pl::ToUpper(c);
    return out;
}

// Text counts its UTF-16 units plus one terminator, at two bytes each. "ab" gives (2+1)*2 = 6, and
// multi text "a\0b\0" gives 10, which includes the list's final NUL.
DWORD Value::ReportedSize() const
{
    if (isText)
        return static_cast<DWORD>((pl::Utf16Length(text) + 1) * 2);
    return static_cast<DWORD>(bytes.size());
}

// ---------------------------------------------------------------------------
// The tree

Key* Key::Find(std::wstring_view n) const
{
    auto it = subkeys.find(FoldName(n));
    return it == subkeys.end() ? nullptr : it->second.get();
}

Key& Key::Ensure(std::wstring_view n, bool* created)
{
    // try_emplace leaves a null pointer on insertion, and the node is built only then. An existing
    // key keeps the case it was created with: Ensure("foo") after Ensure("Foo") returns the key
    // named "Foo".
    auto [it, inserted] = subkeys.try_emplace(FoldName(n));
    if (inserted) {
        it->second = std::make_unique<Key>();
        it->second->name = std::wstring(n);
    }
    if (created)
        *created = inserted;
    return *it->second;
}

const Value* Key::FindValue(std::wstring_view n) const
{
    // Folds every stored name on each call, so a lookup costs time in proportion to the number of
    // values.
    const std::wstring folded = FoldName(n);
    for (const auto& [name, value] : values)
        if (FoldName(name) == folded)
            return &value;
    return nullptr;
}

void Key::SetValue(std::wstring_view n, Value v)
{
    const std::wstring folded = FoldName(n);
    // A match keeps its position and its first spelling; only the data is replaced.
    for (auto& [name, value] : values) {
        if (FoldName(name) == folded) {
            value = std::move(v);
            return;
        }
    }
    values.emplace_back(std::wstring(n), std::move(v));
}

bool Key::EraseValue(std::wstring_view n)
{
    const std::wstring folded = FoldName(n);
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const auto& entry) { return FoldName(entry.first) == folded; });
    if (it == values.end())
        return false;
    // erase keeps the remaining values in creation order, which enumeration by index relies on.
    values.erase(it);
    return true;
}

bool Key::EraseSubkey(std::wstring_view n)
{
    return subkeys.erase(FoldName(n)) != 0;
}

Key* FindPath(Key& root, const std::vector<std::wstring>& path)
{
    // An empty path yields the root itself.
    Key* k = &root;
    for (const auto& part : path) {
        k = k->Find(part);
        if (!k)
            return nullptr;
    }
    return k;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

bool IsScalar(wchar_t w)
{
    auto c = static_cast<uint32_t>(w);
    // Surrogate code units, and values above 0x10FFFF where wchar_t is 32 bits, fail this test.
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

void AppendHexEscape(std::string& out, const char* lead, wchar_t c)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%s{%x}", lead, static_cast<unsigned>(static_cast<uint32_t>(c)));
    out += buf;
}

void AppendQuoted(std::string& out, std::wstring_view text)
{
    out.push_back('"');
    for (wchar_t c : text) {
        switch (c) {
        case L'\\': out += "\\\\"; break;
        case L'"': out += "\\\""; break;
        case L'\n': out += "\\n"; break;
        case L'\r': out += "\\r"; break;
        case L'\t': out += "\\t"; break;
        default:
            if (static_cast<uint32_t>(c) < 0x20 || c == 0x7F || !IsScalar(c))
                AppendHexEscape(out, "\\u", c);
            else
                pl::AppendUtf8(out, static_cast<char32_t>(c));
        }
    }
    out.push_back('"');
}

void AppendKeyName(std::string& out, std::wstring_view name)
{
    for (wchar_t c : name) {
        // '%' is escaped because it starts an escape here, and '[' and ']' because they delimit
        // the section header.
        if (c == L'%' || c == L'[' || c == L']' || static_cast<uint32_t>(c) < 0x20 || c == 0x7F || !IsScalar(c))
            AppendHexEscape(out, "%", c);
        else
            pl::AppendUtf8(out, static_cast<char32_t>(c));
    }
}

void AppendHexBytes(std::string& out, const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    // Each byte becomes two lowercase digits, joined by commas with none after the last. Empty
    // data writes nothing after the prefix.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            out.push_back(',');
        auto b = static_cast<unsigned char>(bytes[i]);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
}

void AppendValue(std::string& out, const std::wstring& name, const Value& v)
{
    // The empty name is written as @, which ParseValue reads back as the empty name.
    if (name.empty())
        out.push_back('@');
    else
        AppendQuoted(out, name);
    out.push_back('=');
    if (v.isText) {
        if (v.type == 2)
            out += "expand:";
        if (v.type == 7) {
            out += "multi:";
            std::size_t start = 0;
            bool first = true;
            // Splits the text at its NULs and skips empty pieces: "a\0b\0" becomes multi:"a","b".
            // Empty text leaves a bare "multi:", which reads back as empty text.
            while (start < v.text.size()) {
                std::size_t end = v.text.find(L'\0', start);
                if (end == std::wstring::npos)
                    end = v.text.size();
                if (end > start) {
                    if (!first)
                        out.push_back(',');
                    AppendQuoted(out, std::wstring_view(v.text).substr(start, end - start));
                    first = false;
                }
                start = end + 1;
            }
        } else {
            AppendQuoted(out, v.text);
        }
    } else if (v.type == 4 && v.bytes.size() == 4) {
        uint32_t d = 0;
        // Reads the bytes as little-endian: 0b,00,00,00 gives 0x0000000b, written as
        // dword:0000000b.
        for (int i = 3; i >= 0; --i)
            d = (d << 8) | static_cast<unsigned char>(v.bytes[static_cast<std::size_t>(i)]);
        char buf[24];
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(d));
        out += buf;
    } else {
        if (v.type == 3) {
            out += "hex:";
        } else {
            char buf[24];
            // The type goes out in hex without padding, so type 11 becomes "hex(b):".
            std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
            out += buf;
        }
        AppendHexBytes(out, v.bytes);
    }
    out.push_back('\n');
}

void AppendKey(std::string& out, const Key& k, std::string& path, bool isRoot)
{
    // The root gets a section only when it holds values. Every other key always gets one, so empty
    // keys survive a round trip.
    if (!isRoot || !k.values.empty()) {
        out += '[';
        out += path;
        out += "]\n";
        for (const auto& [name, value] : k.values)
            AppendValue(out, name, value);
        out.push_back('\n');
    }
    for (const auto& [folded, sub] : k.subkeys) {
        // The path is grown in place for each child and then cut back to the mark, so siblings
        // start from their parent's path. Children of the root get no leading backslash.
        const std::size_t mark = path.size();
        if (!isRoot)
            path.push_back('\\');
        AppendKeyName(path, sub->name);
        AppendKey(out, *sub, path, false);
        path.resize(mark);
    }
}

}  // namespace

std::string SerializeHive(const Key& root, std::string_view title)
{
    // The title lines begin with ';', so ParseHive skips them as comments.
    std::string out = "; Quorvelix registry: ";
    out += title;
    out += "\n; Written by the program; keep it UTF-8 when editing by hand.\n\n";
    std::string path;
    AppendKey(out, root, path, true);
    return out;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// A cursor over one trimmed line. Eat and Peek move it only on a match. A failed Quoted leaves it
// in the middle of the string, and callers then reject the whole line.
class LineParser {
public:
    explicit LineParser(std::string_view s) : m_s(s) {}

    bool AtEnd() const { return m_i >= m_s.size(); }
    void SkipBlanks()
    {
        while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t'))
            ++m_i;
    }
    bool Eat(std::string_view word)
    {
        if (m_s.substr(m_i, word.size()) != word)
            return false;
        m_i += word.size();
        return true;
    }
    bool Peek(char c) const { return m_i < m_s.size() && m_s[m_i] == c; }

    // Up to maxDigits hex digits (at least one) as a 32-bit number.
    bool Hex(std::size_t maxDigits, uint32_t* out)
    {
        uint32_t v = 0;
        std::size_t n = 0;
        // The digit limit keeps the value inside 32 bits. With a limit of 2, "1ff" yields 0x1f and
        // leaves the final 'f' unread.
        while (m_i < m_s.size() && n < maxDigits) {
            int d = HexDigit(m_s[m_i]);
            if (d < 0)
                break;
            v = (v << 4) | static_cast<uint32_t>(d);
            ++m_i;
            ++n;
        }
        *out = v;
        return n > 0;
    }

    // A quoted string, the opening quote next.
    bool Quoted(std::wstring* out)
    {
        if (!Eat("\""))
            return false;
        out->clear();
        std::size_t run = m_i;  // start of the plain UTF-8 run not yet decoded
        while (m_i < m_s.size()) {
            char c = m_s[m_i];
            if (c != '"' && c != '\\') {
                ++m_i;
                continue;
            }
            *out += pl::WideFromUtf8(m_s.substr(run, m_i - run));
            // Checks everything decoded so far, which catches a NUL that came from decoding the
            // raw text.
            if (out->find(L'\0') != std::wstring::npos)
                return false;  // names and texts never hold NUL (it would end them)
            ++m_i;
            if (c == '"') {
                return true;
            }
            if (m_i >= m_s.size())
                return false;
            char e = m_s[m_i++];
            switch (e) {
            case '\\': out->push_back(L'\\'); break;
            case '"': out->push_back(L'"'); break;
            case 'n': out->push_back(L'\n'); break;
            case 'r': out->push_back(L'\r'); break;
            case 't': out->push_back(L'\t'); break;
            case 'u': {
                wchar_t w;
                if (!BracedChar(&w))
                    return false;
                out->push_back(w);
                break;
            }
            default: return false;
            }
            run = m_i;
        }
        return false;  // no closing quote
    }

    // "{hex}" naming one WCHAR other than NUL.
    bool BracedChar(wchar_t* out)
    {
        uint32_t v;
        if (!Eat("{") || !Hex(8, &v) || !Eat("}") || v == 0)
            return false;
        *out = static_cast<wchar_t>(v);
        return true;
    }

    // Comma-separated bytes of one or two hex digits each, possibly none.
    bool HexBytes(std::string* out)
    {
        SkipBlanks();
        // "hex:" with nothing after it means zero bytes. A trailing comma makes the next Hex fail,
        // so the line is rejected.
        if (AtEnd())
            return true;
        for (;;) {
            SkipBlanks();
            uint32_t b;
            if (!Hex(2, &b))
                return false;
            out->push_back(static_cast<char>(b));
            SkipBlanks();
            if (AtEnd())
                return true;
            if (!Eat(","))
                return false;
        }
    }

    std::size_t Pos() const { return m_i; }

private:
    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    std::string_view m_s;
    std::size_t m_i = 0;
};

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Stripping '\r' lets files with CRLF line ends parse.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// "[a\b\c]" → the key, created with the keys above it; null when damaged.
Key* ParseSection(Key& root, std::string_view line)
{
    // The caller has checked the leading '[', the trailing ']' and a length of at least 2, so the
    // bracket strip cannot underflow.
    std::string_view inner = line.substr(1, line.size() - 2);
    if (inner.empty())
        return &root;
    std::vector<std::wstring> path;
    std::size_t start = 0;
    // Using <= makes a trailing or doubled backslash produce an empty part, which is rejected
    // below. "a\b" gives {a, b}.
    while (start <= inner.size()) {
        std::size_t end = inner.find('\\', start);
        if (end == std::string_view::npos)
            end = inner.size();
        std::string_view part = inner.substr(start, end - start);
        std::wstring name;
        std::size_t run = 0;
        for (std::size_t i = 0; i < part.size();) {
            if (part[i] != '%') {
                ++i;
                continue;
            }
            name += pl::WideFromUtf8(part.substr(run, i - run));
            LineParser p(part.substr(i + 1));
            wchar_t w;
            // %{5c} would smuggle the separator into a single name.
            if (!p.BracedChar(&w) || w == L'\\')  // a key name never holds the separator
                return nullptr;
            name.push_back(w);
            // Skips the '%' and the "{hex}" that BracedChar consumed.
            i += 1 + p.Pos();
            run = i;
        }
        name += pl::WideFromUtf8(part.substr(run));
        // The depth test runs before the push, so a path holds at most kMaxKeyDepth names.
        if (name.empty() || name.find(L'\0') != std::wstring::npos || name.size() > kMaxKeyNameLength || path.size() >= kMaxKeyDepth)
            return nullptr;
        path.push_back(std::move(name));
        start = end + 1;
    }
    // Keys are created only after the whole header has parsed, so a damaged header leaves the tree
    // untouched.
    Key* k = &root;
    for (const auto& part : path)
        k = &k->Ensure(part);
    return k;
}

bool ParseValue(Key& key, std::string_view line)
{
    LineParser p(line);
    std::wstring name;
    // @ and "" both give the empty, default name.
    if (!p.Eat("@") && !p.Quoted(&name))
        return false;
    if (name.size() > kMaxValueNameLength)
        return false;
    p.SkipBlanks();
    if (!p.Eat("="))
        return false;
    p.SkipBlanks();

    Value v;
    if (p.Peek('"')) {
        // Plain quoted text is type 1.
        v.type = 1;
        v.isText = true;
        if (!p.Quoted(&v.text))
            return false;
    } else if (p.Eat("expand:")) {
        v.type = 2;
        v.isText = true;
        p.SkipBlanks();
        if (!p.Quoted(&v.text))
            return false;
    } else if (p.Eat("multi:")) {
        v.type = 7;
        v.isText = true;
        p.SkipBlanks();
        bool first = true;
        while (!p.AtEnd()) {
            if (!first) {
                if (!p.Eat(","))
                    return false;
                p.SkipBlanks();
            }
            std::wstring item;
            if (!p.Quoted(&item))
                return false;
            // An empty string would end the list early on the platform; drop it.
            if (!item.empty()) {
                v.text += item;
                v.text.push_back(L'\0');
            }
            first = false;
            p.SkipBlanks();
        }
    } else if (p.Eat("dword:")) {
        v.type = 4;
        uint32_t d;
        if (!p.Hex(8, &d))
            return false;
        // Stores the number little-endian, the reverse of the dword writer.
        for (int i = 0; i < 4; ++i)
            v.bytes.push_back(static_cast<char>((d >> (8 * i)) & 0xFF));
    } else if (p.Eat("hex:")) {
        v.type = 3;
        if (!p.HexBytes(&v.bytes))
            return false;
    } else if (p.Eat("hex(")) {
        uint32_t type;
        if (!p.Hex(8, &type) || !p.Eat("):"))
            return false;
        v.type = type;
        if (!p.HexBytes(&v.bytes))
            return false;
    } else {
        return false;
    }
    p.SkipBlanks();
    if (!p.AtEnd())
        return false;
    // Stored only once the whole line is valid. If a name appears twice, the later line wins but
    // keeps the first line's position.
    key.SetValue(name, std::move(v));
    return true;
}

}  // namespace

std::unique_ptr<Key> ParseHive(std::string_view text, ParseReport* report)
{
    auto root = std::make_unique<Key>();
    ParseReport local;
    // A UTF-8 byte-order mark is dropped so that the first line can still be a header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    Key* current = nullptr;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        // Comment and blank lines are counted too, so firstBadLine matches the line number an
        // editor shows.
        ++lineNo;
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;

        bool ok;
        if (line.front() == '[') {
            // A damaged header clears current, so the value lines under it fail and are counted
            // until the next good header. Value lines that come before any header fail the same
            // way.
            current = line.size() >= 2 && line.back() == ']' ? ParseSection(*root, line) : nullptr;
            ok = current != nullptr;
        } else {
            ok = current && ParseValue(*current, line);
        }
        if (!ok) {
            if (local.badLines++ == 0)
                local.firstBadLine = lineNo;
        }
    }
    if (report)
        *report = local;
    return root;
}

}  // namespace pl::reg
