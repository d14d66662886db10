/*
 * Checks the host-locale layer behind GetLocaleInfoW, GetDateFormatW and GetTimeFormatW. The
 * HostLocale fixture saves and clears the locale variables, optionally sets LC_ALL, and asks the
 * layer to read the host locale again; it restores everything at teardown. Each test starts in the
 * C locale, which must answer like en-US. The free helpers turn a result into a string, or a
 * failure into "<fail N>" carrying GetLastError, so answers and error codes compare alike. Further
 * tests cover converting host strftime formats into pictures, the date order and separators
 * derived from pictures, and a German locale that is built with localedef when the host lacks it.
 */
#include "kernel/detail/locale.h"
#include "sandbox.h"
#include "winkernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale.h>
#include <map>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

// The leak checker's switches, present only when the sanitizer runtime is linked. They
// are looked up at run time because the tests themselves are compiled without the
// sanitizers, while the code under test and the runtime carry them.
extern "C" {
// A weak declaration resolves to null when the sanitizer runtime is not linked, so every caller
// must test the pointer before calling it.
__attribute__((weak)) void __lsan_disable();
__attribute__((weak)) void __lsan_enable();
}

// Handed to posix_spawnp so that localedef runs with this process's environment.
extern char** environ;

namespace {

// Sets the locale environment for one test and reads the host locale again.
class HostLocale : public ::testing::Test {
protected:
    // Each variable is saved only the first time it is touched in a test, so a second Use call
    // cannot overwrite the original with a value this test set. All four are cleared, so only
    // LC_ALL decides the locale when it is given. Passing nullptr leaves all four unset.
    void Use(const char* lcAll)
    {
        for (const char* v : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LANG"}) {
            if (!m_saved.count(v)) {
                const char* old = std::getenv(v);
                // nullopt marks a variable that was absent, so TearDown unsets it rather than
                // setting it to an empty string.
                m_saved[v] = old ? std::optional<std::string>(old) : std::nullopt;
            }
            ::unsetenv(v);
        }
        if (lcAll)
            ::setenv("LC_ALL", lcAll, 1);
        // Makes the layer read the host locale again from the variables just set.
        pl::ReloadHostLocaleForTests();
    }
    // Each test starts from C, so a test that never calls Use gets the en-US answers.
    void SetUp() override { Use("C"); }
    void TearDown() override
    {
        for (auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        // Reloads after restoring the variables, so later tests do not keep this test's locale.
        pl::ReloadHostLocaleForTests();
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

// Returns the text on success. On failure it returns "<fail N>", where N comes from GetLastError,
// so expected error codes can be compared as strings.
std::wstring Info(LCID lcid, LCTYPE type)
{
    wchar_t buf[128] = L"unchanged";
    int n = GetLocaleInfoW(lcid, type, buf, 128);
    return n ? std::wstring(buf) : L"<fail " + std::to_wstring(GetLastError()) + L">";
}

// Fields go in SYSTEMTIME order: year, month, day of week, day, hour, minute, second,
// milliseconds. The day of week is left 0 because the weekday is derived from the date.
SYSTEMTIME St(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return SYSTEMTIME{WORD(y), WORD(mo), 0, WORD(d), WORD(h), WORD(mi), WORD(s), 0};
}

// Uses the same success-or-"<fail N>" pattern as Info, with a picture that may be null to use the
// flags.
std::wstring Date(const SYSTEMTIME& st, DWORD flags, const wchar_t* picture, LCID lcid = LOCALE_USER_DEFAULT)
{
    wchar_t buf[128];
    int n = GetDateFormatW(lcid, flags, &st, picture, buf, 128);
    return n ? std::wstring(buf) : L"<fail " + std::to_wstring(GetLastError()) + L">";
}

std::wstring Time(const SYSTEMTIME& st, DWORD flags, const wchar_t* picture)
{
    wchar_t buf[128];
    int n = GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &st, picture, buf, 128);
    return n ? std::wstring(buf) : L"<fail " + std::to_wstring(GetLastError()) + L">";
}

}  // namespace

TEST_F(HostLocale, CLocaleReadsAsEnUs)
{
    struct Case {
        LCTYPE type;
        const wchar_t* text;
    } cases[] = {
        {LOCALE_SSHORTDATE, L"M/d/yyyy"},
        {LOCALE_SLONGDATE, L"dddd, MMMM d, yyyy"},
        {LOCALE_STIMEFORMAT, L"h:mm:ss tt"},
        {LOCALE_SDATE, L"/"},
        {LOCALE_STIME, L":"},
        {LOCALE_S1159, L"AM"},
        {LOCALE_S2359, L"PM"},
        {LOCALE_SDAYNAME1, L"Monday"},
        {LOCALE_SDAYNAME6, L"Saturday"},
        {LOCALE_SDAYNAME7, L"Sunday"},
        {LOCALE_SABBREVDAYNAME7, L"Sun"},
        {LOCALE_SABBREVDAYNAME3, L"Wed"},
        {LOCALE_SMONTHNAME1, L"January"},
        {LOCALE_SMONTHNAME12, L"December"},
        {LOCALE_SABBREVMONTHNAME1, L"Jan"},
        {LOCALE_SABBREVMONTHNAME9, L"Sep"},
        {LOCALE_IDATE, L"0"},
        {LOCALE_ITIME, L"0"},
        {LOCALE_SDECIMAL, L"."},
        {LOCALE_STHOUSAND, L","},
        {LOCALE_SSHORTDATE | LOCALE_NOUSEROVERRIDE, L"M/d/yyyy"},
    };
    // Every case is checked under four ways of naming the same locale: the user and system default
    // pseudo-LCIDs, the explicit 0x0409, and whatever GetUserDefaultLCID returns.
    for (LCID lcid : {LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT, LCID(0x0409), GetUserDefaultLCID()})
        for (const Case& c : cases)
            EXPECT_EQ(Info(lcid, c.type), c.text) << std::hex << lcid << " " << c.type;
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
}

TEST_F(HostLocale, LocaleInfoSizesAndErrors)
{
    // Size query, exact fit, one short.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME3, nullptr, 0), 10);  // "Wednesday" + 0
    // "Wednesday" needs exactly 10 characters with its terminator. A buffer of 10 succeeds; a
    // buffer of 9 returns 0 with ERROR_INSUFFICIENT_BUFFER.
    wchar_t buf[10];
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME3, buf, 10), 10);
    EXPECT_STREQ(buf, L"Wednesday");
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME3, buf, 9), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    // An unknown locale and an unknown info type fail with different error codes. A negative
    // buffer length also fails.
    EXPECT_EQ(Info(0x0407, LOCALE_SDAYNAME1), L"<fail 87>") << "a locale we do not have";
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, 0x7777), L"<fail 1004>");
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, buf, -1), 0);

    DWORD order = 99;
    // With LOCALE_RETURN_NUMBER the value is written as a DWORD into the buffer. The buffer's
    // length is counted in WCHARs, so both the length passed and the length returned are
    // sizeof(DWORD)/sizeof(WCHAR). The value 99 is overwritten with 0.
    int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&order),
                           sizeof(order) / sizeof(WCHAR));
    EXPECT_EQ(n, int(sizeof(DWORD) / sizeof(WCHAR)));
    EXPECT_EQ(order, 0u);
    // A string-only type such as LOCALE_SDATE has no numeric form, so the flag makes it fail.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDATE | LOCALE_RETURN_NUMBER, buf, 10), 0);
}

