// The locale texts behind GetLocaleInfoW, GetDateFormatW and GetTimeFormatW.
// One locale serves the user and system defaults: the host's, read once from
// LC_TIME and LC_NUMERIC of the environment; the C/POSIX locale (or one that is
// not installed) reads as en-US.
#pragma once
#include "detail_guard.h"
#include "wintypes.h"

#include <string>
#include <string_view>

namespace pl {

struct LocaleData {
    LCID lcid = 0x0409;
    std::wstring shortDate;  // pictures in the platform's letters
    std::wstring longDate;
    std::wstring timeFormat;
    std::wstring am, pm;
    std::wstring dayNames[7];  // Sunday first
    std::wstring abbrevDayNames[7];
    std::wstring monthNames[12];
    std::wstring abbrevMonthNames[12];
    std::wstring decimal, thousand;
};

const LocaleData& EnUsLocale();
// The host locale, read on first use.
const LocaleData& HostLocale();
// Reads the host locale again (after a test changed LC_ALL, LC_TIME or LANG).
void ReloadHostLocaleForTests();
// The data for an LCID accepted by the locale functions, or null.
const LocaleData* LocaleFor(LCID lcid);

// A strftime format (as nl_langinfo gives them) as a platform picture: %d -> dd,
// %e -> d, %m -> MM, %Y -> yyyy, %b -> MMM, %H -> HH, %I -> hh, %p -> tt, ...;
// letters of literal text are quoted. Conversions with no picture letter are
// dropped.
std::wstring PictureFromStrftime(std::wstring_view fmt);

// The pictures' formatters. The SYSTEMTIME must be valid.
std::wstring FormatDatePicture(const SYSTEMTIME& st, std::wstring_view picture, const LocaleData& loc);
// flags: the TIME_* flags of GetTimeFormatW.
std::wstring FormatTimePicture(const SYSTEMTIME& st, std::wstring_view picture, DWORD flags, const LocaleData& loc);

// The short-date order from a picture: 0 month-day-year, 1 day-month-year, 2 year-month-day.
int DateOrderOf(std::wstring_view picture);
// The first separator of a picture (the text between its first two fields), "" when none.
std::wstring SeparatorOf(std::wstring_view picture, std::wstring_view fieldLetters);

// The platform's text result: with cch 0 the size needed (terminator included);
// else the text and its size, or 0 + ERROR_INSUFFICIENT_BUFFER when it does not fit.
int CopyTextOut(const std::wstring& s, LPWSTR buf, int cch);

}  // namespace pl
