/*
 * Checks CString as a value type over wide text: construction from wide, UTF-8 and repeated
 * characters, and indexing that tolerates positions outside the string. It also covers
 * concatenation, ordinal and case-insensitive comparison, Format, extraction, searching, editing,
 * case, trimming, tokenizing and the buffer API. W copies a CString into std::wstring using the
 * string's length, so the expectations compare exact contents.
 */
#include "afxstr.h"

#include <gtest/gtest.h>

namespace {

// Copies by GetLength rather than up to the terminator, so the comparison covers exactly the
// characters the string reports.
std::wstring W(const CString& s)
{
    return std::wstring(static_cast<LPCWSTR>(s), static_cast<size_t>(s.GetLength()));
}

TEST(CString, Construction)
{
    EXPECT_EQ(W(CString()), L"");
    EXPECT_EQ(W(CString(L"wide")), L"wide");
    // A null pointer constructs an empty string.
    EXPECT_EQ(W(CString(static_cast<LPCWSTR>(nullptr))), L"");
    EXPECT_EQ(W(CString(L"abcdef", 3)), L"abc");
    EXPECT_EQ(W(CString("na\xC3\xAFve")), L"na\u00efve");  // narrow text is UTF-8
    EXPECT_EQ(W(CString("abc", 2)), L"ab");
    EXPECT_EQ(W(CString(L'x', 3)), L"xxx");
    EXPECT_EQ(W(CString('y')), L"y");
    EXPECT_EQ(W(CString(L'z', 0)), L"");
    CString a = L"one";
    CString b = a;  // a value: copies do not share edits
    b += L"two";
    EXPECT_EQ(W(a), L"one");
    EXPECT_EQ(W(b), L"onetwo");
}

TEST(CString, LengthAndCharacters)
{
    CString s = L"abc";
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_FALSE(s.IsEmpty());
    EXPECT_EQ(s.GetAt(1), L'b');
    EXPECT_EQ(s[2], L'c');
    EXPECT_EQ(s.GetAt(3), L'\0');  // outside: no crash
    EXPECT_EQ(s.GetAt(-1), L'\0');
    s.SetAt(0, L'X');
    // SetAt outside the string is ignored, so only the X at 0 takes effect.
    s.SetAt(9, L'Y');
    EXPECT_EQ(W(s), L"Xbc");
    EXPECT_STREQ(static_cast<LPCWSTR>(s), L"Xbc");
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s.GetString(), L"");
}

TEST(CString, ConcatenationAndComparison)
{
    CString a = L"ab";
    EXPECT_EQ(W(a + L"cd"), L"abcd");
    EXPECT_EQ(W(L"<" + a), L"<ab");
    EXPECT_EQ(W(a + CString(L"!")), L"ab!");
    EXPECT_EQ(W(a + L'!'), L"ab!");
    EXPECT_EQ(W(L'!' + a), L"!ab");
    EXPECT_EQ(W(a + "n"), L"abn");
    a += L'c';
    a += "d";
    a += CString(L"e");
    EXPECT_EQ(W(a), L"abcde");

    EXPECT_TRUE(a == L"abcde");
    EXPECT_TRUE(L"abcde" == a);
    EXPECT_TRUE(a != L"abcdE");
    EXPECT_TRUE(CString(L"a") < CString(L"b"));
    EXPECT_TRUE(CString(L"B") < L"a");  // ordinal
    EXPECT_TRUE(L"b" > CString(L"a"));
    EXPECT_EQ(CString(L"abc").Compare(L"abd"), -1);
    EXPECT_EQ(CString(L"abc").Compare(L"abc"), 0);
    EXPECT_EQ(CString(L"abc").CompareNoCase(L"ABC"), 0);
    // A case-insensitive match of a shorter string compares less than the longer one.
    EXPECT_LT(CString(L"abc").CompareNoCase(L"ABCD"), 0);
    // Case folding reaches beyond ASCII: é and É match, so b against A decides the result.
    EXPECT_GT(CString(L"\u00e9b").CompareNoCase(L"\u00c9A"), 0);
}

TEST(CString, Format)
{
    CString s;
    s.Format(L"%s (%i) ", L"Torrents", 3);
    EXPECT_EQ(W(s), L"Torrents (3) ");
    // %S takes narrow text, %I64d a 64-bit integer, %.2i pads to two digits and %% gives a literal
    // percent sign.
    s.Format(L"%S|%I64d|%.2i|%%", "narrow", -5000000000LL, 7);
    EXPECT_EQ(W(s), L"narrow|-5000000000|07|%");
    // AppendFormat adds to the current text instead of replacing it.
    s.AppendFormat(L"+%02d:%02d", 4, 5);
    EXPECT_EQ(W(s), L"narrow|-5000000000|07|%+04:05");
    // The string may be an argument of its own format.
    CString t = L"self";
    t.Format(L"[%s]", static_cast<LPCWSTR>(t));
    EXPECT_EQ(W(t), L"[self]");
}

