// The system's message table, which FormatMessageW reads with
// FORMAT_MESSAGE_FROM_SYSTEM: texts for the Win32 error codes and HRESULTs the
// layer's functions give out.
#pragma once
#include "detail_guard.h"

#include "wintypes.h"

namespace pl::text {

// The text of a message id (a Win32 error code, its HRESULT_FROM_WIN32 form, or
// another HRESULT of the layer), ending in CR LF as the platform's texts do;
// null when the table has none.
const wchar_t* SystemMessage(DWORD id);

}  // namespace pl::text
