// Window 3's gadgets.
#include "dialogs/quick_connect_dialog.h"

#include "layer/ui_ids.h"

#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace korvane::ui::dialogs {

// The constructor moves the servers into m_servers and fills the host list from that same vector,
// so list index i always means m_servers[i]; server() and the host-list handler depend on that
// pairing.
QuickConnectDialog::QuickConnectDialog(wxWindow *owner, std::vector<config::SavedServer> servers)
    : NumberedDialog(owner, kQuickConnectWindow, "Quick Connect", {285, 146}), m_servers(std::move(servers)) {
  std::vector<std::string> descriptions;
  // Descriptions may repeat. The list index, not the text, tells two entries apart.
  for (const config::SavedServer &s : m_servers) descriptions.push_back(s.description);
  const wxStaticText *host = addLabel(this, kQuickConnectHostLabel, "Host:", {15, 17, 30, 15});
  m_host = addComboBox(this, kQuickConnectHost, {80, 15, 190, 20}, descriptions);
  const wxStaticText *port = addLabel(this, kQuickConnectPortLabel, "Port:", {15, 47, 30, 15});
  m_port = addDigitsField(this, kQuickConnectPort, {80, 45, 190, 20});
  const wxStaticText *password = addLabel(this, kQuickConnectPasswordLabel, "Password:", {15, 80, 55, 15});
  m_password = addField(this, kQuickConnectPassword, {80, 77, 190, 20}, wxTE_PASSWORD);
  keepRightOf(host, m_host);
  keepRightOf(port, m_port);
  keepRightOf(password, m_password);
  alignLeftEdges({m_host, m_port, m_password});
  addSeparator(this, kQuickConnectSeparator, {15, 105, 255, 2});
  addButton(this, kQuickConnectConnect, "Connect", {15, 115, 75, 25});
  addButton(this, kQuickConnectCancel, "Cancel", {100, 115, 75, 25});
  // Focus starts on the host list, so typing goes straight into the host.
  m_host->SetFocus();
}

std::string QuickConnectDialog::host() const { return textOf(m_host); }
std::string QuickConnectDialog::port() const { return textOf(m_port); }
std::string QuickConnectDialog::password() const { return textOf(m_password); }
int QuickConnectDialog::hostListSelection() const { return m_host->GetSelection(); }

// Any index outside the vector gives nullptr. That covers -1 (no list selection) and, with three
// servers, index 3 or more.
const config::SavedServer *QuickConnectDialog::server(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_servers.size()) return nullptr;
  return &m_servers[static_cast<size_t>(index)];
}

// ChangeValue sets the text without raising a text-change event, so filling the fields runs no
// handler. The port is written as decimal text, for example 7777 becomes "7777".
void QuickConnectDialog::fill(const config::SavedServer &server) {
  m_host->ChangeValue(fromUtf8(server.host));
  m_port->ChangeValue(std::to_string(server.port));
  m_password->ChangeValue(fromUtf8(server.password));
}

} // namespace korvane::ui::dialogs
