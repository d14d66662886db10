/*
 * Base64 encoding and decoding over two owned heap buffers, one for the plain bytes and one for
 * the encoded text. Each call first copies its input into the matching buffer, with the decoder
 * dropping whitespace on the way, and then writes its result into the other buffer. As a result,
 * both the input and the output of the last call can be read back with GetDecodedText and
 * GetEncodedText. Text input passes through the fixed m_conversion buffer as UTF-8. The decoding
 * table is built on the first decode.
 */
#include "framework/qvBase64Coder.h"

#include <cstdlib>
#include <cstring>

// The index of each character is its sextet value.
const char BASE64_ALPHABET[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

// Both markers lie above 63, so no real sextet can be mistaken for them.
const BYTE kNotInAlphabet = 254;
const BYTE kPadding = 255;
// Buffers grow in whole steps: a request for 5000 bytes gets (5000 / 4096 + 1) * 4096 = 8192.
const DWORD kCapacityStep = 4096;

BYTE g_Base64DecodeTable[256];
bool g_Base64DecodeTableBuilt = false;

// Built on the first decoding of the run. Characters with bit 7 set decode like their
// 7-bit forms, which is what texts that passed through a lossy code page need.
void BuildBase64DecodeTable()
{
    // Every byte starts as outside the alphabet. Then each alphabet character, and its form with
    // bit 7 set, gets its index.
    std::memset(g_Base64DecodeTable, kNotInAlphabet, sizeof(g_Base64DecodeTable));
    for (int i = 0; i < 64; ++i) {
        BYTE c = static_cast<BYTE>(BASE64_ALPHABET[i]);
        g_Base64DecodeTable[c] = static_cast<BYTE>(i);
        g_Base64DecodeTable[c | 0x80] = static_cast<BYTE>(i);
    }
    g_Base64DecodeTable[static_cast<BYTE>('=')] = kPadding;
    g_Base64DecodeTable['=' | 0x80] = kPadding;
    g_Base64DecodeTableBuilt = true;
}

// Fills `out` with the UTF-8 form of `text`, cut to fit, zero-terminated.
void ToConversionBuffer(LPCWSTR text, char* out, int size)
{
    out[0] = 0;
    if (!text || !*text)
        return;
    // The first try covers the whole text and its terminator. A result of 0 means the text did not
    // fit.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, out, size, nullptr, nullptr);
    if (n == 0) {
        // Too long for the buffer: keep what fits, as a whole number of characters.
        int len = lstrlenW(text);
        while (len > 0 && n == 0) {
            // Each retry keeps three quarters of the characters and leaves one byte for the
            // terminator: 1000 characters try 750, then 562.
            len = len * 3 / 4;
            n = WideCharToMultiByte(CP_UTF8, 0, text, len, out, size - 1, nullptr, nullptr);
        }
        out[n] = 0;
    }
}

CString BytesToText(const BYTE* bytes, DWORD length)
{
    if (!bytes)
        return CString();
    DWORD n = 0;
    // Only the bytes before the first zero become text, read in the ANSI code page.
    while (n < length && bytes[n])
        ++n;
    if (n == 0)
        return CString();
    int wide = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<LPCSTR>(bytes), static_cast<int>(n), nullptr, 0);
    CString result;
    if (wide > 0) {
        LPWSTR buf = result.GetBuffer(wide);
        MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<LPCSTR>(bytes), static_cast<int>(n), buf, wide);
        result.ReleaseBuffer(wide);
    }
    return result;
}

}  // namespace

qvBase64Coder::qvBase64Coder()
    : m_pDecoded(nullptr)
    , m_pEncoded(nullptr)
    , m_nDecodedCapacity(0)
    , m_nEncodedCapacity(0)
    , m_nDecodedLength(0)
    , m_nEncodedLength(0)
{
    m_conversion[0] = 0;
}

qvBase64Coder::~qvBase64Coder()
{
    std::free(m_pDecoded);
    std::free(m_pEncoded);
}

