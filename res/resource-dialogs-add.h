// Resource ids of dialogs-add, included by resource.h.
#pragma once

// Dialog templates.
#define IDD_ADDTORRENT 103
#define IDD_TRACKERLOGIN 123
#define IDD_BTMISC 124
#define IDD_COMMENT 173
#define IDD_TORRENTURL 186
#define IDD_BTFILES 189
#define IDD_SEEDTORRENT 190
#define IDD_CREATETORRENT 191
#define IDD_OTHERS 192

// The items of the add and create dialogs' "Menu" soft key.
#define IDR_MENU_ADDTORRENT 3103
#define IDR_MENU_CREATETORRENT 3114

// Texts of the adding and creating dialogs.
#define IDS_OK 303                        // the left soft key of the file pages
#define IDS_ASK_CANCEL 112                // leaving the fetch of a torrent
#define IDS_CREATE_URLS_CAPTION 307       // the web seeds' text box
#define IDS_CREATE_CREATOR_CAPTION 308    // the creator's text box
#define IDS_CREATE_TORRENT_FAILED 4059    // the cause
#define IDS_LOG_CREATE_TORRENT_FAILED 4060  // the cause
#define IDS_CREATE_SELECT_FILE 4205       // the file picker's title
// A .torrent the add and seed dialogs cannot open (the file, the cause: one of
// the two below or the engine's own).
#define IDS_TORRENT_FILE_UNREADABLE 4204
#define IDS_TORRENT_FILE_OUTSIDE_DEVICE 4202
#define IDS_TORRENT_NO_FILES 4203
// The log lines of a failed fetch by address (a format of the code, the
// platform's text and the cause), and the cause of an answer that is no
// torrent file.
#define IDS_URL_FAILED 4160
#define IDS_URL_FAILED_CAUSE 4161
#define IDS_URL_FAILED_NO_MESSAGE 4162
#define IDS_URL_FAILED_NO_MESSAGE_CAUSE 4163
#define IDS_URL_NOT_TORRENT 4164
