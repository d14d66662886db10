// The one torrent list of the program.
#include "torrents/CDownloadsWnd.h"

CDownloadsWnd g_DownloadsWnd;