TEST_F(HostLocale, DatePictures)
{
    // 5 March 2009 has a one-digit day and month, so d/dd and M/MM differ (5 against 05, 3 against
    // 03).
    const SYSTEMTIME thursday = St(2009, 3, 5);
    struct Case {
        const wchar_t* picture;
        const wchar_t* text;
    } cases[] = {
        {L"dd/MM/yyyy", L"05/03/2009"},
        {L"d/M/yy", L"5/3/09"},
        {L"y", L"9"},
        {L"yyyy.", L"2009."},
        {L"ddd, MMM d yyyy", L"Thu, Mar 5 2009"},
        {L"dddd, MMMM dd", L"Thursday, March 05"},
        {L"ddddd MMMMM", L"Thursday March"},
        {L"'Today is' dddd", L"Today is Thursday"},
        {L"d 'o''clock' M", L"5 o'clock 3"},
        {L"''yy''", L"'09'"},
        {L"hh:mm", L"hh:mm"},  // time letters mean nothing in a date
        {L"", L""},
        {L"'unterminated d", L"unterminated d"},
        {L"dd' de 'MMMM", L"05 de March"},  // as a host picture quotes its words
    };
    // The cases show the picture rules. A single y drops the century and leading zeros (9), and
    // five d or M letters read as four. Quoted text is copied literally, '' yields one quote, and
    // an unterminated quote runs to the end. Time letters pass through unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(Date(thursday, 0, c.picture), c.text) << c.picture;

    EXPECT_EQ(Date(thursday, DATE_SHORTDATE, nullptr), L"3/5/2009");
    // With neither a flag nor a picture, the short date M/d/yyyy gives 3/5/2009.
    EXPECT_EQ(Date(thursday, 0, nullptr), L"3/5/2009") << "short date is the default";
    EXPECT_EQ(Date(thursday, DATE_LONGDATE, nullptr), L"Thursday, March 5, 2009");
    SYSTEMTIME wrongWeekday = thursday;
    wrongWeekday.wDayOfWeek = 1;
    // wDayOfWeek is ignored; the name is computed from the year, month and day.
    EXPECT_EQ(Date(wrongWeekday, 0, L"dddd"), L"Thursday") << "the weekday comes from the date";
}