void qvBase64Coder::EncodeText(LPCWSTR text)
{
    ToConversionBuffer(text, m_conversion, sizeof(m_conversion));
    EncodeBytes(reinterpret_cast<const BYTE*>(m_conversion), static_cast<DWORD>(std::strlen(m_conversion)));
}

void qvBase64Coder::EncodeBytes(const BYTE* bytes, DWORD count)
{
    SetDecodedInput(bytes, count);
    // Four characters per three bytes plus padding always fit in twice the count
    // (and the reserve adds a zeroed tail that terminates the text).
    ReserveEncoded(count * 2);
    BYTE* out = m_pEncoded;
    DWORD i = 0;
    // Whole three-byte groups come first. A last group of one or two bytes still yields four
    // characters: 5 bytes give 8 characters, the last one '='.
    for (; i + 3 <= count; i += 3, out += 4)
        EncodeQuantum(m_pDecoded + i, 3, out);
    if (i < count) {
        EncodeQuantum(m_pDecoded + i, static_cast<int>(count - i), out);
        out += 4;
    }
    m_nEncodedLength = static_cast<DWORD>(out - m_pEncoded);
}

void qvBase64Coder::DecodeText(LPCWSTR text)
{
    ToConversionBuffer(text, m_conversion, sizeof(m_conversion));
    DecodeBytes(reinterpret_cast<const BYTE*>(m_conversion), static_cast<DWORD>(std::strlen(m_conversion)));
}

void qvBase64Coder::DecodeBytes(const BYTE* text, DWORD count)
{
    if (!g_Base64DecodeTableBuilt)
        BuildBase64DecodeTable();
    SetEncodedInput(text, count);
    // The raw count is at least the length left after whitespace is dropped, so the three bytes
    // per four characters always fit.
    ReserveDecoded(count);

    BYTE sextets[4];
    BYTE* out = m_pDecoded;
    DWORD i = 0;
    // Each four characters become three bytes: sextets 19, 22, 5, 46 join to 77, 97, 110.
    for (; i + 4 <= m_nEncodedLength; i += 4) {
        for (int k = 0; k < 4; ++k)
            sextets[k] = g_Base64DecodeTable[m_pEncoded[i + k]];
        DecodeQuantum(sextets, out);
        out += 3;
        m_nDecodedLength += 3;
    }
    DWORD rest = m_nEncodedLength - i;
    // A tail of one to three characters is decoded with its missing sextets taken as 0.
    if (rest > 0) {
        sextets[0] = sextets[1] = sextets[2] = sextets[3] = 0;
        for (DWORD k = 0; k < rest; ++k)
            sextets[k] = g_Base64DecodeTable[m_pEncoded[i + k]];
        DecodeQuantum(sextets, out);
        m_nDecodedLength += rest;
    }
}

CString qvBase64Coder::GetDecodedText() const
{
    return BytesToText(m_pDecoded, m_nDecodedLength);
}

CString qvBase64Coder::GetEncodedText() const
{
    return BytesToText(m_pEncoded, m_nEncodedLength);
}

void qvBase64Coder::ReserveEncoded(DWORD n)
{
    // The buffer is replaced only when it is too small or not yet made. It is zeroed on every
    // reserve, and the length is reset with it.
    if (m_nEncodedCapacity < n || !m_pEncoded) {
        std::free(m_pEncoded);
        m_nEncodedCapacity = (n / kCapacityStep + 1) * kCapacityStep;
        m_pEncoded = static_cast<BYTE*>(std::malloc(m_nEncodedCapacity));
    }
    std::memset(m_pEncoded, 0, m_nEncodedCapacity);
    m_nEncodedLength = 0;
}

