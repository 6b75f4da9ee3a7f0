// The update check: the release list of the update description decides whether a newer release
// than the running one exists; a thread fetches it once at start-up.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace korvane::net {

inline constexpr char kRunningVersion[] = "1.2.2";
inline constexpr char kUpdateUrl[] = "https://update.korvane.org/update/x86/updatescript.ini";
// Environment override (tests point the check at a loopback server).
inline constexpr char kUpdateUrlVariable[] = "KORVANE_UPDATE_URL";

// The description is a few lines of text; anything larger is not one.
inline constexpr std::size_t kUpdateMaxBytes = 1024 * 1024;
inline constexpr long kUpdateMaxRedirects = 5;
inline constexpr std::chrono::milliseconds kUpdateConnectTimeout{10000};
inline constexpr std::chrono::milliseconds kUpdateTotalTimeout{30000};

// Blanks at both ends removed, then every tab anywhere.
std::string cleanUpdateLine(std::string_view line);

// Reads an update description (UTF-8 with byte-order mark, else Windows-1252; any other
// byte-order mark is not read) and tells whether runningVersion is listed and is not the last
// listed release. Malformed blocks, an unlisted running version and an empty list give false.
// Command lines of release blocks are read only to find the block ends; none is carried out.
bool updateAvailable(std::string_view bytes, std::string_view runningVersion = kRunningVersion);

struct UpdateCheckConfig {
  std::string url = kUpdateUrl;
  std::string caFile;  // empty: the system's authorities
  std::chrono::milliseconds connectTimeout = kUpdateConnectTimeout;
  std::chrono::milliseconds totalTimeout = kUpdateTotalTimeout;

  // The compiled defaults with KORVANE_UPDATE_URL and KORVANE_CA_FILE applied.
  static UpdateCheckConfig fromEnvironment();
};

// Fetches the description once on its own thread (HTTPS only, redirects included) and calls
// onUpdate once, on that thread, when an update exists. Every failure ends silently. Destroying
// the checker stops a transfer at once and joins the thread. Start it only when "CheckForUpdates"
// is 1.
class UpdateChecker {
 public:
  using Callback = std::function<void()>;

  explicit UpdateChecker(Callback onUpdate, UpdateCheckConfig config = UpdateCheckConfig::fromEnvironment());
  ~UpdateChecker() = default;
  UpdateChecker(const UpdateChecker&) = delete;
  UpdateChecker& operator=(const UpdateChecker&) = delete;

  // Ends a running transfer at once; the callback is then not called.
  void requestStop() { m_thread.request_stop(); }
  // Waits until the check has ended.
  void join() {
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::jthread m_thread;
};

} // namespace korvane::net
