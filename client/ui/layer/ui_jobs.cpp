// The UI-job FIFO: a locked queue, at most one wake-up pending, drained on the GUI thread.
#include "layer/ui_jobs.h"

#include "layer/window_registry.h"

#include <wx/app.h>
#include <wx/thread.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace korvane::ui {
namespace {

// Shared by all threads. jobs, wakePending and closingCallbacks are guarded by mutex, while
// closing is atomic so job loops can read it without the lock.
struct JobQueue {
  std::mutex mutex;
  std::deque<UiJob> jobs;
  // True from the post that schedules a CallAfter until runPostedJobs finds the queue empty, so a
  // burst of posts schedules only one wake-up.
  bool wakePending = false;
  std::atomic<bool> closing{false};
  std::vector<std::function<void()>> closingCallbacks; // under mutex
};

JobQueue &queue() {
  static JobQueue q;
  return q;
}

void wake() {
  // With no wxTheApp nothing is scheduled, and queued jobs wait for a direct runPostedJobs call.
  if (wxTheApp) {
    wxTheApp->CallAfter([] { runPostedJobs(); });
  }
}

} // namespace

void post(UiJob job) {
  JobQueue &q = queue();
  bool needWake = false;
  {
    std::lock_guard lock(q.mutex);
    q.jobs.push_back(std::move(job));
    if (!q.wakePending) {
      q.wakePending = true;
      needWake = true;
    }
  }
  // Posted after unlocking, so the GUI thread never finds the lock held by the waker.
  if (needWake) wake();
}

void post(int windowNumber, UiJob job) {
  post([windowNumber, job = std::move(job)] {
    if (isWindowOpen(windowNumber)) job();
  });
}

std::size_t runPostedJobs() {
  JobQueue &q = queue();
  std::size_t ran = 0;
  for (;;) {
    std::deque<UiJob> batch;
    {
      std::lock_guard lock(q.mutex);
      if (q.jobs.empty()) {
        q.wakePending = false;
        return ran;
      }
      // Takes the whole queue so the jobs run with the lock released. Jobs they post land in
      // q.jobs and are picked up by the next pass of the loop.
      batch.swap(q.jobs);
    }
    for (UiJob &job : batch) {
      // Checked per job, so a job that starts closing stops the rest of its batch. Dropped jobs
      // are not counted in ran.
      if (q.closing.load()) continue;
      job();
      ++ran;
    }
  }
}

void callOnUi(int windowNumber, UiJob job) {
  if (wxThread::IsMain()) {
    // On the GUI thread the job runs at once, ahead of any jobs still queued.
    if (!closing() && isWindowOpen(windowNumber)) job();
  } else {
    post(windowNumber, std::move(job));
  }
}

void beginClosing() {
  JobQueue &q = queue();
  // exchange makes only the first caller run the callbacks.
  if (q.closing.exchange(true)) return;
  std::vector<std::function<void()>> callbacks;
  {
    std::lock_guard lock(q.mutex);
    // A copy, so the callbacks run unlocked and may themselves call onClosing without deadlocking.
    callbacks = q.closingCallbacks;
  }
  for (const auto &callback : callbacks) callback();
}

void onClosing(std::function<void()> callback) {
  JobQueue &q = queue();
  std::lock_guard lock(q.mutex);
  q.closingCallbacks.push_back(std::move(callback));
}

bool closing() { return queue().closing.load(); }

void resetUiJobs() {
  JobQueue &q = queue();
  std::lock_guard lock(q.mutex);
  q.jobs.clear();
  q.closingCallbacks.clear();
  q.wakePending = false;
  q.closing.store(false);
}

} // namespace korvane::ui