void qvBase64Coder::ReserveDecoded(DWORD n)
{
    // The decoder writes whole three-byte groups, so reserve room for the last one too.
    if (m_nDecodedCapacity < n + 3 || !m_pDecoded) {
        std::free(m_pDecoded);
        m_nDecodedCapacity = ((n + 3) / kCapacityStep + 1) * kCapacityStep;
        m_pDecoded = static_cast<BYTE*>(std::malloc(m_nDecodedCapacity));
    }
    std::memset(m_pDecoded, 0, m_nDecodedCapacity);
    m_nDecodedLength = 0;
}

void qvBase64Coder::SetEncodedInput(const BYTE* bytes, DWORD count)
{
    ReserveEncoded(count);
    // Whitespace is skipped, so line breaks in the encoded text do not shift the groups of four.
    for (DWORD i = 0; i < count; ++i)
        if (!IsSpace(bytes[i]))
            m_pEncoded[m_nEncodedLength++] = bytes[i];
}

void qvBase64Coder::SetDecodedInput(const BYTE* bytes, DWORD count)
{
    ReserveDecoded(count);
    if (count)
        std::memcpy(m_pDecoded, bytes, count);
    m_nDecodedLength = count;
}

void qvBase64Coder::EncodeQuantum(const BYTE* group, int count, BYTE* out)
{
    // Missing bytes of a short group count as zero. The places they would fill become '='.
    BYTE bytes[3] = {group[0], count > 1 ? group[1] : BYTE(0), count > 2 ? group[2] : BYTE(0)};
    BYTE sextets[4];
    SplitSextets(bytes, sextets);
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<BYTE>(BASE64_ALPHABET[sextets[k]]);
    if (count < 3)
        out[3] = '=';
    if (count < 2)
        out[2] = '=';
}

int qvBase64Coder::DecodeQuantum(const BYTE* sextets, BYTE* out)
{
    // Padding belongs only in the third and fourth places; a "=" earlier is not
    // padding and enters the arithmetic like any other character outside the
    // alphabet.
    BYTE values[4];
    for (int k = 0; k < 4; ++k)
        values[k] = k >= 2 && sextets[k] == kPadding ? 0 : sextets[k];
    JoinSextets(values, out);
    int real = 0;
    for (int k = 0; k < 3; ++k)
        if (out[k] != 255)
            ++real;
    // Returns how many of the three output bytes differ from 255.
    return real;
}

void qvBase64Coder::SplitSextets(const BYTE* bytes, BYTE* sextets)
{
    // Three bytes split into four 6-bit values: 77, 97, 110 give 19, 22, 5, 46.
    sextets[0] = bytes[0] >> 2;
    sextets[1] = static_cast<BYTE>(((bytes[0] & 0x03) << 4) | (bytes[1] >> 4));
    sextets[2] = static_cast<BYTE>(((bytes[1] & 0x0F) << 2) | (bytes[2] >> 6));
    sextets[3] = bytes[2] & 0x3F;
}

void qvBase64Coder::JoinSextets(const BYTE* sextets, BYTE* bytes)
{
    // The casts drop the bits that a shift moves above the eighth.
    bytes[0] = static_cast<BYTE>((sextets[0] << 2) | (sextets[1] >> 4));
    bytes[1] = static_cast<BYTE>((sextets[1] << 4) | (sextets[2] >> 2));
    bytes[2] = static_cast<BYTE>((sextets[2] << 6) | sextets[3]);
}

bool qvBase64Coder::IsSpace(BYTE b) const
{
    // Bytes 7 to 13 and the blank count as whitespace.
    return (b >= 7 && b <= 13) || b == 32;
}

// Reads a string resource that is stored base64-encoded twice. It is decoded, read back as text
// and decoded again. A missing resource gives an empty string.
CString qvBase64Coder::LoadEncodedString(UINT id)
{
    CString stored;
    if (!stored.LoadString(id))
        return CString();
    qvBase64Coder coder;
    coder.DecodeText(stored);
    CString once = coder.GetDecodedText();
    coder.DecodeText(once);
    return coder.GetDecodedText();
}
