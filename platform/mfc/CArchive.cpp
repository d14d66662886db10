/*
 * Reads and writes binary values through a CFile with one buffer: fixed-width little-endian
 * numbers and strings with a variable-length count prefix. In storing mode m_nCur counts pending
 * bytes; in loading mode bytes from m_nCur up to m_nMax have been read ahead but not yet consumed.
 * Write and Read send small transfers through the buffer and large ones straight to the file.
 * Flush writes pending bytes or seeks back over unconsumed ones, which keeps the file position in
 * step with the values handled. The typed operators use PutLE and GetLE, and GetLE reads through
 * ReadExact so a short file throws endOfFile rather than yielding a partial value.
 */
#include "afx.h"

#include "text/detail/utf.h"

#include <algorithm>
#include <cstring>

namespace {

// Lower bound on the buffer size: an nBufSize of 0, a negative one or anything under 16 gives a
// 16-byte buffer.
constexpr size_t kMinBuffer = 16;
// Strings whose byte size is at or below this skip the GetRemaining check in the CString
// extractor.
constexpr ULONGLONG kShortTextBytes = 64 * 1024;

}  // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void*)
    : m_pFile(pFile), m_nMode(nMode), m_buf(std::max<size_t>(nBufSize > 0 ? static_cast<size_t>(nBufSize) : 0, kMinBuffer))
{
}

CArchive::~CArchive()
{
    // Only a storing archive with a file still attached has anything to write; with
    // bNoFlushOnDelete, pending bytes are dropped.
    if (m_pFile && IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
        // A destructor cannot report a failure; a caller who cares calls Close().
        try {
            Flush();
        } catch (CException* e) {
            e->Delete();
        }
    }
    m_pFile = nullptr;
}

void CArchive::ThrowArchive(int cause) const
{
    // The exception names the file's path only while a file is attached; after Close or Abort it
    // carries none.
    AfxThrowArchiveException(cause, m_pFile ? static_cast<LPCWSTR>(m_pFile->GetFilePath()) : nullptr);
}

void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (IsLoading()) {
        // Give back what was read ahead so the file is positioned after the last
        // value taken.
        if (m_nMax > m_nCur)
            m_pFile->Seek(-static_cast<LONGLONG>(m_nMax - m_nCur), CFile::current);
        m_nCur = m_nMax = 0;
    } else {
        if (m_nCur)
            m_pFile->Write(m_buf.data(), static_cast<UINT>(m_nCur));
        m_nCur = 0;
    }
}

void CArchive::Close()
{
    Flush();
    // After Close, Read and Write throw genericException because no file is attached.
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    // Discards buffered bytes without writing them or seeking back.
    m_nCur = m_nMax = 0;
    m_pFile = nullptr;
}

ULONGLONG CArchive::GetRemaining() const
{
    if (!m_pFile || IsStoring())
        return 0;
    const ULONGLONG len = m_pFile->GetLength();
    const ULONGLONG pos = m_pFile->GetPosition();
    // The file position already lies past the read-ahead bytes, so both parts add; with 10 bytes
    // buffered, length 100 and position 60, the result is 50.
    return (m_nMax - m_nCur) + (len > pos ? len - pos : 0);
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    if (!m_pFile)
        ThrowArchive(CArchiveException::genericException);
    if (IsLoading())
        ThrowArchive(CArchiveException::readOnly);
    const auto* p = static_cast<const BYTE*>(lpBuf);
    // With a 16-byte buffer holding 10 bytes, a 4-byte write fits; a 10-byte write flushes and
    // then starts a new buffer; a 40-byte write flushes and goes straight to the file.
    size_t n = nMax;
    // Small writes gather in the buffer; a large one goes straight to the file.
    if (m_nCur + n <= m_buf.size()) {
        std::memcpy(m_buf.data() + m_nCur, p, n);
        m_nCur += n;
        return;
    }
    // Flushing before a direct write keeps earlier buffered bytes ahead of it in the file.
    Flush();
    if (n >= m_buf.size()) {
        m_pFile->Write(p, static_cast<UINT>(n));
        return;
    }
    std::memcpy(m_buf.data(), p, n);
    m_nCur = n;
}

