// Resource ids of the core (app/), included by resource.h: the texts of the
// events and log lines the download manager, the downloads and the settings
// write.
#pragma once

// ---- Events of a download, from the engine's alerts ----
#define IDS_LOG_DOWNLOAD_DONE 4001
#define IDS_LOG_SAVING_DATA 4002
#define IDS_LOG_RESUME_CHECK_FAILED 4003
#define IDS_LOG_TRACKER_ANNOUNCE 4004  // the tracker
#define IDS_LOG_FILE_ERROR 4005
#define IDS_LOG_TRACKER_RESPONSE 4006  // the tracker's message
#define IDS_LOG_URL_SEED 4007          // the web seed's address
// A download stopped by a write fault (the download; the cause for the last).
#define IDS_LOG_STOPPED_DISK_FULL 4030
#define IDS_LOG_STOPPED 4031
#define IDS_LOG_STOPPED_FILE_TOO_LARGE 4040

// ---- The list of downloads ----
#define IDS_LOG_LIST_NOT_SAVED 4032                // the list file, the cause
#define IDS_LOG_LIST_UNREADABLE_KEPT_IN_PLACE 4054 // the list file, the name it could not take
#define IDS_LOG_LIST_UNREADABLE_RENAMED 4055       // the list file, its new name
#define IDS_LOG_LIST_NOT_OPENED 4056               // the list file
#define IDS_LOG_PASSWORD_NOT_KEPT 4053             // the download
#define IDS_LOG_ADD_BAD_NAME 4057                  // the download
#define IDS_LOG_FILES_KEPT_IN_USE 4058             // the download, its folder, the other download
// A list not read, kept under another name (the list file; the downloads read).
#define IDS_LOG_LIST_NEWER_VERSION 4200
#define IDS_LOG_LIST_DAMAGED 4201

// ---- A download's files and links ----
// A start refused (the download, then the torrent file's fault, the folder and
// its fault, the link, or the folder).
#define IDS_LOG_START_TORRENT_UNREADABLE 4041
#define IDS_LOG_START_FOLDER_UNCHECKED 4042
#define IDS_LOG_START_PATH_IS_LINK 4043
#define IDS_LOG_START_FOLDER_OUTSIDE 4044
#define IDS_LOG_MOVE_FOLDER_OUTSIDE 4045  // the download, the folder
// A link found where a running download's files go: the download, what was
// done about it (one of the outcomes below), then the link or the folder.
#define IDS_LOG_LINK_PATH_IS_LINK 4046
#define IDS_LOG_LINK_FOLDER_IS_LINK 4047
#define IDS_LOG_LINK_FOLDER_UNCHECKED 4048  // ... and the cause
#define IDS_LINK_OUTCOME_PAUSED 4049
#define IDS_LINK_OUTCOME_NOT_RESUMED 4050
#define IDS_LINK_OUTCOME_NOT_MOVED 4051

// ---- Settings ----
#define IDS_LOG_SETTINGS_NOT_SAVED 4052  // the cause
