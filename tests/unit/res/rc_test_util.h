// Helpers for the resource compiler's tests: compile scripts held in memory and
// read little-endian values back.
#pragma once

#include "compiler.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rctest {

// Compiles `script` as "t.rc"; `files` are the other files it may read.
inline qvrc::CompileResult CompileText(const std::string& script, std::map<std::string, std::string> files = {})
{
    files["t.rc"] = script;
    qvrc::CompileOptions options;
    options.loader = [files](const std::string& path) -> std::optional<std::string> {
        auto it = files.find(path);
        if (it == files.end())
            return std::nullopt;
        return it->second;
    };
    return qvrc::Compile("t.rc", options);
}

inline const qvrc::Resource* FindRes(const qvrc::CompiledScript& s, const qvrc::ResName& type,
                                      const qvrc::ResName& name)
{
    for (const qvrc::Resource& r : s.resources)
        if (r.type == type && r.name == name)
            return &r;
    return nullptr;
}

inline const qvrc::Resource* FindRes(const qvrc::CompiledScript& s, uint16_t type, uint16_t name)
{
    return FindRes(s, qvrc::ResName::Id(type), qvrc::ResName::Id(name));
}

// Reads a byte block front to back, refusing to read past its end.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& b) : m_b(b) {}
    uint8_t U8() { return At(m_pos++); }
    uint16_t U16()
    {
        uint16_t v = static_cast<uint16_t>(At(m_pos) | (At(m_pos + 1) << 8));
        m_pos += 2;
        return v;
    }
    uint32_t U32()
    {
        uint32_t lo = U16();
        return lo | (static_cast<uint32_t>(U16()) << 16);
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    std::u16string TextZ()
    {
        std::u16string s;
        for (uint16_t c = U16(); c != 0; c = U16())
            s.push_back(static_cast<char16_t>(c));
        return s;
    }
    // A template's sz_Or_Ord field: "#n" for an ordinal, the text otherwise, "" for none.
    std::u16string SzOrOrd()
    {
        uint16_t first = static_cast<uint16_t>(At(m_pos) | (At(m_pos + 1) << 8));
        if (first == 0xFFFF) {
            U16();
            std::u16string n(1, u'#');
            for (char c : std::to_string(U16()))
                n.push_back(static_cast<char16_t>(c));
            return n;
        }
        return TextZ();
    }
    void Align4() { m_pos = (m_pos + 3) & ~size_t{3}; }
    size_t Pos() const { return m_pos; }
    void Seek(size_t p) { m_pos = p; }
    bool AtEnd() const { return m_pos >= m_b.size(); }

private:
    uint8_t At(size_t p) const
    {
        if (p >= m_b.size())
            throw std::out_of_range("read past the end of the resource");
        return m_b[p];
    }
    const std::vector<uint8_t>& m_b;
    size_t m_pos = 0;
};

inline std::vector<uint8_t> Bytes(std::initializer_list<int> v)
{
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

}  // namespace rctest
