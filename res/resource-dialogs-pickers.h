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
