// CDateTimeFormat: locale pictures as the file picker's short-date picture and
// its neighbours use them. Names and designators are the system locale's, so
// the expectations read them the same way.
#include "dialogs/CDateTimeFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Locale(LCTYPE type)
{
    WCHAR sz[128] = {};
    GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, type, sz, 128);
    return sz;
}

std::wstring Fmt(const COleDateTime& t, const wchar_t* picture)
{
    CDateTimeFormat f;
    f.SetDateTime(t);
    f.Format(picture);
    return f.GetText();
}

struct Picture {
    const wchar_t* picture;
    const wchar_t* text;
};

TEST(DateTimeFormat, Pictures)
{
    const COleDateTime t(2009, 3, 5, 13, 7, 9);  // a Thursday
    const Picture cases[] = {
        {L"dd/MM/yyyy", L"05/03/2009"},
        {L"d/M/yy", L"5/3/09"},
        {L"y", L"2009"},
        {L"yyyy.", L"2009."},                     // literal text after the last field
        {L"d 'of' M", L"5 of 3"},                 // quoted word between fields, blanks kept
        {L"d''M", L"53"},                         // two quotes in a row add nothing
        {L"ddddd", L"???"},
        {L"yyy", L"???"},
        {L"q", L"1"},
        {L"H:mm:ss", L"13:07:09"},
        {L"h", L"1"},
        {L"hh", L"01"},
        {L"'Date' - ", L"Date - "},               // only quoted text and literals
        {L"--", L"--"},
        {L"", L""},
        {L"gg yyyy", L" 2009"},                   // the era writes nothing
        {L"MMMMM", L"???"},
        {L"mmm", L"???"},
    };
    for (const Picture& c : cases)
        EXPECT_EQ(Fmt(t, c.picture), c.text) << std::string(c.picture, c.picture + wcslen(c.picture));
}

TEST(DateTimeFormat, NamesComeFromTheLocale)
{
    const COleDateTime t(2009, 3, 5, 0, 5, 0);  // Thursday
    EXPECT_EQ(Fmt(t, L"dddd, MMMM d"),
              Locale(LOCALE_SDAYNAME4) + L", " + Locale(LOCALE_SMONTHNAME3) + L" 5");
    EXPECT_EQ(Fmt(t, L"ddd MMM"), Locale(LOCALE_SABBREVDAYNAME4) + L" " + Locale(LOCALE_SABBREVMONTHNAME3));
    // Sunday is the locale's seventh day.
    EXPECT_EQ(Fmt(COleDateTime(2009, 3, 8, 0, 0, 0), L"dddd"), Locale(LOCALE_SDAYNAME7));
    // Midnight in the 12-hour picture: 00 and the AM designator.
    EXPECT_EQ(Fmt(t, L"hh:mm tt"), L"00:05 " + Locale(LOCALE_S1159));
    EXPECT_EQ(Fmt(COleDateTime(2009, 3, 5, 12, 0, 0), L"h t"), L"12 " + Locale(LOCALE_S2359).substr(0, 1));
}

TEST(DateTimeFormat, AnInvalidValueKeepsTheOneBefore)
{
    CDateTimeFormat f;
    f.SetDateTime(COleDateTime(2010, 1, 2, 0, 0, 0));
    COleDateTime bad(2010, 2, 30, 0, 0, 0);
    ASSERT_NE(bad.GetStatus(), COleDateTime::valid);
    f.SetDateTime(bad);
    EXPECT_FALSE(f.IsValid());
    f.Format(L"d.M.yyyy");
    EXPECT_STREQ(f.GetText(), L"2.1.2010");
    // A fresh object formats 30 December 1899.
    CDateTimeFormat zero;
    zero.Format(L"yyyy-MM-dd");
    EXPECT_STREQ(zero.GetText(), L"1899-12-30");
}

TEST(DateTimeFormat, LongTextIsCutAtTheOutputsEnd)
{
    std::wstring picture(400, L'x');
    picture += L"'" + std::wstring(300, L'z') + L"'";
    CDateTimeFormat f;
    f.Format(picture.c_str());
    EXPECT_EQ(wcslen(f.GetText()), size_t(CDateTimeFormat::OUTPUT_SIZE - 1));
}

}  // namespace
