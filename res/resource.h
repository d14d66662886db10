// Resource ids of Quorvelix, shared by the resource script and the client.
// Every string-table text the code loads by id has a name, in the header of the
// area that uses it (a search for the name finds the text's users). Most command
// ids are still written as numbers where they are used; give a name here to
// what the script and the code both refer to by name.
#pragma once

// The main frame: its menu 128 (pop-ups of the soft-key menus), soft-key bar 128,
// accelerators 128 and the program icon 128 share this id.
#define IDR_MAINFRAME 128

// The right soft key's pop-up menu, rebuilt by the screens each time it opens.
#define ID_SOFTKEY_MENU 402

// ---- Soft-key bars (SHMENUBAR 101-104, 113, 114): add their names here. ----

// ---- Dialog templates (100-192) and their control ids: add them here. ----

// ---- Command ids of menu 128 and the dialogs' menus: add them here. ----

// ---- PNG icons (131-207) and bitmaps: add them here. ----

// ---- Texts of the string table the code names. ----
// Two downloads never share their files: the add, seeding and move refusals
// (each a format: the download, the place its files would take, the download
// already there).
#define IDS_ADD_DATA_PATH_USED 6230
#define IDS_SEED_DATA_PATH_USED 6231
#define IDS_MOVE_DATA_PATH_USED 6232
// The same refusals while that download is still being removed (its files may
// be being deleted): the same three texts.
#define IDS_ADD_DATA_PATH_REMOVING 4100
#define IDS_SEED_DATA_PATH_REMOVING 4101
#define IDS_MOVE_DATA_PATH_REMOVING 4102
// An add refused because the list holding it could not be saved (the download,
// the data folder, the cause).
#define IDS_ADD_NOT_SAVED 6233
// A move the engine could not finish: the message (the download, the target
// folder, why), the log line (the same, then the folder the files stay in), and
// why when files of the download were at the target already.
#define IDS_MOVE_FAILED 4140
#define IDS_MOVE_FAILED_LOG 4141
#define IDS_MOVE_TARGET_HOLDS_FILES 4142
// A stored .torrent missing: when the list is read (the download, the file), and
// when the download is to start (the same).
#define IDS_TORRENT_MISSING_AT_LOAD 4143
#define IDS_TORRENT_MISSING 4144
// A download whose start could not open its torrent or look at its folders for
// want of descriptors (the download); tried again at the next step.
#define IDS_START_SHORT_OF_DESCRIPTORS 4145

// Each area's own ids.
#include "resource-app.h"
#include "resource-shell.h"
#include "resource-screens.h"
#include "resource-torrents-list.h"
#include "resource-torrents-detail.h"
#include "resource-dialogs-pickers.h"
#include "resource-dialogs-settings.h"
#include "resource-dialogs-add.h"
