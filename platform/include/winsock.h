// Socket start-up. The host's sockets need no start-up, so WSAStartup succeeds
// for any version from 1.1 up (reporting 2.2 at most) and WSACleanup undoes one
// start; they exist so that code written for the platform starts the same way.
#pragma once

#include "wintypes.h"

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

#define SOCKET_ERROR (-1)
#define WSAEFAULT 10014
#define WSAVERNOTSUPPORTED 10092
#define WSASYSNOTREADY 10091
#define WSANOTINITIALISED 10093

// 0 on success, else an error code (also what WSAGetLastError then gives).
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
// 0, or SOCKET_ERROR with WSANOTINITIALISED when there was no start to undo.
int WSACleanup();
int WSAGetLastError();
