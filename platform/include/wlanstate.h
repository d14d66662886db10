// The state of the device's wireless radio.
#pragma once

#include "wintypes.h"

// TRUE when the host has a wireless network interface (one that the kernel marks
// as 802.11) whose link is up; FALSE when it has none, or none is up.
BOOL IsWifiRadioOn();
