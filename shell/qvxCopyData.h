// The command line a second start hands to the running instance with WM_COPYDATA:
// UTF-16LE units with their terminating zero, as the device's wide text is, so
// (length + 1) * 2 bytes.
#pragma once

#include <afxstr.h>
#include <windows.h>

#include <string>

// The longest command line taken over, in UTF-16 units (the platform's limit).
#define QVX_MAX_COPYDATA_CHARS 32767

// The bytes of the record for a text.
std::string CopyDataFromText(LPCWSTR pszText);
// The text of a received record: the UTF-16LE units up to the first zero unit.
// Empty (refused) when the record has no zero unit within its byte count, is
// longer than QVX_MAX_COPYDATA_CHARS or has no data; nothing past cbData is read.
CString TextFromCopyData(const COPYDATASTRUCT* pRecord);