TEST_F(HostLocale, DateFormatSizesAndErrors)
{
    const SYSTEMTIME d = St(2009, 3, 5);
    // "3/5/2009" is 8 characters plus the terminator, so the size query returns 9 and an
    // 8-character buffer fails.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &d, nullptr, nullptr, 0), 9);
    wchar_t small[8];
    SetLastError(0);
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &d, nullptr, small, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    // A picture together with a date flag, both date flags at once, or an unknown flag are all
    // rejected with one error code.
    EXPECT_EQ(Date(d, DATE_SHORTDATE, L"d"), L"<fail 1004>") << "a picture and a flag";
    EXPECT_EQ(Date(d, DATE_SHORTDATE | DATE_LONGDATE, nullptr), L"<fail 1004>");
    EXPECT_EQ(Date(d, 0x4000, nullptr), L"<fail 1004>");
    // 2009 is not a leap year, so 29 February is invalid, as is month 13; both fail with another
    // code.
    EXPECT_EQ(Date(St(2009, 2, 29), 0, nullptr), L"<fail 87>");
    EXPECT_EQ(Date(St(2009, 13, 1), 0, nullptr), L"<fail 87>");

    // No date: today.
    SYSTEMTIME now;
    // A null SYSTEMTIME formats the current local date. Only the year is compared with
    // GetLocalTime's year.
    GetLocalTime(&now);
    wchar_t today[64];
    ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, 0, nullptr, L"yyyy-MM-dd", today, 64), 0);
    EXPECT_EQ(std::wstring(today).substr(0, 4), std::to_wstring(now.wYear));
}

TEST_F(HostLocale, TimePicturesAndFlags)
{
    // 00:05:09 shows midnight as 12 in the 12-hour form; 13:07:03 shows the PM side. Both have
    // one-digit minutes and seconds.
    const SYSTEMTIME early = St(2009, 3, 5, 0, 5, 9), late = St(2009, 3, 5, 13, 7, 3);
    struct Case {
        const wchar_t* picture;
        DWORD flags;
        const wchar_t* early;
        const wchar_t* late;
    } cases[] = {
        {nullptr, 0, L"12:05:09 AM", L"1:07:03 PM"},
        {nullptr, TIME_NOSECONDS, L"12:05 AM", L"1:07 PM"},
        {nullptr, TIME_NOMINUTESORSECONDS, L"12 AM", L"1 PM"},
        {nullptr, TIME_NOTIMEMARKER, L"12:05:09", L"1:07:03"},
        {nullptr, TIME_FORCE24HOURFORMAT, L"0:05:09", L"13:07:03"},
        {nullptr, TIME_FORCE24HOURFORMAT | TIME_NOSECONDS, L"0:05", L"13:07"},
        {L"HH:mm:ss", 0, L"00:05:09", L"13:07:03"},
        {L"H:m:s", 0, L"0:5:9", L"13:7:3"},
        {L"hh:mm t", 0, L"12:05 A", L"01:07 P"},
        {L"tt h:mm", TIME_NOTIMEMARKER, L"12:05", L"1:07"},
        {L"H 'h' mm", 0, L"0 h 05", L"13 h 07"},
        {L"HH:mm:ss", TIME_NOSECONDS, L"00:05", L"13:07"},
        {L"dd HH", 0, L"dd 00", L"dd 13"},  // date letters mean nothing in a time
    };
    // The default picture is h:mm:ss tt. TIME_NOSECONDS drops the seconds with their separator,
    // and TIME_NOTIMEMARKER drops tt with its space. The force-24-hour flag uses H, and t gives a
    // one-letter marker. Date letters pass through unchanged.
    for (const Case& c : cases) {
        const wchar_t* p = c.picture ? c.picture : L"(default)";
        EXPECT_EQ(Time(early, c.flags, c.picture), c.early) << p << " " << c.flags;
        EXPECT_EQ(Time(late, c.flags, c.picture), c.late) << p << " " << c.flags;
    }
    // Hour 24 and minute 60 are out of range, and an unknown flag is rejected.
    EXPECT_EQ(Time(St(2009, 3, 5, 24), 0, nullptr), L"<fail 87>");
    EXPECT_EQ(Time(St(2009, 3, 5, 12, 60), 0, nullptr), L"<fail 87>");
    EXPECT_EQ(Time(early, 0x100, nullptr), L"<fail 1004>");
    // "12:05:09 AM" is 11 characters plus the terminator, which gives 12.
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &early, nullptr, nullptr, 0), 12);
    SYSTEMTIME noDate = St(0, 0, 0, 12, 0, 0);
    // The time still formats with year, month and day all zero.
    EXPECT_EQ(Time(noDate, 0, L"HH"), L"12") << "the date fields are not looked at";
}

