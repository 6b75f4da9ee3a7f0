// Windows, gadgets, menu items, popups and shortcuts by number, and the binding of wx events to
// dispatch.
#include "layer/window_registry.h"

#include "kit/markup.h"
#include "layer/ui_hooks.h"
#include "layer/ui_ids.h"
#include "layer/ui_jobs.h"

#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/tglbtn.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <array>
#include <atomic>
#include <cassert>
#include <map>
#include <sstream>

namespace korvane::ui {

// Custom gadgets can send this event with their wx id; bindDispatch forwards it as a left click.
wxDEFINE_EVENT(EVT_GADGET_PICKED, wxCommandEvent);

namespace {

struct WindowEntry {
  wxTopLevelWindow *window = nullptr;
  // Window number disabled while this one is open and re-enabled by closeWindow, or -1 for none.
  int owner = -1;
};

struct MenuEntry {
  wxMenuItem *item = nullptr;
  std::string kitText;
  int popup = -1; // the popup it belongs to, -1 for the menu bar
};

struct Shortcut {
  int window;
  int keyCode;
  int modifiers;
  // At most one entry per window, key code and modifiers, since setShortcut overwrites a match.
  int menuNumber;
};

struct Registry {
  std::function<bool(int number)> mayEnable;
  std::array<WindowEntry, kWindowCount> windows{};
  // Kept in step with windows: set in registerWindow, cleared in forget and resetRegistry.
  std::array<std::atomic<bool>, kWindowCount> open{};
  std::map<int, MenuEntry> menuItems;
  // The registry owns the popups. A pointer from popupMenu stays valid until registerPopup
  // replaces that number or resetRegistry clears the map.
  std::map<int, std::unique_ptr<wxMenu>> popups;
  std::vector<Shortcut> shortcuts;
};

Registry &registry() {
  static Registry r;
  return r;
}

bool validWindowNumber(int number) { return number >= 0 && number < kWindowCount; }

bool mayEnable(int number) {
  const Registry &r = registry();
  // Without a guard, every enable is allowed.
  return !r.mayEnable || r.mayEnable(number);
}

void forget(int number, const wxTopLevelWindow *window) {
  Registry &r = registry();
  // Forgets only if the slot still holds this window. A late destroy of an old window then leaves
  // a newer window registered under the same number in place.
  if (!validWindowNumber(number) || r.windows[number].window != window) return;
  r.windows[number] = {};
  r.open[number].store(false);
}

// The gadget number of an event's id, or -1 for ids outside the program's numbers.
int numberOf(const wxEvent &event) {
  const int number = numberOfWxId(event.GetId());
  // Ids below kWxIdBase, such as wx stock ids, come out negative.
  return number >= 0 ? number : -1;
}

void forwardControl(wxCommandEvent &event, int windowNumber, int subkind) {
  const int number = numberOf(event);
  if (number < 0) {
    // Not one of the program's numbers: Skip lets wx's own handling go on.
    event.Skip();
    return;
  }
  dispatch(UiEvent{EventKind::Control, windowNumber, number, subkind});
}

void onCharHook(wxKeyEvent &event, int windowNumber) {
  for (const Shortcut &s : registry().shortcuts) {
    // Modifiers must match exactly, so Ctrl+Shift+S does not fire a Ctrl+S shortcut. The first
    // match wins and consumes the key.
    if (s.window == windowNumber && s.keyCode == event.GetKeyCode() && s.modifiers == event.GetModifiers()) {
      dispatch(UiEvent{EventKind::Menu, windowNumber, s.menuNumber, 0});
      return;
    }
  }
  // No shortcut matched, so the key goes on to the focused control.
  event.Skip();
}

void centreOnOwner(wxTopLevelWindow *window, int owner) {
  if (ui::window(owner)) {
    window->CentreOnParent();
  } else {
    window->Centre();
  }
}

// The window manager's frame is known only once it manages the window; until then the window's
// size is a guess, and a window centred with it sits off centre. Centres again when the size
// changes, until the frame is known (wx then counts it in the size).
void keepCentredUntilFramed(wxTopLevelWindow *window, int owner) {
  // centred holds the size the window was last centred at. Skip comes first so the normal size
  // handling still runs.
  window->Bind(wxEVT_SIZE, [window, owner, centred = window->GetSize(), framed = false](wxSizeEvent &event) mutable {
    event.Skip();
    if (framed || window->IsMaximized() || window->IsIconized() || window->GetSize() == centred) return;
    centreOnOwner(window, owner);
    centred = window->GetSize();
    // For example, centred at 400x300, then resized to 420x340 when framed: it centres again and
    // compares 420x340 with the client size. Once the two differ, framed is set and later resizes
    // no longer move the window.
    framed = centred != window->GetClientSize();
  });
}

} // namespace

void registerWindow(int number, wxTopLevelWindow *window) {
  assert(validWindowNumber(number) && window);
  Registry &r = registry();
  r.windows[number].window = window;
  r.open[number].store(true);
  window->Bind(wxEVT_DESTROY, [number, window](wxWindowDestroyEvent &event) {
    // Destroy events can come from children too; only the window's own destruction forgets the
    // entry.
    if (event.GetEventObject() == window) forget(number, window);
    event.Skip();
  });
  bindDispatch(window, number);
}

void openWindow(int number, wxTopLevelWindow *window, int owner) {
  registerWindow(number, window);
  registry().windows[number].owner = owner;
  // Placed before it is mapped: a window manager places the window when it maps it and may
  // overrule a move that arrives before it manages the window.
  centreOnOwner(window, owner);
  keepCentredUntilFramed(window, owner);
  // The owner stays disabled for as long as this window is open, and closeWindow enables it again
  // through the guard.
  if (wxTopLevelWindow *ownerWindow = ui::window(owner)) ownerWindow->Disable();
  window->Show();
}

void closeWindow(int number) {
  if (!validWindowNumber(number)) return;
  Registry &r = registry();
  // A copy, because forget clears the slot before the owner and the window are used.
  WindowEntry entry = r.windows[number];
  if (!entry.window) return;
  forget(number, entry.window);
  if (wxTopLevelWindow *owner = window(entry.owner); owner && mayEnable(entry.owner)) owner->Enable();
  // After forget has cleared the slot, the destroy handler's check fails, so it does nothing more.
  entry.window->Destroy();
}

void enableWindow(int number, bool enable) {
  // Disabling is never blocked; only enabling goes through the guard.
  if (enable && !mayEnable(number)) return;
  if (wxTopLevelWindow *w = window(number)) w->Enable(enable);
}

void setEnableGuard(std::function<bool(int number)> mayEnable) { registry().mayEnable = std::move(mayEnable); }

wxTopLevelWindow *window(int number) {
  if (!validWindowNumber(number)) return nullptr;
  return registry().windows[number].window;
}

bool isWindowOpen(int number) { return validWindowNumber(number) && registry().open[number].load(); }

int windowNumberOf(const wxWindow *w) {
  const Registry &r = registry();
  for (int n = 0; n < kWindowCount; ++n) {
    // A linear scan of the kWindowCount slots. A null w never matches, so it gives -1.
    if (w && r.windows[n].window == w) return n;
  }
  return -1;
}

wxWindow *gadget(int windowNumber, int number) {
  wxTopLevelWindow *w = window(windowNumber);
  if (!w) return nullptr;
  // Searches this window's children for the id 10000 + number; null if there is none.
  return w->FindWindow(wxIdOf(number));
}

void bindDispatch(wxWindow *w, int windowNumber) {
  w->Bind(wxEVT_CLOSE_WINDOW, [w, windowNumber](wxCloseEvent &event) {
    if (event.GetEventObject() != w) {
      event.Skip();
      return;
    }
    const UiEvent close{EventKind::Close, windowNumber, windowNumber, 0};
    // With a Close row in the dispatch table, the close is vetoed (when allowed) and dispatch
    // decides. Without one, wx closes the window as usual.
    if (findDispatchRow(close)) {
      if (event.CanVeto()) event.Veto();
      dispatch(close);
    } else {
      event.Skip();
    }
  });
  w->Bind(wxEVT_MENU, [windowNumber](wxCommandEvent &event) {
    const int number = numberOf(event);
    if (number < 0) {
      event.Skip();
      return;
    }
    dispatch(UiEvent{EventKind::Menu, windowNumber, number, 0});
  });
  w->Bind(wxEVT_CHAR_HOOK, [windowNumber](wxKeyEvent &event) { onCharHook(event, windowNumber); });

  const auto click = [windowNumber](wxCommandEvent &event) { forwardControl(event, windowNumber, kLeftClick); };
  // Every one of these control events reaches dispatch as a left click on the gadget.
  for (const auto &type : {wxEVT_BUTTON, wxEVT_CHECKBOX, wxEVT_RADIOBUTTON, wxEVT_CHOICE, wxEVT_COMBOBOX,
                           wxEVT_LISTBOX, wxEVT_TOGGLEBUTTON}) {
    w->Bind(type, click);
  }
  w->Bind(wxEVT_TEXT, [windowNumber](wxCommandEvent &event) {
    // Read-only views change only when the program writes to them.
    if (auto *text = dynamic_cast<wxTextCtrl *>(event.GetEventObject()); text && !text->IsEditable()) return;
    forwardControl(event, windowNumber, kChange);
  });
  w->Bind(wxEVT_SPINCTRL, [windowNumber](wxSpinEvent &event) { forwardControl(event, windowNumber, kChange); });
  // Selection and deselection both report a left click, activation a double click.
  w->Bind(wxEVT_LIST_ITEM_SELECTED, [windowNumber](wxListEvent &e) { forwardControl(e, windowNumber, kLeftClick); });
  w->Bind(wxEVT_LIST_ITEM_DESELECTED, [windowNumber](wxListEvent &e) { forwardControl(e, windowNumber, kLeftClick); });
  w->Bind(wxEVT_LIST_ITEM_ACTIVATED,
          [windowNumber](wxListEvent &e) { forwardControl(e, windowNumber, kLeftDoubleClick); });
  w->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [windowNumber](wxListEvent &e) { forwardControl(e, windowNumber, kRightClick); });
  w->Bind(wxEVT_TREE_SEL_CHANGED, [windowNumber](wxTreeEvent &e) { forwardControl(e, windowNumber, kLeftClick); });
  w->Bind(wxEVT_HYPERLINK, [windowNumber](wxHyperlinkEvent &e) { forwardControl(e, windowNumber, kLeftClick); });
  w->Bind(EVT_GADGET_PICKED, [windowNumber](wxCommandEvent &e) { forwardControl(e, windowNumber, kLeftClick); });
}

