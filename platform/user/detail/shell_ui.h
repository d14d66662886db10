// The shell objects that the device screen shows and the automation channel
// drives, while other parts of the toolkit own them: the soft-key bar of a
// top-level window (made by SHCreateMenuBar), the popup menu being tracked
// (TrackPopupMenu) and the message box on show (MessageBoxW). Their owners
// register an object here; the screen draws the soft-key bar at the bottom of
// the screen and routes taps on it, F1/F2 and the automation's soft-key
// command to Press(); the automation channel reads the open menu and the
// message box and picks an item or answers through them.
//
// Every virtual method is called on the thread of the window the object was
// registered with (the screen carries calls over to it), never with a lock of
// the layer held.
#pragma once
#include "detail_guard.h"
#include "winuser.h"

#include <memory>
#include <string>
#include <vector>

namespace pl::user {

// ---------------------------------------------------------------------------
// Soft-key bar

struct SoftKeyInfo {
    bool present = false;  // a bar may have a left key only
    std::wstring text;
    bool enabled = true;
};

class SoftKeyBar {
public:
    virtual ~SoftKeyBar() = default;
    // index 0: the left key, 1: the right key.
    virtual SoftKeyInfo Key(int index) const = 0;
    // The user pressed the key: post its command, or open its popup above the
    // key (SoftKeyRect gives where) after sending WM_INITMENUPOPUP.
    virtual void Press(int index) = 0;
};

// Registers the bar of a top-level window (null removes it). The screen shows
// the bar of the active window, or of its nearest owner that has one, and
// draws an empty bar otherwise. Registering also shortens the window when it
// reaches below the work area, so that the bar does not cover it (what the
// device shell does when it makes a menu bar).
void SetSoftKeyBar(HWND owner, std::shared_ptr<SoftKeyBar> bar);
std::shared_ptr<SoftKeyBar> SoftKeyBarOf(HWND owner);
// Texts or states of a bar changed: the screen redraws it.
void SoftKeyBarChanged(HWND owner);
// The top-level window whose bar is shown (its thread runs Press), or NULL.
HWND SoftKeyBarOwnerShown();
// Screen rectangles of the bar and of one key (empty without a screen host).
RECT SoftKeyBarRect();
RECT SoftKeyRect(int index);

// ---------------------------------------------------------------------------
// Popup menu being tracked

struct MenuItemView {
    UINT id = 0;           // command id; 0 for separators and submenus
    std::wstring text;     // without the '&' markers
    bool separator = false;
    bool popup = false;    // opens a submenu
    bool enabled = true;
    bool checked = false;
    RECT rect{};           // where it is shown on the screen; empty when scrolled out of view
};

class OpenMenu {
public:
    virtual ~OpenMenu() = default;
    virtual std::vector<MenuItemView> Items() const = 0;
    // As if the user tapped the item: a command ends the menu (its command is
    // posted after TrackPopupMenu returns), a submenu opens. False when the
    // index is out of range or the item is disabled or a separator.
    virtual bool Pick(int index) = 0;
    // As a tap outside the menu: it closes with no command.
    virtual void Cancel() = 0;
};

// The tracking code registers each open popup with the window whose thread
// runs it; nested popups stack, the last registered is the open one.
void PushOpenMenu(HWND hwnd, OpenMenu* menu);
void PopOpenMenu(OpenMenu* menu);
// The innermost open menu and its window, or null.
OpenMenu* CurrentOpenMenu(HWND* hwnd);

// ---------------------------------------------------------------------------
// Message box on show

struct MessageBoxView {
    std::wstring caption;
    std::wstring text;
    std::vector<int> buttons;  // IDOK, IDCANCEL, IDYES, IDNO, ... in display order
};

class OpenMessageBox {
public:
    virtual ~OpenMessageBox() = default;
    virtual MessageBoxView View() const = 0;
    // Ends the box with the button's id; false for a button it does not have.
    virtual bool Answer(int id) = 0;
};

void PushMessageBox(HWND hwnd, OpenMessageBox* box);
void PopMessageBox(OpenMessageBox* box);
OpenMessageBox* CurrentMessageBox(HWND* hwnd);

}  // namespace pl::user
