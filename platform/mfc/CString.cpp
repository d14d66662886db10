/*
 * Holds a wide string in a std::wstring. Narrow text is read as UTF-8, a pointer made from a
 * resource ID loads that string, and out-of-range indices or counts are clamped or ignored instead
 * of failing. Clamp turns int arguments into positions, negatives to 0 and large values to the
 * length. Formatting writes into a separate buffer before touching the string. GetBuffer and
 * GetBufferSetLength hand out the storage for C calls to fill, and ReleaseBuffer then sets the
 * length to what was written.
 */
#include "afxstr.h"

#include "text/detail/fold.h"
#include "text/detail/format.h"
#include "text/detail/utf.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "winres.h"

namespace {

std::wstring FromNarrow(LPCSTR p, size_t n)
{
    return pl::WideFromUtf8(std::string_view(p, n));
}

bool IsSpace(wchar_t c)
{
    // Tab through carriage return covers tab, line feed, vertical tab, form feed and carriage
    // return; 0x3000 is the ideographic space.
    return c == L' ' || (c >= L'\t' && c <= L'\r') || c == 0x3000;
}

size_t Clamp(int v, size_t hi)
{
    // Example: Clamp(-3, 5) is 0 and Clamp(9, 5) is 5.
    if (v < 0)
        return 0;
    return std::min(static_cast<size_t>(v), hi);
}

bool LoadStringInto(UINT nID, std::wstring& out)
{
    // A buffer size of 0 hands out the text itself: no length limit, no copy to cut.
    // NULL is the program's module, the one that holds the string table.
    const wchar_t* text = nullptr;
    const int n = ::LoadStringW(nullptr, nID, reinterpret_cast<LPWSTR>(&text), 0);
    if (n <= 0 || !text)
        return false;
    // Exactly n characters are copied, as the resource text need not end in a terminator.
    out.assign(text, static_cast<size_t>(n));
    return true;
}

}  // namespace

CString::CString(LPCWSTR psz)
{
    if (!psz)
        return;
    // A pointer made from a small integer is a string ID. The string is loaded, and a failed load
    // leaves this string empty.
    if (IS_INTRESOURCE(psz)) {
        LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psz)));
        return;
    }
    m_str = psz;
}

