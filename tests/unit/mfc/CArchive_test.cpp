/*
 * Checks CArchive serialization against exact byte layouts: little-endian numbers, the tagged,
 * length-prefixed string format in each size form, narrow strings, damaged and truncated input,
 * buffering and the flush rules at close and destruction. Store runs a body on a storing archive
 * over a CMemFile and returns the bytes written. Load replays bytes into a loading archive with a
 * small buffer. ArchiveCause turns a thrown CArchiveException into its cause code so tables can
 * compare causes.
 */
#include "afx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// The bytes a storing archive produces for `body`.
std::string Store(const std::function<void(CArchive&)>& body, int bufSize = 4096)
{
    // The archive lives in an inner scope, so it is closed and destroyed before the file length is
    // read.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, bufSize);
        body(ar);
        ar.Close();
    }
    const auto len = static_cast<size_t>(file.GetLength());
    // Detach hands the memory block to the caller, which copies the bytes out and frees it with
    // free.
    BYTE* p = file.Detach();
    std::string bytes(reinterpret_cast<const char*>(p), len);
    std::free(p);
    return bytes;
}

// Loads from `bytes` with `body`; the archive reads through a small buffer so
// values straddle buffer refills.
void Load(const std::string& bytes, const std::function<void(CArchive&)>& body, int bufSize = 16)
{
    // CMemFile takes a mutable buffer, so the const bytes are copied into one that lives as long
    // as the archive.
    std::string copy = bytes;
    CMemFile file(reinterpret_cast<BYTE*>(copy.data()), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load, bufSize);
    body(ar);
}

// Builds a byte string from int literals, so values above 0x7F need no char cast at each call.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s.push_back(static_cast<char>(v));
    return s;
}

// The cause of the archive exception `body` throws, or -1.
int ArchiveCause(const std::function<void()>& body)
{
    // MFC throws exceptions as heap pointers, so each caught one is released with Delete; -2
    // stands for any other CException and -1 for no exception.
    try {
        body();
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    } catch (CException* e) {
        e->Delete();
        return -2;
    }
    return -1;
}

TEST(CArchive, NumbersAreLittleEndian)
{
    const std::string bytes = Store([](CArchive& ar) {
        // Each value is written in its own width, low byte first: WORD 0x0203 becomes 03 02, the
        // wchar_t takes 2 bytes, the bool 1 byte and the double 2.0 eight bytes ending in 00 40.
        ar << static_cast<BYTE>(0x01) << static_cast<WORD>(0x0203) << static_cast<LONG>(-2)
           << static_cast<DWORD>(0x04050607) << static_cast<int>(0x08090A0B) << static_cast<UINT>(0x0C0D0E0F)
           << static_cast<short>(-3) << 'c' << L'\u00e9' << true << 1.0f << 2.0
           << static_cast<LONGLONG>(-4) << static_cast<ULONGLONG>(0x1122334455667788ull);
    });
    const std::string expected = Bytes({0x01, 0x03, 0x02, 0xFE, 0xFF, 0xFF, 0xFF, 0x07, 0x06, 0x05, 0x04,
                                        0x0B, 0x0A, 0x09, 0x08, 0x0F, 0x0E, 0x0D, 0x0C, 0xFD, 0xFF, 'c',
                                        0xE9, 0x00, 0x01, 0x00, 0x00, 0x80, 0x3F,
                                        0, 0, 0, 0, 0, 0, 0, 0x40,
                                        0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11});
    EXPECT_EQ(bytes, expected);

    // Reading back through Load's 16-byte buffer makes some multi-byte values straddle a refill.
    Load(bytes, [](CArchive& ar) {
        BYTE b;
        WORD w;
        LONG l;
        DWORD dw;
        int i;
        UINT u;
        short s;
        char c;
        wchar_t wc;
        bool f;
        float fl;
        double d;
        LONGLONG ll;
        ULONGLONG ull;
        ar >> b >> w >> l >> dw >> i >> u >> s >> c >> wc >> f >> fl >> d >> ll >> ull;
        EXPECT_EQ(b, 0x01);
        EXPECT_EQ(w, 0x0203);
        EXPECT_EQ(l, -2);
        EXPECT_EQ(dw, 0x04050607u);
        EXPECT_EQ(i, 0x08090A0B);
        EXPECT_EQ(u, 0x0C0D0E0Fu);
        EXPECT_EQ(s, -3);
        EXPECT_EQ(c, 'c');
        EXPECT_EQ(wc, L'\u00e9');
        EXPECT_TRUE(f);
        EXPECT_EQ(fl, 1.0f);
        EXPECT_EQ(d, 2.0);
        EXPECT_EQ(ll, -4);
        EXPECT_EQ(ull, 0x1122334455667788ull);
    });
}

