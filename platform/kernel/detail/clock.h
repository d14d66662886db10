// Test seams of the clock: a test can drive GetTickCount and Sleep by hand, so
// that time-outs, wrap-around and "every 1000 ms" logic run without waiting.
// Waits (WaitForSingleObject & co.) keep using the real clock.
#pragma once
#include "detail_guard.h"
#include "wintypes.h"

#include <functional>

namespace pl {

// GetTickCount returns source() while set; an empty function restores the clock.
void SetTickSourceForTests(std::function<DWORD()> source);
// Sleep calls sleeper(ms) instead of sleeping while set; empty restores.
void SetSleepForTests(std::function<void(DWORD)> sleeper);

// The host's tick count, whatever the test source says.
DWORD RealTickCount();

}  // namespace pl
