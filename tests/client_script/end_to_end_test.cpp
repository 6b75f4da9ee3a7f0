// Script files run by the real engine, some against the loopback test server. Every "<name>.bs" in
// the scripts folder says in its comments what it needs and every window effect it must cause:
//   ; arg: TEXT              Main's argument (default empty)
//   ; input: TEXT            a line typed into the console (repeatable)
//   ; server: up | silent    a test server as the current server; "silent" connects first, lets the
//                            first replies arrive, then makes the server stop answering
//   ; connected: yes         connect to the server before the run
//   ; connect-script: FILE   the "ConnectScript" setting (a file of the scripts folder)
//   ; expect: EVENT          the effects of the run, all of them, in order (see script_test_support.h)
// Placeholders: <path> the script's path, <dir> the scripts folder, <tmp> a fresh temporary folder, <port> the server's port.
#include <algorithm>
#include <optional>
#include <sstream>

#include "rcon_server.h"
#include "script_test_support.h"

namespace korvane::script::testing {
namespace {

namespace rcon = korvane::rcon_server;

// Each simulated millisecond of a wait yields this long in real time, so the server can answer.
constexpr std::int64_t kRealYieldUs = 200;
constexpr int kMaxPumpSteps = 20000;

struct ScriptCase {
  std::string arg;
  std::vector<std::string> inputs;
  std::string server;
  bool connected = false;
  std::string connectScript;
  std::vector<std::string> expected;
};

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

ScriptCase readCase(const std::filesystem::path& file) {
  ScriptCase c;
  std::istringstream in(readFile(file.string()));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto value = [&](const char* key) -> std::optional<std::string> {
      const std::string prefix = std::string("; ") + key + ": ";
      if (!line.starts_with(prefix)) return std::nullopt;
      return line.substr(prefix.size());
    };
    if (auto v = value("arg")) c.arg = *v;
    if (auto v = value("input")) c.inputs.push_back(*v);
    if (auto v = value("server")) c.server = *v;
    if (auto v = value("connected")) c.connected = *v == "yes";
    if (auto v = value("connect-script")) c.connectScript = (file.parent_path() / *v).string();
    if (auto v = value("expect")) c.expected.push_back(*v);
  }
  return c;
}

// Pumps as the network thread would, until no ticket is left.
bool pumpUntilAnswered(HostRig& rig) {
  for (int step = 0; step < kMaxPumpSteps; ++step) {
    {
      std::lock_guard lock(rig.session.networkMutex());
      rig.session.pumpNetwork();
    }
    if (rig.session.pendingRequests().empty()) return true;
    rig.clock.sleepMs(1);
  }
  return false;
}

std::vector<std::filesystem::path> scripts() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(KORVANE_SCRIPTS_DIR)) {
    if (entry.path().extension() == ".bs") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(EndToEnd, EveryScriptCausesTheEffectsItsCommentsExpect) {
  const EngineBinding& engine = realEngine();
  ASSERT_TRUE(engine.available());
  const std::vector<std::filesystem::path> files = scripts();
  ASSERT_GE(files.size(), 10u);
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    ScriptCase c = readCase(file);
    TempDir tmp;
    HostRig rig(engine, config::ScriptSettings{"", c.connectScript, ""});
    rcon::RconServer server;
    std::string port = "0";
    if (!c.server.empty()) {
      ASSERT_TRUE(server.start());
      port = std::to_string(server.port());
      rig.clock.setRealSleepUs(kRealYieldUs);
      rig.session.setCurrentServer({"127.0.0.1", server.port(), "secret"});
    }
    if (c.connected || c.server == "silent") {
      rig.session.connectServer(session::ConnectOrigin::ScriptOrReconnect);
      ASSERT_TRUE(rig.session.connected());
      ASSERT_TRUE(pumpUntilAnswered(rig));
    }
    if (c.server == "silent") {
      server.setFaults(rcon::FaultSwitches{.silent = true});
      rig.clock.setRealSleepUs(0);
    }
    for (const std::string& input : c.inputs) rig.window.typeInput(input);
    rig.log.clear();

    const auto substitute = [&](const std::string& text) {
      std::string out = replaceAll(text, "<path>", file.string());
      out = replaceAll(out, "<dir>", file.parent_path().string());
      return replaceAll(replaceAll(out, "<tmp>", tmp.path()), "<port>", port);
    };
    rig.host.runScriptFile(file.string(), substitute(c.arg));

    std::vector<std::string> expected;
    for (const std::string& e : c.expected) expected.push_back(substitute(e));
    EXPECT_EQ(rig.log.events(), expected);
  }
}

} // namespace
} // namespace korvane::script::testing
