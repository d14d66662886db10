// FormatMessageW over a caller's message text or the system's message table:
// numbered inserts %1..%99 with an optional !printf-spec!, each formatted by the
// layer's one formatter.
#include "text/detail/format.h"
#include "text/detail/system_messages.h"
#include "wintext.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kMaxInsert = 99;

enum class ArgKind { None, Int, Int64, Pointer };

struct Piece {
    std::wstring text;  // literal text, or the printf spec of an insert ("%s")
    int insert = 0;     // 1..99 for an insert, 0 for literal text
    ArgKind kind = ArgKind::None;
};

struct ArgValue {
    ArgKind kind = ArgKind::None;
    int32_t i32 = 0;
    int64_t i64 = 0;
    const void* ptr = nullptr;
};

// Checks a printf spec (without its '%') and tells what kind of argument it takes.
// Floating-point conversions and '*' are not offered (as on the platform).
bool ParseSpec(const std::wstring& spec, ArgKind& kind)
{
    size_t i = 0;
    while (i < spec.size() && std::wcschr(L"-+ #0", spec[i]))
        ++i;
    while (i < spec.size() && spec[i] >= L'0' && spec[i] <= L'9')
        ++i;
    if (i < spec.size() && spec[i] == L'.') {
        ++i;
        while (i < spec.size() && spec[i] >= L'0' && spec[i] <= L'9')
            ++i;
    }
    bool wide64 = false;
    const std::wstring rest = spec.substr(i);
    static const struct {
        const wchar_t* prefix;
        bool is64;
    } kSizes[] = {{L"I64", true}, {L"I32", false}, {L"ll", true}, {L"hh", false}, {L"h", false}, {L"l", false},
                  {L"w", false},  {L"I", true},    {L"z", true},  {L"j", true},   {L"t", true}};
    for (const auto& s : kSizes) {
        const size_t n = std::wcslen(s.prefix);
        if (rest.compare(0, n, s.prefix) == 0 && rest.size() > n) {
            i += n;
            wide64 = s.is64;
            break;
        }
    }
    if (i + 1 != spec.size())
        return false;
    switch (spec[i]) {
    case L's':
    case L'S':
    case L'p':
        kind = ArgKind::Pointer;
        return true;
    case L'd':
    case L'i':
    case L'u':
    case L'o':
    case L'x':
    case L'X':
        kind = wide64 ? ArgKind::Int64 : ArgKind::Int;
        return true;
    case L'c':
    case L'C':
        kind = ArgKind::Int;
        return true;
    default:
        return false;
    }
}

// Splits the message into literal text and inserts. False on a malformed insert.
bool Parse(const wchar_t* src, bool ignoreInserts, std::vector<Piece>& pieces)
{
    std::wstring literal;
    auto flush = [&] {
        if (!literal.empty()) {
            pieces.push_back({literal, 0, ArgKind::None});
            literal.clear();
        }
    };
    for (const wchar_t* p = src; *p;) {
        if (*p != L'%') {
            literal += *p++;
            continue;
        }
        const wchar_t c = p[1];
        if (c == 0) {  // a lone '%' at the end stays
            literal += L'%';
            break;
        }
        if (c >= L'1' && c <= L'9') {
            const wchar_t* start = p;
            int number = c - L'0';
            p += 2;
            if (*p >= L'0' && *p <= L'9') {
                number = number * 10 + (*p - L'0');
                ++p;
            }
            std::wstring spec = L"s";
            if (*p == L'!') {
                const wchar_t* end = std::wcschr(p + 1, L'!');
                if (!end)
                    return false;
                spec.assign(p + 1, end);
                p = end + 1;
            }
            if (ignoreInserts) {
                literal.append(start, p);
                continue;
            }
            ArgKind kind = ArgKind::None;
            if (!ParseSpec(spec, kind))
                return false;
            flush();
            pieces.push_back({L"%" + spec, number, kind});
            continue;
        }
        p += 2;
        switch (c) {
        case L'0':  // ends the message here
            flush();
            return true;
        case L'n':
            literal += L"\r\n";
            break;
        case L'r':
            literal += L'\r';
            break;
        case L't':
            literal += L'\t';
            break;
        default:  // %% %. %! %<blank> and anything else: the character itself
            literal += c;
            break;
        }
    }
    flush();
    return true;
}

}  // namespace

DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                     DWORD nSize, va_list* Arguments)
{
    // The table holds one language, which every language id reads.
    (void)dwLanguageId;
    if (!(dwFlags & FORMAT_MESSAGE_FROM_STRING)) {
        if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM)) {
            // Modules carry no message tables: a caller's text or the system's.
            SetLastError(ERROR_NOT_SUPPORTED);
            return 0;
        }
        lpSource = pl::text::SystemMessage(dwMessageId);
        if (!lpSource) {
            SetLastError(ERROR_MR_MID_NOT_FOUND);
            return 0;
        }
    }
    if (!lpSource || !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }

    std::vector<Piece> pieces;
    if (!Parse(static_cast<const wchar_t*>(lpSource), (dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0, pieces)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }

    // The argument of each insert. An array gives them by number; a va_list in
    // order, so each is read with the type its insert asks for (a number that no
    // insert uses is read as pointer-sized).
    ArgValue args[kMaxInsert + 1];
    int highest = 0;
    for (const Piece& piece : pieces) {
        if (!piece.insert)
            continue;
        if (args[piece.insert].kind == ArgKind::None)
            args[piece.insert].kind = piece.kind;
        if (piece.insert > highest)
            highest = piece.insert;
    }
    if (highest > 0) {
        if (!Arguments) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (dwFlags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
            const DWORD_PTR* array = reinterpret_cast<const DWORD_PTR*>(Arguments);
            for (int n = 1; n <= highest; ++n) {
                const DWORD_PTR v = array[n - 1];
                args[n].i32 = static_cast<int32_t>(v);
                args[n].i64 = static_cast<int64_t>(v);
                args[n].ptr = reinterpret_cast<const void*>(v);
            }
        } else {
            for (int n = 1; n <= highest; ++n) {
                switch (args[n].kind) {
                case ArgKind::Int:
                    args[n].i32 = va_arg(*Arguments, int32_t);
                    break;
                case ArgKind::Int64:
                    args[n].i64 = va_arg(*Arguments, int64_t);
                    break;
                case ArgKind::Pointer:
                    args[n].ptr = va_arg(*Arguments, const void*);
                    break;
                case ArgKind::None:
                    (void)va_arg(*Arguments, uintptr_t);
                    break;
                }
            }
        }
    }

    std::wstring out;
    for (const Piece& piece : pieces) {
        if (!piece.insert) {
            out += piece.text;
            continue;
        }
        const ArgValue& a = args[piece.insert];
        // Each occurrence formats the value with its own spec.
        switch (piece.kind) {
        case ArgKind::Int:
            pl::Format(out, piece.text.c_str(), a.kind == ArgKind::Int64 ? static_cast<int32_t>(a.i64) : a.i32);
            break;
        case ArgKind::Int64:
            pl::Format(out, piece.text.c_str(), a.kind == ArgKind::Int ? static_cast<long long>(a.i32) : static_cast<long long>(a.i64));
            break;
        case ArgKind::Pointer:
            pl::Format(out, piece.text.c_str(), a.ptr);
            break;
        case ArgKind::None:
            break;
        }
    }

    const DWORD length = static_cast<DWORD>(out.size());
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        LPWSTR* target = reinterpret_cast<LPWSTR*>(lpBuffer);
        *target = nullptr;
        if (length == 0) {
            SetLastError(ERROR_SUCCESS);
            return 0;
        }
        const size_t chars = std::max<size_t>(nSize, static_cast<size_t>(length) + 1);
        // The C heap, as LocalAlloc uses: LocalFree releases it.
        auto* text = static_cast<LPWSTR>(std::malloc(chars * sizeof(WCHAR)));
        if (!text) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::wmemcpy(text, out.c_str(), out.size() + 1);
        *target = text;
        return length;
    }
    if (static_cast<size_t>(length) + 1 > nSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wmemcpy(lpBuffer, out.c_str(), out.size() + 1);
    return length;
}
