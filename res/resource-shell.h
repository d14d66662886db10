// Resource ids of shell, included by resource.h.
#pragma once

// ---- The About box: dialog 100 and its soft-key bar 104 ----
#define IDD_ABOUTBOX 100
#define IDC_ABOUT_LINE 1000     // string 105 under the icon
#define IDC_ABOUT_VERSION 1001  // string 106 beside the icon
#define IDC_ABOUT_WEB 1002      // the web link (tap: browser)
#define IDC_ABOUT_MAIL 1003     // the mail link (tap: new mail)
#define IDC_ABOUT_ICON 201
#define ID_ABOUT_HTTP 32771
#define ID_ABOUT_EMAIL 32772

// ---- Texts of the program's top, the frame and the view ----
#define IDS_SOCKETS_FAILED 104  // the program cannot start
// The data folder could not be made (the folder): the log line, the message.
#define IDS_LOG_DATA_FOLDER_NOT_CREATED 4206
#define IDS_DATA_FOLDER_NOT_CREATED 4207
// A .torrent path handed to the program outside the device (the path, the
// device's folder).
#define IDS_TORRENT_OUTSIDE_DEVICE 6240
// An add refused (the download, the torrent file, the folder, the cause; the
// message box: the download, the folder, the cause).
#define IDS_LOG_ADD_TORRENT_NOT_COPIED 4033
#define IDS_ADD_TORRENT_NOT_COPIED 4034
#define IDS_LOG_ADD_LIST_NOT_SAVED 4035

// ---- Soft-key bars ----
#define IDR_ADDNEW_MENUBAR 103      // Cancel | Menu (popup 3)
#define IDR_ABOUT_MENUBAR 104       // OK | URL (popup 1)
#define IDR_PREVNEXT_MENUBAR 113    // Previous | Next
#define IDR_CREATE_MENUBAR 114      // Cancel | Menu (popup 15)
#define ID_WIZARD_NEXT 32874
#define ID_WIZARD_PREVIOUS 32875

// ---- Commands of the main view (menu 128) ----
#define ID_VIEW_HOME 32788
#define ID_VIEW_TORRENTS 32789
#define ID_VIEW_LOGS 32790
#define ID_VIEW_OPTIONS 32791
#define ID_SORT_FIRST 32793
#define ID_SORT_LAST 32804
#define ID_DOWNLOADS_FIRST 32805
#define ID_DOWNLOADS_LAST 32812
#define ID_DETAILS_FIRST 32813
#define ID_DETAILS_LAST 32820
#define ID_CLOSE_DETAIL 32821
#define ID_MOVE_STORAGE 32822
#define ID_COMMENT 32823
#define ID_SET_UPLOAD_LIMIT 32825
#define ID_SET_DOWNLOAD_LIMIT 32826
#define ID_FILES_FIRST 32834
#define ID_FILES_LAST 32840
#define ID_FILTER_FIRST 32841
#define ID_FILTER_LAST 32845
#define ID_PEERSSORT_FIRST 32847
#define ID_PEERSSORT_LAST 32856
#define ID_LOGS_TIMESTAMP 32858
#define ID_LOGS_AUTOSCROLL 32859
#define ID_LOGS_CLEAR_EVENTS 32860
#define ID_APP_EXIT_QVX 32861
#define ID_HELP_PAGE 32777  // "Help" (popup "Home"; Tools in the soft-key menus): the shipped help page
#define ID_FORCE_REANNOUNCE 32864
#define ID_CLEAR_LOGS 32867
#define ID_TOGGLE_VERBOSE 32868
#define ID_QUEUE_FIRST 32885
#define ID_QUEUE_LAST 32888
#define ID_TRACKER_LOGIN 32898

// A start that ends for want of descriptors (the limit, the descriptors the
// start needs).
#define IDS_START_TOO_MANY_OPEN_FILES 4165