CString::CString(LPCWSTR pch, int nLength)
{
    // The count is taken as given, embedded nulls included. A null pointer or a count of 0 or less
    // gives an empty string.
    if (pch && nLength > 0)
        m_str.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(LPCSTR psz)
{
    if (psz)
        m_str = FromNarrow(psz, std::strlen(psz));
}

CString::CString(LPCSTR pch, int nLength)
{
    if (pch && nLength > 0)
        m_str = FromNarrow(pch, static_cast<size_t>(nLength));
}

CString::CString(WCHAR ch, int nRepeat)
{
    if (nRepeat > 0)
        m_str.assign(static_cast<size_t>(nRepeat), ch);
}

CString::CString(char ch, int nRepeat)
{
    if (nRepeat > 0) {
        // The byte is converted once and the result appended nRepeat times; reserve counts one
        // unit per repeat.
        const std::wstring one = FromNarrow(&ch, 1);
        m_str.reserve(static_cast<size_t>(nRepeat));
        for (int i = 0; i < nRepeat; ++i)
            m_str += one;
    }
}

// Building a temporary first lets a resource-ID pointer load its string. It also reads a pointer
// into this string's own text before m_str changes.
CString& CString::operator=(LPCWSTR psz)
{
    *this = CString(psz);
    return *this;
}

CString& CString::operator=(LPCSTR psz)
{
    m_str = psz ? FromNarrow(psz, std::strlen(psz)) : std::wstring();
    return *this;
}

CString& CString::operator=(WCHAR ch)
{
    m_str.assign(1, ch);
    return *this;
}

CString& CString::operator=(char ch)
{
    m_str = FromNarrow(&ch, 1);
    return *this;
}

WCHAR CString::GetAt(int nIndex) const
{
    // An out-of-range read returns 0, and SetAt below ignores an out-of-range write.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_str.size())
        return 0;
    return m_str[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, WCHAR ch)
{
    if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_str.size())
        m_str[static_cast<size_t>(nIndex)] = ch;
}

CString& CString::operator+=(const CString& s)
{
    m_str += s.m_str;
    return *this;
}

CString& CString::operator+=(LPCWSTR psz)
{
    if (psz)
        m_str += psz;
    return *this;
}

CString& CString::operator+=(LPCSTR psz)
{
    if (psz)
        m_str += FromNarrow(psz, std::strlen(psz));
    return *this;
}

CString& CString::operator+=(WCHAR ch)
{
    m_str.push_back(ch);
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_str += FromNarrow(&ch, 1);
    return *this;
}

void CString::Append(LPCWSTR pch, int nLength)
{
    // Copies at most nLength characters, stopping early at a null.
    if (pch && nLength > 0)
        m_str.append(pch, wcsnlen(pch, static_cast<size_t>(nLength)));
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, LPCWSTR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCWSTR a, const CString& b)
{
    CString r;
    r += a;
    r += b;
    return r;
}

CString operator+(const CString& a, WCHAR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(WCHAR a, const CString& b)
{
    // This is the (WCHAR, count) constructor, giving a one-character string.
    CString r(a, 1);
    r += b;
    return r;
}

CString operator+(const CString& a, LPCSTR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCSTR a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

int CString::Compare(LPCWSTR psz) const
{
    // A null pointer compares as empty. Code units are compared by value, and the result is cut to
    // -1, 0 or 1.
    const int c = std::wstring_view(m_str).compare(psz ? psz : L"");
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CString::CompareNoCase(LPCWSTR psz) const
{
    const wchar_t* other = psz ? psz : L"";
    const size_t n = std::wcslen(other);
    // Lowercased code units are compared one by one, with 0 past either end, so a prefix sorts
    // first. Example: "ab" against "ABC" differs at index 2, 0 against c, giving -1.
    for (size_t i = 0;; ++i) {
        const wchar_t a = i < m_str.size() ? pl::ToLower(m_str[i]) : 0;
        const wchar_t b = i < n ? pl::ToLower(other[i]) : 0;
        if (a != b)
            return a < b ? -1 : 1;
        if (i >= m_str.size() && i >= n)
            return 0;
    }
}

void CString::Format(LPCWSTR pszFormat, ...)
{
    va_list ap;
    va_start(ap, pszFormat);
    FormatV(pszFormat, ap);
    va_end(ap);
}

void CString::Format(UINT nFormatID, ...)
{
    std::wstring fmt;
    // A missing string leaves fmt empty, so the result is formatted from an empty pattern.
    LoadStringInto(nFormatID, fmt);
    va_list ap;
    va_start(ap, nFormatID);
    FormatV(fmt.c_str(), ap);
    va_end(ap);
}

void CString::FormatV(LPCWSTR pszFormat, va_list args)
{
    // Into a fresh string: an argument may be this string's own text.
    std::wstring out;
    pl::FormatV(out, pszFormat, args);
    m_str = std::move(out);
}

void CString::AppendFormat(LPCWSTR pszFormat, ...)
{
    va_list ap;
    va_start(ap, pszFormat);
    AppendFormatV(pszFormat, ap);
    va_end(ap);
}

void CString::AppendFormatV(LPCWSTR pszFormat, va_list args)
{
    // The text is formatted separately first, for the same reason as in FormatV.
    std::wstring out;
    pl::FormatV(out, pszFormat, args);
    m_str += out;
}

CString CString::Left(int nCount) const
{
    return CString(m_str.substr(0, Clamp(nCount, m_str.size())));
}

CString CString::Mid(int iFirst) const
{
    const size_t first = Clamp(iFirst, m_str.size());
    return CString(m_str.substr(first));
}

CString CString::Mid(int iFirst, int nCount) const
{
    const size_t first = Clamp(iFirst, m_str.size());
    // Example: "hello".Mid(3, 10) starts at 3 and caps the count at 2, giving "lo"; Mid(9) on the
    // same string is empty.
    return CString(m_str.substr(first, Clamp(nCount, m_str.size() - first)));
}

CString CString::Right(int nCount) const
{
    const size_t n = Clamp(nCount, m_str.size());
    // A count beyond the length gives the whole string.
    return CString(m_str.substr(m_str.size() - n));
}

int CString::Find(WCHAR ch, int iStart) const
{
    // A start at or past the end finds nothing. The substring search below accepts a start equal
    // to the length, where an empty substring is found.
    if (iStart < 0 || static_cast<size_t>(iStart) >= m_str.size())
        return -1;
    const size_t at = m_str.find(ch, static_cast<size_t>(iStart));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Find(LPCWSTR pszSub, int iStart) const
{
    if (!pszSub || iStart < 0 || static_cast<size_t>(iStart) > m_str.size())
        return -1;
    const size_t at = m_str.find(pszSub, static_cast<size_t>(iStart));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(WCHAR ch) const
{
    const size_t at = m_str.rfind(ch);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(LPCWSTR pszCharSet) const
{
    if (!pszCharSet || !*pszCharSet)
        return -1;
    const size_t at = m_str.find_first_of(pszCharSet);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(WCHAR chOld, WCHAR chNew)
{
    int n = 0;
    for (wchar_t& c : m_str)
        if (c == chOld) {
            c = chNew;
            ++n;
        }
    return n;
}

// Matches are taken left to right without overlap, and the scan resumes after each one, so
// inserted text is never searched. Example: replacing "aa" with "b" in "aaa" gives "ba" and
// returns 1. An empty or null pattern replaces nothing, and a null replacement deletes the
// matches.
int CString::Replace(LPCWSTR pszOld, LPCWSTR pszNew)
{
    if (!pszOld || !*pszOld)
        return 0;
    const std::wstring_view from(pszOld);
    const std::wstring_view to(pszNew ? pszNew : L"");
    std::wstring out;
    int n = 0;
    size_t pos = 0;
    for (;;) {
        const size_t at = m_str.find(from, pos);
        if (at == std::wstring::npos)
            break;
        out.append(m_str, pos, at - pos);
        out.append(to);
        pos = at + from.size();
        ++n;
    }
    // The string is rebuilt only when something matched; otherwise it is untouched.
    if (n) {
        out.append(m_str, pos, std::wstring::npos);
        m_str = std::move(out);
    }
    return n;
}

int CString::Remove(WCHAR chRemove)
{
    const size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), chRemove), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int iIndex, WCHAR ch)
{
    // The index is clamped: a negative index inserts at the start and one past the end appends.
    // The new length is returned.
    m_str.insert(Clamp(iIndex, m_str.size()), 1, ch);
    return GetLength();
}

int CString::Insert(int iIndex, LPCWSTR psz)
{
    if (psz)
        m_str.insert(Clamp(iIndex, m_str.size()), psz);
    return GetLength();
}

int CString::Delete(int iIndex, int nCount)
{
    // A count reaching past the end erases to the end. A bad index or count changes nothing.
    if (iIndex >= 0 && nCount > 0 && static_cast<size_t>(iIndex) < m_str.size())
        m_str.erase(static_cast<size_t>(iIndex), static_cast<size_t>(nCount));
    return GetLength();
}

CString& CString::MakeLower()
{
    // Case is mapped one UTF-16 unit at a time, so the length never changes.
    for (wchar_t& c : m_str)
        c = pl::ToLower(c);
    return *this;
}

CString& CString::MakeUpper()
{
    for (wchar_t& c : m_str)
        c = pl::ToUpper(c);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

namespace {

template <class Pred>
void TrimLeftIf(std::wstring& s, Pred trim)
{
    size_t i = 0;
    while (i < s.size() && trim(s[i]))
        ++i;
    s.erase(0, i);
}

template <class Pred>
void TrimRightIf(std::wstring& s, Pred trim)
{
    size_t n = s.size();
    while (n > 0 && trim(s[n - 1]))
        --n;
    s.resize(n);
}

auto InSet(LPCWSTR set)
{
    // A null set matches nothing. c != 0 keeps a null character from matching the set's own
    // terminator, which wcschr would otherwise find.
    return [set](wchar_t c) { return set && c != 0 && std::wcschr(set, c) != nullptr; };
}

auto Is(WCHAR target)
{
    return [target](wchar_t c) { return c == target; };
}

}  // namespace

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(WCHAR chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CString& CString::Trim(LPCWSTR pszTargets) { return TrimRight(pszTargets).TrimLeft(pszTargets); }

CString& CString::TrimLeft()
{
    TrimLeftIf(m_str, IsSpace);
    return *this;
}

CString& CString::TrimLeft(WCHAR chTarget)
{
    TrimLeftIf(m_str, Is(chTarget));
    return *this;
}

CString& CString::TrimLeft(LPCWSTR pszTargets)
{
    TrimLeftIf(m_str, InSet(pszTargets));
    return *this;
}

CString& CString::TrimRight()
{
    TrimRightIf(m_str, IsSpace);
    return *this;
}

CString& CString::TrimRight(WCHAR chTarget)
{
    TrimRightIf(m_str, Is(chTarget));
    return *this;
}

CString& CString::TrimRight(LPCWSTR pszTargets)
{
    TrimRightIf(m_str, InSet(pszTargets));
    return *this;
}

CString CString::SpanIncluding(LPCWSTR pszCharSet) const
{
    size_t n = 0;
    const auto in = InSet(pszCharSet);
    while (n < m_str.size() && in(m_str[n]))
        ++n;
    // Example: "123abc" with the digit set gives "123"; a null set gives an empty result.
    return Left(static_cast<int>(n));
}

CString CString::SpanExcluding(LPCWSTR pszCharSet) const
{
    size_t n = 0;
    const auto in = InSet(pszCharSet);
    while (n < m_str.size() && !in(m_str[n]))
        ++n;
    // Stops at the first character in the set; with a null set the whole string is returned.
    return Left(static_cast<int>(n));
}

// Each call skips leading delimiters, returns the run up to the next one, and sets iStart one past
// that delimiter. At the end it returns an empty string and sets iStart to -1, which ends a loop.
// Example: "a,," then "b" with "," returns "a" with iStart 2, then "b" with 5, then empty with -1.
CString CString::Tokenize(LPCWSTR pszTokens, int& iStart) const
{
    if (iStart >= 0 && static_cast<size_t>(iStart) < m_str.size()) {
        const size_t start = static_cast<size_t>(iStart);
        if (!pszTokens || !*pszTokens) {
            // No delimiters: the rest is one token, and the next call ends.
            iStart = GetLength();
            return CString(m_str.substr(start));
        }
        const auto in = InSet(pszTokens);
        size_t from = start;
        while (from < m_str.size() && in(m_str[from]))
            ++from;
        if (from < m_str.size()) {
            size_t to = from;
            while (to < m_str.size() && !in(m_str[to]))
                ++to;
            iStart = static_cast<int>(to + 1);
            return CString(m_str.substr(from, to - from));
        }
    }
    iStart = -1;
    return CString();
}

LPWSTR CString::GetBuffer()
{
    // No room is added; only the current characters may be written through this pointer.
    return m_str.data();
}

LPWSTR CString::GetBuffer(int nMinBufLength)
{
    // The buffer grows, filled with null characters, but never shrinks. The pointer lasts until
    // the string next changes length.
    if (nMinBufLength > 0 && static_cast<size_t>(nMinBufLength) > m_str.size())
        m_str.resize(static_cast<size_t>(nMinBufLength));
    return m_str.data();
}

LPWSTR CString::GetBufferSetLength(int nLength)
{
    m_str.resize(nLength > 0 ? static_cast<size_t>(nLength) : 0);
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    // A length of -1 cuts at the first null within the buffer. Any other length only shortens the
    // string; a larger one leaves it as is.
    if (nNewLength < 0)
        m_str.resize(wcsnlen(m_str.data(), m_str.size()));
    else if (static_cast<size_t>(nNewLength) < m_str.size())
        m_str.resize(static_cast<size_t>(nNewLength));
}

BOOL CString::LoadString(UINT nID)
{
    std::wstring text;
    // On failure the string keeps its old text and FALSE is returned.
    if (!LoadStringInto(nID, text))
        return FALSE;
    m_str = std::move(text);
    return TRUE;
}
