// Formats a date and time by a locale picture of the kind the locale settings
// give (the user's short-date picture, for instance): pattern letters stand for
// fields, quoted text is copied, everything else is copied as it stands. Names
// of days and months and the AM/PM designators come from the system default
// locale.
//
//     CDateTimeFormat f;
//     f.SetDateTime(COleDateTime(2009, 3, 5, 0, 0, 0));
//     f.Format(L"dd/MM/yyyy");   // f.GetText(): "05/03/2009"
//
// Letters are case-sensitive: d day, M month, y year, q quarter, w week,
// g era (nothing is written), h 12-hour and H 24-hour hour, m minute,
// s second, t AM/PM. A run length a letter does not know gives "???".
// User-interface thread only; each caller keeps its own object.
#pragma once

#include <afxdisp.h>
#include <windows.h>

class CDateTimeFormat {
public:
    CDateTimeFormat();
    virtual ~CDateTimeFormat();

    // Stores a valid value and sets the valid flag; an invalid one clears the
    // flag and keeps the value stored before.
    void SetDateTime(const COleDateTime& value);
    // Empties the output and fills it from the picture.
    void Format(LPCWSTR pszPicture);

    LPCWSTR GetText() const { return m_szOutput; }
    BOOL IsValid() const { return m_bValid; }

    enum { OUTPUT_SIZE = 256, LITERAL_SIZE = 128 };

protected:
    void FlushField();
    void AppendText(LPCWSTR pszText);
    void AppendNumber(int nRun, int nValue);
    void AppendDay(int nRun);
    void AppendMonth(int nRun);
    void AppendYear(int nRun);
    void AppendQuarter(int nRun);
    void AppendWeek(int nRun);
    void AppendHour(int nRun, BOOL b24Hour);
    void AppendAmPm(int nRun);
    void AppendLocaleText(LCTYPE type, int nRun);
    void FlushLiteral();

    COleDateTime m_Value;
    BOOL m_bValid;
    // Length of the pending run of each pattern letter, in the order d M y w q g h H m s t.
    int m_nDay, m_nMonth, m_nYear, m_nWeek, m_nQuarter, m_nEra, m_nHour12, m_nHour24, m_nMinute, m_nSecond,
        m_nAmPm;
    WCHAR m_szOutput[OUTPUT_SIZE];

private:
    WCHAR m_szLiteral[LITERAL_SIZE];
    int m_nLiteral;
    int m_nOutput;
};
