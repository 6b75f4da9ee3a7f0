// A loopback remote-console server for tests and manual runs: login, replies to every command,
// multi-part replies, server messages re-sent until acknowledged, keep-alive replies, a record
// of every command received and of every acknowledgement with its delay, chatter at a set rate,
// and fault switches. One admin is logged in at a time; a refused login
// from another address leaves that admin logged in, and "say -1 text" comes back to the admin as
// the message "RCon admin #0: (Global) text".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <condition_variable>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvane::rcon_server {

struct RconServerOptions {
  // Compared with the login's bytes after conversion to the ANSI code page.
  std::string password = "secret";
  std::string bindHost = "127.0.0.1";
  // 0 picks an ephemeral port; port() tells which.
  std::uint16_t port = 0;
  // Replies with more text bytes than this go out as multi-part replies of this share size.
  std::size_t partBytes = 1000;
  // Unacknowledged server messages are re-sent after this long, at most maxResends times.
  std::chrono::milliseconds resendInterval{1000};
  int maxResends = 5;
  std::uint32_t seed = 1;
  // Receives one line per event ("sent", "resent", "ack", "gave up", "command"), with the server's
  // lock held.
  std::function<void(std::string_view line)> log;
};

// Most messages per second the chatter sends.
inline constexpr double kMaxChatterRate = 2000;

// Faults applied to what the server sends (shares from 0 to 1, drawn per datagram).
struct FaultSwitches {
  double dropShare = 0;       // the datagram is not sent
  double duplicateShare = 0;  // the datagram is sent twice
  double reorderShare = 0;    // the datagram is held back and sent after the next one
  double corruptShare = 0;    // one CRC byte is flipped
  // Every datagram is followed by a server message "FOREIGN <n>" from another port of this host.
  bool foreignSender = false;
  // Receives and records nothing and sends nothing, as a server that stopped answering.
  bool silent = false;
};

struct ReceivedCommand {
  std::uint8_t sequence = 0;
  // The command text exactly as it arrived (UTF-8, or the ANSI code page for kick and ban).
  std::string bytes;
  std::chrono::steady_clock::time_point received;
};

// A server message acknowledged by the client for the first time.
struct Acknowledged {
  std::uint8_t sequence = 0;
  std::string text;
  // From the message's first sending to its acknowledgement.
  std::chrono::microseconds delay{0};
  int resends = 0;
};

class RconServer {
 public:
  explicit RconServer(RconServerOptions options = {});
  ~RconServer();
  RconServer(const RconServer&) = delete;
  RconServer& operator=(const RconServer&) = delete;

  // Binds the sockets and starts the server thread; false when binding fails.
  bool start();
  void stop();
  std::uint16_t port() const { return m_port; }

  // Replaces the reply text of one command (matched on the whole command text).
  void setReply(std::string command, std::string reply);
  // Every file NAME.txt in the folder becomes the reply of command NAME. False when unreadable.
  bool loadFixtureFolder(const std::filesystem::path& folder);
  void setFaults(FaultSwitches faults);
  void setPassword(std::string password);

  // Sends a server message to the logged-in client and re-sends it until it is acknowledged.
  // Returns its sequence number, or nothing when no client has logged in.
  std::optional<std::uint8_t> sendMessage(std::string_view utf8Text);
  // Sends raw bytes to the logged-in client (or to the last sender), from the server's port or a foreign one.
  void sendRaw(std::string_view datagram, bool fromForeignPort = false);

  // Sends the texts in turn as server messages, `perSecond` of them a second (at most
  // kMaxChatterRate), `count` in all (0: until stopChatter). Nothing is sent while no client is
  // logged in, and the pace starts afresh at the next login. A running chatter is replaced.
  void startChatter(std::vector<std::string> texts, double perSecond, std::size_t count = 0);
  void stopChatter();
  // Messages the chatter has sent so far.
  std::size_t chatterSent() const;

  std::vector<ReceivedCommand> commands() const;
  std::vector<std::string> commandTexts() const;
  std::size_t loginAttempts() const;
  std::size_t acceptedLogins() const;
  std::vector<std::uint8_t> acknowledgements() const;
  // First acknowledgements of messages still waiting for one, in arrival order.
  std::vector<Acknowledged> acknowledged() const;
  std::size_t unacknowledgedMessages() const;
  // Messages given up after maxResends re-sends without an acknowledgement.
  std::size_t givenUp() const;
  void clearRecords();

  // Waits (real time) until the predicate holds or the time-out passes; the predicate runs under
  // the server's lock, so it must not call the server.
  bool waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) const;
  bool waitForCommands(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Outgoing {
    std::uint8_t sequence = 0;
    std::string packet;
    std::chrono::steady_clock::time_point firstSent;
    std::chrono::steady_clock::time_point lastSent;
    int resends = 0;
  };

  void run(std::stop_token stop);
  void chatter(std::stop_token stop, std::vector<std::string> texts, double perSecond, std::size_t count);
  void writeLog(const std::string& line) const;
  void handleDatagram(std::string_view datagram, const void* from, unsigned fromLength);
  void answerCommand(std::uint8_t sequence, std::string_view text);
  std::string replyFor(std::string_view text) const;
  void resendDue();
  // sendMessage with m_mutex held.
  std::optional<std::uint8_t> queueMessage(std::string_view utf8Text);
  // Sends to the client with the fault switches applied. Caller holds m_mutex.
  void emit(std::string packet);
  void sendNow(const std::string& packet, bool foreign);
  // Sends to another address than the client's, without faults (a refused login from elsewhere).
  void sendTo(const std::string& packet, const std::vector<unsigned char>& address);

  RconServerOptions m_options;
  int m_socket = -1;
  int m_foreignSocket = -1;
  std::uint16_t m_port = 0;
  std::jthread m_thread;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::map<std::string, std::string, std::less<>> m_replies;
  FaultSwitches m_faults;
  std::mt19937 m_random;
  std::optional<std::string> m_heldBack;
  std::vector<unsigned char> m_client;  // sockaddr of the logged-in client
  bool m_loggedIn = false;
  std::uint8_t m_messageSequence = 0;
  std::uint32_t m_foreignCount = 0;
  std::vector<Outgoing> m_unacknowledged;
  std::vector<ReceivedCommand> m_commands;
  std::vector<std::uint8_t> m_acknowledgements;
  std::vector<Acknowledged> m_acknowledged;
  std::size_t m_givenUp = 0;
  std::size_t m_loginAttempts = 0;
  std::size_t m_acceptedLogins = 0;
  std::size_t m_chatterSent = 0;
  // Destroyed (stopped and joined) before the members it uses.
  std::jthread m_chatter;
};

} // namespace korvane::rcon_server