// The length forms at each boundary, byte for byte.
TEST(CArchive, StringLengthForms)
{
    // Each row gives a string length and the prefix expected after the tag. The prefix grows from
    // 1 byte to 3 at length 255, and from 3 to 7 at 0xFFFE, so the rows sit on both sides of each
    // switch.
    struct Case {
        size_t length;
        std::string prefix;  // after the 0xFF 0xFE 0xFF Unicode tag
    } cases[] = {
        {0, Bytes({0x00})},
        {1, Bytes({0x01})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
        {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {0x10000, Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00})},
    };
    for (const auto& c : cases) {
        // Letters cycle from a to z, so a shifted or dropped character shows up in the comparison.
        std::wstring text(c.length, L'a');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<wchar_t>(L'a' + i % 26);
        const CString str(text);
        const std::string bytes = Store([&](CArchive& ar) { ar << str; });
        std::string expected = Bytes({0xFF, 0xFE, 0xFF}) + c.prefix;
        // Each character here is below 0x80, so in UTF-16 little-endian it is its own byte
        // followed by a zero.
        for (wchar_t ch : text) {
            expected.push_back(static_cast<char>(ch));
            expected.push_back('\0');
        }
        EXPECT_EQ(bytes.size(), expected.size()) << c.length;
        EXPECT_TRUE(bytes == expected) << c.length;

        CString back;
        Load(bytes, [&](CArchive& ar) { ar >> back; }, 4096);
        EXPECT_TRUE(back == str) << c.length;
    }
}

TEST(CArchive, LargestLengthFormIsWrittenAndRead)
{
    // The 8-byte form is too big to build as a real string; the length alone is.
    const std::string bytes = Store([](CArchive& ar) { ar.WriteStringLength(0x100000000ull, true); });
    EXPECT_EQ(bytes, Bytes({0xFF, 0xFE, 0xFF,               // Unicode tag
                            0xFF, 0xFF, 0xFF,               // byte and WORD markers
                            0xFF, 0xFF, 0xFF, 0xFF,         // DWORD marker
                            0, 0, 0, 0, 1, 0, 0, 0}));
    Load(bytes, [](CArchive& ar) {
        bool unicode = false;
        EXPECT_EQ(ar.ReadStringLength(unicode), 0x100000000ull);
        EXPECT_TRUE(unicode);
    });
}

TEST(CArchive, NonBmpTextIsStoredAsSurrogatePairs)
{
    const CString str(L"x\U0001F600");
    const std::string bytes = Store([&](CArchive& ar) { ar << str; });
    // The length 3 counts UTF-16 code units: one for x and two for the surrogate pair of U+1F600,
    // each stored low byte first.
    EXPECT_EQ(bytes, Bytes({0xFF, 0xFE, 0xFF, 0x03, 'x', 0, 0x3D, 0xD8, 0x00, 0xDE}));
    CString back;
    Load(bytes, [&](CArchive& ar) { ar >> back; });
    EXPECT_TRUE(back == str);
}

TEST(CArchive, NarrowStringsAreRead)
{
    // Input without the Unicode tag is read as narrow text and widened into the CString.
    struct Case {
        std::string bytes;
        const wchar_t* text;
    } cases[] = {
        {Bytes({0x03, 'a', 'b', 'c'}), L"abc"},
        {Bytes({0x00}), L""},
        {Bytes({0x02, 0xC3, 0xA9}), L"\u00e9"},  // the system code page is UTF-8
        {Bytes({0xFF, 0x03, 0x00, 'x', 'y', 'z'}), L"xyz"},
        {Bytes({0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 'q'}), L"q"},
    };
    for (const auto& c : cases) {
        CString back;
        int after = 0;
        // Each input is followed by the int 42; reading it back correctly shows the string reader
        // took exactly the string's bytes.
        Load(c.bytes + Bytes({0x2A, 0, 0, 0}), [&](CArchive& ar) { ar >> back >> after; });
        EXPECT_TRUE(back == c.text) << testing::PrintToString(c.bytes);
        EXPECT_EQ(after, 42);
    }
}

TEST(CArchive, DamagedStringsThrow)
{
    struct Case {
        std::string bytes;
        int cause;
    } cases[] = {
        {Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF}), CArchiveException::badSchema},  // tag twice
        {Bytes({0xFF, 0xFE, 0xFF, 0x05, 'a', 0}), CArchiveException::endOfFile},
        {Bytes({0x10, 'a'}), CArchiveException::endOfFile},
        // 64 KiB and one byte more, with one byte there: a text up to 64 KiB is
        // read without asking the file's size first, a longer one is refused
        // before it is read; both end the same way.
        {Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 'a'}), CArchiveException::endOfFile},
        {Bytes({0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00, 'a'}), CArchiveException::endOfFile},
        {Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x00, 0x80, 'a', 0}), CArchiveException::endOfFile},
        // Lengths far beyond the file: refused before anything is allocated.
        {Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}), CArchiveException::endOfFile},
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
         CArchiveException::endOfFile},
    };
    // Each case must throw a CArchiveException with the listed cause, not another exception (-2)
    // and not none (-1).
    for (const auto& c : cases) {
        EXPECT_EQ(ArchiveCause([&] {
                      Load(c.bytes, [](CArchive& ar) {
                          CString s;
                          ar >> s;
                      });
                  }),
                  c.cause)
            << testing::PrintToString(c.bytes);
    }
}

