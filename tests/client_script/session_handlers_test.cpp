// The session's run-time functions over the lists as they stand, with and without a session.
#include "script_test_support.h"
#include "session/packet.h"

namespace korvane::script::testing {
namespace {

// Accepts every login and records the commands; the server never answers them.
class LoginOnlyTransport final : public session::Transport {
 public:
  // Keeps a reference to the fixture's vector, so every command the session sends lands where the
  // test can read it.
  explicit LoginOnlyTransport(std::vector<std::string>& sent) : m_sent(sent) {}
  int send(std::span<const std::uint8_t> datagram) override {
    const std::string bytes(reinterpret_cast<const char*>(datagram.data()), datagram.size());
    // A datagram whose byte at offset 7 is zero is taken as the login and answered by queueing one
    // login reply with a single 0x01 byte of payload; poll then reports it until receive takes it.
    if (bytes.size() > 7 && bytes[7] == 0x00) {
      m_incoming = session::buildPacket(session::PacketType::Login, std::string(1, '\x01'));
    } else if (bytes.size() > 8) {
      // Any other datagram longer than eight bytes is recorded from offset 9 on, so m_sent holds
      // only the command text, e.g. "say -1 hello".
      m_sent.push_back(bytes.substr(9));
    }
    return static_cast<int>(datagram.size());
  }
  int poll() override { return m_incoming.empty() ? 0 : 1; }
  // Hands over the queued reply once: at most buffer.size() bytes are copied, but the reported
  // length is the whole reply, and the queue is emptied either way.
  session::ReceiveResult receive(std::span<std::uint8_t> buffer) override {
    const std::size_t n = std::min(buffer.size(), m_incoming.size());
    std::copy_n(m_incoming.begin(), n, buffer.begin());
    const int length = static_cast<int>(m_incoming.size());
    m_incoming.clear();
    return {length, true};
  }
  bool writesDebugLog() const override { return false; }

 private:
  std::vector<std::string>& m_sent;
  std::string m_incoming;
};

// Calls run-time functions straight through their descriptors, with the rig's host, session and
// lists behind them; every call reuses m_result.
class SessionFunctions : public ::testing::Test {
 protected:
  const EngineBinding& engine = realEngine();
  HostRig rig{engine};
  ValueRecord m_result{};

  void TearDown() override { engine.varClear(&m_result, 0); }

  std::int32_t call(std::u16string_view name, ValueRecord* args = nullptr) {
    const RuntimeFunctionDescriptor* d = descriptorOf(name);
    // Frees any string a previous call left in m_result before the handler writes the new result.
    engine.varClear(&m_result, 0);
    return d->handler(nullptr, static_cast<std::int32_t>(d->id), d->argumentCount, args, &m_result);
  }
  std::int32_t integer(std::u16string_view name) {
    EXPECT_EQ(call(name), 0);
    return engine.varGetInteger(&m_result);
  }
  std::string text(std::u16string_view name) {
    EXPECT_EQ(call(name), 0);
    return scriptArgText(&m_result);
  }
  void sendCommand(const std::string& command) {
    ValueRecord arg{};
    // The command goes in as UTF-16, and the record's string is freed again after the call.
    engine.varSetString(&arg, platform::utf8ToUtf16(command).c_str(), 1);
    EXPECT_EQ(call(u"BESendCommand", &arg), 0);
    engine.varClear(&arg, 0);
  }
  void connect() {
    // Every transport the session makes records into m_sent; the factory ignores its arguments.
    rig.session.setTransportFactory(
        [this](int, std::string_view, int) { return std::make_unique<LoginOnlyTransport>(m_sent); });
    rig.session.setCurrentServer({"10.0.0.1", 2302, "pw"});
    rig.session.connectServer(session::ConnectOrigin::ScriptOrReconnect);
    // The transport answers the login inside connectServer, so the session is already connected
    // here.
    ASSERT_TRUE(rig.session.connected());
    // Drops the login traffic so each test sees only the commands it sends itself.
    m_sent.clear();
  }

