// The session's message hooks made of the Spy log and the triggers.
#include "spy/spy_hooks.h"

#include "session/session.h"

namespace korvane::spy {

SessionValuesSource sessionValuesOf(const session::Session& session) {
  return [&session] { return SessionValues{session.spyDescription(), session.triggerHost(), session.triggerPort()}; };
}

SpyHooks::SpyHooks(const config::SpySettings& settings, SessionValuesSource sessionValues, session::Clock& clock,
                   ScriptRunner runScript, TriggerCallOptions callOptions, session::LogLineSink report)
    : m_sessionValues(std::move(sessionValues)), m_spyLog(settings, clock, std::move(report)),
      m_triggers(settings.triggers, std::move(runScript), std::move(callOptions)) {}

void SpyHooks::writeSpyLog(std::string_view line, session::LineKind kind) {
  m_spyLog.writeSpyLog(kind, line, m_sessionValues().spyDescription);
}

void SpyHooks::offerToTriggers(std::string_view line, session::LineKind kind) {
  // The session values are read only on a hit; most lines match nothing.
  const std::optional<std::size_t> hit = m_triggers.findMatch(kind, line);
  if (!hit) return;
  const SessionValues values = m_sessionValues();
  m_triggers.fire(*hit, line, values.triggerHost, values.triggerPort);
}

} // namespace korvane::spy