TEST(CString, Extraction)
{
    const CString s = L"Hello";
    // Out-of-range arguments are clamped. Negative counts give empty strings, Mid with a negative
    // start begins at 0, and counts past the end stop at the end.
    struct Case {
        CString got;
        const wchar_t* expected;
    } cases[] = {
        {s.Left(2), L"He"},   {s.Left(0), L""},     {s.Left(99), L"Hello"}, {s.Left(-1), L""},
        {s.Mid(1), L"ello"},  {s.Mid(5), L""},      {s.Mid(9), L""},        {s.Mid(-2), L"Hello"},
        {s.Mid(1, 3), L"ell"}, {s.Mid(3, 99), L"lo"}, {s.Mid(1, -1), L""},
        {s.Right(3), L"llo"}, {s.Right(99), L"Hello"}, {s.Right(-1), L""},
        {CString(L"ab,cd").SpanExcluding(L",;"), L"ab"}, {CString(L"123abc").SpanIncluding(L"0123456789"), L"123"},
        {CString(L"abc").SpanIncluding(L"x"), L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(W(c.got), c.expected);
}

TEST(CString, Searching)
{
    const CString s = L"a.b.c";
    EXPECT_EQ(s.Find(L'.'), 1);
    EXPECT_EQ(s.Find(L'.', 2), 3);
    EXPECT_EQ(s.Find(L'.', 4), -1);
    EXPECT_EQ(s.Find(L'.', 99), -1);
    // A negative start returns -1 instead of searching from 0.
    EXPECT_EQ(s.Find(L'.', -1), -1);
    EXPECT_EQ(s.Find(L"b.c"), 2);
    EXPECT_EQ(s.Find(L"b", 3), -1);
    // An empty pattern matches at 0.
    EXPECT_EQ(s.Find(L""), 0);
    EXPECT_EQ(s.ReverseFind(L'.'), 3);
    EXPECT_EQ(s.ReverseFind(L'x'), -1);
    EXPECT_EQ(s.FindOneOf(L"cb"), 2);
    EXPECT_EQ(s.FindOneOf(L"xyz"), -1);
    // An empty set matches nothing.
    EXPECT_EQ(s.FindOneOf(L""), -1);
    EXPECT_EQ(CString(L"\\dir\\file.torrent").ReverseFind(L'\\'), 4);
}

TEST(CString, Editing)
{
    CString s = L"a-b-c";
    // Replace returns the number of replacements made.
    EXPECT_EQ(s.Replace(L'-', L'+'), 2);
    EXPECT_EQ(W(s), L"a+b+c");
    EXPECT_EQ(s.Replace(L"+", L"--"), 2);
    EXPECT_EQ(W(s), L"a--b--c");
    EXPECT_EQ(s.Replace(L"--", L""), 2);
    EXPECT_EQ(W(s), L"abc");
    // An empty search pattern replaces nothing.
    EXPECT_EQ(s.Replace(L"", L"x"), 0);
    EXPECT_EQ(s.Replace(L"zz", L"x"), 0);
    CString aaa = L"aaa";
    EXPECT_EQ(aaa.Replace(L"a", L"aa"), 3);  // replacements are not rescanned
    EXPECT_EQ(W(aaa), L"aaaaaa");

    CString r = L"banana";
    EXPECT_EQ(r.Remove(L'a'), 3);
    EXPECT_EQ(W(r), L"bnn");

    CString i = L"ac";
    // Insert returns the new length. A position past the end appends, and a negative position
    // inserts at the front.
    EXPECT_EQ(i.Insert(1, L'b'), 3);
    EXPECT_EQ(i.Insert(99, L"d"), 4);
    EXPECT_EQ(i.Insert(-5, L">"), 5);
    EXPECT_EQ(W(i), L">abcd");
    // Delete returns the new length. A count past the end stops at the end, and a start at or past
    // the end deletes nothing: ">abcd" goes to "abcd", "ad", "a", and stays "a".
    EXPECT_EQ(i.Delete(0), 4);
    EXPECT_EQ(i.Delete(1, 2), 2);
    EXPECT_EQ(i.Delete(1, 99), 1);
    EXPECT_EQ(i.Delete(5, 1), 1);
    EXPECT_EQ(W(i), L"a");
}

TEST(CString, CaseAndReverse)
{
    CString s = L"MiXed \u00c9t\u00e9";
    // MakeLower and MakeUpper change the string in place, return it, and convert accented letters
    // too.
    EXPECT_EQ(W(s.MakeLower()), L"mixed \u00e9t\u00e9");
    EXPECT_EQ(W(s.MakeUpper()), L"MIXED \u00c9T\u00c9");
    EXPECT_EQ(W(CString(L"abc").MakeReverse()), L"cba");
}

TEST(CString, Trimming)
{
    // Trim without arguments removes whitespace, including tab, CR and LF. With a character or a
    // set it removes only those, from the ends chosen.
    struct Case {
        CString got;
        const wchar_t* expected;
    } cases[] = {
        {CString(L" \t a b \r\n").Trim(), L"a b"},
        {CString(L"  x ").TrimLeft(), L"x "},
        {CString(L"  x ").TrimRight(), L"  x"},
        {CString(L"xxaxx").Trim(L'x'), L"a"},
        {CString(L"xxaxx").TrimLeft(L'x'), L"axx"},
        {CString(L"xxaxx").TrimRight(L'x'), L"xxa"},
        {CString(L"-=a=-").Trim(L"=-"), L"a"},
        {CString(L"-=a=-").TrimLeft(L"=-"), L"a=-"},
        {CString(L"-=a=-").TrimRight(L"=-"), L"-=a"},
        {CString(L"    ").Trim(), L""},
        {CString(L"").Trim(), L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(W(c.got), c.expected);
}

TEST(CString, Tokenize)
{
    // Empty fields between adjacent delimiters are skipped, and an empty delimiter set returns the
    // whole text as one token.
    struct Case {
        const wchar_t* text;
        const wchar_t* delims;
        std::vector<std::wstring> tokens;
    } cases[] = {
        {L"a,b,,c", L",", {L"a", L"b", L"c"}},
        {L",,lead;trail;;", L",;", {L"lead", L"trail"}},
        {L"", L",", {}},
        {L",,,", L",", {}},
        {L"one", L",", {L"one"}},
        {L"whole text", L"", {L"whole text"}},
    };
    for (const auto& c : cases) {
        const CString s = c.text;
        std::vector<std::wstring> got;
        int pos = 0;
        // guard caps the loop at 20 calls, so a Tokenize that never sets pos to -1 fails the test
        // instead of hanging.
        for (int guard = 0; guard < 20; ++guard) {
            CString tok = s.Tokenize(c.delims, pos);
            // pos becomes -1 on the call that finds no further token; that call's result is not a
            // token.
            if (pos == -1)
                break;
            got.push_back(W(tok));
        }
        EXPECT_EQ(got, c.tokens) << c.text;
        EXPECT_EQ(pos, -1);
    }
    // A negative start returns an empty string and sets pos to -1.
    int negative = -3;
    EXPECT_TRUE(CString(L"a").Tokenize(L",", negative).IsEmpty());
    EXPECT_EQ(negative, -1);
}

TEST(CString, Buffers)
{
    CString s = L"ab";
    // GetBuffer(10) gives room for 10 characters plus the terminator that wcscpy writes.
    LPWSTR p = s.GetBuffer(10);
    wcscpy(p, L"0123456789");
    // Without a length, ReleaseBuffer takes the text up to the first null.
    s.ReleaseBuffer();
    EXPECT_EQ(W(s), L"0123456789");

    p = s.GetBuffer(4);  // already longer: contents kept
    EXPECT_EQ(std::wstring(p, 4), L"0123");
    p[2] = L'\0';
    s.ReleaseBuffer();
    EXPECT_EQ(W(s), L"01");

    p = s.GetBufferSetLength(3);
    p[0] = L'x';
    p[1] = L'y';
    p[2] = L'z';
    // An explicit length keeps only the first two characters.
    s.ReleaseBuffer(2);
    EXPECT_EQ(W(s), L"xy");
    s.ReleaseBuffer(50);  // longer than the buffer: ignored
    EXPECT_EQ(W(s), L"xy");

    CString e;
    // Requests MAX_PATH characters of room; writing only a terminator leaves the string empty.
    p = e.GetBuffer(MAX_PATH);
    p[0] = L'\0';
    e.ReleaseBuffer();
    EXPECT_TRUE(e.IsEmpty());
}

TEST(CString, LoadStringOfUnknownIdLeavesTheString)
{
    CString s = L"kept";
    EXPECT_FALSE(s.LoadString(65000));
    EXPECT_EQ(W(s), L"kept");
}

}  // namespace
