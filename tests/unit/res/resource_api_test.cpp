// FindResourceW & co and LoadStringW over the tables compiled from data/test.rc.
#include "res_api_fixture.h"

#include <cstring>
#include <vector>

namespace {

// Returns the resource's bytes, with the length taken from SizeofResource, so a test can compare
// them with a data file in one expression. When LockResource yields null, the text "<null>" is
// returned instead of building a string from a null pointer, and the mismatch shows in the failure
// message.
std::string ResourceBytes(HRSRC h)
{
    HGLOBAL g = LoadResource(nullptr, h);
    const void* p = LockResource(g);
    DWORD n = SizeofResource(nullptr, h);
    if (!p)
        return "<null>";
    return std::string(static_cast<const char*>(p), n);
}

}  // namespace

using ResLoadString = TestResources;

// LoadStringW returns the number of characters copied, not counting the terminating zero. Passing
// the handle from GetModuleHandleW(nullptr) must act the same as passing nullptr.
TEST_F(ResLoadString, CopiesCutsAndTerminates)
{
    wchar_t buf[64];
    EXPECT_EQ(LoadStringW(nullptr, 1, buf, 64), 5);
    EXPECT_STREQ(buf, L"Hello");
    EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 17, buf, 64), 44);
    EXPECT_STREQ(buf, L"A longer text, with \"quotes\" and a tab\tin it");

    struct Case {
        int size;
        int result;
        const wchar_t* text;
    };
    // Each case gives the buffer size, the expected return and the expected text. The text is cut
    // to size - 1 characters so the zero always fits: size 5 yields "Hell" and 4, and size 1
    // leaves room only for the zero and returns 0.
    for (const Case& c : {Case{6, 5, L"Hello"}, Case{5, 4, L"Hell"}, Case{2, 1, L"H"}, Case{1, 0, L""}}) {
        // Refilling with '#' before each call makes a write at buf[c.size], one past the allowed
        // size, detectable.
        std::wmemset(buf, L'#', 64);
        EXPECT_EQ(LoadStringW(nullptr, 1, buf, c.size), c.result) << c.size;
        EXPECT_STREQ(buf, c.text) << c.size;
        EXPECT_EQ(buf[c.size], L'#') << "wrote past the buffer at size " << c.size;
    }
    // One wide character per character, also beyond the 16-bit range.
    EXPECT_EQ(LoadStringW(nullptr, 40, buf, 64), 12);
    EXPECT_STREQ(buf, L"caf\u00e9 \u263a \U0001F600 end");
    // 65535 is the highest 16-bit id, the last entry of the last 16-id string block.
    EXPECT_EQ(LoadStringW(nullptr, 65535, buf, 64), 7);
}

TEST_F(ResLoadString, MissingAndEmptyTexts)
{
    wchar_t buf[8];
    std::wmemset(buf, L'#', 8);
    SetLastError(0);
    // Id 2 falls in the same 16-id block as id 1, so this reaches an empty slot rather than a
    // missing block. Even on failure, buf[0] gets a zero.
    EXPECT_EQ(LoadStringW(nullptr, 2, buf, 8), 0);  // in a block that exists
    EXPECT_EQ(buf[0], L'\0');
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadStringW(nullptr, 5000, buf, 8), 0);
    EXPECT_EQ(LoadStringW(nullptr, 0x10001, buf, 8), 0);  // not a 16-bit id
    std::wmemset(buf, L'#', 8);
    // An empty text returns 0, just like a missing one, and still zero-terminates the buffer.
    EXPECT_EQ(LoadStringW(nullptr, 18, buf, 8), 0);  // present but empty
    EXPECT_EQ(buf[0], L'\0');

    // A null buffer and a negative size are both refused; only the null buffer's error code is
    // checked.
    EXPECT_EQ(LoadStringW(nullptr, 1, nullptr, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(LoadStringW(nullptr, 1, buf, -1), 0);
    int foreign = 0;
    // An HINSTANCE that is not the module's own, here the address of a local int, fails with
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(&foreign), 1, buf, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    pl::res::UseModuleForTesting(nullptr);  // (the program's tables have no string 1)
    EXPECT_EQ(LoadStringW(nullptr, 1, buf, 8), 0);
}

// With a size of 0 the caller receives a pointer to the text itself.
TEST_F(ResLoadString, ZeroSizeGivesAPointerToTheText)
{
    const wchar_t* text = nullptr;
    // With size 0 the buffer argument is read as the address of a const wchar_t*, which receives a
    // pointer into the resource tables. The return is still the text's length.
    EXPECT_EQ(LoadStringW(nullptr, 17, reinterpret_cast<LPWSTR>(&text), 0), 44);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text, 44), L"A longer text, with \"quotes\" and a tab\tin it");
    EXPECT_EQ(text[44], L'\0');
    const wchar_t* again = nullptr;
    LoadStringW(nullptr, 17, reinterpret_cast<LPWSTR>(&again), 0);
    // A second call gives the same address, so the pointer refers to lasting storage rather than a
    // copy made per call.
    EXPECT_EQ(again, text);
    // Id 3 does not exist, and the out pointer is set back to null.
    EXPECT_EQ(LoadStringW(nullptr, 3, reinterpret_cast<LPWSTR>(&text), 0), 0);
    EXPECT_EQ(text, nullptr);
}

using ResFindResource = TestResources;

