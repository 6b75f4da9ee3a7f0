// The quit signals through a self-pipe into GLib's main context (the one wx's loops run, nested
// loops included).
#include "program/quit_signals.h"

#include <glib-unix.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace korvane::ui {

namespace {

// Slot i of g_previous, sized by kSignalCount (here 3), keeps the disposition kQuitSignals[i] had
// before the constructor, so the destructor can put each one back.
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof kQuitSignals / sizeof kQuitSignals[0];

// Shared by the handler, which writes to [1], and the GLib source, which reads [0]; -1 in both
// means no pipe, and the destructor then does nothing.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_signalled{false};
struct sigaction g_previous[kSignalCount];

// Async-signal-safe only: a write, or the default action for the second signal.
extern "C" void onQuitSignal(int signal) {
  // exchange returns true only after an earlier signal; raise leaves the signal pending until this
  // handler returns, because the running signal stays blocked meanwhile, and then the default
  // action ends the process.
  if (g_signalled.exchange(true)) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(signal, &standard, nullptr);
    raise(signal);
    return;
  }
  // errno is restored because the interrupted code may read it after the write changes it.
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
  errno = saved;
}

gboolean onPipeReadable(gint fd, GIOCondition, gpointer data) {
  char bytes[16];
  int signals = 0;
  // The non-blocking pipe is drained until read returns 0 or -1; each byte stands for one signal.
  for (ssize_t n; (n = read(fd, bytes, sizeof bytes)) > 0;) signals += static_cast<int>(n);
  // data is the &m_onSignal given in the constructor; the destructor removes the source before
  // that member goes away.
  auto &onSignal = *static_cast<std::function<void()> *>(data);
  for (int i = 0; i < signals; ++i) onSignal();
  return G_SOURCE_CONTINUE;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> onSignal) : m_onSignal(std::move(onSignal)) {
  // Without a pipe, neither source nor handlers are installed.
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return;
  }
  g_signalled = false;
  // The source exists before the handlers, so the first byte always has a reader.
  m_source = g_unix_fd_add(g_pipe[0], G_IO_IN, onPipeReadable, &m_onSignal);
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kQuitSignals[i], &action, &g_previous[i]);
}

QuitSignals::~QuitSignals() {
  if (g_pipe[0] < 0) return;
  // Handlers are restored before the pipe closes, so no later signal writes to a closed
  // descriptor.
  for (int i = 0; i < kSignalCount; ++i) sigaction(kQuitSignals[i], &g_previous[i], nullptr);
  if (m_source) g_source_remove(m_source);
  close(g_pipe[0]);
  close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

} // namespace korvane::ui