void registerMenuItem(int number, wxMenuItem *item, const std::string &kitText) {
  // Replaces any earlier entry for the number. popup stays -1 because only the menu bar registers
  // through here.
  registry().menuItems[number] = MenuEntry{item, kitText, -1};
}

wxMenuItem *menuItem(int number) {
  auto &items = registry().menuItems;
  auto it = items.find(number);
  return it == items.end() ? nullptr : it->second.item;
}

void enableMenuItem(int number, bool enable) {
  if (wxMenuItem *item = menuItem(number)) item->Enable(enable);
}

bool menuItemEnabled(int number) {
  const wxMenuItem *item = menuItem(number);
  return item && item->IsEnabled();
}

std::string menuItemKitText(int number) {
  auto &items = registry().menuItems;
  auto it = items.find(number);
  return it == items.end() ? std::string() : it->second.kitText;
}

// An unknown number gives "", which is passed through plainKitText too.
std::string plainText(int number) { return kit::plainKitText(menuItemKitText(number)); }

wxMenu *registerPopup(int number, std::unique_ptr<wxMenu> menu) {
  wxMenu *raw = menu.get();
  // Replacing a number destroys the menu it held before.
  registry().popups[number] = std::move(menu);
  return raw;
}

wxMenu *popupMenu(int number) {
  auto &popups = registry().popups;
  auto it = popups.find(number);
  return it == popups.end() ? nullptr : it->second.get();
}

