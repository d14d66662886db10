// The version functions over the version block of data/test.rc.
#include "res_api_fixture.h"

#include <cstring>
#include <vector>

namespace {

std::vector<BYTE> ReadBlock(LPCWSTR path)
{
    // handle is preset to a nonzero value so the test sees GetFileVersionInfoSizeW clear it.
    DWORD handle = 123;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    // A size of 0 returns an empty vector without calling GetFileVersionInfoW.
    if (size) {
        EXPECT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));
    }
    return block;
}

std::wstring QueryText(const void* block, LPCWSTR path, UINT* length = nullptr)
{
    LPVOID value = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(block, path, &value, &len))
        return L"<none>";
    if (length)
        *length = len;
    return static_cast<LPCWSTR>(value);
}

}  // namespace

using ResVersion = TestResources;

TEST_F(ResVersion, OnlyTheProgramsOwnFileHasABlock)
{
    std::vector<BYTE> block = ReadBlock(kTestModulePath);
    ASSERT_FALSE(block.empty());
    // The block is exactly as long as version resource 1.
    EXPECT_EQ(block.size(), SizeofResource(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_VERSION)));
    // The path is matched regardless of case and of the slash used, so this differently written
    // path yields the same block.
    EXPECT_EQ(block, ReadBlock(L"\\program files\\QUORVELIX/quorvelix.EXE"));

    // Another file, names one character short or long of the program's own, and the empty path all
    // report no block: size 0, handle zeroed, ERROR_RESOURCE_TYPE_NOT_FOUND.
    for (LPCWSTR other : {L"\\Windows\\coredll.dll", L"\\Program Files\\Quorvelix\\Quorvelix.ex",
                          L"\\Program Files\\Quorvelix\\Quorvelix.exe2", L""}) {
        DWORD handle = 5;
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeW(other, &handle), 0u);
        EXPECT_EQ(handle, 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
        BYTE buf[16];
        EXPECT_FALSE(GetFileVersionInfoW(other, 0, sizeof buf, buf));
    }
    // A null path and a null output buffer are both refused.
    EXPECT_EQ(GetFileVersionInfoSizeW(nullptr, nullptr), 0u);
    EXPECT_FALSE(GetFileVersionInfoW(kTestModulePath, 0, 16, nullptr));
}

TEST_F(ResVersion, FixedPartTranslationsAndTexts)
{
    std::vector<BYTE> block = ReadBlock(kTestModulePath);
    ASSERT_FALSE(block.empty());

    LPVOID value = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &len));
    ASSERT_EQ(len, sizeof(VS_FIXEDFILEINFO));
    // The fixed part starts at byte 40: after the root's 6-byte header come its key and zero,
    // padded to a 4-byte boundary.
    EXPECT_EQ(static_cast<BYTE*>(value), block.data() + 40);
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwStrucVersion, 0x00010000u);
    // Each version is packed two 16-bit parts per DWORD, with the earlier part in the high half:
    // 0x00010002 and 0x00030004 give 1.2.3.4.
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00050006u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00070008u);
    EXPECT_EQ(fixed.dwFileFlags, static_cast<DWORD>(VS_FF_PRERELEASE));
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));

    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &len));
    // Two language and code-page pairs of two WORDs each make 8 bytes.
    ASSERT_EQ(len, 8u);
    WORD pairs[4];
    std::memcpy(pairs, value, sizeof pairs);
    EXPECT_EQ(pairs[0], 0x409);
    EXPECT_EQ(pairs[1], 1200);
    EXPECT_EQ(pairs[2], 0x407);
    EXPECT_EQ(pairs[3], 1252);

    UINT chars = 0;
    // The key 040904b0 is the first pair in hex: 0409 followed by 04b0, which is 1200.
    EXPECT_EQ(QueryText(block.data(), L"\\StringFileInfo\\040904b0\\ProductName", &chars), L"Test Product");
    EXPECT_EQ(chars, 13u);  // with the terminating zero
    // Both the language key and the value name match regardless of case.
    EXPECT_EQ(QueryText(block.data(), L"\\StringFileInfo\\040904B0\\productversion"), L"1, 0, 0, 7");
    // A path without the leading backslash is accepted too.
    EXPECT_EQ(QueryText(block.data(), L"StringFileInfo\\040904b0\\Comments"), L"Gr\u00fc\u00dfe \U0001F600");
    EXPECT_EQ(QueryText(block.data(), L"\\StringFileInfo\\040904b0\\Empty", &chars), L"");
    EXPECT_EQ(chars, 1u);  // just the terminating zero
    // The failing paths are a code page the block lacks, a name one letter short (no prefix
    // matching), a path below a leaf and an unknown top-level key.
    for (LPCWSTR missing : {L"\\StringFileInfo\\040904e4\\ProductName", L"\\StringFileInfo\\040904b0\\ProductNam",
                            L"\\VarFileInfo\\Translation\\More", L"\\Nope"}) {
        // value is preset to a non-null address so the test sees each failure reset it to null.
        value = &len;
        EXPECT_FALSE(VerQueryValueW(block.data(), missing, &value, &len)) << static_cast<const void*>(missing);
        EXPECT_EQ(value, nullptr);
    }
    EXPECT_FALSE(VerQueryValueW(nullptr, L"\\", &value, &len));
    EXPECT_FALSE(VerQueryValueW(block.data(), nullptr, &value, &len));
    EXPECT_FALSE(VerQueryValueW(block.data(), L"\\", nullptr, &len));
}

