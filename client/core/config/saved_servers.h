// The saved servers: the list, "favs.dat" and the changes the Server Manager makes.
#pragma once

#include "config/saved_servers_view.h"
#include "config/status.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane::config {

inline constexpr int32_t kNewServerPort = 2302;

struct SavedServer {
  std::string description; // shown in lists and on the toolbar button
  std::string host;
  int32_t port = kNewServerPort;
  std::string password; // stored in plain text: the file is kept owner-only
  int32_t button = -1;  // number of its saved-servers toolbar button
};

// Button texts: grey at start-up, white once added or changed ("\c" + colour; "\n" is the kit's
// end code).
std::string startupButtonText(const std::string &description);
std::string addedButtonText(const std::string &description);
std::string changedButtonText(const std::string &description);

// Reads "favs.dat": four lines per server (description, host, port, password) while the file has
// data; missing lines are empty and a port that is not a number is 0.
[[nodiscard]] Status readSavedServers(const std::string &path, std::vector<SavedServer> &servers);
// The bytes "favs.dat" holds for these servers: UTF-8, CR LF after every line.
std::string formatSavedServers(const std::vector<SavedServer> &servers);

// The Server Manager's edit fields as the user left them.
struct SavedServerFields {
  std::string description, host, port, password;
};

// The list of saved servers and its file. Every operation runs on the main thread.
class SavedServers {
public:
  SavedServers(std::string favsPath, SavedServersView &view);

  // Reads the file into the list (an unreadable file leaves it empty).
  [[nodiscard]] Status load();
  const std::vector<SavedServer> &servers() const { return m_servers; }

  // Adds every server's start-up button to the toolbar, in list order.
  void buildServerButtons();

  // Whether a server has exactly this description once blanks around it are removed.
  bool savedServerExists(const std::string &description) const;

  // Appends "New Server (N)" with the lowest free N, empty host and password and port 2302, to the
  // list, the toolbar and the file; nothing when the file cannot be opened or written.
  [[nodiscard]] Status addSavedServer();
  // Stores the edited fields into the entry at `selected` (the Server Manager's selected item),
  // then rewrites the file from the list, even when `selected` is no entry. LineBreakInValue, and
  // nothing changes, when a field holds CR or LF: the file keeps four lines per server.
  [[nodiscard]] Status updateSavedServer(size_t selected, const SavedServerFields &fields);
  // Removes the entry at `selected` and its button, then rewrites the file from the list.
  [[nodiscard]] Status removeSavedServer(size_t selected);

  void fillServerManagerList();
  void updateServersBand();

  // Runs between writing the new "favs.dat" and renaming it into place (for tests).
  void setBeforeRenameHook(std::function<void()> hook) { m_beforeRename = std::move(hook); }

private:
  Status rewriteFile();

  std::string m_path;
  SavedServersView &m_view;
  std::vector<SavedServer> m_servers;
  std::function<void()> m_beforeRename;
};

} // namespace korvane::config
