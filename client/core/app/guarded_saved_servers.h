// The saved servers as the session reads them: copies taken under a lock, since a reconnect on the
// network thread looks servers up while the GUI thread may edit the list.
#pragma once

#include "config/saved_servers.h"
#include "session/session_hooks.h"

#include <mutex>
#include <vector>

namespace korvane::app {

class GuardedSavedServers final : public session::SavedServerSource {
public:
  explicit GuardedSavedServers(const config::SavedServers &servers) : m_servers(servers) {}

  // Held by the GUI thread while it changes the list (loading it, the Server Manager's edits).
  std::mutex &guard() { return m_guard; }

  // Any thread.
  std::vector<session::SavedServer> savedServers() const override;

private:
  const config::SavedServers &m_servers;
  mutable std::mutex m_guard;
};

} // namespace korvane::app
