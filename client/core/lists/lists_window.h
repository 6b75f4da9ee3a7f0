// What the lists layer does to the main window: the player, ban, mission and admin views, their
// status-bar fields, the busy animation, and the few dialog steps of banning and messaging. The GUI
// implements it; calls made from the pump (any thread) must be marshalled to the GUI thread, and
// every argument is passed by value so the posted job owns its copy.
#pragma once

#include "session/session_window.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::lists {

using session::Rgb;

inline constexpr Rgb kLobbyRowColour{127, 0, 0};
inline constexpr Rgb kGuidBanColour{127, 0, 0};
inline constexpr Rgb kIpBanColour{38, 127, 0};

// One list-view row; the colour applies to the whole row's text or to its first cell only.
struct ListRow {
  std::vector<std::string> columns;
  std::optional<Rgb> rowColour;
  std::optional<Rgb> firstCellColour;

  bool operator==(const ListRow &) const = default;
};

// A complete refill of the player view with the status texts that go with it.
struct PlayerViewUpdate {
  std::vector<ListRow> rows;      // name, "?", "?", "?", ping, IP, GUID[, player number]
  std::string playersStatus;      // status field 1: "Players: " + count
  std::string lastRefreshStatus;  // status field 3: "Last Refresh: " + "%hh:%ii"
};

struct BanViewUpdate {
  std::vector<ListRow> rows;  // GUID or IP, expiry, reason
  std::string bansStatus;     // status field 2: "Bans: " + count
};

inline constexpr int kPlayersStatusField = 1;
inline constexpr int kBansStatusField = 2;
inline constexpr int kLastRefreshStatusField = 3;

class ListsWindow {
public:
  virtual ~ListsWindow() = default;

  // Busy animation of the main window, shown while a reply is parsed.
  virtual void showBusy(bool busy) = 0;

  // Refills the player view (redraw off while filling) and sets status fields 1 and 3. The GUI job
  // that runs it leaves the view and the fields untouched while the Kick Player or Ban Player window
  // is open, so the selection those windows rely on stays in place.
  virtual void fillPlayerView(PlayerViewUpdate update) = 0;
  // Refills the ban view and sets status field 2.
  virtual void fillBanView(BanViewUpdate update) = 0;
  virtual void fillMissionView(std::vector<std::string> missions) = 0;
  virtual void fillAdminView(std::vector<ListRow> rows) = 0;  // IP, port
  // Removes the ban view's row whose first column equals guidOrIp.
  virtual void removeBanRow(std::string guidOrIp) = 0;
  // Adds name, GUID, IP, server, date to the database view when it shows all records.
  virtual void addDatabaseRow(std::vector<std::string> columns) = 0;
  // The session ended: the player, ban, mission and admin views are emptied.
  virtual void clearListViews() = 0;

  // GUI thread only.
  // A modal input box with an empty default; nullopt when it was cancelled.
  virtual std::optional<std::string> askText(std::string title, std::string prompt) = 0;
  // The Ban Player window's outcomes: the banned player's row leaves the player view and the window
  // closes (enabling the main window again), or its Ban button is disabled because the player left.
  virtual void removeSelectedPlayerRow() = 0;
  virtual void closeBanPlayerWindow() = 0;
  virtual void disableBanButton() = 0;
  // The same for the Kick Player window.
  virtual void closeKickPlayerWindow() = 0;
  virtual void disableKickButton() = 0;
};

// Shows nothing and cancels every input box: the lists' window without a GUI (benchmarks, fuzz targets,
// tests).
class NullListsWindow : public ListsWindow {
 public:
  void showBusy(bool) override {}
  void fillPlayerView(PlayerViewUpdate) override {}
  void fillBanView(BanViewUpdate) override {}
  void fillMissionView(std::vector<std::string>) override {}
  void fillAdminView(std::vector<ListRow>) override {}
  void removeBanRow(std::string) override {}
  void addDatabaseRow(std::vector<std::string>) override {}
  void clearListViews() override {}
  std::optional<std::string> askText(std::string, std::string) override { return std::nullopt; }
  void removeSelectedPlayerRow() override {}
  void closeBanPlayerWindow() override {}
  void disableBanButton() override {}
  void closeKickPlayerWindow() override {}
  void disableKickButton() override {}
};

} // namespace korvane::lists