TEST_F(ResFindResource, RawDataAndPngRoundTrip)
{
    HRSRC blob = FindResourceW(nullptr, MAKEINTRESOURCEW(200), RT_RCDATA);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(ResourceBytes(blob), ReadDataFile("blob.bin"));
    // The loaded data must start on an 8-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(LoadResource(nullptr, blob)) % 8, 0u);

    // Type names given as text match regardless of case.
    for (LPCWSTR type : {L"PNG", L"png", L"Png"}) {
        HRSRC png = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(131), type);
        ASSERT_NE(png, nullptr);
        EXPECT_EQ(ResourceBytes(png), ReadDataFile("tiny.png"));
    }
    // The string "#131" is parsed as ordinal 131. "#10" names RT_RCDATA by its ordinal, so it
    // finds the same handle as blob.
    EXPECT_EQ(FindResourceW(nullptr, L"#131", L"PNG"), FindResourceW(nullptr, MAKEINTRESOURCEW(131), L"PNG"));
    EXPECT_EQ(FindResourceW(nullptr, L"#200", L"#10"), blob);

    HRSRC inl = FindResourceW(nullptr, MAKEINTRESOURCEW(300), RT_RCDATA);
    // The expected data holds zero bytes, so its length of 12 is passed explicitly.
    EXPECT_EQ(ResourceBytes(inl), std::string("\x01\x00\x02\x00\x00\x00" "abc\x00\xff\xff", 12));
    HRSRC named = FindResourceW(nullptr, L"mixedcase", L"CustomType");
    EXPECT_EQ(ResourceBytes(named), std::string("\x34\x12", 2));
}

TEST_F(ResFindResource, IconsStringsVersionAndBitmap)
{
    HRSRC group = FindResourceW(nullptr, MAKEINTRESOURCEW(128), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    std::string g = ResourceBytes(group);
    // A group icon directory is a 6-byte header followed by one 14-byte entry per image; this one
    // has two entries.
    ASSERT_EQ(g.size(), 6u + 2 * 14u);
    std::string ico = ReadDataFile("two.ico");
    for (int i = 0; i < 2; ++i) {
        // Bytes 12 and 13 of each entry hold, little-endian, the RT_ICON id of that image.
        uint16_t id = static_cast<uint16_t>(static_cast<uint8_t>(g[6 + 14 * i + 12]) | (static_cast<uint8_t>(g[6 + 14 * i + 13]) << 8));
        HRSRC image = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_ICON);
        ASSERT_NE(image, nullptr);
        uint32_t size, offset;
        // In the .ico file each directory entry is 16 bytes long, after the same 6-byte header.
        // The image size is at offset 8 and its file offset at 12, and each RT_ICON resource must
        // equal that slice of the file.
        std::memcpy(&size, ico.data() + 6 + 16 * i + 8, 4);
        std::memcpy(&offset, ico.data() + 6 + 16 * i + 12, 4);
        EXPECT_EQ(ResourceBytes(image), ico.substr(offset, size));
    }
    HRSRC block = FindResourceW(nullptr, MAKEINTRESOURCEW(2), RT_STRING);  // ids 16-31
    ASSERT_NE(block, nullptr);
    std::string s = ResourceBytes(block);
    // Each string entry is a 16-bit length followed by its characters. Entry 16 is empty and takes
    // only bytes 0-1, so bytes 2-3 hold id 17's length: 44, which is 0x2c.
    EXPECT_EQ(s.substr(2, 2), std::string("\x2c\x00", 2));  // id 17: 44 units
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_VERSION), nullptr);
    std::string bmp = ReadDataFile("one.bmp");
    // The RT_BITMAP resource is the .bmp file without its first 14 bytes.
    EXPECT_EQ(ResourceBytes(FindResourceW(nullptr, MAKEINTRESOURCEW(187), RT_BITMAP)), bmp.substr(14));
}

TEST_F(ResFindResource, FailuresThePlatformsWay)
{
    SetLastError(0);
    // An unknown name under an existing type sets ERROR_RESOURCE_NAME_NOT_FOUND. A type with no
    // resources at all sets ERROR_RESOURCE_TYPE_NOT_FOUND.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(999), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(200), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    // "#x" is not a number and "#99999" exceeds 16 bits. Named lookups ignore case but need the
    // whole name, so the trailing X fails.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(200), L"#x"), nullptr);
    EXPECT_EQ(FindResourceW(nullptr, L"#99999", RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceW(nullptr, nullptr, RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceW(nullptr, L"MIXEDCASEX", L"CUSTOMTYPE"), nullptr);
    int foreign = 0;
    EXPECT_EQ(FindResourceW(reinterpret_cast<HMODULE>(&foreign), MAKEINTRESOURCEW(200), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetModuleHandleW(L"coredll.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    // Handles are checked: a foreign, misaligned or stale handle fails, never crashes.
    HRSRC blob = FindResourceW(nullptr, MAKEINTRESOURCEW(200), RT_RCDATA);
    ASSERT_NE(blob, nullptr);
    // Adding 1 to a valid handle gives one that is misaligned.
    auto bad = reinterpret_cast<HRSRC>(reinterpret_cast<uintptr_t>(blob) + 1);
    EXPECT_EQ(LoadResource(nullptr, bad), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, bad), 0u);
    EXPECT_EQ(LoadResource(nullptr, reinterpret_cast<HRSRC>(&foreign)), nullptr);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    pl::res::UseModuleForTesting(nullptr);
    // Once the tables are switched away, a handle obtained earlier no longer loads.
    EXPECT_EQ(LoadResource(nullptr, blob), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
    EXPECT_FALSE(FreeResource(nullptr));
}