// Texts are handed out from the layer's wide copy: they outlive the caller's buffer.
TEST_F(ResVersion, TextsOutliveTheBlock)
{
    LPCWSTR name;
    {
        std::vector<BYTE> block = ReadBlock(kTestModulePath);
        LPVOID value = nullptr;
        UINT len = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\ProductName", &value, &len));
        name = static_cast<LPCWSTR>(value);
        // Overwriting the caller's buffer after the lookup shows that the returned text does not
        // point into it.
        std::memset(block.data(), 0xAB, block.size());
    }
    EXPECT_STREQ(name, L"Test Product");
}

// A buffer shorter than the block gets its beginning, with the block's length cut to
// the buffer, so that a lookup cannot read past the buffer.
TEST_F(ResVersion, ShortBufferGetsACutBlock)
{
    std::vector<BYTE> full = ReadBlock(kTestModulePath);
    ASSERT_GT(full.size(), 100u);
    // The sizes cover: too short for even the length field (0, 1), just the 6-byte header, a fixed
    // part cut off (60), a whole fixed part (100), and all but the last byte.
    for (DWORD size : {DWORD{0}, DWORD{1}, DWORD{6}, DWORD{60}, DWORD{100}, static_cast<DWORD>(full.size() - 1)}) {
        std::vector<BYTE> cut(size + 1, 0xEE);
        ASSERT_TRUE(GetFileVersionInfoW(kTestModulePath, 0, size, cut.data()));
        EXPECT_EQ(cut[size], 0xEE) << "wrote past the buffer at size " << size;
        cut.resize(size);  // lets the address sanitizer catch a read past the buffer
        if (size >= 2) {
            // The cut copy's first two bytes state the buffer size instead of the block's length;
            // every later byte matches the full block.
            EXPECT_EQ(cut[0] | (cut[1] << 8), static_cast<int>(size));
            EXPECT_EQ(std::memcmp(cut.data() + 2, full.data() + 2, size - 2), 0);
            LPVOID value = nullptr;
            UINT len = 0;
            // The fixed part (52 bytes at offset 40) is whole only in a block of 92 bytes or more.
            if (VerQueryValueW(cut.data(), L"\\", &value, &len)) {
                // For example, size 60 gives 60 - 40 = 20 bytes of the fixed part, and 92 = 40 +
                // 52 is the first size holding all of it.
                EXPECT_EQ(len, size >= 92u ? 52u : size - 40u) << size;
            } else {
                EXPECT_LT(size, 40u);
            }
            // These results are ignored; the lookups only have to stay within the cut buffer.
            VerQueryValueW(cut.data(), L"\\VarFileInfo\\Translation", &value, &len);
            VerQueryValueW(cut.data(), L"\\StringFileInfo\\040904b0\\Comments", &value, &len);
        }
    }
}

