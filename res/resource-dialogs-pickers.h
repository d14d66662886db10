// Resource ids of dialogs-pickers, included by resource.h.
// Control ids are written as numbers in the script and the dialogs.
#pragma once


#define IDD_FILE_OPEN 112
#define IDD_SELECT_FOLDER 120

// The file picker's sort marks: three 16-pixel images (blank, ascending,
// descending), magenta transparent.
#define IDB_SORT_MARKS 187
