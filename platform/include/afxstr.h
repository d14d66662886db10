// CString: the class library's wide string, a regular value type.
//
// Lengths and indexes are in WCHARs (one Unicode scalar value each). Formatting
// follows the platform's printf rules (see wintext.h). Out-of-range indexes are
// clamped or ignored rather than undefined.
#pragma once

#include "wintext.h"
#include "wintypes.h"

#include <cstdarg>
#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;

    // NULL gives an empty string; a MAKEINTRESOURCE value loads that string.
    CString(LPCWSTR psz);
    CString(LPCWSTR pch, int nLength);
    // Narrow text is UTF-8 (the system code page).
    CString(LPCSTR psz);
    CString(LPCSTR pch, int nLength);
    CString(WCHAR ch, int nRepeat = 1);
    CString(char ch, int nRepeat = 1);
    explicit CString(std::wstring s) : m_str(std::move(s)) {}
    explicit CString(std::wstring_view s) : m_str(s) {}

    CString& operator=(LPCWSTR psz);
    CString& operator=(LPCSTR psz);
    CString& operator=(WCHAR ch);
    CString& operator=(char ch);

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }

    // 0 for an index outside the string.
    WCHAR GetAt(int nIndex) const;
    void SetAt(int nIndex, WCHAR ch);  // ignored outside the string
    WCHAR operator[](int nIndex) const { return GetAt(nIndex); }

    operator LPCWSTR() const { return m_str.c_str(); }
    LPCWSTR GetString() const { return m_str.c_str(); }

    CString& operator+=(const CString& s);
    CString& operator+=(LPCWSTR psz);
    CString& operator+=(LPCSTR psz);
    CString& operator+=(WCHAR ch);
    CString& operator+=(char ch);
    void Append(LPCWSTR psz) { *this += psz; }
    void Append(LPCWSTR pch, int nLength);
    void AppendChar(WCHAR ch) { m_str.push_back(ch); }

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCWSTR b);
    friend CString operator+(LPCWSTR a, const CString& b);
    friend CString operator+(const CString& a, WCHAR b);
    friend CString operator+(WCHAR a, const CString& b);
    friend CString operator+(const CString& a, LPCSTR b);
    friend CString operator+(LPCSTR a, const CString& b);

    // Ordinal comparisons (by character value), as the class library does.
    int Compare(LPCWSTR psz) const;
    int CompareNoCase(LPCWSTR psz) const;

    void Format(LPCWSTR pszFormat, ...);
    void Format(UINT nFormatID, ...);  // format text from the string table
    void FormatV(LPCWSTR pszFormat, va_list args);
    void AppendFormat(LPCWSTR pszFormat, ...);
    void AppendFormatV(LPCWSTR pszFormat, va_list args);

    CString Left(int nCount) const;
    CString Mid(int iFirst) const;
    CString Mid(int iFirst, int nCount) const;
    CString Right(int nCount) const;

    // -1 when not found; a start index beyond the end finds nothing.
    int Find(WCHAR ch, int iStart = 0) const;
    int Find(LPCWSTR pszSub, int iStart = 0) const;
    int ReverseFind(WCHAR ch) const;
    int FindOneOf(LPCWSTR pszCharSet) const;

    // Each returns the number of replacements or removals.
    int Replace(WCHAR chOld, WCHAR chNew);
    int Replace(LPCWSTR pszOld, LPCWSTR pszNew);
    int Remove(WCHAR chRemove);
    // Each returns the new length; the index is clamped to the string.
    int Insert(int iIndex, WCHAR ch);
    int Insert(int iIndex, LPCWSTR psz);
    int Delete(int iIndex, int nCount = 1);

    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();

    // Without an argument: white space.
    CString& Trim();
    CString& Trim(WCHAR chTarget);
    CString& Trim(LPCWSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(WCHAR chTarget);
    CString& TrimLeft(LPCWSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(WCHAR chTarget);
    CString& TrimRight(LPCWSTR pszTargets);

    CString SpanIncluding(LPCWSTR pszCharSet) const;
    CString SpanExcluding(LPCWSTR pszCharSet) const;
    // The next token after iStart, skipping leading delimiters; iStart moves past
    // it. At the end: an empty string and iStart -1.
    CString Tokenize(LPCWSTR pszTokens, int& iStart) const;

    // A writable buffer of at least nMinBufLength characters plus a terminator.
    // Call ReleaseBuffer before using the string again: -1 takes the length up to
    // the first zero.
    LPWSTR GetBuffer();
    LPWSTR GetBuffer(int nMinBufLength);
    LPWSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }

    // The string with this id from the program's string table; FALSE (and the
    // string unchanged) when there is none.
    BOOL LoadString(UINT nID);

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, LPCWSTR b) { return a.Compare(b) == 0; }
    friend bool operator==(LPCWSTR a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, LPCWSTR b) { return !(a == b); }
    friend bool operator!=(LPCWSTR a, const CString& b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
    friend bool operator<(const CString& a, LPCWSTR b) { return a.Compare(b) < 0; }
    friend bool operator<(LPCWSTR a, const CString& b) { return b.Compare(a) > 0; }
    friend bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
    friend bool operator>(const CString& a, LPCWSTR b) { return a.Compare(b) > 0; }
    friend bool operator>(LPCWSTR a, const CString& b) { return b.Compare(a) < 0; }
    friend bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
    friend bool operator<=(const CString& a, LPCWSTR b) { return a.Compare(b) <= 0; }
    friend bool operator<=(LPCWSTR a, const CString& b) { return b.Compare(a) >= 0; }
    friend bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
    friend bool operator>=(const CString& a, LPCWSTR b) { return a.Compare(b) >= 0; }
    friend bool operator>=(LPCWSTR a, const CString& b) { return b.Compare(a) <= 0; }

private:
    std::wstring m_str;
};