// Hand-made and damaged blocks: the lookup stays within the block's stated length
// and reports what it cannot find.
TEST(ResVersionBlocks, DamagedBlocksFailCleanly)
{
    // Appends one version node: a 6-byte header (total length, value length, type), the key in
    // UTF-16 with its zero, padding to 4 bytes, the value, and padding before children only when
    // there are children. The total length is written into the header last, once the size is
    // known.
    auto node = [](std::vector<uint8_t>& out, const std::u16string& key, uint16_t type,
                   std::vector<uint8_t> value, uint16_t valueLength, std::vector<uint8_t> children) {
        size_t start = out.size();
        out.resize(start + 6);
        for (char16_t c : key + u'\0')
            out.push_back(static_cast<uint8_t>(c)), out.push_back(static_cast<uint8_t>(c >> 8));
        while (out.size() % 4)
            out.push_back(0);
        out.insert(out.end(), value.begin(), value.end());
        while (!children.empty() && out.size() % 4)
            out.push_back(0);
        out.insert(out.end(), children.begin(), children.end());
        size_t len = out.size() - start;
        out[start] = static_cast<uint8_t>(len), out[start + 1] = static_cast<uint8_t>(len >> 8);
        out[start + 2] = static_cast<uint8_t>(valueLength), out[start + 3] = static_cast<uint8_t>(valueLength >> 8);
        out[start + 4] = static_cast<uint8_t>(type);
        out[start + 5] = 0;
    };
    std::vector<uint8_t> text;
    // A text node (type 1) whose value length, 3, counts characters including the zero rather than
    // bytes.
    node(text, u"Name", 1, {'H', 0, 'i', 0, 0, 0}, 3, {});
    std::vector<uint8_t> block;
    // The root's header takes bytes 0-5 and "Root" with its zero takes 6-15. The child therefore
    // starts at 16, its value-length field is at 18, and the root's length is 16 + 22 = 38.
    node(block, u"Root", 0, {}, 0, text);
    LPVOID value = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\Name", &value, &len));
    EXPECT_STREQ(static_cast<LPCWSTR>(value), L"Hi");
    EXPECT_EQ(len, 3u);

    struct Damage {
        const char* what;
        size_t at;
        uint8_t byte;
    };
    // The damages are: a root length of 4, under the 6-byte header; a child length of 240, past
    // the root's 38; and a child length of 2.
    for (const Damage& d : {Damage{"root shorter than a header", 0, 4}, Damage{"child longer than the root", 16, 0xF0},
                            Damage{"child shorter than a header", 16, 2}}) {
        std::vector<uint8_t> bad = block;
        bad[d.at] = d.byte;
        value = &len;
        EXPECT_FALSE(VerQueryValueW(bad.data(), L"\\Name", &value, &len)) << d.what;
        EXPECT_EQ(value, nullptr) << d.what;
    }
    // A key without its terminating zero inside the node.
    std::vector<uint8_t> noZero = block;
    // The child's key runs from byte 22 to 31, so a length of 12 ends the child at 28, before the
    // key's zero.
    noZero[16] = 12;  // the child now ends inside its key
    EXPECT_FALSE(VerQueryValueW(noZero.data(), L"\\Name", &value, &len));
    // A text value that claims more than its node holds gives what is there.
    std::vector<uint8_t> longText = block;
    // A value length of 200 against the 3 characters stored; the lookup still yields the text up
    // to its zero.
    longText[18] = 200;
    ASSERT_TRUE(VerQueryValueW(longText.data(), L"\\Name", &value, &len));
    EXPECT_STREQ(static_cast<LPCWSTR>(value), L"Hi");
}
