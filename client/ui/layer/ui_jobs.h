// The UI-job FIFO: any thread posts work for the GUI thread; the GUI thread runs it in posting order.
#pragma once

#include <cstddef>
#include <functional>

namespace korvane::ui {

using UiJob = std::function<void()>;

// Any thread. Queues the job under a lock and wakes the GUI thread (CallAfter) when no wake-up is
// pending; never waits for the GUI. Jobs run in the order they were posted.
void post(UiJob job);
// The same, for a job that acts on window `windowNumber`: dropped when that window is not open
// at the time the job runs.
void post(int windowNumber, UiJob job);

// Runs the job at once on the GUI thread (when window `windowNumber` is open), else posts it.
void callOnUi(int windowNumber, UiJob job);

// GUI thread: runs every job queued so far (and those they post) and returns how many ran. The
// wake-up calls this; so does a GUI thread that waits for a lock (dispatchWhileWaiting).
std::size_t runPostedJobs();

// From the moment window 0 begins closing, queued and later jobs are dropped instead of run, and
// the closing callbacks run once (on the thread that calls beginClosing).
void beginClosing();
// Adds a callback for beginClosing (a waiting console input answers "" there). Thread-safe.
void onClosing(std::function<void()> callback);
bool closing();
// Tests: forget the closing state and any queued jobs.
void resetUiJobs();

} // namespace korvane::ui
