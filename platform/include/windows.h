// The platform's umbrella header: everything the client calls of the
// kernel, user and graphics libraries. MFC lives in afx*.h.
#pragma once

#include "wintypes.h"
#include "wintext.h"
#include "winkernel.h"
#include "winfile.h"
#include "winreg.h"
#include "winuser.h"
#include "winres.h"
#include "wingdi.h"
