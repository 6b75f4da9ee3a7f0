// Scripts on several threads at once (run under ThreadSanitizer too): a trigger script on the network
// thread waits in Input with the NetworkMutex held while a GUI-thread script needs that mutex; scripts
// share the tables while the registry changes around them.
#include <algorithm>
#include <atomic>

#include "rcon_server.h"
#include "script_test_support.h"

namespace korvane::script::testing {
namespace {

namespace rcon = korvane::rcon_server;

// A line that contains the pattern runs the trigger script with the line as its argument, as a
// matching trigger does. Other lines (the server's echo of a "say" command) run nothing.
class TriggerHooks final : public session::MessageHooks {
 public:
  TriggerHooks(ScriptHost& host, std::string pattern, std::string script)
      : m_host(host), m_pattern(std::move(pattern)), m_script(std::move(script)) {}
  void writeSpyLog(std::string_view, session::LineKind) override {}
  void offerToTriggers(std::string_view line, session::LineKind) override {
    if (line.find(m_pattern) != std::string_view::npos) m_host.runScriptFile(m_script, std::string(line));
  }

 private:
  ScriptHost& m_host;
  std::string m_pattern;
  std::string m_script;
};

// Waits (real time, bounded) until the server has the command.
bool received(rcon::RconServer& server, const std::string& command) {
  for (int i = 0; i < 4000; ++i) {
    const std::vector<std::string> texts = server.commandTexts();
    if (std::find(texts.begin(), texts.end(), command) != texts.end()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(Concurrency, TriggerInInputAndAGuiScriptSendingACommandBothFinish) {
  const EngineBinding& engine = realEngine();
  ASSERT_TRUE(engine.available());
  TempDir dir;
  const std::string trigger = dir.file("trigger.bs");
  const std::string gui = dir.file("gui.bs");
  writeFile(trigger,
            "Function Export Main(line As String)\n"
            "  Debug \"trigger got \" + line + \", connected=\" + Str(#Connected)\n"
            "  Debug \"typed \" + Input()\n"
            "EndFunction\n");
  writeFile(gui,
            "Function Export Main(arg As String)\n"
            "  BESendCommand \"say -1 from the gui\"\n"
            "  Debug \"sent\"\n"
            "EndFunction\n");

  rcon::RconServer server;
  ASSERT_TRUE(server.start());
  HostRig rig(engine);
  TriggerHooks hooks(rig.host, " disconnected", trigger);
  rig.session.setMessageHooks(&hooks);
  // One real millisecond per simulated network-thread tick, so tickets do not expire in simulated time.
  rig.clock.setRealSleepUs(1000);
  rig.session.setCurrentServer({"127.0.0.1", server.port(), "secret"});
  rig.session.connectServer(session::ConnectOrigin::ScriptOrReconnect);
  ASSERT_TRUE(rig.session.connected());
  {
    std::jthread network = rig.session.startNetworkThread();
    ASSERT_TRUE(server.sendMessage("Player #3 Newcomer disconnected").has_value());
    ASSERT_TRUE(rig.window.waitForInputRequest());
    rig.window.typeInput("yes");
    rig.host.runScriptFile(gui, "");
  }
  EXPECT_GE(rig.window.dispatches(), 1);

  const std::vector<std::string> events = rig.log.events();
  const auto position = [&](const std::string& event) {
    return std::find(events.begin(), events.end(), event) - events.begin();
  };
  const std::vector<std::string> inOrder = {
      "debug: trigger got Player #3 Newcomer disconnected, connected=1",
      "console-open: ",
      "console-input: yes",
      "debug: typed yes",
      "script: Script (" + trigger + ") executed.",
      "debug: sent",
      "script: Script (" + gui + ") executed.",
  };
  for (std::size_t i = 0; i < inOrder.size(); ++i) {
    SCOPED_TRACE(inOrder[i]);
    ASSERT_LT(position(inOrder[i]), static_cast<std::ptrdiff_t>(events.size()));
    if (i > 0) {
      EXPECT_LT(position(inOrder[i - 1]), position(inOrder[i]));
    }
  }
  EXPECT_EQ(std::count(events.begin(), events.end(), "console-open: "), 1);
  EXPECT_TRUE(received(server, "say -1 from the gui"));
}

// Scripts on several threads call the table functions with constant keys on one shared table and on
// tables of their own, while another thread changes the registry around them.
TEST(Concurrency, ScriptsOnSeveralThreadsShareTheTables) {
  const EngineBinding& engine = realEngine();
  ASSERT_TRUE(engine.available());
  TempDir dir;
  const std::string script = dir.file("tables.bs");
  writeFile(script,
            "Function Export Main(arg As String)\n"
            "  Dim shared, own, i, sum As Integer\n"
            "  shared = Val(arg)\n"
            "  own = CreateTable()\n"
            "  For i = 1 To 2000\n"
            "    SetInteger(own, \"count\", i)\n"
            "    sum = sum + GetInteger(shared, \"step\") + GetInteger(own, \"count\") - i\n"
            "    SetString(own, \"name\", \"caf\" + Chr(233))\n"
            "  Next\n"
            "  Debug \"sum \" + Str(sum) + \" \" + GetString(own, \"name\")\n"
            "  FreeTable(own)\n"
            "EndFunction\n");
  HostRig rig(engine);
  ScriptTables& tables = rig.host.tables();
  const std::int32_t shared = tables.createTable();
  tables.setInteger(shared, "step", 1);
  constexpr int kScripts = 4;
  {
    std::atomic<bool> done{false};
    std::jthread churn([&] {
      for (int n = 0; !done; ++n) {
        tables.setInteger(shared, "step", 1);
        tables.setString(shared, "other " + std::to_string(n % 50), "x");
        tables.freeTable(tables.createTable());
      }
    });
    std::vector<std::jthread> runs;
    for (int i = 0; i < kScripts; ++i)
      runs.emplace_back([&] { rig.host.runScriptFile(script, std::to_string(shared)); });
    runs.clear();  // joins
    done = true;
  }
  const std::vector<std::string> events = rig.log.events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "debug: sum 2000 caf\xC3\xA9"), kScripts);
  EXPECT_EQ(std::count(events.begin(), events.end(), "script: Script (" + script + ") executed."), kScripts);
  tables.freeTable(shared);
  EXPECT_EQ(tables.liveCount(), 0u);
}

} // namespace
} // namespace korvane::script::testing
