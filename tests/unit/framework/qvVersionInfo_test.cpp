#include "framework/qvVersionInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds version blocks in the platform's binary layout (UTF-16LE keys, DWORD
// alignment), independent of the resource compiler, to feed the parser odd cases.
class BlockBuilder {
public:
    using Bytes = std::vector<BYTE>;

    // The header's three words (total length, value length, type) are reserved as zeros and filled
    // last, because the total length covers key, value and every child. For "Translation" with one
    // pair: 6 + 24 key bytes = 30, padded to 32, plus 4 value bytes gives 36. Padding goes only
    // before children, never after the last one.
    static Bytes Node(const std::u16string& key, const Bytes& value, WORD valueLength, WORD type,
                      const std::vector<Bytes>& children)
    {
        Bytes out(6, 0);
        for (char16_t c : key + u'\0') {
            out.push_back(static_cast<BYTE>(c & 0xFF));
            out.push_back(static_cast<BYTE>(c >> 8));
        }
        Align(out);
        out.insert(out.end(), value.begin(), value.end());
        for (const auto& child : children) {
            Align(out);
            out.insert(out.end(), child.begin(), child.end());
        }
        Put16(out, 0, static_cast<WORD>(out.size()));
        Put16(out, 2, valueLength);
        Put16(out, 4, type);
        return out;
    }

    // For text entries the value length counts characters with the terminator, not bytes: "2.0"
    // gives 4, and type 1 marks text.
    static Bytes String(const std::u16string& key, const std::u16string& text)
    {
        Bytes value;
        for (char16_t c : text + u'\0') {
            value.push_back(static_cast<BYTE>(c & 0xFF));
            value.push_back(static_cast<BYTE>(c >> 8));
        }
        return Node(key, value, static_cast<WORD>(text.size() + 1), 1, {});
    }

    // 52 bytes hold the 13 DWORDs of the standard fixed file info: the 0xFEEF04BD signature, the
    // structure version, then file and product version set from the same pair. The pair
    // 0x00050006, 0x00070008 reads as 5.6.7.8.
    static Bytes Fixed(DWORD productMS, DWORD productLS)
    {
        Bytes value(52, 0);
        Put32(value, 0, 0xFEEF04BD);
        Put32(value, 4, 0x00010000);
        Put32(value, 8, productMS);
        Put32(value, 12, productLS);
        Put32(value, 16, productMS);
        Put32(value, 20, productLS);
        return value;
    }

    // The root "VS_VERSION_INFO" carries the fixed part as a binary value, then "StringFileInfo"
    // holding one table under tableKey. "VarFileInfo" with the lang/code-page pairs is added only
    // when translations are given.
    static Bytes Block(const Bytes& fixed, const std::u16string& tableKey,
                       const std::vector<std::pair<std::u16string, std::u16string>>& strings,
                       const std::vector<std::pair<WORD, WORD>>& translations)
    {
        std::vector<Bytes> entries;
        for (const auto& [k, v] : strings)
            entries.push_back(String(k, v));
        Bytes table = Node(tableKey, {}, 0, 1, entries);
        std::vector<Bytes> children{Node(u"StringFileInfo", {}, 0, 1, {table})};
        if (!translations.empty()) {
            Bytes pairs;
            for (auto [lang, cp] : translations) {
                Put16Append(pairs, lang);
                Put16Append(pairs, cp);
            }
            Bytes var = Node(u"Translation", pairs, static_cast<WORD>(pairs.size()), 0, {});
            children.push_back(Node(u"VarFileInfo", {}, 0, 1, {var}));
        }
        return Node(u"VS_VERSION_INFO", fixed, static_cast<WORD>(fixed.size()), 0, children);
    }

private:
    // Pads to the next multiple of 4 bytes, as the layout needs between entries.
    static void Align(Bytes& b)
    {
        while (b.size() % 4)
            b.push_back(0);
    }
    // Writes little-endian into space already there; Put16Append grows the buffer instead.
    static void Put16(Bytes& b, size_t at, WORD v)
    {
        b[at] = static_cast<BYTE>(v & 0xFF);
        b[at + 1] = static_cast<BYTE>(v >> 8);
    }
    static void Put16Append(Bytes& b, WORD v)
    {
        b.push_back(static_cast<BYTE>(v & 0xFF));
        b.push_back(static_cast<BYTE>(v >> 8));
    }
    static void Put32(Bytes& b, size_t at, DWORD v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<BYTE>(v >> (8 * i));
    }
};

}  // namespace

