// The program's own resources, compiled from res/Quorvelix.rc into qvxres: the
// version block the program reads its name and version from, the high-resolution
// marker, and the texts stored encoded.
#include "compiler.h"
#include "encoded_strings.h"
#include "text_util.h"

#include "res/detail/module.h"
#include "winres.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

extern const wchar_t* const kTestModulePath;

namespace {

std::wstring Query(const std::vector<BYTE>& block, LPCWSTR path)
{
    LPVOID value = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(block.data(), path, &value, &len))
        return L"<none>";
    return static_cast<LPCWSTR>(value);
}

}  // namespace

TEST(ResProgram, VersionBlock)
{
    pl::res::UseModuleForTesting(nullptr);
    DWORD size = GetFileVersionInfoSizeW(kTestModulePath, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(kTestModulePath, 0, size, block.data()));

    LPVOID value = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &value, &len));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwProductVersionMS, 0x00030000u);  // 3.0.1.2
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00010002u);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00030000u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00010002u);

    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &len));
    ASSERT_EQ(len, 4u);
    WORD pair[2];
    std::memcpy(pair, value, sizeof pair);
    EXPECT_EQ(pair[0], 0x0409);
    EXPECT_EQ(pair[1], 0x04e4);

    EXPECT_EQ(Query(block, L"\\StringFileInfo\\040904e4\\ProductName"), L"Quorvelix");
    EXPECT_EQ(Query(block, L"\\StringFileInfo\\040904e4\\ProductVersion"), L"3.2.0.1");
    EXPECT_EQ(Query(block, L"\\StringFileInfo\\040904e4\\FileVersion"), L"3.2.0.1");
}

TEST(ResProgram, HighResolutionMarker)
{
    pl::res::UseModuleForTesting(nullptr);
    HRSRC marker = FindResourceW(nullptr, L"HI_RES_AWARE", L"CEUX");
    ASSERT_NE(marker, nullptr);
    ASSERT_EQ(SizeofResource(nullptr, marker), 2u);
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, marker)));
    EXPECT_EQ(data[0] | (data[1] << 8), 1);
}

// Every text of strings-encoded.txt is in the table, stored as base64 of base64, and
// comes back as its wording when decoded twice; texts quoted as they read are plain.
TEST(ResProgram, StringTable)
{
    pl::res::UseModuleForTesting(nullptr);
    auto source = qvrc::ReadEncodedSource(QVX_RES_DIR "/strings-encoded.txt", qvrc::DiskLoader());
    ASSERT_TRUE(source.ok) << source.error;
    ASSERT_GT(source.texts.size(), 100u);
    for (const qvrc::PlainText& t : source.texts) {
        const bool encodedRange = (t.id >= 105 && t.id <= 109) || t.id == 309 || t.id == 311 ||
                                  (t.id >= 2001 && t.id <= 2034) || (t.id >= 3001 && t.id <= 3087);
        EXPECT_TRUE(encodedRange) << t.id << " is not an encoded id";
        wchar_t buf[256];
        int n = LoadStringW(nullptr, t.id, buf, 256);
        ASSERT_GT(n, 0) << t.id;
        EXPECT_LE(n, 140) << t.id;
        std::string stored(buf, buf + n);
        auto once = qvrc::Base64Decode(stored);
        ASSERT_TRUE(once.has_value()) << t.id;
        auto twice = qvrc::Base64Decode(*once);
        ASSERT_TRUE(twice.has_value()) << t.id;
        EXPECT_EQ(*twice, qvrc::EncodeUtf8(t.text)) << t.id;
    }

    struct Plain {
        UINT id;
        const wchar_t* text;
    };
    for (const Plain& p : {Plain{104, L"Windows socket initialization failed"}, Plain{301, L"New"},
                           Plain{3108, L"Checking..."}, Plain{4004, L"Tracker Announce - connecting tracker %s"},
                           Plain{6216, L"Pieces: %i  x %s  (have %i )"}, Plain{6215, L"Size: %s ( %s %d %% done)"}}) {
        wchar_t buf[128];
        ASSERT_GT(LoadStringW(nullptr, p.id, buf, 128), 0) << p.id;
        EXPECT_STREQ(buf, p.text);
    }
}

// The build refuses a script whose encoded block is out of date; this checks the
// same from the sources, so that a stale script shows up as a test failure too.
TEST(ResProgram, EncodedBlockMatchesItsSource)
{
    auto source = qvrc::ReadEncodedSource(QVX_RES_DIR "/strings-encoded.txt", qvrc::DiskLoader());
    ASSERT_TRUE(source.ok) << source.error;
    auto script = qvrc::DiskLoader()(QVX_RES_DIR "/Quorvelix.rc");
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(qvrc::ExtractEncodedBlock(*script), qvrc::RenderEncodedBlock(source.texts, "strings-encoded.txt"));
    auto compiled = qvrc::Compile(QVX_RES_DIR "/Quorvelix.rc", {});
    ASSERT_TRUE(compiled.ok) << compiled.error;
}
