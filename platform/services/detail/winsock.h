// Test switch of the socket start-up.
#pragma once
#include "detail_guard.h"

namespace pl::winsock {

// Makes WSAStartup fail with `error` (for example WSASYSNOTREADY); 0 lets it succeed again.
void ForceStartupFailureForTests(int error);

}  // namespace pl::winsock
