// Window 4, Server Manager: the saved servers as large icons and the fields of the selected one.
#pragma once

#include "config/saved_servers.h"
#include "dialogs/dialog_common.h"

#include <optional>
#include <vector>

class wxListCtrl;

namespace korvane::ui::dialogs {

class ServerManagerDialog : public NumberedDialog {
public:
  ServerManagerDialog(wxWindow *owner, const std::vector<std::string> &descriptions);

  // The list's selected item, or nullopt.
  std::optional<size_t> selectedIndex() const;
  config::SavedServerFields fields() const;
  // Shows an entry's values in the four fields (enabled), or empties and disables them.
  void showFields(const std::optional<config::SavedServerFields> &fields);
  void enableActions(bool connect, bool save, bool remove);
  void enableSave(bool enable);

  // The values of the entry selected last, which Save compares the fields with.
  const config::SavedServerFields &remembered() const { return m_remembered; }
  void setRemembered(config::SavedServerFields fields) { m_remembered = std::move(fields); }

  // The saved-server list's view of the window (SavedServersView).
  void fillList(const std::vector<std::string> &descriptions);
  void selectItem(size_t index);
  void setItemText(size_t index, const std::string &text);

private:
  wxListCtrl *m_list;
  wxTextCtrl *m_description, *m_host, *m_port, *m_password;
  config::SavedServerFields m_remembered;
};

// The Server Manager operations of SavedServersView; nothing when window 4 is not open.
void fillServerManagerList(const std::vector<std::string> &descriptions);
void selectServerManagerItem(size_t index);
void setServerManagerItemText(size_t index, const std::string &text);

} // namespace korvane::ui::dialogs
