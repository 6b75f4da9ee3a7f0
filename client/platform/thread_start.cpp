// The thread-start hook.
#include "platform/thread_start.h"

#include <atomic>

namespace korvane::platform {
namespace {
// An atomic function pointer, so setting and reading the hook on different threads needs no lock.
std::atomic<ThreadStartHook> g_hook{nullptr};
} // namespace

void setThreadStartHook(ThreadStartHook hook) { g_hook.store(hook); }

void threadStarted() {
  // The hook is loaded once and called only when it is non-null.
  if (ThreadStartHook hook = g_hook.load()) hook();
}

} // namespace korvane::platform
