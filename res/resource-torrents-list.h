// Resource ids of torrents-list, included by resource.h.
#pragma once

// Questions of the remove command.
#define IDS_ASK_DELETE_SELECTED 6208
#define IDS_ASK_DELETE_FILES_TOO 6212
