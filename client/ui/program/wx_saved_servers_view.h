// The saved servers' window side: the saved-servers toolbar and its band (here), and the Server
// Manager's list (the Server Manager's author fills in those methods).
#pragma once

#include "config/saved_servers_view.h"

namespace korvane::ui {

// GUI thread only, like the saved-server list itself.
class WxSavedServersView final : public config::SavedServersView {
public:
  WxSavedServersView();

  // Numbers count down from kFirstServerButton, one per button ever made.
  int32_t insertServerButton(const std::string &text) override;
  void changeServerButton(int32_t button, const std::string &text) override;
  void removeServerButton(size_t index) override;
  void showServersBand(bool show) override;

  // Server Manager (window 4, list 45).
  void fillServerManagerList(const std::vector<std::string> &descriptions) override;
  void selectServerManagerItem(size_t index) override;
  void setServerManagerItemText(size_t index, const std::string &text) override;
  // Posts a selection event of list 45 of window 4 to dispatch.
  void postServerManagerSelection() override;

private:
  int32_t m_nextButton;
};

} // namespace korvane::ui