void showPopup(int number, int windowNumber) {
  // Not from inside the mouse handler that asks for it: GTK still holds that button's grab there,
  // and the menu's own loop would end with the grab left to swallow the next click.
  post(windowNumber, [number, windowNumber] {
    const int chosen = uiHooks().popupMenu(PopupRequest{number, windowNumber});
    if (chosen >= 0) dispatch(UiEvent{EventKind::Menu, windowNumber, chosen, 0});
  });
}

void setShortcut(int windowNumber, int keyCode, int modifiers, int menuNumber) {
  auto &shortcuts = registry().shortcuts;
  for (Shortcut &s : shortcuts) {
    // Same window, key and modifiers: the existing binding is redirected, not duplicated.
    if (s.window == windowNumber && s.keyCode == keyCode && s.modifiers == modifiers) {
      s.menuNumber = menuNumber;
      return;
    }
  }
  shortcuts.push_back(Shortcut{windowNumber, keyCode, modifiers, menuNumber});
}

std::string dumpMenus() {
  std::ostringstream out;
  const auto dumpMenu = [&out](const wxMenu &menu, const std::string &indent) {
    for (const wxMenuItem *item : menu.GetMenuItems()) {
      if (item->IsSeparator()) {
        out << indent << "----\n";
        continue;
      }
      const int number = numberOfWxId(item->GetId());
      // For example, an item with wx id 10013 prints as 13 with its kit text, its label and the
      // "image" and "disabled" flags.
      out << indent << number << " \"" << menuItemKitText(number) << "\" label \""
          << item->GetItemLabel().utf8_string() << "\"" << (item->GetBitmap().IsOk() ? " image" : "")
          << (item->IsEnabled() ? "" : " disabled") << "\n";
    }
  };
  if (wxTopLevelWindow *main = window(kMainWindow)) {
    if (auto *frame = dynamic_cast<wxFrame *>(main); frame && frame->GetMenuBar()) {
      const wxMenuBar *bar = frame->GetMenuBar();
      for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
        out << "menu \"" << bar->GetMenuLabelText(i).utf8_string() << "\"\n";
        dumpMenu(*bar->GetMenu(i), "  ");
      }
    }
  }
  // Popups print in ascending number, since std::map is ordered, and shortcuts in the order they
  // were added.
  for (const auto &[number, menu] : registry().popups) {
    out << "popup " << number << "\n";
    dumpMenu(*menu, "  ");
  }
  for (const Shortcut &s : registry().shortcuts) {
    out << "shortcut window " << s.window << " key " << s.keyCode << " modifiers " << s.modifiers << " -> menu "
        << s.menuNumber << "\n";
  }
  return out.str();
}

void resetRegistry() {
  Registry &r = registry();
  for (int n = 0; n < kWindowCount; ++n) {
    // Only forgets the pointers; no window is destroyed here, but every popup menu is, with the
    // map.
    r.windows[n] = {};
    r.open[n].store(false);
  }
  r.menuItems.clear();
  r.popups.clear();
  r.shortcuts.clear();
  r.mayEnable = nullptr;
}

} // namespace korvane::ui