  std::vector<std::string> m_sent;
};

// No entry carries a score, deaths or team, so the functions read these as 0, 0 and "?".
const std::vector<lists::PlayerEntry> kPlayers = {
    {0, "192.168.1.10", 2304, 32, "0123456789abcdef0123456789abcdef", "Peter"},
    {1, "10.0.0.7", 2316, 47, "fedcba9876543210fedcba9876543210", "Anna Maria"},
    {3, "172.16.5.9", 2302, 110, "00112233445566778899aabbccddeeff", "Newcomer (Lobby)"},
};
const std::vector<lists::BanEntry> kBans = {
    {0, "0123456789abcdef0123456789abcdef", "permanently", "Cheating"},
    {2, "203.0.113.5", "01.06.2024 - 12:00", "Ban evasion"},
};

TEST_F(SessionFunctions, WithoutASessionTheListsAreReadAsTheyStand) {
  rig.lists.models().setPlayers(kPlayers);
  rig.lists.models().setBans(kBans);

  // With no connection nothing is requested; the count is the length of the ban list already in
  // the models.
  EXPECT_EQ(integer(u"BEGetBanList"), 2);
  EXPECT_EQ(rig.clock.sleptMs(), 0);  // at once: nothing to wait for
  EXPECT_EQ(integer(u"BENextBanListElement"), 1);
  EXPECT_EQ(integer(u"BENextBanListElement"), 1);
  EXPECT_EQ(integer(u"BENextBanListElement"), 0);
  // The last ban stays current.
  EXPECT_EQ(text(u"BEGetCurrentBanID"), "203.0.113.5");
  EXPECT_EQ(text(u"BEGetCurrentBanDuration"), "01.06.2024 - 12:00");
  EXPECT_EQ(text(u"BEGetCurrentBanReason"), "Ban evasion");

  EXPECT_EQ(integer(u"BEGetPlayerList"), 3);
  std::vector<std::string> seen;
  // Each step makes the next player current; the getters read that player until the next step.
  while (integer(u"BENextPlayerListElement") == 1) {
    seen.push_back(text(u"BEGetCurrentPlayerName") + "|" + std::to_string(integer(u"BEGetCurrentPlayerScore")) + "|" +
                   std::to_string(integer(u"BEGetCurrentPlayerDeaths")) + "|" + text(u"BEGetCurrentPlayerTeam") + "|" +
                   std::to_string(integer(u"BEGetCurrentPlayerPing")) + "|" + text(u"BEGetCurrentPlayerIP"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Peter|0|0|?|32|192.168.1.10", "Anna Maria|0|0|?|47|10.0.0.7",
                                            "Newcomer (Lobby)|0|0|?|110|172.16.5.9"}));
  EXPECT_EQ(integer(u"BENextPlayerListElement"), 0);
  EXPECT_EQ(text(u"BEGetCurrentPlayerName"), "Newcomer (Lobby)");
}

TEST_F(SessionFunctions, EmptyListsGiveNothingToIterate) {
  EXPECT_EQ(integer(u"BEGetPlayerList"), 0);
  EXPECT_EQ(integer(u"BENextPlayerListElement"), 0);
  EXPECT_EQ(integer(u"BEGetBanList"), 0);
  EXPECT_EQ(integer(u"BENextBanListElement"), 0);
  EXPECT_EQ(text(u"BEGetCurrentPlayerName"), "");
  EXPECT_EQ(text(u"BEGetCurrentBanID"), "");
}

TEST_F(SessionFunctions, ListsThatShrinkMidwayEndTheIterationAndKeepTheCurrentEntry) {
  rig.lists.models().setPlayers(kPlayers);
  rig.lists.models().setBans(kBans);
  ASSERT_EQ(integer(u"BEGetPlayerList"), 3);
  ASSERT_EQ(integer(u"BENextPlayerListElement"), 1);
  ASSERT_EQ(integer(u"BEGetBanList"), 2);
  ASSERT_EQ(integer(u"BENextBanListElement"), 1);

  rig.lists.models().setPlayers({kPlayers[2]});
  rig.lists.models().setBans({});
  EXPECT_EQ(integer(u"BENextPlayerListElement"), 0);
  // The step gives 0 once the position passes the shortened list, yet the getters still give
  // Peter, who is no longer in it: the current entry is kept apart from the list.
  EXPECT_EQ(text(u"BEGetCurrentPlayerName"), "Peter");
  EXPECT_EQ(integer(u"BENextBanListElement"), 0);
  EXPECT_EQ(text(u"BEGetCurrentBanReason"), "Cheating");

  // A list that changed but kept its length is read as it is now.
  rig.lists.models().setPlayers({kPlayers[2], kPlayers[1], kPlayers[0]});
  ASSERT_EQ(integer(u"BEGetPlayerList"), 3);
  // Reordered after the count was taken: the step reads position 0 of the list as it is now, so
  // Peter, not the Newcomer who was first when BEGetPlayerList ran.
  rig.lists.models().setPlayers(kPlayers);
  ASSERT_EQ(integer(u"BENextPlayerListElement"), 1);
  EXPECT_EQ(text(u"BEGetCurrentPlayerName"), "Peter");
}

TEST_F(SessionFunctions, SendCommandNeedsASessionAndLeavesATicketThatNeverExpires) {
  sendCommand("say -1 hello");
  // Without a connection the command is dropped with no ticket and no window effect.
  EXPECT_TRUE(rig.session.pendingRequests().empty());
  EXPECT_TRUE(rig.log.events().empty());

  connect();
  // Counted first, since connecting may already leave tickets of its own.
  const std::size_t before = rig.session.pendingRequests().size();
  sendCommand("say -1 hello");
  EXPECT_EQ(m_sent, std::vector<std::string>{"say -1 hello"});
  const std::vector<session::PendingRequest> tickets = rig.session.pendingRequests();
  ASSERT_EQ(tickets.size(), before + 1);
  EXPECT_EQ(tickets.back().argument, session::kEchoReplyArgument);
  EXPECT_EQ(tickets.back().sendTime, session::kNeverExpires);
  EXPECT_FALSE(tickets.back().handler);

  // Too long for a packet: refused with a log line, and no ticket.
  sendCommand(std::string(session::kMaxCommandTextBytes + 1, 'x'));
  EXPECT_EQ(rig.session.pendingRequests().size(), before + 1);
  EXPECT_EQ(m_sent.size(), 1u);
}

TEST_F(SessionFunctions, DisconnectEndsTheSession) {
  connect();
  EXPECT_EQ(call(u"Disconnect"), 0);
  EXPECT_FALSE(rig.session.connected());
  // After Disconnect the ban list function still succeeds and gives a count of 0.
  EXPECT_EQ(integer(u"BEGetBanList"), 0);
}

} // namespace
} // namespace korvane::script::testing
