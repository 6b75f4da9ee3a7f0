// SIGTERM, SIGINT and SIGHUP ask for the quit sequence: the handler only writes a byte to a pipe,
// and the GUI thread's main context reads it and calls back. A second signal ends the process at
// once, by the signal's default action.
#pragma once

#include <functional>

namespace korvane::ui {

// Installs the handlers for its lifetime (the earlier ones come back after). One at a time.
class QuitSignals {
public:
  // `onSignal` runs on the GUI thread, once per signal that arrived.
  explicit QuitSignals(std::function<void()> onSignal);
  ~QuitSignals();
  QuitSignals(const QuitSignals &) = delete;
  QuitSignals &operator=(const QuitSignals &) = delete;

private:
  std::function<void()> m_onSignal;
  unsigned m_source = 0;
};

} // namespace korvane::ui
