// Little-endian byte output with the platform's DWORD alignment.
#pragma once

#include "text_util.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace qvrc {

class ByteWriter {
public:
    void U8(uint32_t v) { m_b.push_back(static_cast<uint8_t>(v)); }
    void U16(uint32_t v)
    {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(uint32_t v)
    {
        U16(v & 0xFFFF);
        U16((v >> 16) & 0xFFFF);
    }
    // A zero-terminated UTF-16 text.
    void TextZ(std::u32string_view text)
    {
        AppendUtf16(m_b, text);
        U16(0);
    }
    void Bytes(const std::vector<uint8_t>& bytes) { m_b.insert(m_b.end(), bytes.begin(), bytes.end()); }
    void Bytes(std::string_view bytes) { m_b.insert(m_b.end(), bytes.begin(), bytes.end()); }
    // Pads with zeros to the next multiple of four, counted from the start.
    void Align4()
    {
        while (m_b.size() % 4 != 0)
            m_b.push_back(0);
    }
    void PatchU16(size_t at, uint32_t v)
    {
        m_b[at] = static_cast<uint8_t>(v & 0xFF);
        m_b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    size_t Size() const { return m_b.size(); }
    std::vector<uint8_t>& Data() { return m_b; }

private:
    std::vector<uint8_t> m_b;
};

}  // namespace qvrc
