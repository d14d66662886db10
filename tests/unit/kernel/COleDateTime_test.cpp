/*
 * Checks COleDateTime and COleDateTimeSpan against worked dates: construction from each source,
 * rejection of impossible dates, arithmetic with spans, conversion to SYSTEMTIME, and formatting
 * with the user locale. A DATE counts days from 1899-12-30 (day 0), with the fraction as the time
 * of day, so 39877.75 is 2009-03-05 18:00. Before day 0 the integer part still names the day, but
 * the fraction counts forward from that day's midnight: -1.25 is 06:00 on 1899-12-29 and -1.75 is
 * 18:00 on that day.
 */
#include "afxdisp.h"
#include "kernel/detail/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Fields go in SYSTEMTIME order; day of week and milliseconds stay 0.
SYSTEMTIME St(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return SYSTEMTIME{WORD(y), WORD(mo), 0, WORD(d), WORD(h), WORD(mi), WORD(s), 0};
}

// dow runs from 1 for Sunday to 7 for Saturday, and doy counts 1 January as 1.
struct Fields {
    int y, mo, d, h, mi, s, dow, doy;
};

void ExpectFields(const COleDateTime& t, const Fields& f, const char* what)
{
    EXPECT_EQ(t.GetStatus(), COleDateTime::valid) << what;
    EXPECT_EQ(t.GetYear(), f.y) << what;
    EXPECT_EQ(t.GetMonth(), f.mo) << what;
    EXPECT_EQ(t.GetDay(), f.d) << what;
    EXPECT_EQ(t.GetHour(), f.h) << what;
    EXPECT_EQ(t.GetMinute(), f.mi) << what;
    EXPECT_EQ(t.GetSecond(), f.s) << what;
    EXPECT_EQ(t.GetDayOfWeek(), f.dow) << what;
    EXPECT_EQ(t.GetDayOfYear(), f.doy) << what;
}

}  // namespace

TEST(COleDateTime, ConstructionFromEverySource)
{
    FILETIME ft;
    SYSTEMTIME st = St(2009, 3, 5, 8, 30, 15);
    // The FILETIME is taken as it stands, with no time-zone shift, so it gives the same fields as
    // the SYSTEMTIME it came from.
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));

    // 2009-03-05 was a Thursday (dow 5) and day 31 + 28 + 5 = 64; day 0, 1899-12-30, was a
    // Saturday (dow 7).
    struct Case {
        const char* what;
        COleDateTime value;
        Fields fields;
    } cases[] = {
        {"default", COleDateTime(), {1899, 12, 30, 0, 0, 0, 7, 364}},
        {"DATE", COleDateTime(DATE(39877.75)), {2009, 3, 5, 18, 0, 0, 5, 64}},
        {"fields", COleDateTime(2009, 3, 5, 8, 30, 15), {2009, 3, 5, 8, 30, 15, 5, 64}},
        {"SYSTEMTIME", COleDateTime(st), {2009, 3, 5, 8, 30, 15, 5, 64}},
        {"FILETIME as it stands", COleDateTime(ft), {2009, 3, 5, 8, 30, 15, 5, 64}},
        {"leap day", COleDateTime(2024, 2, 29, 23, 59, 59), {2024, 2, 29, 23, 59, 59, 5, 60}},
        {"before 1900", COleDateTime(DATE(-1.25)), {1899, 12, 29, 6, 0, 0, 6, 363}},
        {"new year's eve", COleDateTime(2023, 12, 31, 0, 0, 0), {2023, 12, 31, 0, 0, 0, 1, 365}},
    };
    for (const Case& c : cases)
        ExpectFields(c.value, c.fields, c.what);
    EXPECT_DOUBLE_EQ(COleDateTime(2009, 3, 5, 18, 0, 0).m_dt, 39877.75);
}