// A record of mixed values cut at every offset: each cut throws endOfFile, and
// never crashes or reads past the data (the sanitizer build checks the latter).
TEST(CArchive, TruncationAtEveryOffsetThrows)
{
    // 300 characters need the 3-byte length form, and b's surrogate pair lets some cuts fall
    // inside a character.
    const CString a(std::wstring(300, L'\u00e9'));
    const CString b(L"tail\U0001F600");
    const std::string full = Store([&](CArchive& ar) {
        ar << static_cast<DWORD>(7) << a << static_cast<LONGLONG>(-9) << b << 1.5;
    });
    auto readAll = [&](CArchive& ar) {
        DWORD n;
        CString x, y;
        LONGLONG big;
        double d;
        ar >> n >> x >> big >> y >> d;
        EXPECT_EQ(n, 7u);
        EXPECT_TRUE(x == a);
        EXPECT_EQ(big, -9);
        EXPECT_TRUE(y == b);
        EXPECT_EQ(d, 1.5);
    };
    // The whole record must load first, so each failure below can only come from the cut.
    EXPECT_EQ(ArchiveCause([&] { Load(full, readAll); }), -1);
    // Every proper prefix, from empty to one byte short, must fail with endOfFile, whether the cut
    // lands in a number, a length or text.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        const int cause = ArchiveCause([&] {
            Load(full.substr(0, cut), [](CArchive& ar) {
                DWORD n;
                CString x, y;
                LONGLONG big;
                double d;
                ar >> n >> x >> big >> y >> d;
            });
        });
        EXPECT_EQ(cause, CArchiveException::endOfFile) << "cut at " << cut;
    }
}

TEST(CArchive, DirectionAndBuffering)
{
    CMemFile file;
    {
        // A 16-byte buffer makes the 100-byte write below larger than the buffer.
        CArchive ar(&file, CArchive::store, 16);
        EXPECT_TRUE(ar.IsStoring());
        EXPECT_FALSE(ar.IsLoading());
        EXPECT_EQ(ar.GetFile(), &file);
        ar << static_cast<DWORD>(1);
        EXPECT_EQ(file.GetLength(), 0u);  // still in the buffer
        ar.Flush();
        EXPECT_EQ(file.GetLength(), 4u);
        const std::string big(100, 'z');  // larger than the buffer: written through
        ar.Write(big.data(), static_cast<UINT>(big.size()));
        ar << static_cast<BYTE>(9);
        BYTE tmp;
        // A storing archive refuses reads with writeOnly; the loading one below refuses writes
        // with readOnly.
        EXPECT_EQ(ArchiveCause([&] { ar >> tmp; }), CArchiveException::writeOnly);
        ar.Close();
        EXPECT_EQ(ar.GetFile(), nullptr);
    }
    // 4 bytes of DWORD, 100 of z and the single BYTE 9, all flushed by Close.
    EXPECT_EQ(file.GetLength(), 105u);

    file.SeekToBegin();
    CArchive ar(&file, CArchive::load, 16);
    EXPECT_TRUE(ar.IsLoading());
    DWORD one;
    ar >> one;
    EXPECT_EQ(one, 1u);
    std::string got(100, '\0');
    EXPECT_EQ(ar.Read(got.data(), 100), 100u);
    EXPECT_EQ(got, std::string(100, 'z'));
    EXPECT_EQ(ArchiveCause([&] { ar << static_cast<BYTE>(1); }), CArchiveException::readOnly);
    char rest[8];
    EXPECT_EQ(ar.Read(rest, 8), 1u);  // a short read at the end is no error
    EXPECT_EQ(ar.Read(rest, 8), 0u);
}

TEST(CArchive, LoadingFlushGivesBackTheReadAhead)
{
    const std::string bytes = Store([](CArchive& ar) { ar << static_cast<DWORD>(1) << static_cast<DWORD>(2); });
    std::string copy = bytes;
    CMemFile file(reinterpret_cast<BYTE*>(copy.data()), static_cast<UINT>(copy.size()));
    // The default buffer reads ahead both DWORDs; Close must move the file back so its position is
    // just past the 4 bytes actually consumed.
    CArchive ar(&file, CArchive::load);
    DWORD v;
    ar >> v;
    ar.Close();
    EXPECT_EQ(file.GetPosition(), 4u);
}

TEST(CArchive, DestructorFlushesUnlessAskedNotTo)
{
    CMemFile flushed;
    {
        // With no flags the destructor flushes the buffered DWORD to the file.
        CArchive ar(&flushed, CArchive::store);
        ar << static_cast<DWORD>(5);
    }
    EXPECT_EQ(flushed.GetLength(), 4u);

    CMemFile dropped;
    {
        // bNoFlushOnDelete, and Abort below, both drop the buffered bytes, so the file stays
        // empty.
        CArchive ar(&dropped, CArchive::store | CArchive::bNoFlushOnDelete);
        ar << static_cast<DWORD>(5);
    }
    EXPECT_EQ(dropped.GetLength(), 0u);

    CMemFile aborted;
    {
        CArchive ar(&aborted, CArchive::store);
        ar << static_cast<DWORD>(5);
        ar.Abort();
    }
    EXPECT_EQ(aborted.GetLength(), 0u);
}

}  // namespace
