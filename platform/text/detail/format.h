// The layer's one printf-style formatter for wide text. CString::Format,
// wsprintfW, _snwprintf and the logger all go through it, so every caller gets
// the platform's rules rather than the C library's:
//   %s  wide string (in a wide format), %S narrow (UTF-8) string; %hs narrow,
//       %ls / %ws wide; a null pointer prints "(null)"
//   %c  wide character, %C narrow character; %hc narrow, %lc / %wc wide
//   %d %i %u %o %x %X  with flags - + blank 0 #, width, precision, '*' for both
//   size prefixes: h, hh, l (32-bit, as the platform's long), ll, I64, I32,
//       I (pointer-sized), z, j, t; L is accepted and ignored (long double is double)
//   %e %E %f %F %g %G %a %A  (double), %p (upper-case hex, pointer width), %%
// %n writes nothing and prints nothing. An unknown conversion is copied as it stands.
#pragma once
#include "detail_guard.h"

#include <cstdarg>
#include <string>

namespace pl {

// Appends the formatted text to `out`.
void FormatV(std::wstring& out, const wchar_t* fmt, va_list args);
void Format(std::wstring& out, const wchar_t* fmt, ...);

}  // namespace pl