void CArchive::FillBuffer(size_t nNeeded)
{
    // Keep the unread bytes, then read from the file until nNeeded are there or
    // the file ends.
    const size_t left = m_nMax - m_nCur;
    if (left && m_nCur)
        std::memmove(m_buf.data(), m_buf.data() + m_nCur, left);
    m_nCur = 0;
    m_nMax = left;
    // Can read more than nNeeded, up to the buffer's size; Read calls this only with nNeeded below
    // m_buf.size(), so the loop ends by reaching nNeeded or by end of file.
    while (m_nMax < nNeeded) {
        const UINT got = m_pFile->Read(m_buf.data() + m_nMax, static_cast<UINT>(m_buf.size() - m_nMax));
        if (got == 0)
            break;
        m_nMax += got;
    }
}

// Returns fewer than nMax bytes only when the file ends. Buffered bytes come first, then direct
// reads while at least a buffer's worth remains, then one refill for the tail; with a 16-byte
// buffer, 5 bytes buffered and nMax 50, 5 are copied, 45 are read directly, and a direct read
// returning 40 leaves 5 for FillBuffer.
UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    if (!m_pFile)
        ThrowArchive(CArchiveException::genericException);
    if (IsStoring())
        ThrowArchive(CArchiveException::writeOnly);
    auto* p = static_cast<BYTE*>(lpBuf);
    size_t want = nMax;
    size_t done = 0;
    const size_t fromBuffer = std::min(want, m_nMax - m_nCur);
    std::memcpy(p, m_buf.data() + m_nCur, fromBuffer);
    m_nCur += fromBuffer;
    done = fromBuffer;
    // A large remainder is read straight into the caller's memory.
    while (done < want && want - done >= m_buf.size()) {
        const UINT got = m_pFile->Read(p + done, static_cast<UINT>(want - done));
        if (got == 0)
            return static_cast<UINT>(done);
        done += got;
    }
    if (done < want) {
        FillBuffer(want - done);
        const size_t n = std::min(want - done, m_nMax - m_nCur);
        std::memcpy(p + done, m_buf.data() + m_nCur, n);
        m_nCur += n;
        done += n;
    }
    return static_cast<UINT>(done);
}

void CArchive::ReadExact(void* lpBuf, size_t nCount)
{
    auto* p = static_cast<BYTE*>(lpBuf);
    while (nCount) {
        // Chunks of at most 2^30 bytes keep each count within a UINT; any short read throws
        // endOfFile.
        const UINT chunk = static_cast<UINT>(std::min<size_t>(nCount, 0x40000000));
        const UINT got = Read(p, chunk);
        if (got != chunk)
            ThrowArchive(CArchiveException::endOfFile);
        p += got;
        nCount -= got;
    }
}

// Byte i holds bits 8i to 8i+7, so 0x1234 in 2 bytes is written as 0x34, 0x12; nBytes must not
// exceed 8.
void CArchive::PutLE(uint64_t value, unsigned nBytes)
{
    BYTE b[8];
    for (unsigned i = 0; i < nBytes; ++i)
        b[i] = static_cast<BYTE>(value >> (8 * i));
    Write(b, nBytes);
}

uint64_t CArchive::GetLE(unsigned nBytes)
{
    BYTE b[8];
    ReadExact(b, nBytes);
    uint64_t v = 0;
    for (unsigned i = 0; i < nBytes; ++i)
        v |= static_cast<uint64_t>(b[i]) << (8 * i);
    return v;
}

