// Resource ids of torrents-detail, included by resource.h.
#pragma once

// General pane: the size and pieces lines (formats), the rows' captions.
#define IDS_GENERAL_SIZE_FORMAT 6215
#define IDS_GENERAL_PIECES_FORMAT 6216
#define IDS_GENERAL_HASH 6217
#define IDS_GENERAL_CREATED_ON 6218
#define IDS_GENERAL_CREATED_BY 6219
// Transfers pane: a time left that is not known.
#define IDS_NOT_AVAILABLE 3110
// Files pane: a file complete.
#define IDS_FILE_DONE 3102
// Peers pane: the first column's caption; the others follow it in order.
#define IDS_PEERS_COLUMN_FIRST 3133
// Trackers pane: the next announce (the time), the login row.
#define IDS_NEXT_ANNOUNCE 3147
#define IDS_TRACKER_LOGIN 2038
