// The session's locked copy of the saved servers.
#include "app/guarded_saved_servers.h"

namespace korvane::app {

void GuardedSavedServers::update(const std::vector<config::SavedServer> &servers) {
  std::vector<session::SavedServer> copy;
  copy.reserve(servers.size());
  for (const config::SavedServer &s : servers) copy.push_back({s.description, s.host, s.port, s.password});
  std::lock_guard lock(m_mutex);
  m_servers = std::move(copy);
}

std::vector<session::SavedServer> GuardedSavedServers::savedServers() const {
  std::lock_guard lock(m_mutex);
  return m_servers;
}

} // namespace korvane::app
