// The session's message hooks made of the Spy log and the triggers.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config/class_config_files.h"
#include "session/clock.h"
#include "session/session_hooks.h"
#include "spy/spy_log.h"
#include "spy/triggers.h"

namespace korvane::session {
class Session;
}

namespace korvane::spy {

// The values of the current session that the hooks use; they change at every login.
struct SessionValues {
  std::string spyDescription;
  std::string triggerHost;
  int triggerPort = 0;
};
// Called inside the pump step (NetworkMutex held) for each line that needs them.
using SessionValuesSource = std::function<SessionValues()>;

// Reads the session's Spy description, trigger host and trigger port.
SessionValuesSource sessionValuesOf(const session::Session& session);

class SpyHooks final : public session::MessageHooks {
 public:
  // Compiles the patterns and loads the sounds now (initSound() comes first). Spy log files that
  // cannot be opened are reported to `report`.
  SpyHooks(const config::SpySettings& settings, SessionValuesSource sessionValues, session::Clock& clock,
           ScriptRunner runScript, TriggerCallOptions callOptions = TriggerCallOptions::fromEnvironment(),
           session::LogLineSink report = {});

  void writeSpyLog(std::string_view line, session::LineKind kind) override;
  void offerToTriggers(std::string_view line, session::LineKind kind) override;

  SpyLog& spyLog() { return m_spyLog; }
  Triggers& triggers() { return m_triggers; }

 private:
  SessionValuesSource m_sessionValues;
  SpyLog m_spyLog;
  Triggers m_triggers;
};

} // namespace korvane::spy
