// What the shell calls record, for the screen host and the tests: the input
// panel requests, the user-interface text size, the cursor.
#pragma once
#include "detail_guard.h"
#include "aygshell.h"

namespace pl::user {

struct SipRequest {
    HWND hwnd = nullptr;
    SIPSTATE state = SIP_UNCHANGED;
    unsigned count = 0;  // requests so far
};
SipRequest LastSipRequest();

// The shell's text size in points (default 9). Setting a new one sends the
// registered message SH_UIMETRIC_CHANGE to every top-level window of the
// process (posted; any thread may call it).
int UITextPoints();
void SetUITextPoints(int points);

// The cursor set last; true while it is the wait cursor.
HCURSOR CurrentCursor();
bool WaitCursorShown();

}  // namespace pl::user
