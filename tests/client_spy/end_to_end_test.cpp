// End to end: the loopback console server sends lines to a session whose message hooks are the
// Spy log and the triggers; the log files are written, the trigger's URL reaches the loopback
// HTTP server and its script runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "http_test_server.h"
#include "net/http_client.h"
#include "rcon_server.h"
#include "session/session.h"
#include "spy/spy_hooks.h"
#include "spy_test_support.h"

namespace korvane::spy {
namespace {

using namespace std::chrono_literals;

// A saved-server source that always returns one entry, which lets the session find a description
// for the current host and port.
class OneSavedServer final : public session::SavedServerSource {
 public:
  explicit OneSavedServer(session::SavedServer server) : m_server(std::move(server)) {}
  std::vector<session::SavedServer> savedServers() const override { return {m_server}; }

 private:
  session::SavedServer m_server;
};

class SpyEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Proxy variables are removed so the HTTP client connects straight to the loopback server.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) ::unsetenv(name);
    ASSERT_TRUE(net::initHttp());
    ASSERT_TRUE(rcon.start());
    ASSERT_TRUE(http.start());
    clock.setRealSleepUs(200);
  }

  config::SpySettings spySettings() const {
    config::SpySettings settings;
    settings.logEnabled = 1;
    settings.logPath = dir.folder();
    settings.fileMask = "<ServerDescription>_<Type>_<Date>.log";
    settings.dateMask = "%yyyy-%mm-%dd";
    settings.timeMask = "%hh:%ii:%ss ";
    // Two triggers: a chat line containing "hello" calls a URL whose placeholders are filled from
    // the line and the server, and a log line ending in "connected" runs a script.
    settings.triggers = {
        testing::trigger(testing::kChat, "hello", http.baseUrl() + "/hit?c=<Base64Content>&h=<Host>&p=<Port>", "",
                         "greet.bs"),
        testing::trigger(testing::kLog, "connected$", "", "", "joined.bs"),
    };
    return settings;
  }

  // Pumps as the network thread does until the condition holds (real-time bound of 10 s).
  bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      {
        std::lock_guard lock(session.networkMutex());
        session.pumpNetwork();
      }
      std::this_thread::sleep_for(100us);
    }
    return true;
  }

  testing::TempDir dir;
  rcon_server::RconServer rcon;
  korvane::testing::HttpTestServer http;
  session::ManualClock clock; // 2024-05-01 13:45:07
  session::NullSessionWindow window;
  // A send pause of zero keeps outgoing commands from waiting between sends.
  session::Session session{[] {
                             session::SessionSettings s;
                             s.sendPauseMs = 0;
                             return s;
                           }(),
                           clock, window};
  // Each entry pairs the script that ran with the line that fired it.
  std::vector<std::pair<std::string, std::string>> scripts;
};

TEST_F(SpyEndToEnd, ChatAndLogLinesOfASavedServer) {
  // The saved entry matches the current host, port and password, so "Main" becomes the description
  // used in the log file names.
  OneSavedServer saved({"Main", "127.0.0.1", rcon.port(), "secret"});
  SpyHooks hooks(spySettings(), sessionValuesOf(session), clock,
                 [&](const std::string& script, const std::string& line) { scripts.emplace_back(script, line); }, {});
  session.setSavedServerSource(&saved);
  session.setMessageHooks(&hooks);
  session.setCurrentServer({"127.0.0.1", rcon.port(), "secret"});
  session.connectServer(session::ConnectOrigin::ScriptOrReconnect);
  ASSERT_TRUE(session.connected());

  ASSERT_TRUE(rcon.sendMessage("(Side) Peter: hello").has_value());
  ASSERT_TRUE(rcon.sendMessage("Player #1 Anna connected").has_value());
  // Both triggers have run their scripts, in the order the lines were sent.
  ASSERT_TRUE(pumpUntil([&] { return scripts.size() == 2; }));
  // Waits for the trigger's HTTP call, which finishes separately from the script.
  ASSERT_TRUE(hooks.triggers().waitForCalls(10s));

  // The timestamp comes from the manual clock's fixed local time.
  EXPECT_EQ(testing::readBytes(dir.file("Main_Chat_2024-05-01.log")), "13:45:07 (Side) Peter: hello\r\n");
  EXPECT_EQ(testing::readBytes(dir.file("Main_Log_2024-05-01.log")), "13:45:07 Player #1 Anna connected\r\n");
  // "(Side) Peter: hello" as UTF-16LE in Base64, the host and the port of the console server.
  EXPECT_EQ(http.targets(),
            std::vector<std::string>{"HEAD /hit?c=KABTAGkAZABlACkAIABQAGUAdABlAHIAOgAgAGgAZQBsAGwAbwA=&h=127.0.0.1&p=" +
                                     std::to_string(rcon.port())});
  EXPECT_EQ(scripts, (std::vector<std::pair<std::string, std::string>>{{"greet.bs", "(Side) Peter: hello"},
                                                                       {"joined.bs", "Player #1 Anna connected"}}));
}

TEST_F(SpyEndToEnd, AnUnsavedServerFiresTriggersButWritesNoLog) {
  // The saved entry's port is one higher than the console server's, so the current server has no
  // description.
  OneSavedServer saved({"Other", "127.0.0.1", static_cast<int>(rcon.port()) + 1, "secret"});
  SpyHooks hooks(spySettings(), sessionValuesOf(session), clock,
                 [&](const std::string& script, const std::string& line) { scripts.emplace_back(script, line); }, {});
  session.setSavedServerSource(&saved);
  session.setMessageHooks(&hooks);
  session.setCurrentServer({"127.0.0.1", rcon.port(), "secret"});
  session.connectServer(session::ConnectOrigin::ScriptOrReconnect);
  ASSERT_TRUE(session.connected());

  ASSERT_TRUE(rcon.sendMessage("(Side) Peter: hello").has_value());
  ASSERT_TRUE(pumpUntil([&] { return scripts.size() == 1; }));
  ASSERT_TRUE(hooks.triggers().waitForCalls(10s));
  // The trigger still makes its one HTTP request, but without a description no log file is
  // created.
  EXPECT_EQ(http.requests().size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.folder()));
}

} // namespace
} // namespace korvane::spy
