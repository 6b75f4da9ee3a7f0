// The trigger URL calls: HEAD requests made in order on one worker thread, off the pump.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace korvane::spy {

// Calls waiting beyond this many are dropped: a flood of matching lines cannot grow memory
// without bound, and a dropped call is as good as a failed one, which is ignored anyway.
inline constexpr std::size_t kTriggerQueueCapacity = 1000;
// A call ends after this long in all (connect, redirects and answer).
inline constexpr std::chrono::milliseconds kTriggerCallTimeout{5000};
inline constexpr long kTriggerMaxRedirects = 5;

struct TriggerCallOptions {
  std::size_t queueCapacity = kTriggerQueueCapacity;
  std::chrono::milliseconds timeout = kTriggerCallTimeout;
  std::string caFile; // empty: the system's authorities

  // The defaults with KORVANE_CA_FILE applied.
  static TriggerCallOptions fromEnvironment();
};

class TriggerCaller {
 public:
  explicit TriggerCaller(TriggerCallOptions options);
  // Ends the call in progress at once, drops the waiting ones and joins the worker.
  ~TriggerCaller();
  TriggerCaller(const TriggerCaller&) = delete;
  TriggerCaller& operator=(const TriggerCaller&) = delete;

  // Queues a HEAD request for the URL (http or https only, also after redirects, at most
  // kTriggerMaxRedirects; an https URL follows no redirect to http; the answer is ignored). False
  // when the queue is full and it was dropped.
  bool enqueue(std::string url);
  // Waits (real time) until no call waits or runs; false when the time-out passed first.
  bool waitUntilIdle(std::chrono::milliseconds timeout);

 private:
  void run(std::stop_token stop);

  TriggerCallOptions m_options;
  std::mutex m_mutex;
  std::condition_variable_any m_changed;
  std::deque<std::string> m_queue;
  bool m_busy = false;
  std::jthread m_worker; // last: starts after the members it uses
};

} // namespace korvane::spy
