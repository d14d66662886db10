// Where IsWifiRadioOn looks for network interfaces, for tests.
#pragma once
#include "detail_guard.h"

#include <string>

namespace pl::wlan {

// A folder laid out like /sys/class/net (one folder per interface, with
// "operstate", "type", and "device", "wireless", "phy80211" or "tun_flags" inside);
// empty restores the real one.
void SetSysfsNetRootForTests(std::string root);

}  // namespace pl::wlan
