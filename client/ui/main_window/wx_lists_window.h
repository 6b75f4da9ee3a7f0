// The lists layer's window: the player, ban, mission, admin and database views of window 0, their
// status fields, the busy animation and the Kick and Ban Player windows' outcomes.
#pragma once

#include "lists/lists_window.h"

namespace korvane::ui {

// Calls from the GUI thread act at once; the view calls from other threads post one job each with
// their arguments, and never wait. askText and the Kick and Ban Player calls are GUI-thread only.
class WxListsWindow final : public lists::ListsWindow {
public:
  void showBusy(bool busy) override;
  void fillPlayerView(lists::PlayerViewUpdate update) override;
  void fillBanView(lists::BanViewUpdate update) override;
  void fillMissionView(std::vector<std::string> missions) override;
  void fillAdminView(std::vector<lists::ListRow> rows) override;
  void removeBanRow(std::string guidOrIp) override;
  void addDatabaseRow(std::vector<std::string> columns) override;
  void clearListViews() override;
  std::optional<std::string> askText(std::string title, std::string prompt) override;
  void removeSelectedPlayerRow() override;
  void closeBanPlayerWindow() override;
  void disableBanButton() override;
  void closeKickPlayerWindow() override;
  void disableKickButton() override;
};

} // namespace korvane::ui
