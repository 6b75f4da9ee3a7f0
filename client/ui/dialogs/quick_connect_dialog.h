// Window 3, Quick Connect: a host (or a saved server chosen from the list), a port and a password.
#pragma once

#include "config/saved_servers.h"
#include "dialogs/dialog_common.h"

#include <vector>

namespace korvane::ui::dialogs {

class QuickConnectDialog : public NumberedDialog {
public:
  // The host list offers the saved servers' descriptions, in list order.
  QuickConnectDialog(wxWindow *owner, std::vector<config::SavedServer> servers);

  std::string host() const;
  std::string port() const;
  std::string password() const;
  int hostListSelection() const;

  // The host list's index handled last; no selection (-1) when the window opens.
  int rememberedIndex() const { return m_rememberedIndex; }
  void setRememberedIndex(int index) { m_rememberedIndex = index; }
  // The saved server at a host-list index, if any.
  const config::SavedServer *server(int index) const;
  // Replaces the host text and fills port and password.
  void fill(const config::SavedServer &server);

private:
  std::vector<config::SavedServer> m_servers;
  int m_rememberedIndex = -1;
  wxComboBox *m_host;
  wxTextCtrl *m_port;
  wxTextCtrl *m_password;
};

} // namespace korvane::ui::dialogs
