// The menu commands' window side: the dialogs, window 0's gadgets, the clipboard, requesters,
// boxes and web links; and the selected rows of window 0's lists.
#pragma once

#include "app/app_ui.h"

namespace korvane::ui {

// GUI thread only; calls about window 0 do nothing while it is not open.
class WxAppUi final : public app::AppUi {
public:
  void openQuickConnect() override;
  void openServerManager() override;
  void openAbout() override;
  void openKickPlayer() override;
  void openBanPlayer() override;
  void openAddBan() override;
  void openSettings() override;
  void quickConnectReturn() override;
  void appendSettingsPlaceholder(int menuNumber) override;
  void firstRunReturn() override;
  void requestQuit() override;

  int focusedControl() const override;
  void findInBanList() override;
  std::string commandBoxText() const override;
  std::vector<std::string> commandBoxHistory() const override;
  void addCommandBoxEntry(const app::CommandBoxEntry &entry) override;
  void emptyCommandBox() override;
  void clearLogView() override;
  void setDatabaseRows(std::vector<players::PlayerRecord> rows) override;
  void copyLogSelection() override;
  void copyChatSelection() override;

  void setClipboardText(const std::string &text) override;
  void openUrl(const std::string &url) override;
  std::string fileRequester(const app::FileRequesterRequest &request) override;
  void messageBox(const std::string &text, const std::string &title, app::BoxIcon icon) override;
};

class WxSelectedRows final : public app::SelectedRows {
public:
  std::optional<std::vector<std::string>> selectedRow(int listView) const override;
};

} // namespace korvane::ui