TEST(LocalePicture, FromHostStrftimeFormats)
{
    struct Case {
        const wchar_t* strftime;
        const wchar_t* picture;
    } cases[] = {
        {L"%d.%m.%Y", L"dd.MM.yyyy"},
        {L"%m/%d/%Y", L"MM/dd/yyyy"},
        {L"%m/%d/%y", L"MM/dd/yy"},
        {L"%Y-%m-%d", L"yyyy-MM-dd"},
        {L"%e/%m/%y", L"d/MM/yy"},
        {L"%-d. %-m. %Y", L"d. M. yyyy"},
        {L"%d %B %Y", L"dd MMMM yyyy"},
        {L"%a %d %b", L"ddd dd MMM"},
        {L"%A", L"dddd"},
        {L"%Y\u5e74%m\u6708%d\u65e5", L"yyyy\u5e74MM\u6708dd\u65e5"},
        {L"%d de %B", L"dd' de 'MMMM"},
        {L"%H:%M:%S", L"HH:mm:ss"},
        {L"%I:%M:%S %p", L"hh:mm:ss tt"},
        {L"%l:%M %P", L"h:mm tt"},
        {L"%k.%M", L"H.mm"},
        {L"%T %Z", L"HH:mm:ss"},
        {L"%H h %M", L"HH' h 'mm"},
        {L"it's %H", L"'it''s 'HH"},
        {L"%Ey %OH", L"yy HH"},
        {L"100%%", L"100%"},
        {L"", L""},
    };
    // Text with no letters, such as "/", "." or the CJK year marks, stays unquoted.
    for (const Case& c : cases)
        EXPECT_EQ(pl::PictureFromStrftime(c.strftime), c.picture) << c.strftime;
}

// DateOrderOf gives 0 when the month comes first, 1 for the day and 2 for the year, going by the
// first date letter outside quotes. "'Day' d/M" gives 1 because the quoted word is skipped.
// SeparatorOf returns the text between the first two fields built from the given letters; it is
// empty for "yyyy", which has only one field.
TEST(LocalePicture, OrderAndSeparators)
{
    struct Case {
        const wchar_t* picture;
        int order;
        const wchar_t* dateSep;
    } cases[] = {
        {L"M/d/yyyy", 0, L"/"}, {L"dd.MM.yyyy", 1, L"."}, {L"yyyy-MM-dd", 2, L"-"},
        {L"'Day' d/M", 1, L"/"}, {L"yyyy", 2, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pl::DateOrderOf(c.picture), c.order) << c.picture;
        EXPECT_EQ(pl::SeparatorOf(c.picture, L"dMyg"), c.dateSep) << c.picture;
    }
    // The same separator search, applied to time letters, finds "." between the hour and minute
    // fields.
    EXPECT_EQ(pl::SeparatorOf(L"HH.mm.ss", L"hHmst"), L".");
}

