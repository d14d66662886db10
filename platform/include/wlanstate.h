// The state of the device's wireless radio.
#pragma once

#include "wintypes.h"

// Whether the device is on its local network, which the device's radio stands
// for: TRUE when the host has a wired or wireless LAN adapter whose link is up
// (not loopback, a tunnel or a virtual interface); FALSE when it has none, or none
// is up.
BOOL IsWifiRadioOn();
