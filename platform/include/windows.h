// The platform's umbrella header: everything the client calls of the
// kernel, user and graphics libraries. MFC lives in afx*.h.
#pragma once

#include "wintypes.h"
#if __has_include("wintext.h")
#include "wintext.h"
#endif
#if __has_include("winkernel.h")
#include "winkernel.h"
#endif
#if __has_include("winfile.h")
#include "winfile.h"
#endif
#if __has_include("winreg.h")
#include "winreg.h"
#endif
#if __has_include("winuser.h")
#include "winuser.h"
#endif
#if __has_include("winres.h")
#include "winres.h"
#endif
#if __has_include("wingdi.h")
#include "wingdi.h"
#endif
