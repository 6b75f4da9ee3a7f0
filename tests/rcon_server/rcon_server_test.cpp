// The loopback server seen from two raw UDP clients: who stays logged in, and what comes back.
#include "rcon_server.h"
#include "session/packet.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "fixtures.h"

namespace korvane::rcon_server {
namespace {

using session::PacketType;

// A client socket bound to its own ephemeral port on 127.0.0.1.
class RawClient {
public:
  // The local port is left at 0, so the kernel picks a free one. The two clients of a test thus
  // differ by source port on the same loopback address.
  explicit RawClient(std::uint16_t serverPort) {
    m_fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<const sockaddr *>(&local), sizeof local);
    m_server.sin_family = AF_INET;
    m_server.sin_port = htons(serverPort);
    m_server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~RawClient() { ::close(m_fd); }

  void send(const std::string &datagram) {
    ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&m_server),
             sizeof m_server);
  }
  // The next datagram within a second, or nothing.
  std::optional<std::string> receive() {
    pollfd entry{m_fd, POLLIN, 0};
    // Waits at most 1000 ms. A timeout or error gives nullopt, which the tests also use to check
    // that nothing more arrives.
    if (::poll(&entry, 1, 1000) <= 0) return std::nullopt;
    // Datagrams longer than 4096 bytes would be truncated by recv.
    char buffer[4096];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  // The verdict byte of the login answer, or -1.
  int login(const std::string &password) {
    send(session::buildLoginPacket(password));
    const std::optional<std::string> answer = receive();
    // Byte 7 holds the packet type and byte 8 the verdict or sequence number, and text starts at
    // byte 9. A reply shorter than 9 bytes, or of another type, counts as no answer.
    if (!answer || answer->size() < 9 || (*answer)[7] != static_cast<char>(PacketType::Login)) return -1;
    return (*answer)[8];
  }

private:
  int m_fd = -1;
  sockaddr_in m_server{};
};

// Starts a server with default options on construction. A failed start marks the test failed but
// does not stop it.
struct Running {
  Running() { EXPECT_TRUE(server.start()); }
  RconServer server;
};

// A wrong password from a second address is refused with 0 but must not end the admin's session.
// Commands and server messages still reach the admin, and the counters show two attempts with one
// accepted.
TEST(RconServer, RefusedLoginFromElsewhereKeepsTheAdminLoggedIn) {
  Running r;
  RawClient admin(r.server.port());
  RawClient intruder(r.server.port());
  ASSERT_EQ(admin.login("secret"), 1);
  EXPECT_EQ(intruder.login("wrong"), 0);

  // The admin's commands are still answered, and messages still reach the admin.
  admin.send(session::buildCommandPacket(0, "version"));
  const std::optional<std::string> reply = admin.receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->substr(9), "2.0.1");
  ASSERT_TRUE(r.server.sendMessage("still here"));
  const std::optional<std::string> message = admin.receive();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->substr(9), "still here");
  EXPECT_EQ(r.server.acceptedLogins(), 1u);
  EXPECT_EQ(r.server.loginAttempts(), 2u);
}

// A refused login from the admin's own address ends the session, so sendMessage then has no
// recipient and returns false.
TEST(RconServer, RefusedLoginFromTheAdminsOwnAddressLogsOut) {
  Running r;
  RawClient admin(r.server.port());
  ASSERT_EQ(admin.login("secret"), 1);
  EXPECT_EQ(admin.login("wrong"), 0);
  EXPECT_FALSE(r.server.sendMessage("nobody"));
}

TEST(RconServer, MessageToEveryoneComesBackAsTheServerShowsIt) {
  Running r;
  RawClient admin(r.server.port());
  ASSERT_EQ(admin.login("secret"), 1);
  // Target -1 sends to everyone. The server first answers the command, then echoes the message
  // prefixed with the admin number and "(Global)", with the UTF-8 bytes kept.
  admin.send(session::buildCommandPacket(0, "say -1 [Tester] hello \xC3\xA4"));
  const std::optional<std::string> reply = admin.receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[7], static_cast<char>(PacketType::Command));
  const std::optional<std::string> echo = admin.receive();
  ASSERT_TRUE(echo);
  EXPECT_EQ((*echo)[7], static_cast<char>(PacketType::ServerMessage));
  EXPECT_EQ(echo->substr(9), "RCon admin #0: (Global) [Tester] hello \xC3\xA4");
  // The echo is acknowledged by its sequence byte so that the server does not send it again during
  // the rest of the test.
  admin.send(session::buildAcknowledgement(static_cast<std::uint8_t>((*echo)[8])));

  // A private message is not echoed.
  admin.send(session::buildCommandPacket(1, "say 3 psst"));
  ASSERT_TRUE(admin.receive());
  const std::optional<std::string> more = admin.receive();
  // Passes if nothing more arrives within a second, or if what arrives is not a server message.
  EXPECT_TRUE(!more || (*more)[7] != static_cast<char>(PacketType::ServerMessage)) << more->substr(9);
}

