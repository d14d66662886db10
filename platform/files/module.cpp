// GetModuleFileNameW: the program is the only module, seen at its read-only mount.

#include "winfile.h"

#include "files/detail/device.h"

#include <cwchar>

DWORD GetModuleFileNameW(HMODULE, LPWSTR lpFilename, DWORD nSize)
{
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::wstring path = pl::files::ProgramDevicePath();
    // The strict less-than leaves room for the terminator: a 10-character path needs nSize of at
    // least 11; otherwise it is cut to nSize - 1 characters and nSize is returned.
    if (path.size() < nSize) {
        std::wmemcpy(lpFilename, path.c_str(), path.size() + 1);
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(path.size());
    }
    std::wmemcpy(lpFilename, path.c_str(), nSize - 1);
    lpFilename[nSize - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}
