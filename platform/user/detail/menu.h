// Menus as the layer keeps them: every HMENU is a key into one table of item
// lists, guarded by one lock (menus are not tied to a thread). The lock is a
// leaf: nothing else of the layer is called while it is held.
//
// Popup tracking (menu_track.cpp) and the soft-key bar (menubar.cpp) read
// menus through snapshots, so the owner may rebuild a menu from its
// WM_INITMENUPOPUP handler while nothing holds on to the old items.
#pragma once
#include "detail_guard.h"
#include "winuser.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pl::user::menu {

struct Item {
    UINT type = MFT_STRING;  // MFT_STRING, MFT_SEPARATOR, MFT_RADIOCHECK, ...
    UINT state = 0;          // MFS_CHECKED, MFS_GRAYED (or MF_DISABLED alone), MFS_DEFAULT
    UINT id = 0;
    HMENU submenu = nullptr;  // owned by the menu that holds the item
    std::wstring text;        // as given, '&' markers included
    ULONG_PTR data = 0;

    bool Separator() const { return (type & MFT_SEPARATOR) != 0; }
    bool Enabled() const { return (state & (MF_GRAYED | MF_DISABLED)) == 0; }
    bool Checked() const { return (state & MF_CHECKED) != 0; }
};

struct Menu {
    HMENU handle = nullptr;
    bool popup = false;
    std::vector<Item> items;
};

// The one lock of every menu.
std::unique_lock<std::mutex> LockMenus();
// With the lock held. Null and ERROR_INVALID_MENU_HANDLE for an unknown handle.
Menu* FindLocked(HMENU h);
// A new empty menu.
HMENU NewMenuLocked(bool popup);
// Destroys the menu and its submenus.
void DestroyLocked(HMENU h);

// Where an item is: its menu and index. By command the search goes depth
// first into submenus (an item's own id is matched before its submenu is
// searched), as the platform does.
struct ItemRef {
    Menu* menu = nullptr;
    size_t index = 0;
    Item& item() const { return menu->items[index]; }
};
bool FindItemLocked(HMENU h, UINT uItem, bool byPosition, ItemRef* out);

// A copy of a menu's items (empty when the handle is stale).
std::vector<Item> Snapshot(HMENU h, bool* valid = nullptr);

// The text as shown: '&' markers removed ("&&" gives one '&'); the part after
// a tab (an accelerator's name) goes to *accel.
std::wstring DisplayText(const std::wstring& text, std::wstring* accel = nullptr);

// A menu from a MENU or MENUEX template of `size` bytes; NULL with
// ERROR_INVALID_DATA when the template is damaged or runs past its end.
HMENU LoadTemplate(const void* data, size_t size);

// The popup being tracked on the calling thread, if any (menu_track.cpp).
bool IsTrackingOnThisThread();

// Tracks a popup as TrackPopupMenuEx does, telling the owner `topIndex` as
// the popup's position in WM_INITMENUPOPUP (the soft-key bar tells the key's
// command there).
UINT Track(HMENU hMenu, UINT flags, int x, int y, HWND owner, const RECT* exclude, UINT topIndex);

}  // namespace pl::user::menu
