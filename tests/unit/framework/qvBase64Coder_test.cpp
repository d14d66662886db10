#include "framework/qvBase64Coder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Encoded(const std::string& bytes)
{
    qvBase64Coder coder;
    coder.EncodeBytes(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    return std::string(reinterpret_cast<const char*>(coder.GetEncoded()), coder.GetEncodedLength());
}

std::string Decoded(const std::string& text)
{
    qvBase64Coder coder;
    coder.DecodeBytes(reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
    return std::string(reinterpret_cast<const char*>(coder.GetDecoded()), coder.GetDecodedLength());
}

}  // namespace

TEST(qvBase64Coder, EncodesWithPaddingByGroupSize)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},           {"M", "TQ=="},         {"Ma", "TWE="},          {"Man", "TWFu"},
        {"hello", "aGVsbG8="}, {std::string("\xff\xfe\x00", 3), "//4A"}, {std::string("\0\0\0", 3), "AAAA"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encoded(c.in), c.out) << c.in;
}

TEST(qvBase64Coder, DecodingIgnoresWhitespaceAndKeepsPaddedLength)
{
    EXPECT_EQ(Decoded("TWFu"), "Man");
    EXPECT_EQ(Decoded(" TW\r\nFu\t"), "Man");
    // A padded group still counts three bytes; the pad positions decode as zeros.
    EXPECT_EQ(Decoded("TQ=="), std::string("M\0\0", 3));
    // A short last group counts its characters.
    EXPECT_EQ(Decoded("TWFuTQ"), std::string("ManM\0", 5));
    // Only the third and fourth places are padding: a "=" before them enters the
    // arithmetic as its table value 255, as any character outside the alphabet does.
    EXPECT_EQ(Decoded("=A=="), std::string("\xfc\x00\x00", 3));
    EXPECT_EQ(Decoded("T=Fu"), std::string("\x4f\xf1\x6e", 3));
}

TEST(qvBase64Coder, TextRoundTripThroughUtf8)
{
    qvBase64Coder coder;
    coder.EncodeText(L"Grüße, 世界");
    CString encoded = coder.GetEncodedText();
    coder.DecodeText(encoded);
    EXPECT_STREQ(coder.GetDecodedText(), L"Grüße, 世界");
}

TEST(qvBase64Coder, BuffersAreReusedAndZeroed)
{
    qvBase64Coder coder;
    coder.EncodeText(L"a much longer text than the next one");
    coder.EncodeText(L"ab");
    EXPECT_STREQ(coder.GetEncodedText(), L"YWI=");
}

TEST(qvBase64Coder, LoadEncodedStringDecodesTwice)
{
    // An id with no string-table entry gives the empty text.
    EXPECT_TRUE(qvBase64Coder::LoadEncodedString(65000).IsEmpty());

    // Every encoded entry the program ships decodes to readable text.
    for (UINT id : {105u, 106u, 2001u, 3001u}) {
        CString stored;
        ASSERT_TRUE(stored.LoadString(id)) << id;
        CString text = qvBase64Coder::LoadEncodedString(id);
        EXPECT_FALSE(text.IsEmpty()) << id;
        EXPECT_NE(text, stored) << id;
        qvBase64Coder coder;
        coder.EncodeText(text);
        CString once = coder.GetEncodedText();
        coder.EncodeText(once);
        EXPECT_EQ(coder.GetEncodedText(), stored) << id;
    }
}
