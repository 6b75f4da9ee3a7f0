// The loopback server seen from two raw UDP clients: who stays logged in, and what comes back.
#include "rcon_server.h"
#include "session/packet.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace korvane::rcon_server {
namespace {

using session::PacketType;

// A client socket bound to its own ephemeral port on 127.0.0.1.
class RawClient {
public:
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
    if (::poll(&entry, 1, 1000) <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  // The verdict byte of the login answer, or -1.
  int login(const std::string &password) {
    send(session::buildLoginPacket(password));
    const std::optional<std::string> answer = receive();
    if (!answer || answer->size() < 9 || (*answer)[7] != static_cast<char>(PacketType::Login)) return -1;
    return (*answer)[8];
  }

private:
  int m_fd = -1;
  sockaddr_in m_server{};
};

struct Running {
  Running() { EXPECT_TRUE(server.start()); }
  RconServer server;
};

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
  admin.send(session::buildCommandPacket(0, "say -1 [Tester] hello \xC3\xA4"));
  const std::optional<std::string> reply = admin.receive();
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[7], static_cast<char>(PacketType::Command));
  const std::optional<std::string> echo = admin.receive();
  ASSERT_TRUE(echo);
  EXPECT_EQ((*echo)[7], static_cast<char>(PacketType::ServerMessage));
  EXPECT_EQ(echo->substr(9), "RCon admin #0: (Global) [Tester] hello \xC3\xA4");
  admin.send(session::buildAcknowledgement(static_cast<std::uint8_t>((*echo)[8])));

  // A private message is not echoed.
  admin.send(session::buildCommandPacket(1, "say 3 psst"));
  ASSERT_TRUE(admin.receive());
  const std::optional<std::string> more = admin.receive();
  EXPECT_TRUE(!more || (*more)[7] != static_cast<char>(PacketType::ServerMessage)) << more->substr(9);
}

} // namespace
} // namespace korvane::rcon_server
