/*
 * Turns a stored date and time into text by walking a locale picture once. Runs of the same
 * pattern letter are counted, and other characters gather in a literal buffer. Each time a run
 * ends, the pending literal is written first and the run is then turned into a field by
 * FlushField, which picks one Append method by the counted letter. All writing goes through
 * AppendText into a fixed output buffer that is cut at its end. Each Append method reads the
 * calendar fields afresh from the stored value through FieldsOf, so SetDateTime must come before
 * Format.
 */
#include "dialogs/CDateTimeFormat.h"

#include <wintext.h>

namespace {

// The calendar fields of a value; -1 each when the value cannot be converted.
struct Fields {
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1, dayOfWeek = -1, dayOfYear = -1;
};

// Reads the fields through SYSTEMTIME; a value that cannot be converted leaves every field at -1,
// which the Append methods print as "-1".
Fields FieldsOf(const COleDateTime& value)
{
    Fields f;
    SYSTEMTIME st{};
    if (!value.GetAsSystemTime(st))
        return f;
    f.year = st.wYear;
    f.month = st.wMonth;
    f.day = st.wDay;
    f.hour = st.wHour;
    f.minute = st.wMinute;
    f.second = st.wSecond;
    // COleDateTime counts Sunday as 1, so Thursday (5) becomes 4.
    f.dayOfWeek = value.GetDayOfWeek() - 1;  // Sunday 0
    f.dayOfYear = value.GetDayOfYear();
    return f;
}

}  // namespace

// Starts with a zero value marked valid, so a Format before any SetDateTime still has a value to
// read.
CDateTimeFormat::CDateTimeFormat()
    : m_Value(0.0), m_bValid(TRUE), m_nDay(0), m_nMonth(0), m_nYear(0), m_nWeek(0), m_nQuarter(0), m_nEra(0),
      m_nHour12(0), m_nHour24(0), m_nMinute(0), m_nSecond(0), m_nAmPm(0), m_nLiteral(0), m_nOutput(0)
{
    m_szOutput[0] = 0;
    m_szLiteral[0] = 0;
}

CDateTimeFormat::~CDateTimeFormat() = default;

void CDateTimeFormat::SetDateTime(const COleDateTime& value)
{
    // An invalid value leaves m_Value as it was; only the flag records it, and Format still writes
    // the older value.
    if (value.GetStatus() == COleDateTime::valid) {
        m_Value = value;
        m_bValid = TRUE;
    } else {
        m_bValid = FALSE;
    }
}

void CDateTimeFormat::AppendText(LPCWSTR pszText)
{
    // A text that would pass the output's end is cut there.
    for (; *pszText && m_nOutput < OUTPUT_SIZE - 1; ++pszText)
        m_szOutput[m_nOutput++] = *pszText;
    // Terminating after every append keeps GetText usable even when the loop stopped at the
    // buffer's end: at most 255 characters plus the terminator.
    m_szOutput[m_nOutput] = 0;
}

void CDateTimeFormat::FlushLiteral()
{
    // An empty buffer writes nothing; characters are stored without a terminator, so it is added
    // here.
    if (m_nLiteral == 0)
        return;
    m_szLiteral[m_nLiteral] = 0;
    AppendText(m_szLiteral);
    m_nLiteral = 0;
}

