// Resource ids of dialogs-settings, included by resource.h.
// Control ids are written as numbers in the script and the pages (several
// dialogs share the same numbers).
#pragma once

// The soft-key bar of every page and small value dialog: Cancel and OK.
#define IDR_OKCANCEL_MENUBAR 101


// The settings pages.
#define IDD_GENERAL 109
#define IDD_CONNECTION 175
#define IDD_BANDWIDTH 176
#define IDD_EXTENSION 177
#define IDD_PROXY 178
#define IDD_LOGS_SETTINGS 179
#define IDD_LIMITS 180
#define IDD_ENCRYPTION 182

// The speed guide and the rate dialog.
#define IDD_SET_RATE 174
#define IDD_SPEED_GUIDE 185
