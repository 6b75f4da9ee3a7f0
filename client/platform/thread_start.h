// Per-thread set-up that every thread the program starts runs first, so that a fault in any of
// them is reported (the crash report gives each thread its alternate signal stack).
#pragma once

namespace korvane::platform {

using ThreadStartHook = void (*)();

// Sets the hook once, before the program starts threads; null removes it. Any thread.
void setThreadStartHook(ThreadStartHook hook);

// Runs the hook on the calling thread, first thing in a new thread; nothing without one.
void threadStarted();

} // namespace korvane::platform
