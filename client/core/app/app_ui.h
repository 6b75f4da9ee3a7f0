// What the program's commands need from the windows, as narrow interfaces the GUI implements and
// tests record: the dialogs, the main window's few gadgets, the clipboard, requesters, boxes, URLs.
#pragma once

#include "app/command_box.h"
#include "net/ip_location.h"
#include "players/player_record.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::app {

// List views a command reads its selected row from.
inline constexpr int kPlayerListView = 11;
inline constexpr int kBanListView = 12;
inline constexpr int kDatabaseView = 73;
inline constexpr int kMissionListView = 79;
inline constexpr int kAdminListView = 100;
// Gadgets of window 0 that Return acts on.
inline constexpr int kBanSearchText = 105;
inline constexpr int kCommandBox = 81;

// The rows selected in the list views, read at the moment a command runs. GUI thread only.
class SelectedRows {
public:
  virtual ~SelectedRows() = default;
  // The column texts of the selected row of `listView`, or nullopt when none is selected.
  virtual std::optional<std::vector<std::string>> selectedRow(int listView) const = 0;
};

enum class BoxIcon { None, Information };

enum class RequesterMode { Open, Save };

struct FileRequesterRequest {
  RequesterMode mode = RequesterMode::Open;
  std::string title;
  std::string startPath;
  std::string filter;  // "Name (*.ext)|*.ext|..."
  bool operator==(const FileRequesterRequest &) const = default;
};

// GUI thread only. The location box of the IP look-ups is the information box.
class AppUi : public net::LocationBox {
public:
  // Dialog windows; each disables window 0 while it is open.
  virtual void openQuickConnect() = 0;  // its host list starts with no selection
  virtual void openServerManager() = 0;
  virtual void openAbout() = 0;
  virtual void openKickPlayer() = 0;
  virtual void openBanPlayer() = 0;
  virtual void openAddBan() = 0;
  virtual void openSettings() = 0;
  // Return in the Quick Connect window: its Connect button.
  virtual void quickConnectReturn() = 0;
  // A placeholder item of the Settings window's mask popups appends its text to its field.
  virtual void appendSettingsPlaceholder(int menuNumber) = 0;
  // Return in the first-run window.
  virtual void firstRunReturn() = 0;
  // Quits once the current event has been handled.
  virtual void requestQuit() = 0;

  // Window 0.
  // The number of window 0's gadget that has the keyboard focus, or -1.
  virtual int focusedControl() const = 0;
  virtual void findInBanList() = 0;
  virtual std::string commandBoxText() const = 0;
  virtual std::vector<std::string> commandBoxHistory() const = 0;
  virtual void addCommandBoxEntry(const CommandBoxEntry &entry) = 0;
  virtual void emptyCommandBox() = 0;
  virtual void clearLogView() = 0;
  virtual void setDatabaseRows(std::vector<players::PlayerRecord> rows) = 0;
  // The log view's and the chat view's own copy of their selection.
  virtual void copyLogSelection() = 0;
  virtual void copyChatSelection() = 0;

  // The desktop.
  virtual void setClipboardText(const std::string &text) = 0;
  virtual void openUrl(const std::string &url) = 0;
  // The chosen file, or "" when cancelled.
  virtual std::string fileRequester(const FileRequesterRequest &request) = 0;
  virtual void messageBox(const std::string &text, const std::string &title, BoxIcon icon) = 0;

  // net::LocationBox: the IP look-ups' result.
  void showInformation(std::string_view text, std::string_view title) override {
    messageBox(std::string(text), std::string(title), BoxIcon::Information);
  }
};

} // namespace korvane::app
