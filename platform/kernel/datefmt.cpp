// GetDateFormatW / GetTimeFormatW: pictures such as "ddd, MMM d yyyy" or
// "h:mm:ss tt" filled from a SYSTEMTIME with the locale's names.
#include "kernel/detail/civil.h"
#include "kernel/detail/locale.h"
#include "winkernel.h"

#include <vector>

namespace pl {
namespace {

// One field letter repeated `run` times, or, when letter is 0, a piece of literal text held in
// `text`.
struct Token {
    wchar_t letter = 0;  // 0: literal text
    size_t run = 0;
    std::wstring text;
};

// Splits a picture into runs of field letters and literal text. Quoted text is
// literal; '' is a quote, inside or outside quotes.
std::vector<Token> Tokenize(std::wstring_view picture, std::wstring_view letters)
{
    std::vector<Token> tokens;
    // Appends to the trailing literal token, opening one when the list is empty or ends in a
    // field, so neighbouring literal characters merge into one token.
    auto literal = [&]() -> std::wstring& {
        if (tokens.empty() || tokens.back().letter)
            tokens.push_back(Token{});
        return tokens.back().text;
    };
    bool quoted = false;
    for (size_t i = 0; i < picture.size(); ++i) {
        wchar_t c = picture[i];
        if (c == L'\'') {
            // A doubled quote adds one quote without toggling, so "h 'o''clock'" gives field h
            // then the literal " o'clock".
            if (i + 1 < picture.size() && picture[i + 1] == L'\'') {
                literal() += L'\'';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (!quoted && letters.find(c) != std::wstring_view::npos) {
            // Equal letters in a row lengthen one run: "MMMM" is one token of run 4, while "dMd"
            // is three tokens.
            if (!tokens.empty() && tokens.back().letter == c)
                ++tokens.back().run;
            else
                tokens.push_back(Token{c, 1, {}});
        } else {
            literal() += c;
        }
    }
    return tokens;
}

std::wstring Number(unsigned value, size_t minDigits)
{
    std::wstring digits = std::to_wstring(value);
    // Pads but never truncates: Number(7, 2) is "07", and Number(2024, 2) stays "2024".
    if (digits.size() < minDigits)
        digits.insert(0, minDigits - digits.size(), L'0');
    return digits;
}

bool IsBlank(const Token& t)
{
    return !t.letter && t.text.find_first_not_of(L" \t") == std::wstring::npos;
}

// Drops the fields with `letter` and the literal that joins each to the field
// before it (":" before the seconds). With `blankOnly` only blank joins go, and a
// leading field takes the blank after it ("tt h:mm").
void DropField(std::vector<Token>& tokens, wchar_t letter, bool blankOnly)
{
    for (size_t i = 0; i < tokens.size();) {
        if (tokens[i].letter != letter) {
            ++i;
            continue;
        }
        // For "h:mm:ss" and letter s, the ':' before the seconds goes with them, leaving "h:mm".
        // With blankOnly, "h:mm tt" loses the blank before tt, and "tt h:mm" loses the blank after
        // it, since nothing precedes tt.
        size_t from = i, to = i + 1;
        if (i > 0 && !tokens[i - 1].letter && (!blankOnly || IsBlank(tokens[i - 1])))
            from = i - 1;
        else if (blankOnly && to < tokens.size() && IsBlank(tokens[to]))
            ++to;
        tokens.erase(tokens.begin() + long(from), tokens.begin() + long(to));
        i = from;
    }
}

}  // namespace

std::wstring FormatDatePicture(const SYSTEMTIME& st, std::wstring_view picture, const LocaleData& loc)
{
    const unsigned weekday = WeekdayFromDays(DaysFromCivil(st.wYear, st.wMonth, st.wDay));
    std::wstring out;
    for (const Token& t : Tokenize(picture, L"dMyg")) {
        switch (t.letter) {
        case 0: out += t.text; break;
        case L'd':
            // d and dd give the day number padded to the run, ddd the abbreviated weekday, and
            // four or more the full name. M works the same way for months, indexed by wMonth - 1.
            out += t.run <= 2 ? Number(st.wDay, t.run)
                              : (t.run == 3 ? loc.abbrevDayNames[weekday] : loc.dayNames[weekday]);
            break;
        case L'M':
            out += t.run <= 2 ? Number(st.wMonth, t.run)
                              : (t.run == 3 ? loc.abbrevMonthNames[st.wMonth - 1] : loc.monthNames[st.wMonth - 1]);
            break;
        case L'y':
            // y and yy give the year modulo 100 (2005 gives "5" and "05"). Three or more y's give
            // the whole year padded to four digits.
            if (t.run <= 2) {
                out += Number(st.wYear % 100, t.run);
            } else {
                out += Number(st.wYear, 4);
            }
            break;
        case L'g': out += L"A.D."; break;
        }
    }
    return out;
}

std::wstring FormatTimePicture(const SYSTEMTIME& st, std::wstring_view picture, DWORD flags, const LocaleData& loc)
{
    std::vector<Token> tokens = Tokenize(picture, L"hHmst");
    // Tokens h ':' mm ':' ss ' ' tt lose each field with its leading colon, so "h:mm:ss tt"
    // becomes "h tt".
    if (flags & TIME_NOMINUTESORSECONDS) {
        DropField(tokens, L's', false);
        DropField(tokens, L'm', false);
    } else if (flags & TIME_NOSECONDS) {
        DropField(tokens, L's', false);
    }
    // The marker and only a blank beside it are removed, so "h:mm:ss tt" becomes "h:mm:ss", while
    // a non-blank literal next to it stays.
    if (flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT))
        DropField(tokens, L't', true);
    const std::wstring& marker = st.wHour < 12 ? loc.am : loc.pm;
    std::wstring out;
    for (const Token& t : tokens) {
        // Runs of two or more mean two digits; a single letter means no padding.
        const size_t two = t.run >= 2 ? 2 : 1;
        switch (t.letter) {
        case 0: out += t.text; break;
        case L'h':
            // Without forcing, hour 0 shows as 12 and 13-23 as 1-11, so 13:05 with "h" shows 1.
            if (flags & TIME_FORCE24HOURFORMAT)
                out += Number(st.wHour, two);
            else
                out += Number(st.wHour % 12 == 0 ? 12 : st.wHour % 12, two);
            break;
        case L'H': out += Number(st.wHour, two); break;
        case L'm': out += Number(st.wMinute, two); break;
        case L's': out += Number(st.wSecond, two); break;
        // A single t shows the marker's first character ("A"); tt or longer shows all of it.
        case L't': out += two == 2 ? marker : marker.substr(0, 1); break;
        }
    }
    return out;
}

}  // namespace pl

namespace {

const pl::LocaleData* Locale(LCID lcid)
{
    // Sets ERROR_INVALID_PARAMETER here so both public formatters can just return 0.
    const pl::LocaleData* loc = pl::LocaleFor(lcid);
    if (!loc)
        SetLastError(ERROR_INVALID_PARAMETER);
    return loc;
}

}  // namespace

int GetDateFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat, LPWSTR lpDateStr,
                   int cchDate)
{
    const pl::LocaleData* loc = ::Locale(Locale);
    if (!loc)
        return 0;
    const DWORD known = DATE_SHORTDATE | DATE_LONGDATE | DATE_LTRREADING | DATE_RTLREADING | LOCALE_NOUSEROVERRIDE;
    const DWORD which = dwFlags & (DATE_SHORTDATE | DATE_LONGDATE);
    // Both date kinds at once, either kind together with an explicit lpFormat, or any flag outside
    // `known` is ERROR_INVALID_FLAGS.
    if ((dwFlags & ~known) || which == (DATE_SHORTDATE | DATE_LONGDATE) || (lpFormat && which)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    SYSTEMTIME st;
    if (lpDate) {
        st = *lpDate;
        st.wHour = st.wMinute = st.wSecond = st.wMilliseconds = 0;  // only the date matters
        // Years before 1601 fail, as does an impossible date such as 2023-02-29.
        if (st.wYear < 1601 || !pl::IsValidSystemTime(st)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    } else {
        GetLocalTime(&st);
    }
    // An explicit picture wins; otherwise DATE_LONGDATE selects the long picture, and
    // DATE_SHORTDATE or no flag selects the short one.
    std::wstring picture = lpFormat ? std::wstring(lpFormat) : which == DATE_LONGDATE ? loc->longDate : loc->shortDate;
    return pl::CopyTextOut(pl::FormatDatePicture(st, picture, *loc), lpDateStr, cchDate);
}

int GetTimeFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat, LPWSTR lpTimeStr,
                   int cchTime)
{
    const pl::LocaleData* loc = ::Locale(Locale);
    if (!loc)
        return 0;
    const DWORD known = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT |
                        LOCALE_NOUSEROVERRIDE;
    if (dwFlags & ~known) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    SYSTEMTIME st;
    if (lpTime) {
        st = *lpTime;
        // Only the time fields are checked here, since only they are formatted.
        if (st.wHour >= 24 || st.wMinute >= 60 || st.wSecond >= 60 || st.wMilliseconds >= 1000) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    } else {
        GetLocalTime(&st);
    }
    std::wstring picture = lpFormat ? std::wstring(lpFormat) : loc->timeFormat;
    return pl::CopyTextOut(pl::FormatTimePicture(st, picture, dwFlags, *loc), lpTimeStr, cchTime);
}