// Builds the German locale into the sandbox when the host has only its sources
// (the usual case on a fresh machine); skipped where neither is there.
TEST_F(HostLocale, GermanHostLocale)
{
    // glibc's newlocale leaks its copy of LOCPATH on every call; not ours to fix.
    struct NoLeakCheck {
        // Leak checking is paused only when the runtime is present. The destructor resumes it on
        // every exit from the test, including the return made by GTEST_SKIP.
        NoLeakCheck()
        {
            if (__lsan_disable)
                __lsan_disable();
        }
        ~NoLeakCheck()
        {
            if (__lsan_enable)
                __lsan_enable();
        }
    } noLeakCheck;
    // LOCPATH is saved before any change, since building the locale points it at the sandbox.
    const char* oldLocpath = std::getenv("LOCPATH");
    std::optional<std::string> savedLocpath = oldLocpath ? std::optional<std::string>(oldLocpath) : std::nullopt;
    // The probe only shows whether the host can load the locale; it is freed once that is known.
    locale_t probe = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
    if (!probe) {
        // localedef compiles the host's source definitions into the sandbox folder. Whether that
        // worked is decided by the second probe, not by the exit status.
        auto dir = qvx::test::Sandbox::Current().MakeDir("locales");
        std::string target = (dir / "de_DE.UTF-8").string();
        const char* argv[] = {"localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), nullptr};
        pid_t pid;
        int status = -1;
        // waitpid runs only when the spawn succeeded. Otherwise nothing was built and the probe
        // below fails.
        if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
            waitpid(pid, &status, 0);
        ::setenv("LOCPATH", dir.c_str(), 1);
        probe = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
    }
    // LOCPATH is restored before skipping, because the skip leaves the test body and the restore
    // at its end would not run.
    if (!probe) {
        if (savedLocpath)
            ::setenv("LOCPATH", savedLocpath->c_str(), 1);
        else
            ::unsetenv("LOCPATH");
        GTEST_SKIP() << "de_DE.UTF-8 is neither installed nor buildable";
    }
    freelocale(probe);
    // Use clears the other variables, so LC_ALL alone selects German.
    Use("de_DE.UTF-8");
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE), L"dd.MM.yyyy");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT), L"HH:mm:ss");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME7), L"Sonntag");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1), L"Mo");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME3), L"M\u00e4rz");
    // IDATE 1 means day first, matching dd.MM.yyyy; ITIME 1 means the 24-hour form.
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_IDATE), L"1");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_ITIME), L"1");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), L",");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND), L".");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDATE), L".");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_STIME), L":");
    EXPECT_EQ(Info(0x0409, LOCALE_SDAYNAME7), L"Sunday") << "en-US stays available";
    EXPECT_EQ(Date(St(2009, 3, 5), DATE_SHORTDATE, nullptr), L"05.03.2009");
    EXPECT_EQ(Date(St(2009, 3, 5), DATE_LONGDATE, nullptr), L"Donnerstag, 5 M\u00e4rz 2009");
    EXPECT_EQ(Time(St(2009, 3, 5, 13, 7, 3), 0, nullptr), L"13:07:03");
    EXPECT_EQ(Time(St(2009, 3, 5, 13, 7, 3), TIME_NOSECONDS, nullptr), L"13:07");

    // The environment's precedence: LC_ALL over LC_TIME over LANG.
    Use(nullptr);
    ::setenv("LANG", "C", 1);
    ::setenv("LC_TIME", "de_DE.UTF-8", 1);
    // Use(nullptr) cleared all four variables and LANG and LC_TIME were then set by hand, so the
    // layer must read the environment again.
    pl::ReloadHostLocaleForTests();
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME7), L"Sonntag");
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), L".") << "numbers follow LC_NUMERIC, here C";
    ::setenv("LC_ALL", "C", 1);
    // LC_ALL now overrides the German LC_TIME, so the names return to English.
    pl::ReloadHostLocaleForTests();
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME7), L"Sunday");

    // TearDown restores only the four locale variables, so LOCPATH is put back here.
    if (savedLocpath)
        ::setenv("LOCPATH", savedLocpath->c_str(), 1);
    else
        ::unsetenv("LOCPATH");
}