void CDateTimeFormat::Format(LPCWSTR pszPicture)
{
    // Every call starts from an empty output and zero counters, so no text or run carries over
    // from an earlier picture.
    m_nOutput = 0;
    m_szOutput[0] = 0;
    m_nLiteral = 0;
    m_nDay = m_nMonth = m_nYear = m_nWeek = m_nQuarter = m_nEra = 0;
    m_nHour12 = m_nHour24 = m_nMinute = m_nSecond = m_nAmPm = 0;
    if (!pszPicture)
        return;

    WCHAR runLetter = 0;  // the letter of the pending run, 0 when none
    BOOL bQuoted = FALSE;
    for (LPCWSTR p = pszPicture; *p; ++p) {
        const WCHAR c = *p;
        // A run ends at the first different character. With "dd/MM" on 5 March, "/" flushes "05";
        // "/" then waits in the literal buffer until the M run ends, giving "05/03".
        if (runLetter && c != runLetter) {
            FlushLiteral();
            FlushField();
            runLetter = 0;
        }
        if (bQuoted) {
            // A quote inside quotes closes them and writes the quoted text at once; the quote
            // marks themselves are never written.
            if (c == L'\'') {
                bQuoted = FALSE;
                FlushLiteral();
            } else {
                if (m_nLiteral == LITERAL_SIZE - 1)
                    FlushLiteral();  // a long quoted text goes out in pieces
                m_szLiteral[m_nLiteral++] = c;
            }
            continue;
        }
        // pCounter names the run counter of a pattern letter; for any other character it stays
        // null and the character is copied as literal text.
        int* pCounter = nullptr;
        switch (c) {
        case L'\'':
            bQuoted = TRUE;
            continue;
        case L'd': pCounter = &m_nDay; break;
        case L'M': pCounter = &m_nMonth; break;
        case L'y': pCounter = &m_nYear; break;
        case L'w': pCounter = &m_nWeek; break;
        case L'q': pCounter = &m_nQuarter; break;
        case L'g': pCounter = &m_nEra; break;
        case L'h': pCounter = &m_nHour12; break;
        case L'H': pCounter = &m_nHour24; break;
        case L'm': pCounter = &m_nMinute; break;
        case L's': pCounter = &m_nSecond; break;
        case L't': pCounter = &m_nAmPm; break;
        default: break;
        }
        if (pCounter) {
            // A different letter has already flushed the previous run, so only one counter is
            // non-zero at a time.
            ++*pCounter;
            runLetter = c;
        } else {
            if (m_nLiteral == LITERAL_SIZE - 1)
                FlushLiteral();
            m_szLiteral[m_nLiteral++] = c;
        }
    }
    // The pending literal goes out before the last run because it was gathered before that run
    // began.
    FlushLiteral();
    if (runLetter)
        FlushField();
}

// Writes the one counted run, then clears every counter so the next run starts from zero.
void CDateTimeFormat::FlushField()
{
    if (m_nDay)
        AppendDay(m_nDay);
    else if (m_nMonth)
        AppendMonth(m_nMonth);
    else if (m_nYear)
        AppendYear(m_nYear);
    else if (m_nQuarter)
        AppendQuarter(m_nQuarter);
    else if (m_nWeek)
        AppendWeek(m_nWeek);
    else if (m_nEra)
        ;  // the era is not written
    else if (m_nHour12)
        AppendHour(m_nHour12, FALSE);
    else if (m_nHour24)
        AppendHour(m_nHour24, TRUE);
    else if (m_nMinute)
        AppendNumber(m_nMinute, FieldsOf(m_Value).minute);
    else if (m_nSecond)
        AppendNumber(m_nSecond, FieldsOf(m_Value).second);
    else if (m_nAmPm)
        AppendAmPm(m_nAmPm);
    else
        AppendText(L"???");
    m_nDay = m_nMonth = m_nYear = m_nWeek = m_nQuarter = m_nEra = 0;
    m_nHour12 = m_nHour24 = m_nMinute = m_nSecond = m_nAmPm = 0;
}

void CDateTimeFormat::AppendNumber(int nRun, int nValue)
{
    WCHAR sz[32];
    if (nRun == 1)
        _snwprintf(sz, 32, L"%d", nValue);
    else if (nRun == 2)
        _snwprintf(sz, 32, L"%02d", nValue);
    else
        wcscpy(sz, L"???");
    AppendText(sz);
}

// The run length is not used here because the caller has already chosen the abbreviated or full
// name by it; a failed lookup writes nothing.
void CDateTimeFormat::AppendLocaleText(LCTYPE type, int nRun)
{
    (void)nRun;
    WCHAR sz[128] = {0};
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, type, sz, 128) <= 0)
        sz[0] = 0;
    AppendText(sz);
}

