// The session's locked copy of the saved servers.
#include "app/guarded_saved_servers.h"

namespace korvane::app {

std::vector<session::SavedServer> GuardedSavedServers::savedServers() const {
  std::lock_guard lock(m_guard);
  std::vector<session::SavedServer> copy;
  copy.reserve(m_servers.servers().size());
  for (const config::SavedServer &s : m_servers.servers()) copy.push_back({s.description, s.host, s.port, s.password});
  return copy;
}

} // namespace korvane::app