CArchive& CArchive::operator<<(BYTE by) { PutLE(by, 1); return *this; }
CArchive& CArchive::operator<<(WORD w) { PutLE(w, 2); return *this; }
// Signed values are written as their two's-complement bit pattern.
CArchive& CArchive::operator<<(int i) { PutLE(static_cast<uint32_t>(i), 4); return *this; }
CArchive& CArchive::operator<<(unsigned u) { PutLE(u, 4); return *this; }
CArchive& CArchive::operator<<(short w) { PutLE(static_cast<uint16_t>(w), 2); return *this; }
CArchive& CArchive::operator<<(char ch) { PutLE(static_cast<BYTE>(ch), 1); return *this; }
CArchive& CArchive::operator<<(bool b) { PutLE(b ? 1 : 0, 1); return *this; }
// long and unsigned long always take 8 bytes, whatever their width in memory.
CArchive& CArchive::operator<<(long l) { PutLE(static_cast<uint64_t>(l), 8); return *this; }
CArchive& CArchive::operator<<(unsigned long ul) { PutLE(ul, 8); return *this; }
CArchive& CArchive::operator<<(long long l) { PutLE(static_cast<uint64_t>(l), 8); return *this; }
CArchive& CArchive::operator<<(unsigned long long ul) { PutLE(ul, 8); return *this; }

CArchive& CArchive::operator<<(wchar_t ch)
{
    const auto c = static_cast<uint32_t>(ch);
    // Stored as one 16-bit unit; a code point above 0xFFFF becomes U+FFFD.
    PutLE(c <= 0xFFFF ? c : 0xFFFD, 2);
    return *this;
}

CArchive& CArchive::operator<<(float f)
{
    uint32_t bits;
    // Copying the bits with memcpy writes the IEEE pattern unchanged, NaN payloads included.
    std::memcpy(&bits, &f, 4);
    PutLE(bits, 4);
    return *this;
}

CArchive& CArchive::operator<<(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    PutLE(bits, 8);
    return *this;
}

CArchive& CArchive::operator>>(BYTE& by) { by = static_cast<BYTE>(GetLE(1)); return *this; }
CArchive& CArchive::operator>>(WORD& w) { w = static_cast<WORD>(GetLE(2)); return *this; }
// Going through int32_t restores the sign, so bytes FF FF FF FF read back as -1.
CArchive& CArchive::operator>>(int& i) { i = static_cast<int32_t>(static_cast<uint32_t>(GetLE(4))); return *this; }
CArchive& CArchive::operator>>(unsigned& u) { u = static_cast<uint32_t>(GetLE(4)); return *this; }
CArchive& CArchive::operator>>(short& w) { w = static_cast<int16_t>(static_cast<uint16_t>(GetLE(2))); return *this; }
CArchive& CArchive::operator>>(char& ch) { ch = static_cast<char>(GetLE(1)); return *this; }
CArchive& CArchive::operator>>(wchar_t& ch) { ch = static_cast<wchar_t>(GetLE(2)); return *this; }
CArchive& CArchive::operator>>(bool& b) { b = GetLE(1) != 0; return *this; }
// Always reads 8 bytes; where long is narrower, the cast keeps only its low bits.
CArchive& CArchive::operator>>(long& l) { l = static_cast<long>(GetLE(8)); return *this; }
CArchive& CArchive::operator>>(unsigned long& ul) { ul = static_cast<unsigned long>(GetLE(8)); return *this; }
CArchive& CArchive::operator>>(long long& l) { l = static_cast<long long>(GetLE(8)); return *this; }
CArchive& CArchive::operator>>(unsigned long long& ul) { ul = GetLE(8); return *this; }

CArchive& CArchive::operator>>(float& f)
{
    const auto bits = static_cast<uint32_t>(GetLE(4));
    std::memcpy(&f, &bits, 4);
    return *this;
}

CArchive& CArchive::operator>>(double& d)
{
    const uint64_t bits = GetLE(8);
    std::memcpy(&d, &bits, 8);
    return *this;
}

