// The files area is not linked into these tests; this stands in for its
// GetModuleFileNameW so that the version functions know the program's own path.
#include "wintypes.h"

#include <cwchar>

extern const wchar_t* const kTestModulePath = L"\\Program Files\\Quorvelix\\Quorvelix.exe";

DWORD GetModuleFileNameW(HMODULE, LPWSTR lpFilename, DWORD nSize)
{
    size_t n = std::wcslen(kTestModulePath);
    if (nSize == 0)
        return 0;
    size_t copy = n < nSize ? n : nSize - 1;
    std::wmemcpy(lpFilename, kTestModulePath, copy);
    lpFilename[copy] = L'\0';
    return static_cast<DWORD>(copy);
}
