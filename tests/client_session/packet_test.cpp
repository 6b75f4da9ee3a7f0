// Packet codec, command limits, the sequence counter and "debug.log" entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/text_encoding.h"
#include "session/debug_log.h"
#include "session/packet.h"
#include "session_test_support.h"

namespace korvane::session {
namespace {

using testing::Harness;

std::string hexOf(std::string_view bytes) { return hexBytes(asBytes(bytes)); }

// Reads in binary mode so the CR LF pairs that DebugLog writes reach the comparison unchanged.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Gives each process and test its own temp directory, emptied first, so a log file never carries
// entries from an earlier run; only the directory is created, not the file.
std::filesystem::path freshTempFile(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("korvane_session_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Without this, a leftover debug.log from a run with the same pid and test name would be
  // appended to and break the exact comparisons.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir / name;
}

// Each case pins the whole datagram byte for byte and also checks that the builder's own output
// passes hasValidChecksum.
TEST(PacketCodec, BuildsExactBytes) {
  struct Case {
    const char* name;
    std::string packet;
    const char* hex;
  };
  // The login case converts its text to the ANSI code page before building, so that packet holds
  // code-page bytes, while command texts go in as their UTF-8 bytes.
  const Case cases[] = {
      {"players command", buildCommandPacket(0, "players"), "42 45 F9 37 94 AE FF 01 00 70 6C 61 79 65 72 73"},
      {"keep-alive (empty text)", buildCommandPacket(7, ""), "42 45 1D 49 A6 C6 FF 01 07"},
      {"sequence 255", buildCommandPacket(255, "x"), "42 45 A6 B7 79 33 FF 01 FF 78"},
      {"UTF-8 text", buildCommandPacket(3, "Caf\xC3\xA9"), "42 45 39 3A C4 FC FF 01 03 43 61 66 C3 A9"},
      {"acknowledgement", buildAcknowledgement(42), "42 45 AB 46 54 A8 FF 02 2A"},
      {"login in the ANSI code page", buildLoginPacket(platform::utf8ToAnsi("p\xC3\xA4ssword")),
       "42 45 8B E3 03 88 FF 00 70 E4 73 73 77 6F 72 64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hexOf(c.packet), c.hex);
    EXPECT_TRUE(hasValidChecksum(asBytes(c.packet)));
  }
}

// Each case damages a copy of one valid packet in a single place; every such change must make
// hasValidChecksum return false.
TEST(PacketCodec, ChecksumRejectsDamagedDatagrams) {
  const std::string good = buildCommandPacket(9, "bans");
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string flippedCrc = good;
  // Byte 3 lies in the checksum field, bytes 2 to 5, so the stored CRC no longer matches the body.
  flippedCrc[3] ^= 0x01;
  std::string flippedText = good;
  // XOR with 0x20 changes the last text byte but keeps the length, so only the CRC comparison can
  // catch it.
  flippedText.back() ^= 0x20;
  std::string noMarker = good;
  // Byte 6 holds the 0xFF marker.
  noMarker[6] = 0x00;
  std::string notBe = good;
  // Bytes 0 and 1 hold the "BE" header.
  notBe[0] = 'X';
  // The 7-byte cut still holds the header, checksum and marker but nothing after them.
  const Case cases[] = {
      {"crc byte", flippedCrc}, {"text byte", flippedText}, {"0xFF marker", noMarker},
      {"BE header", notBe},     {"cut to 7 bytes", good.substr(0, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(hasValidChecksum(asBytes(c.bytes)));
  }
}

TEST(SessionCommands, CounterAdvancesAndWrapsAfter255) {
  Harness h;
  h.connect();
  // Taken like every other sendCommand call in these tests, with the network mutex held.
  std::lock_guard lock(h.session.networkMutex());
  const std::uint8_t first = h.session.sequenceCounter();
  // sendCommand returns the sequence it put in the packet, which is the counter's value before it
  // advances.
  EXPECT_EQ(h.session.sendCommand("players"), first);
  EXPECT_EQ(h.session.sendCommand(""), static_cast<std::uint8_t>(first + 1));
  ASSERT_EQ(h.net->sent.size(), 2u);
  // 16 bytes are the 9-byte header plus the 7 bytes of "players"; the empty text leaves the header
  // alone.
  EXPECT_EQ(h.net->sent[0].size(), 16u);
  EXPECT_EQ(h.net->sent[1].size(), 9u);
  while (h.session.sequenceCounter() != 255) (void)h.session.sendCommand("x");
  // The counter is a uint8_t: 255 is still used, and the next command wraps to 0.
  EXPECT_EQ(h.session.sendCommand("last"), 255);
  EXPECT_EQ(h.session.sendCommand("wrapped"), 0);
  // Byte 8 of a command datagram is its sequence, here the wrapped 0.
  EXPECT_EQ(static_cast<std::uint8_t>(h.net->sent.back()[8]), 0);
}

// Every datagram the session sends (login, commands, acknowledgement, keep-alive) comes after the
// send pause; the transport notes how much simulated time had been slept at each send.
// Commands (the login among them) leave at least sendPauseMs apart, waiting only for what is left of
// that time; acknowledgements and keep-alives never wait.
TEST(SessionCommands, CommandsKeepTheirPauseAcknowledgementsAndKeepAlivesDoNot) {
  // Wraps the fake transport and, before each send, records the clock's total slept time, which
  // reveals how long the session waited before every datagram.
  class NotingTransport final : public Transport {
   public:
    NotingTransport(std::unique_ptr<Transport> inner, ManualClock& clock, std::vector<std::int64_t>& sleptAtSend)
        : m_inner(std::move(inner)), m_clock(clock), m_sleptAtSend(sleptAtSend) {}
    int send(std::span<const std::uint8_t> datagram) override {
      m_sleptAtSend.push_back(m_clock.sleptMs());
      return m_inner->send(datagram);
    }
    int poll() override { return m_inner->poll(); }
    ReceiveResult receive(std::span<std::uint8_t> buffer) override { return m_inner->receive(buffer); }
    bool writesDebugLog() const override { return false; }

   private:
    std::unique_ptr<Transport> m_inner;
    ManualClock& m_clock;
    std::vector<std::int64_t>& m_sleptAtSend;
  };
  SessionSettings settings = Harness::defaults();
  // A 100 ms pause makes each wait visible in sleptAtSend.
  settings.sendPauseMs = 100;
  Harness h(settings);
  std::vector<std::int64_t> sleptAtSend;
  // Replaces the factory the Harness installed but keeps the shared h.net, so pushes and the sent
  // list behave as before.
  h.session.setTransportFactory([&h, &sleptAtSend](int, std::string_view, int) -> std::unique_ptr<Transport> {
    return std::make_unique<NotingTransport>(std::make_unique<testing::FakeTransport>(h.net), h.clock, sleptAtSend);
  });
  h.connect();  // login, then "version", "maxping", "players" and "missions" 100 ms apart
  // The login goes out after no sleep and each of the four commands waits another 100 ms: 0, 100,
  // 200, 300, 400.
  EXPECT_EQ(sleptAtSend, (std::vector<std::int64_t>{0, 100, 200, 300, 400}));
  sleptAtSend.clear();
  h.net->push(testing::messageDatagram(5, "(Side) a: b"));
  h.net->push(testing::messageDatagram(6, "(Side) a: c"));
  h.pump();  // two acknowledgements right after the last command
  // One past the interval, since PumpKeepAlive shows that exactly the interval is not enough.
  h.clock.advance(kKeepAliveIntervalMs + 1);
  h.pump();  // the keep-alive
  {
    std::lock_guard lock(h.session.networkMutex());
    (void)h.session.sendCommand("one");  // long after the last command: at once
    (void)h.session.sendCommand("two");  // right after it: the whole pause
    // This advance is elapsed time, not sleep, so it counts toward the pause without adding to
    // sleptMs.
    h.clock.advance(60);
    (void)h.session.sendCommand("three");  // 60 ms after it: the other 40 ms
  }
  h.clock.advance(20);
  h.net->push(testing::messageDatagram(7, "(Side) a: d"));
  h.pump();  // an acknowledgement 20 ms after a command
  // Trace: both acknowledgements and the keep-alive leave at 400 with no sleep; "one" needs none,
  // "two" sleeps 100 (500), "three" sleeps only the missing 40 (540), and the last acknowledgement
  // adds nothing (540).
  EXPECT_EQ(sleptAtSend, (std::vector<std::int64_t>{400, 400, 400, 400, 500, 540, 540}));
}

TEST(SessionCommands, TextLimitIs1020EncodedBytes) {
  struct Case {
    const char* name;
    std::string text;
    bool sent;
  };
  const Case cases[] = {
      {"1020 ASCII bytes", std::string(1020, 'a'), true},
      {"1021 ASCII bytes", std::string(1021, 'a'), false},
      // 1018 + a two-byte e-acute = 1020 bytes; one more such character is 1022.
      {"1020 bytes with UTF-8", std::string(1018, 'a') + "\xC3\xA9", true},
      {"1022 bytes with UTF-8", std::string(1018, 'a') + "\xC3\xA9\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh harness for each case, so the counter, sent list and events start clean.
    Harness h;
    h.connect();
    std::lock_guard lock(h.session.networkMutex());
    const std::uint8_t before = h.session.sequenceCounter();
    const int result = h.session.sendCommand(c.text);
    if (c.sent) {
      EXPECT_EQ(result, before);
      ASSERT_EQ(h.net->sent.size(), 1u);
      // The datagram is the 9-byte header plus the text's encoded bytes, so the e-acute cases
      // count two bytes per character.
      EXPECT_EQ(h.net->sent[0].size(), 9 + c.text.size());
      EXPECT_EQ(testing::commandText(h.net->sent[0]), c.text);
      EXPECT_TRUE(h.eventsWith("log:").empty());
    } else {
      // A refused text returns kCommandRefused, sends nothing, leaves the counter as it was and
      // logs exactly one bracketed line.
      EXPECT_EQ(result, kCommandRefused);
      EXPECT_TRUE(h.net->sent.empty());
      EXPECT_EQ(h.session.sequenceCounter(), before);
      const auto lines = h.eventsWith("log:");
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_TRUE(lines[0].starts_with("[") && lines[0].ends_with("]")) << lines[0];
    }
  }
}

TEST(DebugLogFile, EntriesWithAFixedClock) {
  // The clock starts at a fixed local time; setLocalNow later shows that each entry is stamped
  // with the time it was written.
  ManualClock clock(0, {2024, 5, 1, 13, 45, 7});
  const auto path = freshTempFile("debug.log");
  DebugLog log(path, clock);
  const std::string keepAlive = buildCommandPacket(7, "");
  log.writeSend(asBytes(keepAlive));
  clock.setLocalNow({2025, 12, 31, 9, 5, 0});
  // The explicit length keeps the zero byte, which a plain C string would end at.
  log.writeReceive(asBytes(std::string_view("\x42\x45\x00", 3)));
  // A ticket's sequence byte is logged as one hex byte.
  log.writeTicketExpired(0x0A);
  // Each entry is tag, parenthesised timestamp, " : ", hex bytes, then two CR LF pairs, and the
  // entries append to one file in call order.
  EXPECT_EQ(readFile(path),
            "[SEND] (2024-05-01T13:45:07) : 42 45 1D 49 A6 C6 FF 01 07\r\n\r\n"
            "[RECV] (2025-12-31T09:05:00) : 42 45 00\r\n\r\n"
            "[TCKTEXPIRED] (2025-12-31T09:05:00) : 0A\r\n\r\n");
}

TEST(DebugLogFile, UnwritableFileIsSkipped) {
  ManualClock clock;
  const auto path = freshTempFile("debug.log");
  // A directory stands at the file's path so the open fails; the write must then be skipped
  // without throwing and the directory left alone.
  std::filesystem::create_directories(path);  // a folder where the file should be
  DebugLog log(path, clock);
  log.writeTicketExpired(1);
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(DebugLogFile, SessionLogsTrafficAfterTheLoginOnly) {
  SessionSettings settings = Harness::defaults();
  settings.debugMode = 1;
  settings.debugLogPath = freshTempFile("debug.log");
  Harness h(settings);
  h.connect();
  const std::string afterLogin = readFile(settings.debugLogPath);
  // version, maxping, players, missions: four [SEND] entries, no entry for the login exchange.
  std::size_t sends = 0;
  // Counts every occurrence; ++at moves the search past the match just found.
  for (std::size_t at = 0; (at = afterLogin.find("[SEND] (", at)) != std::string::npos; ++at) ++sends;
  EXPECT_EQ(sends, 4u);
  EXPECT_EQ(afterLogin.find("[RECV]"), std::string::npos);
  // "FF 00" would be the marker followed by the login type byte, so no login datagram in either
  // direction was logged.
  EXPECT_EQ(afterLogin.find("FF 00"), std::string::npos);

  h.net->push(testing::replyDatagram(0, "2.0"));
  h.pump();
  // The harness clock's fixed local time stamps the entry, so the expected text can be built
  // exactly.
  const std::string expectedRecv =
      "[RECV] (2024-05-01T13:45:07) : " + hexOf(testing::replyDatagram(0, "2.0")) + "\r\n\r\n";
  EXPECT_TRUE(readFile(settings.debugLogPath).ends_with(expectedRecv));
}

} // namespace
} // namespace korvane::session
