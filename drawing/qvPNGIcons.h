// Which PNG icon to draw: a painter asks for an icon type at a nominal size (16
// or 22 px; the tables also have 32) and gets the resource id of the image that
// suits the screen's resolution, with the image's size in pixels. It then draws
// that resource with qvxImages::DrawResource. One object, g_PNGIcons.
#pragma once

#include <windows.h>

// Icon types (the first argument of qvPNGIcons::GetIconId).
enum {
    ICON_FOLDER = 0,            // save-folder row of the General pane
    ICON_HOME = 1,              // Home screen icon of the tab bars
    ICON_TORRENTS = 2,          // Torrents screen icon; its 22-px size sets the tab bar layout
    ICON_LOGS = 3,              // Logs screen icon
    ICON_OPTIONS = 4,           // Options screen icon
    ICON_STATE_IDLE = 5,        // neither runnable nor in another state; "All" filter tab
    ICON_STATE_RUNNABLE = 6,    // runnable; "Download" filter tab
    ICON_STATE_COMPLETED = 7,   // completed, finished or seeding; "Upload" filter tab
    ICON_STATE_ACTIVE = 8,      // active; "Active" filter tab
    ICON_STATE_INACTIVE = 9,    // inactive; "InActive" filter tab
    ICON_ARROW_LEFT = 10,       // previous detail tab, Home action carousel
    ICON_ARROW_RIGHT = 11,      // next detail tab, carousel, row marker
    ICON_COMMENT = 12,          // comment row of the General pane
    ICON_PIECE_CELL = 13,       // file priority 0; its size sets the piece map's cells
    ICON_PRIORITY_LOW = 14,     // file priority 1
    ICON_PRIORITY_NORMAL = 15,  // file priorities 2 to 6
    ICON_PRIORITY_HIGH = 16,    // file priority 7
    ICON_TYPE_COUNT = 17,
};

class qvPNGIcons {
public:
    qvPNGIcons() = default;
    virtual ~qvPNGIcons() = default;

    // The resource id (type "PNG") of the icon for this screen, or 0 when there
    // is no image of that type and size (and for a type outside 0 to 16).
    // *pnPixelSize always receives the size the image is laid out at: up to
    // 96 DPI the nominal size; up to 192 DPI 16 -> 22, 22 -> 32, 32 -> 44 (any
    // other size 22); above 192 DPI twice the nominal size. The class of screen
    // comes from the horizontal resolution kept for the run.
    UINT GetIconId(int nType, int nSize, int* pnPixelSize);
    // The tables of the screens above 96 and up to 192 DPI, and above 192 DPI.
    UINT GetIconIdHighDpi(int nType, int nSize, int* pnPixelSize);
    UINT GetIconIdVeryHighDpi(int nType, int nSize, int* pnPixelSize);
    // The table of the screens up to 96 DPI.
    UINT GetIconIdStandardDpi(int nType, int nSize, int* pnPixelSize);
};

extern qvPNGIcons g_PNGIcons;
