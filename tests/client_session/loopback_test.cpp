// The session against the loopback test server over 127.0.0.1: login, both network modules,
// filters, "debug.log", the network thread, and a run with every fault switched on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

#include "platform/text_encoding.h"
#include "rcon_server.h"
#include "session_test_support.h"

namespace korvane::session {
namespace {

using namespace std::chrono_literals;
using testing::EventLog;
using testing::RecordingWindow;

// Real-time bound on waits for the server; only reached when something is broken.
constexpr auto kPatience = 10s;
// Every simulated sleep (10 ms in the login wait and between the fault run's steps) also yields
// 1 ms of real time, so the server has about 300 ms of real time to answer a login.
constexpr std::int64_t kRealUsPerSleep = 1000;

// Bundles a started loopback server with a Session that runs on a manual clock and a window that
// records events. Members are built in declaration order, so the server, clock, event log and
// window all exist before the session built on them, and the session is destroyed first.
struct Loopback {
  explicit Loopback(int module = kRawSocketModule, rcon_server::RconServerOptions options = {})
      : server(options), session(settingsFor(module), clock, window) {
    // A failed start is only recorded; each test checks started before using the port.
    started = server.start();
    // The matching password by default; tests that need a failure replace this entry before
    // connecting.
    session.setCurrentServer({"127.0.0.1", server.port(), "secret"});
    // Set after construction, so from here on each simulated sleep also gives the server thread
    // real time to answer.
    clock.setRealSleepUs(kRealUsPerSleep);
  }

  // Static, so tests that build their own Session use the same settings. A send pause of 0 keeps
  // the tests from waiting between commands.
  static SessionSettings settingsFor(int module) {
    SessionSettings settings;
    settings.networkModule = module;
    settings.sendPauseMs = 0;
    return settings;
  }

  // Pumps until the predicate holds (checked between steps) or the real-time bound passes.
  template <typename Predicate>
  bool pumpUntil(Predicate predicate) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!predicate()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      {
        // Each pump holds the session's network mutex, as the other callers of pumpNetwork and
        // sendCommand here do. The lock is released before the real sleep, so the predicate runs
        // unlocked.
        std::lock_guard lock(session.networkMutex());
        session.pumpNetwork();
      }
      std::this_thread::sleep_for(100us);
    }
    return true;
  }

  // Returns the events that begin with the prefix, with the prefix cut off. Order is kept, so
  // tests can compare whole sequences.
  std::vector<std::string> eventsWith(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& e : events.events()) {
      if (e.starts_with(prefix)) out.push_back(e.substr(prefix.size()));
    }
    return out;
  }

  rcon_server::RconServer server;
  bool started = false;
  ManualClock clock;
  EventLog events;
  RecordingWindow window{events};
  Session session;
};