TEST(RconServer, ChatterKeepsItsRateAndLogsEveryAcknowledgement) {
  std::vector<std::string> lines;
  RconServerOptions options;
  options.log = [&lines](std::string_view line) { lines.emplace_back(line); };
  RconServer server(options);
  ASSERT_TRUE(server.start());
  RawClient admin(server.port());
  ASSERT_EQ(admin.login("secret"), 1);

  // 600 messages at 2000 a second: sequences wrap past 255 and the 12 texts repeat in turn.
  constexpr std::size_t kCount = 600;
  constexpr double kRate = 2000;
  const std::vector<std::string> texts = sampleServerMessages();
  const auto start = std::chrono::steady_clock::now();
  server.startChatter(texts, kRate, kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    const std::optional<std::string> message = admin.receive();
    ASSERT_TRUE(message) << i;
    ASSERT_EQ((*message)[7], static_cast<char>(PacketType::ServerMessage));
    // The sequence byte is the index cast to uint8_t, so messages 256 and 512 carry 0 again; 600
    // messages wrap twice.
    EXPECT_EQ(static_cast<std::uint8_t>((*message)[8]), static_cast<std::uint8_t>(i));
    EXPECT_EQ(message->substr(9), texts[i % texts.size()]);
    // Each message is acknowledged as soon as it arrives, so none stays pending and the
    // acknowledged list fills in sending order.
    admin.send(session::buildAcknowledgement(static_cast<std::uint8_t>((*message)[8])));
  }
  // Message k leaves no earlier than k / rate after the first.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::duration<double>((kCount - 1) / kRate));
  // Each message logs one "sent" line and one "ack" line, 1200 in all. waitUntil gives the server
  // up to ten seconds to log them.
  ASSERT_TRUE(server.waitUntil([&] { return lines.size() >= 2 * kCount; }, std::chrono::seconds(10)));
  EXPECT_EQ(server.chatterSent(), kCount);
  EXPECT_EQ(server.unacknowledgedMessages(), 0u);
  const std::vector<Acknowledged> acknowledged = server.acknowledged();
  ASSERT_EQ(acknowledged.size(), kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    EXPECT_EQ(acknowledged[i].sequence, static_cast<std::uint8_t>(i));
    EXPECT_EQ(acknowledged[i].text, texts[i % texts.size()]);
    // delay runs from sending to acknowledgement, so it must never be negative.
    EXPECT_GE(acknowledged[i].delay.count(), 0);
  }
  server.stop();
  EXPECT_EQ(lines.front(), "sent 0 " + texts[0]);
  // The acknowledgement of message 0 is logged after it was sent; later messages may come between.
  const auto firstAck = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("ack "); });
  ASSERT_NE(firstAck, lines.end());
  EXPECT_TRUE(firstAck->starts_with("ack 0 after ")) << *firstAck;
  const auto count = [&](std::string_view prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
  };
  EXPECT_EQ(count("sent "), static_cast<long>(kCount));
  EXPECT_EQ(count("ack "), static_cast<long>(kCount));
}

TEST(RconServer, UnacknowledgedMessagesAreResentThenGivenUp) {
  std::vector<std::string> lines;
  RconServerOptions options;
  // A 5 ms interval with at most 2 resends: message 0 goes out three times in all before the
  // server gives up.
  options.resendInterval = std::chrono::milliseconds(5);
  options.maxResends = 2;
  options.log = [&lines](std::string_view line) { lines.emplace_back(line); };
  RconServer server(options);
  ASSERT_TRUE(server.start());
  RawClient admin(server.port());
  ASSERT_EQ(admin.login("secret"), 1);
  ASSERT_TRUE(server.sendMessage("nobody answers"));
  // The client receives all three copies but acknowledges none of them, so the log has to end with
  // "gave up 0".
  for (int copy = 0; copy < 3; ++copy) ASSERT_TRUE(admin.receive()) << copy;
  ASSERT_TRUE(server.waitUntil([&] { return !lines.empty() && lines.back() == "gave up 0"; }, std::chrono::seconds(10)));
  server.stop();
  EXPECT_EQ(lines, (std::vector<std::string>{"sent 0 nobody answers", "resent 0", "resent 0", "gave up 0"}));
  EXPECT_EQ(server.givenUp(), 1u);
  // The given-up message is counted once and never appears among the acknowledged ones.
  EXPECT_TRUE(server.acknowledged().empty());
}

} // namespace
} // namespace korvane::rcon_server
