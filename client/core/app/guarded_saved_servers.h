// The saved servers as the session reads them: a copy under a lock, since a reconnect on the
// network thread looks servers up while the GUI thread edits the list.
#pragma once

#include "config/saved_servers.h"
#include "session/session_hooks.h"

#include <mutex>
#include <vector>

namespace korvane::app {

class GuardedSavedServers final : public session::SavedServerSource {
public:
  // GUI thread: takes a copy of the list as it is now (after start-up and after every change).
  void update(const std::vector<config::SavedServer> &servers);

  // Any thread.
  std::vector<session::SavedServer> savedServers() const override;

private:
  mutable std::mutex m_mutex;
  std::vector<session::SavedServer> m_servers;
};

} // namespace korvane::app