// For each network module, checks the login, the four startup commands with sequences 0 to 3, the
// exact window calls of a connect, and the log lines the first replies produce.
TEST(Loopback, LoginAcceptedThenFirstRequests) {
  for (const int module : {kRawSocketModule, kStandardModule}) {
    SCOPED_TRACE(networkModuleName(module));
    Loopback lb(module);
    ASSERT_TRUE(lb.started);
    lb.session.connectServer(ConnectOrigin::QuickConnect);
    ASSERT_TRUE(lb.session.connected());
    // Waits in real time until the server has four commands; the login is not among them, since
    // index 0 is "version".
    ASSERT_TRUE(lb.server.waitForCommands(4, kPatience));
    const auto commands = lb.server.commands();
    const std::vector<std::pair<int, std::string>> expected{{0, "version"}, {1, "maxping"}, {2, "players"}, {3, "missions"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(commands[i].sequence, expected[i].first);
      EXPECT_EQ(commands[i].bytes, expected[i].second);
    }
    const std::string port = std::to_string(lb.server.port());
    const auto events = lb.events.events();
    const std::vector<std::string> window{"clearChat",
                                          "log:Connected to 127.0.0.1:" + port,
                                          "title:127.0.0.1 : " + port + " | Korvane",
                                          "status0:Host: 127.0.0.1 : " + port,
                                          "controls:on",
                                          "enable",
                                          "close:3",
                                          "connectScript"};
    // Compared right after connectServer and before any pump, so only the connect's own window
    // calls are present.
    EXPECT_EQ(events, window);
    // "players" has no status text; the players and missions replies carry the test server's fixtures.
    ASSERT_TRUE(lb.pumpUntil([&] { return lb.eventsWith("log:").size() >= 4; }));
    EXPECT_EQ(lb.eventsWith("log:"), (std::vector<std::string>{"Connected to 127.0.0.1:" + port, "Version: 2.0.1",
                                                               "MaxPing: 250", "[Received missions.]"}));
  }
}

// Each case must fail with the one error box and no other window call. loginAttempts is the number
// of logins the server counted, and waitsForAnswer tells whether the login wait ran its full time.
TEST(Loopback, LoginFailures) {
  struct Case {
    const char* name;
    int module;
    std::string host;
    std::string password;
    bool silent;
    std::size_t loginAttempts;
    bool waitsForAnswer;
  };
  // Only the two wrong-password cases expect a counted login. Only "no answer" is expected to
  // sleep out the whole login wait; the host and module cases give up without it.
  const Case cases[] = {
      {"wrong password", kRawSocketModule, "127.0.0.1", "wrong", false, 1, false},
      {"wrong password, standard module", kStandardModule, "127.0.0.1", "wrong", false, 1, false},
      {"no answer", kRawSocketModule, "127.0.0.1", "secret", true, 0, true},
      {"unresolvable host", kRawSocketModule, "no-such-host.invalid", "secret", false, 0, false},
      {"unknown network module", 2, "127.0.0.1", "secret", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loopback lb(c.module);
    ASSERT_TRUE(lb.started);
    lb.server.setFaults({.silent = c.silent});
    lb.session.setCurrentServer({c.host, lb.server.port(), c.password});
    lb.session.connectServer(ConnectOrigin::QuickConnect);
    EXPECT_FALSE(lb.session.connected());
    EXPECT_EQ(lb.events.events(), (std::vector<std::string>{"box:Error:Could not connect!"}));
    EXPECT_EQ(lb.server.loginAttempts(), c.loginAttempts);
    if (c.waitsForAnswer) {
      // The simulated sleep total shows whether connectServer waited out kLoginWaitMs or gave up
      // earlier.
      EXPECT_GE(lb.clock.sleptMs(), kLoginWaitMs);
    } else {
      EXPECT_LT(lb.clock.sleptMs(), kLoginWaitMs);
    }
    // Nothing of the failed attempt is used: pumping does nothing, and a good login still works.
    lb.server.setFaults({});
    lb.session.setCurrentServer({"127.0.0.1", lb.server.port(), "secret"});
    // Module 2 cannot connect at all, so the second attempt is skipped for it.
    if (c.module == 2) continue;
    // A second connect on the same Session shows that the failed attempt left nothing behind.
    lb.session.connectServer(ConnectOrigin::ScriptOrReconnect);
    EXPECT_TRUE(lb.session.connected());
  }
}

// Uses a password and texts with non-ASCII characters. The login must match the server's password,
// sendCommandBytes passes its converted text through unchanged, and sendCommand sends its text as
// given.
TEST(Loopback, PasswordAndKickTextGoInTheAnsiCodePage) {
  rcon_server::RconServerOptions options;
  options.password = "p\xC3\xA4ss";
  Loopback lb(kRawSocketModule, options);
  ASSERT_TRUE(lb.started);
  lb.session.setCurrentServer({"127.0.0.1", lb.server.port(), "p\xC3\xA4ss"});
  lb.session.connectServer(ConnectOrigin::ScriptOrReconnect);
  ASSERT_TRUE(lb.session.connected());
  {
    std::lock_guard lock(lb.session.networkMutex());
    (void)lb.session.sendCommandBytes(platform::utf8ToAnsi("kick 3 L\xC3\xA4uft"));
    (void)lb.session.sendCommand("say -1 L\xC3\xA4uft");
  }
  // Six commands: the four startup ones, then these two at indices 4 and 5.
  ASSERT_TRUE(lb.server.waitForCommands(6, kPatience));
  const auto texts = lb.server.commandTexts();
  // The kick arrives in its converted form and the say text in its original bytes.
  EXPECT_EQ(texts[4], "kick 3 L\xE4uft");
  EXPECT_EQ(texts[5], "say -1 L\xC3\xA4uft");
}

// Three datagrams the session must ignore, then one valid message. Only that message reaches the
// chat, and the only acknowledgement is for its sequence 0.
TEST(Loopback, ForeignSenderBadChecksumAndOversizeAreIgnored) {
  for (const int module : {kRawSocketModule, kStandardModule}) {
    SCOPED_TRACE(networkModuleName(module));
    Loopback lb(module);
    ASSERT_TRUE(lb.started);
    lb.session.connectServer(ConnectOrigin::ScriptOrReconnect);
    ASSERT_TRUE(lb.session.connected());
    std::string forged = testing::messageDatagram(77, "(Side) from a foreign port");
    lb.server.sendRaw(forged, true);
    std::string corrupt = testing::messageDatagram(78, "(Side) bad checksum");
    // Flips one bit of byte 5, so the datagram keeps its length but no longer checks out.
    corrupt[5] ^= 0x40;
    lb.server.sendRaw(corrupt);
    // The receive buffer holds 2048 bytes: a datagram one byte longer is dropped, one that fills it is taken.
    const std::string fill = "(Side) " + std::string(kPacketBufferSize - kMinDatagramSize - 7, 'x');
    const std::string oversized = testing::messageDatagram(79, fill + "y");
    ASSERT_EQ(oversized.size(), kPacketBufferSize + 1);
    lb.server.sendRaw(oversized);
    // The filling message goes out after the oversized one, through the normal send path, and must
    // be the only chat line.
    ASSERT_TRUE(lb.server.sendMessage(fill).has_value());
    ASSERT_TRUE(lb.pumpUntil([&] { return !lb.eventsWith("chat:").empty(); }));
    EXPECT_EQ(lb.eventsWith("chat:"), (std::vector<std::string>{fill + "|251,211,69|0,0,0"}));
    ASSERT_TRUE(lb.pumpUntil([&] { return !lb.server.acknowledgements().empty(); }));
    // The forged, corrupt and oversized datagrams get no acknowledgement.
    EXPECT_EQ(lb.server.acknowledgements(), (std::vector<std::uint8_t>{0}));
  }
}

// A reply longer than four parts, served from a fixture folder, must reach the ticket's handler
// whole and log its status text once.
TEST(Loopback, FixtureFolderRepliesArriveInParts) {
  const auto dir = std::filesystem::temp_directory_path() / ("korvane_fixtures_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string admins = "Connected RCon admins:\n";
  // 300 numbered admin lines make the text long enough for the size assertion below.
  for (int i = 0; i < 300; ++i) admins += std::to_string(i) + " 10.0.0." + std::to_string(i % 250) + ":2306\n";
  std::ofstream(dir / "admins.txt", std::ios::binary) << admins;
  Loopback lb;
  ASSERT_TRUE(lb.started);
  ASSERT_TRUE(lb.server.loadFixtureFolder(dir));
  // The folder is removed right after loading, and the reply still matches later, so the server
  // keeps the fixture text itself.
  std::filesystem::remove_all(dir);
  lb.session.connectServer(ConnectOrigin::ScriptOrReconnect);
  ASSERT_TRUE(lb.session.connected());
  std::optional<std::string> reply;
  {
    std::lock_guard lock(lb.session.networkMutex());
    lb.session.sendCommandWithTicket(
        "admins", [&reply](Session&, std::string_view text, std::int32_t) { return reply = std::string(text), 0; }, 0,
        "Received admin list.");
  }
  // Guards the test's premise, so that a larger default part size cannot let a single-part reply
  // pass.
  ASSERT_GT(admins.size(), 4 * rcon_server::RconServerOptions{}.partBytes);
  ASSERT_TRUE(lb.pumpUntil([&] { return reply.has_value(); }));
  EXPECT_EQ(*reply, admins);
  EXPECT_EQ(lb.eventsWith("log:[Received admin list.]").size(), 1u);
}

// Both modules run with debug mode on. The raw-socket module must write SEND and RECV lines to
// debug.log, and the standard module must write nothing.
TEST(Loopback, DebugLogOnlyForTheRawSocketModule) {
  const auto dir = std::filesystem::temp_directory_path() / ("korvane_loopback_" + std::to_string(::getpid()));
  for (const int module : {kRawSocketModule, kStandardModule}) {
    SCOPED_TRACE(networkModuleName(module));
    // A fresh folder for each module, so the second run cannot read the first run's log.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    rcon_server::RconServer server;
    ASSERT_TRUE(server.start());
    ManualClock clock;
    clock.setRealSleepUs(kRealUsPerSleep);
    EventLog events;
    RecordingWindow window(events);
    SessionSettings settings = Loopback::settingsFor(module);
    settings.debugMode = 1;
    settings.debugLogPath = dir / "debug.log";
    Session session(settings, clock, window);
    session.setCurrentServer({"127.0.0.1", server.port(), "secret"});
    session.connectServer(ConnectOrigin::ScriptOrReconnect);
    ASSERT_TRUE(session.connected());
    ASSERT_TRUE(server.waitForCommands(4, kPatience));
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard lock(session.networkMutex());
        session.pumpNetwork();
      }
      // A log that does not exist reads as an empty string, which is what the standard module must
      // leave.
      std::ifstream file(settings.debugLogPath, std::ios::binary);
      std::ostringstream content;
      content << file.rdbuf();
      text = content.str();
      // The standard module stops after one pump. The raw-socket one keeps pumping until a RECV
      // line appears or time runs out.
      if (module != kRawSocketModule || text.find("[RECV]") != std::string::npos) break;
      std::this_thread::sleep_for(1ms);
    }
    if (module == kRawSocketModule) {
      // Each direction logs its packets as hex bytes after the clock's timestamp.
      EXPECT_NE(text.find("[SEND] (2024-05-01T13:45:07) : 42 45"), std::string::npos);
      EXPECT_NE(text.find("[RECV] (2024-05-01T13:45:07) : 42 45"), std::string::npos);
    } else {
      EXPECT_EQ(text, "");
    }
  }
  std::filesystem::remove_all(dir);
}

// The thread from startNetworkThread must take in a server message without the test pumping, and
// leaving the scope must stop it.
TEST(Loopback, NetworkThreadPumpsAndStops) {
  Loopback lb;
  ASSERT_TRUE(lb.started);
  lb.session.connectServer(ConnectOrigin::ScriptOrReconnect);
  ASSERT_TRUE(lb.session.connected());
  {
    std::jthread thread = lb.session.startNetworkThread();
    ASSERT_TRUE(lb.server.sendMessage("Player #1 Anna connected").has_value());
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (lb.eventsWith("log:(2024-05-01 | 13:45:07) : Player #1 Anna").empty() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
  }  // the jthread is stopped and joined here
  // Checked after the join, so no later step of the thread can add a line.
  EXPECT_EQ(lb.eventsWith("log:(2024-05-01 | 13:45:07) : Player #1 Anna").size(), 1u);
}

// Loss, duplicates, reordering, bad checksums and a foreign sender together: the session keeps
// going (or is connected again), shows every message once, and matches replies correctly.
TEST(Loopback, FaultRun) {
  rcon_server::RconServerOptions options;
  options.partBytes = 6;  // replies below go out in two or three parts
  // Unacknowledged datagrams are sent again every 5 ms, up to 400 times, so that dropped ones are
  // made up.
  options.resendInterval = 5ms;
  options.maxResends = 400;
  options.seed = 7;
  Loopback lb(kRawSocketModule, options);
  ASSERT_TRUE(lb.started);
  constexpr int kMessages = 30;
  constexpr int kCommands = 30;
  // Each command gets its own distinct answer, so a reply given to the wrong handler shows up as a
  // mismatch.
  for (int i = 0; i < kCommands; ++i) lb.server.setReply("cmd " + std::to_string(i), "answer " + std::to_string(i));
  lb.session.connectServer(ConnectOrigin::ScriptOrReconnect);
  ASSERT_TRUE(lb.session.connected());
  // Faults are switched on only after the login, so the first connect is not disturbed.
  lb.server.setFaults({.dropShare = 0.15, .duplicateShare = 0.3, .reorderShare = 0.3, .corruptShare = 0.1,
                       .foreignSender = true});

  // Holds each command's replies by id; a second entry would mean a reply was delivered twice.
  std::map<int, std::vector<std::string>> replies;
  int sentCommands = 0;
  int sentMessages = 0;
  int reconnects = 0;
  const auto deadline = std::chrono::steady_clock::now() + 4 * kPatience;
  auto shown = [&] { return lb.eventsWith("chat:").size(); };
  // A step of the network thread 10 simulated (and 1 real) milliseconds after the previous one.
  auto tick = [&] {
    lb.clock.sleepMs(10);
    lb.session.networkThreadStep();
  };
  // Each round reconnects if the session dropped. Otherwise it sends at most one message and one
  // command, then runs 20 steps, which is 200 simulated ms.
  while ((shown() < kMessages || sentCommands < kCommands) && std::chrono::steady_clock::now() < deadline) {
    if (!lb.session.connected()) {
      ++reconnects;
      // A reconnect skips this round's sends and steps.
      lb.session.connectServer(ConnectOrigin::ScriptOrReconnect);
      continue;
    }
    // A failed sendMessage leaves the count as it is, so the same message is tried again next
    // round.
    if (sentMessages < kMessages && lb.server.sendMessage("(Side) message " + std::to_string(sentMessages))) {
      ++sentMessages;
    }
    if (sentCommands < kCommands) {
      // Counted before sending, so each command is sent once even if its reply never comes.
      const int id = sentCommands++;
      std::lock_guard lock(lb.session.networkMutex());
      lb.session.sendCommandWithTicket(
          "cmd " + std::to_string(id),
          [&replies, id](Session&, std::string_view reply, std::int32_t) {
            replies[id].emplace_back(reply);
            return 0;
          },
          0, "");
    }
    for (int i = 0; i < 20; ++i) tick();
  }
  // Let the remaining replies and re-sends arrive.
  for (int i = 0; i < 200; ++i) tick();

  std::multiset<std::string> chat;
  for (const auto& line : lb.eventsWith("chat:")) chat.insert(line);
  for (int i = 0; i < kMessages; ++i) {
    // Each message must appear exactly once, despite drops, duplicates and resends.
    EXPECT_EQ(chat.count("(Side) message " + std::to_string(i) + "|251,211,69|0,0,0"), 1u) << i;
  }
  EXPECT_EQ(chat.size(), static_cast<std::size_t>(kMessages));
  for (const auto& line : lb.eventsWith("log:")) EXPECT_EQ(line.find("FOREIGN"), std::string::npos) << line;
  for (const auto& [id, texts] : replies) {
    // Fails if a handler was called twice; the next check fails if it got another command's reply.
    ASSERT_EQ(texts.size(), 1u) << id;
    EXPECT_EQ(texts[0], "answer " + std::to_string(id));
  }
  // Ids that never got a reply are not checked, so at least one match is required.
  EXPECT_GT(replies.size(), 0u);
  // Reported as test properties rather than asserted.
  RecordProperty("reconnects", reconnects);
  RecordProperty("matched", static_cast<int>(replies.size()));
}

} // namespace
} // namespace korvane::session
