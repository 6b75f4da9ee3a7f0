// The registry of windows 0 to 9, their gadgets, the menu items and popup menus by number, and
// the per-window keyboard shortcuts. GUI thread only (isWindowOpen excepted, see there).
#pragma once

#include "layer/dispatch.h"

#include <wx/menu.h>
#include <wx/toplevel.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane::ui {

// --- Windows ---
// Registers `window` under `number` and routes its wx events into dispatch (bindDispatch). The
// registry forgets it when it is destroyed.
void registerWindow(int number, wxTopLevelWindow *window);
// Opens window `number` owned by window `owner`: registered, centred on the owner (again once the
// window manager has framed it), the owner disabled, shown. Give the window its size first.
void openWindow(int number, wxTopLevelWindow *window, int owner);
// Closes an open window: its owner (if any) is enabled again and the window destroyed. Nothing
// when it is not open.
void closeWindow(int number);
// Enables or disables a window by number; nothing when it is not open.
void enableWindow(int number, bool enable);
// Decides whether window `number` may be enabled now; enableWindow and the closing of an owned
// window ask it. Without one (the default) a window may always be enabled.
void setEnableGuard(std::function<bool(int number)> mayEnable);

wxTopLevelWindow *window(int number);
// Safe from any thread: a snapshot that may change as soon as it returns.
bool isWindowOpen(int number);
// The number a window was registered under, or -1.
int windowNumberOf(const wxWindow *window);

// --- Gadgets ---
// The gadget `number` of an open window (a child with the wx id kWxIdBase + number), or nullptr.
wxWindow *gadget(int window, int number);
template <class T> T *gadgetAs(int window, int number) { return dynamic_cast<T *>(gadget(window, number)); }

// Sent by the program's own gadgets when the user picks one of their items (a tab of a tab bar):
// GetId() the gadget's id, GetInt() the item.
wxDECLARE_EVENT(EVT_GADGET_PICKED, wxCommandEvent);

// Routes the window's wx events into dispatch as {kind, windowNumber, id - kWxIdBase, subkind}:
// close box -> Close; menu, toolbar and popup items -> Menu; buttons, check boxes, options, lists,
// combo boxes, text changes (kChange), list right clicks (kRightClick) and activations
// (kLeftDoubleClick), picks in own gadgets (EVT_GADGET_PICKED) and links -> Control. Events of
// gadgets without a number pass by.
void bindDispatch(wxWindow *window, int windowNumber);

// --- Menu items (menu bar and popups) ---
// Remembers an item created from a kit text, so it can be enabled and its text read back.
void registerMenuItem(int number, wxMenuItem *item, const std::string &kitText);
wxMenuItem *menuItem(int number);
void enableMenuItem(int number, bool enable);
bool menuItemEnabled(int number);
// The kit text the item was made from, and that text without its markup (the colour code at the
// start and the shortcut part), for code that reads an item's text back.
std::string menuItemKitText(int number);
std::string plainText(int number);

// --- Popup menus ---
// Adds popup `number`; its items become menu items by number as well. The registry owns the menu.
wxMenu *registerPopup(int number, std::unique_ptr<wxMenu> menu);
wxMenu *popupMenu(int number);
// Shows popup `number` at the mouse position, owned by window `window`, once the event being
// handled has returned (a posted job, dropped when the window has closed by then); the chosen item
// goes to dispatch as a menu event of that window. Goes through the popup hook (ui_hooks.h).
void showPopup(int number, int window);

// --- Shortcuts ---
// A key pressed anywhere in window `window` sends menu event `menuNumber` to dispatch, once per
// press, whatever the state of a menu item with that number.
void setShortcut(int window, int keyCode, int modifiers, int menuNumber);

// Every registered menu item, popup and shortcut, one line each (golden tests).
std::string dumpMenus();

// Tests: forget every window, menu item, popup and shortcut (does not destroy windows).
void resetRegistry();

} // namespace korvane::ui
