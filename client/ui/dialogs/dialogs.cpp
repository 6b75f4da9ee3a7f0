// The dialogs' entry points: services, dispatch rows, opening each window, closing them all.
#include "dialogs/dialogs.h"

#include "dialogs/about_dialog.h"
#include "dialogs/dialog_services.h"
#include "dialogs/player_dialogs.h"
#include "dialogs/quick_connect_dialog.h"
#include "dialogs/server_manager_dialog.h"
#include "dialogs/settings_dialog.h"

#include "kit/markup.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

namespace korvane::ui::dialogs {
namespace {

// One instance of this record, built by state(), holds the services and the values that outlive a
// single opening of any window: the Settings records the window opens with and the last chosen log
// path.
struct State {
  DialogServices services;
  config::Settings shownSettings;
  config::SpySettings shownSpy;
  std::string lastLogPath;
};

// A function-local static is built on the first call, so services() and the other accessors work
// even before initDialogs, returning default values (null pointers, empty strings) until then.
State &state() {
  static State s;
  return s;
}

// Player list columns the Kick and Ban windows read.
constexpr int kNameColumn = 0;
constexpr int kGuidColumn = 6;

// The injected selectedPlayer function wins when it is set. Otherwise the row is read from the
// main window's player list, and the result is nullopt when that list is not found or no row is
// selected.
std::optional<SelectedPlayer> selectedPlayer() {
  if (services().selectedPlayer) return services().selectedPlayer();
  auto *list = gadgetAs<wxListCtrl>(kMainWindow, kPlayerList);
  if (!list) return std::nullopt;
  // Searching from -1 returns the first selected row, or -1 when none is selected; with several
  // rows selected only the first one counts.
  const long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (row < 0) return std::nullopt;
  return SelectedPlayer{list->GetItemText(row, kNameColumn).utf8_string(),
                        list->GetItemText(row, kGuidColumn).utf8_string()};
}

// The Settings window's placeholder menus: popup, first and last item number, the item texts.
struct PlaceholderMenu {
  int popup;
  std::vector<std::pair<int, const char *>> items;
};

// Each entry gives a popup number and the menu numbers of its items with their kit texts;
// createPlaceholderMenus builds one wxMenu per entry from it.
const PlaceholderMenu kPlaceholderMenus[] = {
    {kFileMaskPopup,
     {{kMenuMaskServerDescription, "\\cCCCCCC<ServerDescription>"},
      {kMenuMaskDate, "\\cCCCCCC<Date>"},
      {kMenuMaskType, "\\cCCCCCC<Type>"}}},
    {kDateMaskPopup,
     {{kMenuDateYYYY, "\\cCCCCCC%yyyy"},
      {kMenuDateYY, "\\cCCCCCC%yy"},
      {kMenuDateMM, "\\cCCCCCC%mm"},
      {kMenuDateDD, "\\cCCCCCC%dd"}}},
    {kTimeMaskPopup, {{kMenuTimeHH, "\\cCCCCCC%hh"}, {kMenuTimeII, "\\cCCCCCC%ii"}, {kMenuTimeSS, "\\cCCCCCC%ss"}}},
};

// Length of the kit's colour code in front of a menu item's text.
constexpr size_t kColourCodeLength = 8;

// Each item is appended under the wx id of its number, labelled with the kit's menu label. The
// finished menu's ownership moves into registerPopup.
void createPlaceholderMenus() {
  for (const PlaceholderMenu &m : kPlaceholderMenus) {
    auto menu = std::make_unique<wxMenu>();
    for (const auto &[number, text] : m.items) {
      wxMenuItem *item = menu->Append(wxIdOf(number), fromUtf8(kit::menuLabel(text)));
      // The raw kit text is registered, not the label, so appendSettingsPlaceholder can read it
      // back through menuItemKitText and strip the colour code.
      registerMenuItem(number, item, text);
    }
    registerPopup(m.popup, std::move(menu));
  }
}

void show(NumberedDialog *dialog) { showNumberedDialog(dialog, kMainWindow); }

} // namespace

DialogServices &services() { return state().services; }
config::Settings &shownSettings() { return state().shownSettings; }
config::SpySettings &shownSpySettings() { return state().shownSpy; }
std::string &lastLogPath() { return state().lastLogPath; }

// The two records are copied out of s before s is moved into the state; reversed, they would be
// read from a moved-from object. The log path is cleared so a new start begins with no remembered
// path.
void initDialogs(DialogServices s) {
  State &st = state();
  st.shownSettings = s.settings;
  st.shownSpy = s.spySettings;
  st.lastLogPath.clear();
  st.services = std::move(s);
  for (auto rows : {quickConnectRows(), serverManagerRows(), playerDialogRows(), aboutRows(), settingsRows()}) {
    registerDispatchRows(rows);
  }
}

// With no saved-server store the window opens with an empty host list. The Return and keypad Enter
// shortcuts are set after showNumberedDialog has registered the window; both lead to
// quickConnectReturn.
void openQuickConnect() {
  if (raiseIfOpen(kQuickConnectWindow)) return;
  std::vector<config::SavedServer> servers;
  if (services().savedServers) servers = services().savedServers->servers();
  show(new QuickConnectDialog(window(kMainWindow), std::move(servers)));
  setShortcut(kQuickConnectWindow, WXK_RETURN, wxMOD_NONE, kMenuQuickConnectReturn);
  setShortcut(kQuickConnectWindow, WXK_NUMPAD_ENTER, wxMOD_NONE, kMenuQuickConnectReturn);
}

void openServerManager() {
  if (raiseIfOpen(kServerManagerWindow)) return;
  std::vector<std::string> descriptions;
  if (services().savedServers) {
    for (const config::SavedServer &s : services().savedServers->servers()) descriptions.push_back(s.description);
  }
  show(new ServerManagerDialog(window(kMainWindow), descriptions));
}

// With no selected player row, nothing opens and no message is shown; openBanPlayer behaves the
// same way.
void openKickPlayer() {
  if (raiseIfOpen(kKickPlayerWindow)) return;
  if (std::optional<SelectedPlayer> target = selectedPlayer()) {
    show(new KickPlayerDialog(window(kMainWindow), std::move(*target)));
  }
}

void openBanPlayer() {
  if (raiseIfOpen(kBanPlayerWindow)) return;
  if (std::optional<SelectedPlayer> target = selectedPlayer()) {
    show(new BanPlayerDialog(window(kMainWindow), std::move(*target), services().banReasons));
  }
}

void openAddBan() {
  if (raiseIfOpen(kAddBanWindow)) return;
  show(new AddBanDialog(window(kMainWindow), services().banReasons));
}

void openAbout() {
  if (raiseIfOpen(kAboutWindow)) return;
  show(new AboutDialog(window(kMainWindow)));
}

// The placeholder popups are built before the window, and the form starts from the shown records,
// not from services().settings.
void openSettings() {
  if (raiseIfOpen(kSettingsWindow)) return;
  createPlaceholderMenus();
  show(new SettingsDialog(window(kMainWindow), dialogs_logic::settingsForm(shownSettings(), shownSpySettings()),
                          services().dataFolder));
}

void quickConnectReturn() { connectFromQuickConnect(); }

// Nothing happens when Settings is not open, when no field belongs to this menu number, or when
// the kit text is no longer than its colour code. ChangeValue raises no text event for the field.
void appendSettingsPlaceholder(int menuNumber) {
  auto *d = dynamic_cast<SettingsDialog *>(window(kSettingsWindow));
  wxTextCtrl *field = d ? d->placeholderField(menuNumber) : nullptr;
  const std::string kitText = menuItemKitText(menuNumber);
  if (!field || kitText.size() <= kColourCodeLength) return;
  // Always at the end of the text, wherever the caret is.
  field->ChangeValue(field->GetValue() + fromUtf8(kitText.substr(kColourCodeLength)));
}

// The trigger editor is closed first, with the default owner enabling; every other dialog is
// closed without enabling its owner, so the main window stays disabled during the quit.
void closeAllDialogs() {
  closeDialog(kTriggerWindow);
  for (int number : {kBanPlayerWindow, kAboutWindow, kQuickConnectWindow, kServerManagerWindow, kKickPlayerWindow,
                     kAddBanWindow, kSettingsWindow}) {
    closeDialog(number, false);
  }
}

// The main window and the first-run window never count as dialogs, even while open.
bool isDialogOpen(int number) { return number != kMainWindow && number != kFirstRunWindow && isWindowOpen(number); }

const config::Settings &settingsShown() { return shownSettings(); }
const config::SpySettings &spySettingsShown() { return shownSpySettings(); }

// Only the shown record changes; services().settings keeps its start-up value.
void rememberAdminName(const std::string &name) { shownSettings().adminName = name; }

} // namespace korvane::ui::dialogs