TEST(COleDateTime, TimeTIsTakenAsLocalTime)
{
    // The pointer from getenv may not survive setenv, so the old value is copied first; tzset
    // makes the C library read the new TZ.
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    time_t t = 1236241815;  // 2009-03-05 08:30:15 UTC
    // The zone is one hour ahead of UTC in winter, and 5 March falls before summer time, so
    // 08:30:15 UTC becomes 09:30:15.
    ExpectFields(COleDateTime(t), {2009, 3, 5, 9, 30, 15, 5, 64}, "time_t");
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(COleDateTime, ImpossibleDatesAreInvalid)
{
    // Each row breaks one rule: a day past the month's end (2023 is not a leap year), a month or
    // day of 0 or out of range, an hour of 24, a minute or second of 60, or a year of 99, 10000 or
    // -1.
    struct Case {
        int y, mo, d, h, mi, s;
    } cases[] = {
        {2009, 2, 30, 0, 0, 0}, {2023, 2, 29, 0, 0, 0}, {2009, 4, 31, 0, 0, 0}, {2009, 13, 1, 0, 0, 0},
        {2009, 0, 1, 0, 0, 0},  {2009, 1, 0, 0, 0, 0},  {2009, 1, 1, 24, 0, 0}, {2009, 1, 1, 0, 60, 0},
        {2009, 1, 1, 0, 0, 60}, {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0}, {-1, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(t.GetStatus(), COleDateTime::invalid) << c.y << "-" << c.mo << "-" << c.d;
        EXPECT_EQ(t.GetYear(), AFX_OLE_DATETIME_ERROR);
        EXPECT_EQ(t.GetDayOfWeek(), AFX_OLE_DATETIME_ERROR);
        SYSTEMTIME st;
        EXPECT_FALSE(t.GetAsSystemTime(st));
        EXPECT_EQ(t.Format(), CString(L"Invalid DateTime"));
    }
    COleDateTime t;
    // SetDate returns 1 for a bad date and 0 on success, and each call sets the status again.
    EXPECT_EQ(t.SetDate(2009, 2, 30), 1);
    EXPECT_EQ(t.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(t.SetDateTime(2009, 2, 28, 12, 0, 0), 0);
    EXPECT_EQ(t.GetStatus(), COleDateTime::valid) << "a good value makes it valid again";
    // SetTime drops the date, which leaves day 0 plus 6 / 24 = 0.25.
    EXPECT_EQ(t.SetTime(6, 0, 0), 0);
    EXPECT_DOUBLE_EQ(t.m_dt, 0.25);

    SYSTEMTIME feb30 = St(2009, 2, 30);
    EXPECT_EQ(COleDateTime(feb30).GetStatus(), COleDateTime::invalid);
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    EXPECT_EQ(null.Format(), CString(L""));
}

TEST(COleDateTime, ArithmeticWithSpans)
{
    COleDateTime start(2009, 2, 28, 22, 0, 0);
    // 22:00 on 28 February plus 3 hours is 01:00 on 1 March, a Sunday (dow 1) and day 31 + 28 + 1
    // = 60.
    COleDateTime later = start + COleDateTimeSpan(0, 3, 0, 0);
    ExpectFields(later, {2009, 3, 1, 1, 0, 0, 1, 60}, "over a month end");
    COleDateTimeSpan diff = later - start;
    EXPECT_EQ(diff.GetStatus(), COleDateTimeSpan::valid);
    EXPECT_DOUBLE_EQ(diff.GetTotalHours(), 3.0);
    EXPECT_EQ(diff.GetHours(), 3);
    EXPECT_TRUE(later > start);
    EXPECT_TRUE(start < later);
    EXPECT_TRUE(start <= start);
    EXPECT_TRUE(start == COleDateTime(2009, 2, 28, 22, 0, 0));
    EXPECT_TRUE(start != later);

    // Across day 0, where the DATE encoding turns around.
    COleDateTime dayZeroNoon(1899, 12, 30, 12, 0, 0);
    // Noon on day 0 is 0.5; 18 hours earlier is 18:00 on the 29th, which is stored as day -1 with
    // .75, hence -1.75 rather than 0.5 - 0.75 = -0.25.
    COleDateTime back = dayZeroNoon - COleDateTimeSpan(0, 18, 0, 0);
    ExpectFields(back, {1899, 12, 29, 18, 0, 0, 6, 363}, "18 hours back from day 0 noon");
    EXPECT_DOUBLE_EQ(back.m_dt, -1.75);
    EXPECT_TRUE(back < dayZeroNoon);
    EXPECT_TRUE(COleDateTime(DATE(-1.75)) > COleDateTime(DATE(-1.25)))
        << "18:00 on the 29th comes after 06:00, though -1.75 < -1.25";
    // The difference is taken between instants, so it is 18 hours, although the raw values are
    // 2.25 apart.
    EXPECT_NEAR((dayZeroNoon - back).GetTotalHours(), 18.0, 1e-9);

    COleDateTime t = start;
    // Adding one day gives 22:00 on 1 March, and taking off 30 minutes gives 21:30.
    t += COleDateTimeSpan(1.0);
    t -= COleDateTimeSpan(0, 0, 30, 0);
    ExpectFields(t, {2009, 3, 1, 21, 30, 0, 1, 60}, "+= and -=");

    COleDateTime invalid(2009, 2, 30, 0, 0, 0);
    EXPECT_EQ((invalid + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((later - invalid).GetStatus(), COleDateTimeSpan::invalid);
    COleDateTimeSpan nullSpan;
    nullSpan.SetStatus(COleDateTimeSpan::null);
    EXPECT_EQ((start + nullSpan).GetStatus(), COleDateTime::null);
    EXPECT_EQ((COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid)
        << "past the last day";
}

TEST(COleDateTimeSpan, PartsAndTotals)
{
    // Each part carries the span's sign and is truncated: -1.5 days is -1 day and -12 hours, with
    // a total of -1.5 × 86400 = -129600 seconds, and 25 hours carries into 1 day and 1 hour.
    struct Case {
        COleDateTimeSpan span;
        LONG days, hours, minutes, seconds;
        double totalSeconds;
    } cases[] = {
        {COleDateTimeSpan(1, 2, 3, 4), 1, 2, 3, 4, 93784},
        {COleDateTimeSpan(0, 25, 0, 0), 1, 1, 0, 0, 90000},
        {COleDateTimeSpan(-1.5), -1, -12, 0, 0, -129600},
        {COleDateTimeSpan(10.0 / 86400 - 1e-12), 0, 0, 0, 10, 10},  // float noise rounds away
        {-COleDateTimeSpan(0, 0, 1, 30), 0, 0, -1, -30, -90},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.span.GetDays(), c.days) << c.span.m_span;
        EXPECT_EQ(c.span.GetHours(), c.hours) << c.span.m_span;
        EXPECT_EQ(c.span.GetMinutes(), c.minutes) << c.span.m_span;
        EXPECT_EQ(c.span.GetSeconds(), c.seconds) << c.span.m_span;
        EXPECT_DOUBLE_EQ(c.span.GetTotalSeconds(), c.totalSeconds) << c.span.m_span;
    }
    EXPECT_TRUE(COleDateTimeSpan(1.0) > COleDateTimeSpan(0.5));
    EXPECT_DOUBLE_EQ((COleDateTimeSpan(1.0) + COleDateTimeSpan(0.5)).GetTotalDays(), 1.5);
}

TEST(COleDateTime, SystemTimeAndCurrentTime)
{
    SYSTEMTIME st;
    // wDayOfWeek counts Sunday as 0, so this Thursday is 4, where GetDayOfWeek gives 5.
    ASSERT_TRUE(COleDateTime(2009, 3, 5, 8, 30, 15).GetAsSystemTime(st));
    EXPECT_EQ(st.wYear, 2009);
    EXPECT_EQ(st.wDayOfWeek, 4);
    EXPECT_EQ(st.wSecond, 15);

    SYSTEMTIME before;
    GetLocalTime(&before);
    COleDateTime now = COleDateTime::GetCurrentTime();
    EXPECT_EQ(now.GetStatus(), COleDateTime::valid);
    // Both readings are local time, and the 2-second bound covers the time between the two calls.
    EXPECT_LT(std::abs((now - COleDateTime(before)).GetTotalSeconds()), 2.0);
}

TEST(COleDateTime, FormatWithTheUserLocale)
{
    ::setenv("LC_ALL", "C", 1);  // en-US texts
    // Rereads the host locale so that Format sees the new LC_ALL.
    pl::ReloadHostLocaleForTests();
    COleDateTime t(2009, 3, 5, 13, 7, 3);
    EXPECT_EQ(t.Format(), CString(L"3/5/2009 1:07:03 PM"));
    EXPECT_EQ(t.Format(VAR_DATEVALUEONLY), CString(L"3/5/2009"));
    EXPECT_EQ(t.Format(VAR_TIMEVALUEONLY), CString(L"1:07:03 PM"));
    EXPECT_EQ(COleDateTime(2009, 3, 5, 0, 0, 0).Format(), CString(L"3/5/2009")) << "midnight shows no time";
    EXPECT_EQ(COleDateTime(DATE(0.5)).Format(), CString(L"12:00:00 PM")) << "day 0 shows no date";

    // %#d and %#m drop leading zeros, %j is the day of the year padded to three digits, %w counts
    // Sunday as 0, and %x and %X match the date and time parts of the default Format.
    struct Case {
        const wchar_t* picture;
        const wchar_t* text;
    } cases[] = {
        {L"%Y-%m-%d %H:%M:%S", L"2009-03-05 13:07:03"},
        {L"%#d/%#m/%y", L"5/3/09"},
        {L"%A, %B %d", L"Thursday, March 05"},
        {L"%a %b %I%p", L"Thu Mar 01PM"},
        {L"%j %w %%", L"064 4 %"},
        {L"%x", L"3/5/2009"},
        {L"%X", L"1:07:03 PM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.Format(c.picture), CString(c.text)) << c.picture;
}
