// The settings a prepared home starts with, shared by the tools that write a
// home before the program runs on it (the Torrents screen's tests and the
// start-up benchmark): the engine quiet on 127.0.0.1 (no DHT, local discovery,
// UPnP or NAT-PMP), its listening port, how many downloads run at once, and the
// Torrents screen as the start screen. The caller loads and saves the options.
#pragma once

#include "app/qvxOptions.h"

inline void SetHomeOptions(DWORD port, DWORD maxDownloads)
{
    g_Options.bDHT = 0;
    g_Options.bfbDHT = 0;
    g_Options.bUpnp = 0;
    g_Options.bNatPmp = 0;
    g_Options.bLSD = 0;
    g_Options.strLPAddress = L"127.0.0.1";
    g_Options.dwLP = port;
    g_Options.dwMaxDlds = maxDownloads;
    g_Options.dwCurrSelect = 1;
}