// A Unicode string starts with the tag byte 0xFF and word 0xFFFE. The length then takes the first
// width whose value is below its reserved escape: byte below 0xFF, word below 0xFFFE, dword below
// 0xFFFFFFFF, else 8 bytes. For example, Unicode length 300 gives FF, FE FF, FF, 2C 01, and length
// 255 needs the word form because 0xFF is the escape.
void CArchive::WriteStringLength(ULONGLONG nLength, bool bUnicode)
{
    if (bUnicode) {
        *this << static_cast<BYTE>(0xFF);
        *this << static_cast<WORD>(0xFFFE);
    }
    if (nLength < 0xFF) {
        *this << static_cast<BYTE>(nLength);
        return;
    }
    *this << static_cast<BYTE>(0xFF);
    if (nLength < 0xFFFE) {
        *this << static_cast<WORD>(nLength);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (nLength < 0xFFFFFFFF) {
        *this << static_cast<DWORD>(nLength);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFF);
    *this << static_cast<ULONGLONG>(nLength);
}

ULONGLONG CArchive::ReadStringLength(bool& bUnicode)
{
    bUnicode = false;
    BYTE b;
    *this >> b;
    if (b < 0xFF)
        return b;
    WORD w;
    *this >> w;
    // After the tag, the length starts again from a one-byte field.
    if (w == 0xFFFE) {
        bUnicode = true;
        *this >> b;
        if (b < 0xFF)
            return b;
        *this >> w;
        // A second tag is nothing a writer produces.
        if (w == 0xFFFE)
            ThrowArchive(CArchiveException::badSchema);
    }
    // Here w is either a plain length or 0xFFFF, the escape to a dword.
    if (w < 0xFFFE)
        return w;
    DWORD dw;
    *this >> dw;
    if (dw < 0xFFFFFFFF)
        return dw;
    ULONGLONG qw;
    *this >> qw;
    return qw;
}

CArchive& operator<<(CArchive& ar, const CString& str)
{
    // The count written is in 16-bit units, not characters or bytes, and every string is stored
    // tagged as Unicode.
    const std::string units = pl::Utf16LEFromWide(std::wstring_view(str.GetString(), static_cast<size_t>(str.GetLength())));
    ar.WriteStringLength(units.size() / 2, true);
    size_t done = 0;
    while (done < units.size()) {
        // Chunks of at most 2^30 bytes keep each Write count within a UINT.
        const size_t chunk = std::min<size_t>(units.size() - done, 0x40000000);
        ar.Write(units.data() + done, static_cast<UINT>(chunk));
        done += chunk;
    }
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& str)
{
    bool unicode = false;
    const ULONGLONG length = ar.ReadStringLength(unicode);
    // A damaged length must not make us allocate or read what the file cannot
    // hold. A short text is simply read: holding it costs little, and a file too
    // short for it ends the read below with the same exception. Only a long one
    // asks the file how much is left, which takes system calls (a list of a
    // thousand downloads holds more than ten thousand short texts).
    const ULONGLONG size = unicode ? length * 2 : length;
    if (size > kShortTextBytes && size > ar.GetRemaining()) {
        AfxThrowArchiveException(CArchiveException::endOfFile,
                                 ar.GetFile() ? static_cast<LPCWSTR>(ar.GetFile()->GetFilePath()) : nullptr);
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t chunk = std::min<size_t>(bytes.size() - done, 0x40000000);
        if (ar.Read(bytes.data() + done, static_cast<UINT>(chunk)) != chunk)
            AfxThrowArchiveException(CArchiveException::endOfFile,
                                     ar.GetFile() ? static_cast<LPCWSTR>(ar.GetFile()->GetFilePath()) : nullptr);
        done += chunk;
    }
    // Untagged bytes are decoded as UTF-8.
    str = CString(unicode ? pl::WideFromUtf16LE(bytes) : pl::WideFromUtf8(bytes));
    return ar;
}
