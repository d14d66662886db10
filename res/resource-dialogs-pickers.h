// Resource ids of dialogs-pickers, included by resource.h.
// Control ids are written as numbers in the script and the dialogs.
#pragma once

// The soft-key bar of the file picker (and of the add dialogs' file page):
// Cancel, and "Menu" opening popup 4 of menu 128.
#define IDR_FILES_MENUBAR 102


#define IDD_FILE_OPEN 112
#define IDD_SELECT_FOLDER 120

// The file picker's sort marks: three 16-pixel images (blank, ascending,
// descending), magenta transparent.
#define IDB_SORT_MARKS 187

// Texts of the pickers: the file picker's title and column captions, the
// folder tree's root, a folder name refused (log), the list's question before
// a delete and its failed paste.
#define IDS_SELECT_TORRENT_FILE 115
#define IDS_FILE_COLUMN_NAME 304
#define IDS_FILE_COLUMN_SIZE 305
#define IDS_FILE_COLUMN_DATE 306
#define IDS_MY_DEVICE 6206
#define IDS_LOG_BAD_FOLDER_NAME 6207
#define IDS_ARE_YOU_SURE 6209
#define IDS_PASTE_FAILED 114