void CDateTimeFormat::AppendDay(int nRun)
{
    const Fields f = FieldsOf(m_Value);
    if (nRun <= 2) {
        AppendNumber(nRun, f.day);
    } else if (nRun <= 4) {
        if (f.dayOfWeek < 0) {
            AppendNumber(1, -1);
            return;
        }
        // The locale numbers its days from Monday (1) to Sunday (7).
        const int index = f.dayOfWeek == 0 ? 6 : f.dayOfWeek - 1;
        // Thursday (4) gives index 3, the fourth day name; Sunday (0) gives 6, the seventh.
        AppendLocaleText((nRun == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + index, nRun);
    } else {
        AppendText(L"???");
    }
}

void CDateTimeFormat::AppendMonth(int nRun)
{
    const Fields f = FieldsOf(m_Value);
    if (nRun <= 2) {
        AppendNumber(nRun, f.month);
    } else if (nRun <= 4) {
        if (f.month < 1) {
            AppendNumber(1, -1);
            return;
        }
        // March (3) picks LOCALE_SMONTHNAME1 + 2 for four letters, or the matching abbreviated
        // name for three.
        AppendLocaleText((nRun == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + f.month - 1, nRun);
    } else {
        AppendText(L"???");
    }
}

void CDateTimeFormat::AppendYear(int nRun)
{
    const int year = FieldsOf(m_Value).year;
    WCHAR sz[32];
    switch (nRun) {
    case 1: _snwprintf(sz, 32, L"%d", year); break;
    case 2: _snwprintf(sz, 32, L"%02d", year < 0 ? year : year % 100); break;
    case 4: _snwprintf(sz, 32, L"%04d", year); break;
    default: wcscpy(sz, L"???"); break;
    }
    AppendText(sz);
}

void CDateTimeFormat::AppendQuarter(int nRun)
{
    const int month = FieldsOf(m_Value).month;
    WCHAR sz[32];
    if (nRun == 1)
        _snwprintf(sz, 32, L"%d", month < 1 ? -1 : (month - 1) / 3 + 1);
    else
        wcscpy(sz, L"???");
    AppendText(sz);
}

void CDateTimeFormat::AppendWeek(int nRun)
{
    const Fields f = FieldsOf(m_Value);
    if (f.dayOfYear < 0) {
        AppendNumber(nRun, -1);
        return;
    }
    // Day of the week of 1 January, Sunday 0.
    const int jan1 = ((f.dayOfWeek - (f.dayOfYear - 1)) % 7 + 7) % 7;
    // jan1 counts back dayOfYear - 1 days from today's weekday, and the added 7 with a second
    // modulo keeps it in 0..6, since % of a negative number is negative in C++. For 5 March 2009
    // (day 64, Thursday 4): jan1 = ((4 - 63) % 7 + 7) % 7 = 4, and the week is (64 + 4 + 1) / 7 +
    // 1 = 10.
    AppendNumber(nRun, (f.dayOfYear + jan1 + 1) / 7 + 1);
}

void CDateTimeFormat::AppendHour(int nRun, BOOL b24Hour)
{
    int hour = FieldsOf(m_Value).hour;
    // Hours 13 to 23 become 1 to 11, and 12 stays 12.
    if (!b24Hour && hour > 12)
        hour -= 12;
    AppendNumber(nRun, hour);
}

void CDateTimeFormat::AppendAmPm(int nRun)
{
    const int hour = FieldsOf(m_Value).hour;
    WCHAR sz[128] = {0};
    // Hours 0 to 11 take the AM designator, and so does an unconvertible hour (-1).
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, hour <= 11 ? LOCALE_S1159 : LOCALE_S2359, sz, 128) <= 0)
        sz[0] = 0;
    if (nRun == 1) {
        // One letter keeps only the designator's first character, and writes it only when the
        // locale gave one.
        sz[1] = 0;
        if (sz[0])
            AppendText(sz);
    } else if (nRun == 2) {
        AppendText(sz);
    } else {
        AppendText(L"???");
    }
}
