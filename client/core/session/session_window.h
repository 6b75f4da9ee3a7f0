// Everything the console session does to the main window, as one narrow interface. The GUI
// implements it (and marshals calls to its own thread); tests record the calls.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvane::session {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Window numbers of the dialogs that a successful connect closes.
inline constexpr int kQuickConnectWindow = 3;
inline constexpr int kServerManagerWindow = 4;

// Calls may come from the network thread, the GUI thread or a script's thread.
class SessionWindow {
 public:
  virtual ~SessionWindow() = default;
  // The LogView's log-line operation (scrolls to the end when Autoscroll is on).
  virtual void addLogLine(std::string_view line) = 0;
  virtual void clearChat() = 0;
  // A chat line (carriage returns and line feeds already removed) with its line marker colours.
  virtual void appendChatLine(std::string_view line, Rgb back, Rgb fore) = 0;
  virtual void setTitle(std::string_view title) = 0;
  // Status bar fields 0 to 3.
  virtual void setStatusField(int field, std::string_view text) = 0;
  virtual void showMessageBox(std::string_view text, std::string_view title) = 0;
  virtual void setConnectionControls(bool connected) = 0;
  virtual void enableMainWindow(bool enable) = 0;
  virtual void closeWindow(int windowNumber) = 0;
  // Runs "ConnectScript" with an empty argument when the script engine is loaded.
  virtual void runConnectScript() = 0;
  // Called every few milliseconds while the calling thread waits for a login reply (up to 3 s),
  // with the NetworkMutex held. When that thread is the GUI thread, the window keeps painting and
  // answering the desktop here without running other commands.
  virtual void loginWaiting() {}
};

// Shows nothing: the window of a session without a GUI (benchmarks, fuzz targets, tests).
class NullSessionWindow : public SessionWindow {
 public:
  void addLogLine(std::string_view) override {}
  void clearChat() override {}
  void appendChatLine(std::string_view, Rgb, Rgb) override {}
  void setTitle(std::string_view) override {}
  void setStatusField(int, std::string_view) override {}
  void showMessageBox(std::string_view, std::string_view) override {}
  void setConnectionControls(bool) override {}
  void enableMainWindow(bool) override {}
  void closeWindow(int) override {}
  void runConnectScript() override {}
};

} // namespace korvane::session