TEST(qvVersionInfo, TheProgramsOwnBlock)
{
    EXPECT_EQ(GetAppNameAndVersion(), L"Quorvelix 3.2.0.1");
    EXPECT_EQ(GetUserAgent(), L"Quorvelix  3.2.0.1");
    EXPECT_EQ(GetAppVersionInfo().m_clientVersion.ToString(), L"3.0.1.2");
}

TEST(qvVersionInfo, ParsesProductVersionVariants)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::u16string, std::u16string>> strings;
        std::vector<std::pair<WORD, WORD>> translations;
        std::u16string tableKey;
        std::wstring productVersion;
        std::wstring productName;
    } cases[] = {
        {"commas and blanks", {{u"ProductVersion", u"1, 0, 0, 7"}, {u"ProductName", u"X"}}, {{0x0409, 1200}},
         u"040904b0", L"1.0.0.7", L"X"},
        {"missing text falls back to the fixed part", {{u"ProductName", u"X"}}, {{0x0409, 1200}}, u"040904b0",
         L"5.6.7.8", L"X"},
        {"neutral language retried as US English", {{u"ProductVersion", u"2.0"}, {u"ProductName", u"N"}},
         {{0, 1200}}, u"040904b0", L"2.0", L"N"},
        {"English entry preferred", {{u"ProductVersion", u"9.9"}}, {{0x0407, 1252}, {0x0809, 1252}}, u"080904e4",
         L"9.9", L""},
        {"no translation table: key found in the raw block", {{u"ProductVersion", u"4.4"}}, {}, u"040904e4",
         L"4.4", L""},
    };
    for (const auto& c : cases) {
        auto block = BlockBuilder::Block(BlockBuilder::Fixed(0x00050006, 0x00070008), c.tableKey, c.strings,
                                         c.translations);
        qvVersionInfo info;
        EXPECT_TRUE(info.ParseVersionBlock(block.data(), static_cast<DWORD>(block.size()))) << c.what;
        EXPECT_EQ(info.m_strProductVersion, c.productVersion) << c.what;
        EXPECT_EQ(info.m_strProductName, c.productName) << c.what;
        EXPECT_EQ(info.m_clientVersion.ToString(), L"5.6.7.8") << c.what;
    }
}

TEST(qvVersionInfo, ABlockWithoutFixedPartIsSearchedFromTheEndOfItsHeader)
{
    // No fixed part and no translation table: "StringFileInfo" lies at byte 40, well
    // before where a fixed part would have ended.
    auto block = BlockBuilder::Block({}, u"040904e4", {{u"ProductVersion", u"6.1"}, {u"ProductName", u"Q"}}, {});
    qvVersionInfo info;
    EXPECT_TRUE(info.ParseVersionBlock(block.data(), static_cast<DWORD>(block.size())));
    EXPECT_EQ(info.m_strProductVersion, L"6.1");
    EXPECT_EQ(info.m_strProductName, L"Q");
    // With no fixed part there is nothing to take the client version from.
    EXPECT_TRUE(info.m_clientVersion.empty());
}

TEST(qvVersionInfo, PartsWithLeadingZeros)
{
    // The second field gives the leading zeros, so 5 with 2 prints as "005".
    EXPECT_EQ((vqvAppVersionPart{5, 2}.ToString()), L"005");
    QuorvelixClientVersion v;
    v.push_back({3, 0});
    v.push_back({1, 0});
    v.m_strSuffix = L"b";
    // The suffix follows the last part directly, with no dot; Clear drops it along with the parts.
    EXPECT_EQ(v.ToString(), L"3.1b");
    v.Clear();
    EXPECT_EQ(v.ToString(), L"");
}

TEST(qvVersionInfo, AFileWithoutVersionBlockLeavesEverythingEmpty)
{
    // A path with no file behind it leaves the name and client version empty.
    qvVersionInfo info(L"\\no\\such\\file.exe");
    EXPECT_TRUE(info.m_strProductName.empty());
    EXPECT_TRUE(info.m_clientVersion.empty());
}
