// The class library's socket start-up.
#pragma once

#include "afxwin.h"
#include "winsock.h"

// Starts the platform's sockets once for the program (version 1.1) and stops
// them again at exit. FALSE when they cannot be started; lpwsaData (may be
// NULL) receives what WSAStartup reported.
BOOL AfxSocketInit(WSADATA* lpwsaData = nullptr);
