// MultiByteToWideChar / WideCharToMultiByte: the system code page is UTF-8.
#include "text/detail/utf.h"
#include "wintext.h"

#include <cstring>
#include <string>

namespace {

// Every accepted code page is treated as UTF-8: the ANSI, OEM and thread code pages as well as
// CP_UTF8. Both converters reject any other code page.
bool IsUtf8CodePage(UINT cp)
{
    return cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP || cp == CP_UTF8;
}

// The platform's output rule: size 0 asks for the needed size; otherwise the
// whole result must fit or nothing is reported written.
template <class Char>
int Deliver(const std::basic_string<Char>& result, Char* out, int outSize)
{
    // A size beyond the int range cannot be returned as a count, so the call fails rather than
    // truncating.
    if (result.size() > 0x7FFFFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    const int needed = static_cast<int>(result.size());
    if (outSize == 0)
        return needed;
    // A buffer that is too small gets nothing copied, not a prefix. For example, 5 units into a
    // 3-unit buffer returns 0.
    if (needed > outSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (needed)
        std::memcpy(out, result.data(), result.size() * sizeof(Char));
    return needed;
}

}  // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar)
{
    if (!IsUtf8CodePage(CodePage) || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !lpWideCharStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dwFlags & ~static_cast<DWORD>(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // -1: the terminator is converted too and counts in the result.
    const size_t n = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    // With -1, "ab" gives a 3-byte view and a result of 3 wide characters, the last one L'\0'.
    const std::string_view in(lpMultiByteStr, n);
    std::wstring out = pl::WideFromUtf8(in);
    // A U+FFFD in the output counts as an error only when re-encoding does not give back the input
    // bytes. A correctly encoded U+FFFD in the source therefore passes, while a replaced bad
    // sequence fails.
    if ((dwFlags & MB_ERR_INVALID_CHARS) && out.find(static_cast<wchar_t>(pl::kReplacementChar)) != std::wstring::npos &&
        pl::Utf8FromWide(out) != in) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return Deliver(out, lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar)
{
    // For CP_UTF8 both default-character arguments must be null; the other accepted code pages
    // allow them.
    if (!IsUtf8CodePage(CodePage) || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !lpMultiByteStr) ||
        (CodePage == CP_UTF8 && (lpDefaultChar || lpUsedDefaultChar))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS | WC_NO_BEST_FIT_CHARS)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const size_t n = cchWideChar < 0 ? std::wcslen(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
    const std::wstring_view in(lpWideCharStr, n);
    bool replaced = false;
    // Finds whether any wchar_t is not a scalar value. Utf8FromWide writes each such character as
    // U+FFFD, and that is what the flag and lpUsedDefaultChar report.
    for (wchar_t c : in) {
        const auto u = static_cast<char32_t>(c);
        if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF) {
            replaced = true;
            break;
        }
    }
    if (replaced && (dwFlags & WC_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // This is set before Deliver runs, so it is reported even for a size query or a call that then
    // fails for lack of room.
    if (lpUsedDefaultChar)
        *lpUsedDefaultChar = replaced ? TRUE : FALSE;
    return Deliver(pl::Utf8FromWide(in), lpMultiByteStr, cbMultiByte);
}
