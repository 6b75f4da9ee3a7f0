// The loopback test server.
#include "rcon_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "fixtures.h"
#include "platform/text_encoding.h"
#include "session/packet.h"

namespace korvane::rcon_server {

namespace {

using session::PacketType;

// handleDatagram matches received command text against this prefix and echoes the rest back as an
// admin chat message.
constexpr std::string_view kSayToAll = "say -1 ";
// How the server shows a message of the console admin to everyone.
constexpr std::string_view kAdminChatPrefix = "RCon admin #0: (Global) ";

// Only IPv4, and host must be a numeric address that inet_pton accepts. Returns the descriptor or
// -1. With port 0 the system picks a port, which getsockname reads back into boundPort.
int bindUdp(const std::string& host, std::uint16_t port, std::uint16_t* boundPort) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  if (boundPort) *boundPort = ntohs(address.sin_port);
  return fd;
}

// A reply that fits in one packet; answerCommand uses it when the reply is no longer than the part
// size.
std::string replyPacket(std::uint8_t sequence, std::string_view text) {
  return session::buildCommandPacket(sequence, text);
}

// Body of one part of a split reply: sequence, a zero byte, part count, part index, then that
// part's text.
std::string partPacket(std::uint8_t sequence, std::uint8_t count, std::uint8_t index, std::string_view share) {
  std::string body;
  body.push_back(static_cast<char>(sequence));
  body.push_back('\0');
  body.push_back(static_cast<char>(count));
  body.push_back(static_cast<char>(index));
  body.append(share);
  return session::buildPacket(PacketType::Command, body);
}

// Body is the sequence followed directly by the text, with no zero byte between them.
std::string messagePacket(std::uint8_t sequence, std::string_view text) {
  std::string body;
  body.push_back(static_cast<char>(sequence));
  body.append(text);
  return session::buildPacket(PacketType::ServerMessage, body);
}

} // namespace

// Seeding from options.seed makes the fault draws in emit repeat for the same seed. Replies are
// keyed by exact command text, and setReply or loadFixtureFolder can replace them.
RconServer::RconServer(RconServerOptions options) : m_options(std::move(options)), m_random(m_options.seed) {
  m_replies.emplace("players", playersFixture());
  m_replies.emplace("bans", bansFixture());
  m_replies.emplace("missions", missionsFixture());
  m_replies.emplace("admins", adminsFixture());
  m_replies.emplace("version", "2.0.1");
  m_replies.emplace("maxping", "250");
}

RconServer::~RconServer() { stop(); }

// A second call while bound returns true without binding again. The foreign socket gets a free
// port on the same host, so emit can send from a source the client has not seen. The thread starts
// last, after both sockets exist.
bool RconServer::start() {
  if (m_socket >= 0) return true;
  m_socket = bindUdp(m_options.bindHost, m_options.port, &m_port);
  if (m_socket < 0) return false;
  m_foreignSocket = bindUdp(m_options.bindHost, 0, nullptr);
  if (m_foreignSocket < 0) {
    ::close(m_socket);
    m_socket = -1;
    return false;
  }
  m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
  return true;
}

// Chatter stops first because it queues and sends under the mutex. The receive thread is joined
// next, and the sockets are closed only after both threads have ended.
void RconServer::stop() {
  stopChatter();
  if (m_thread.joinable()) {
    m_thread.request_stop();
    m_thread.join();
  }
  if (m_socket >= 0) ::close(m_socket);
  if (m_foreignSocket >= 0) ::close(m_foreignSocket);
  m_socket = m_foreignSocket = -1;
}

void RconServer::setReply(std::string command, std::string reply) {
  std::lock_guard lock(m_mutex);
  m_replies[std::move(command)] = std::move(reply);
}

// Only regular ".txt" files count, and the stem names the command, e.g. "players.txt" replaces the
// players reply. A file that cannot be opened returns false, but files read before it stay
// applied.
bool RconServer::loadFixtureFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return false;
  for (const auto& entry : it) {
    if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    setReply(entry.path().stem().string(), text.str());
  }
  return true;
}

void RconServer::setFaults(FaultSwitches faults) {
  std::lock_guard lock(m_mutex);
  m_faults = faults;
}

void RconServer::setPassword(std::string password) {
  std::lock_guard lock(m_mutex);
  m_options.password = std::move(password);
}

std::optional<std::uint8_t> RconServer::sendMessage(std::string_view utf8Text) {
  std::lock_guard lock(m_mutex);
  return queueMessage(utf8Text);
}

// Callers hold m_mutex. Without a login it returns nothing and uses no sequence. Sequences wrap
// after 255, and an older waiting message with the same number is dropped, so an acknowledgement
// always matches the newest one.
std::optional<std::uint8_t> RconServer::queueMessage(std::string_view utf8Text) {
  if (!m_loggedIn) return std::nullopt;
  const std::uint8_t sequence = m_messageSequence++;
  const auto now = std::chrono::steady_clock::now();
  Outgoing message{sequence, messagePacket(sequence, utf8Text), now, now, 0};
  std::erase_if(m_unacknowledged, [sequence](const Outgoing& o) { return o.sequence == sequence; });
  m_unacknowledged.push_back(message);
  if (m_options.log) writeLog("sent " + std::to_string(sequence) + " " + std::string(utf8Text));
  emit(message.packet);
  return sequence;
}

// Any running chatter ends first. Empty texts or a rate that is not positive (NaN included) leave
// it stopped.
void RconServer::startChatter(std::vector<std::string> texts, double perSecond, std::size_t count) {
  stopChatter();
  if (texts.empty() || !(perSecond > 0)) return;
  perSecond = std::min(perSecond, kMaxChatterRate);
  m_chatter = std::jthread([this, texts = std::move(texts), perSecond, count](std::stop_token stop) {
    chatter(stop, texts, perSecond, count);
  });
}

void RconServer::stopChatter() {
  if (!m_chatter.joinable()) return;
  m_chatter.request_stop();
  { std::lock_guard lock(m_mutex); }  // the chatter is waiting now, or sees the request before it waits
  // Wakes a chatter thread that is waiting, so its predicate sees the stop request.
  m_changed.notify_all();
  m_chatter.join();
}

std::size_t RconServer::chatterSent() const {
  std::lock_guard lock(m_mutex);
  return m_chatterSent;
}

// Message k of a run goes out at start + k / perSecond; a thread that fell behind catches up.
void RconServer::chatter(std::stop_token stop, std::vector<std::string> texts, double perSecond, std::size_t count) {
  using Clock = std::chrono::steady_clock;
  // E.g. 200 a second gives a 5 ms period, and message k is due at start + k * 5 ms.
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / perSecond));
  constexpr auto kNoClientPause = std::chrono::milliseconds(50);
  // The lock is held except inside the waits, which queueMessage requires.
  std::unique_lock lock(m_mutex);
  Clock::time_point start = Clock::now();
  std::size_t inRun = 0;  // messages sent since start
  std::size_t next = 0;   // index into texts
  // count is compared with m_chatterSent, the server's running total, and 0 means no limit.
  while (!stop.stop_requested() && (count == 0 || m_chatterSent < count)) {
    const Clock::time_point due = start + period * static_cast<long long>(inRun);
    // Early: sleep until due or until stopChatter wakes the thread, then check again.
    if (Clock::now() < due) {
      m_changed.wait_until(lock, due, [&] { return stop.stop_requested(); });
      continue;
    }
    // With no client logged in it pauses 50 ms, then restarts the schedule from now, so a later
    // login does not get a burst of catch-up messages.
    if (!queueMessage(texts[next])) {
      m_changed.wait_for(lock, kNoClientPause, [&] { return stop.stop_requested(); });
      start = Clock::now();
      inRun = 0;
      continue;
    }
    // Texts are used in turn and wrap around.
    next = (next + 1) % texts.size();
    ++inRun;
    ++m_chatterSent;
  }
}

// Goes straight to sendNow, so no fault draws apply, but it still needs a known client address.
void RconServer::sendRaw(std::string_view datagram, bool fromForeignPort) {
  std::lock_guard lock(m_mutex);
  sendNow(std::string(datagram), fromForeignPort);
}

std::vector<ReceivedCommand> RconServer::commands() const {
  std::lock_guard lock(m_mutex);
  return m_commands;
}

std::vector<std::string> RconServer::commandTexts() const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> texts;
  for (const auto& command : m_commands) texts.push_back(command.bytes);
  return texts;
}

std::size_t RconServer::loginAttempts() const {
  std::lock_guard lock(m_mutex);
  return m_loginAttempts;
}

std::size_t RconServer::acceptedLogins() const {
  std::lock_guard lock(m_mutex);
  return m_acceptedLogins;
}

std::vector<std::uint8_t> RconServer::acknowledgements() const {
  std::lock_guard lock(m_mutex);
  return m_acknowledgements;
}

std::vector<Acknowledged> RconServer::acknowledged() const {
  std::lock_guard lock(m_mutex);
  return m_acknowledged;
}

std::size_t RconServer::givenUp() const {
  std::lock_guard lock(m_mutex);
  return m_givenUp;
}

std::size_t RconServer::unacknowledgedMessages() const {
  std::lock_guard lock(m_mutex);
  return m_unacknowledged.size();
}

// Leaves waiting messages, the chatter total and the login state as they are.
void RconServer::clearRecords() {
  std::lock_guard lock(m_mutex);
  m_commands.clear();
  m_acknowledgements.clear();
  m_acknowledged.clear();
  m_givenUp = 0;
  m_loginAttempts = m_acceptedLogins = 0;
}

// The predicate runs with m_mutex held. handleDatagram and resendDue notify after changes; the
// predicate's value at timeout is returned.
bool RconServer::waitUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, timeout, predicate);
}

bool RconServer::waitForCommands(std::size_t count, std::chrono::milliseconds timeout) const {
  return waitUntil([&] { return m_commands.size() >= count; }, timeout);
}

// The 5 ms poll timeout makes resends, held-back packets and the stop request get checked even
// when nothing arrives. The 64 KiB buffer holds any UDP datagram.
void RconServer::run(std::stop_token stop) {
  std::array<char, 65536> buffer;
  while (!stop.stop_requested()) {
    pollfd entry{m_socket, POLLIN, 0};
    if (::poll(&entry, 1, 5) > 0 && (entry.revents & POLLIN)) {
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      const ssize_t n = ::recvfrom(m_socket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                                   &fromLength);
      if (n >= 0) handleDatagram(std::string_view(buffer.data(), static_cast<std::size_t>(n)), &from, fromLength);
    }
    resendDue();
  }
}

void RconServer::handleDatagram(std::string_view datagram, const void* from, unsigned fromLength) {
  std::lock_guard lock(m_mutex);
  // The silent switch ignores everything, logins included.
  if (m_faults.silent) return;
  if (!session::hasValidChecksum(session::asBytes(datagram))) return;
  const auto type = static_cast<std::uint8_t>(datagram[7]);
  if (type == static_cast<std::uint8_t>(PacketType::Login)) {
    ++m_loginAttempts;
    const auto* sender = static_cast<const unsigned char*>(from);
    const std::vector<unsigned char> senderAddress(sender, sender + fromLength);
    // The password is compared as ANSI bytes against the whole datagram after the header.
    const bool accepted = datagram.substr(session::kHeaderSize) == platform::utf8ToAnsi(m_options.password);
    const char verdict = accepted ? 1 : 0;
    const std::string answer = session::buildPacket(PacketType::Login, std::string_view(&verdict, 1));
    if (!accepted && m_loggedIn && senderAddress != m_client) {
      // A failed login from elsewhere is answered there; the logged-in admin stays logged in.
      sendTo(answer, senderAddress);
    } else {
      // A success, or any login from the client's own address or while nobody is logged in, takes
      // the sender as the client. A failure there logs it out.
      m_client = senderAddress;
      m_loggedIn = accepted;
      // Messages not yet acknowledged go on to the client's new address after a new login.
      if (accepted) ++m_acceptedLogins;
      emit(answer);
    }
  } else if (datagram.size() >= session::kMinDatagramSize && m_loggedIn &&
             fromLength == m_client.size() && std::memcmp(from, m_client.data(), fromLength) == 0) {
    const auto sequence = static_cast<std::uint8_t>(datagram[8]);
    if (type == static_cast<std::uint8_t>(PacketType::Command)) {
      const std::string_view text = datagram.substr(session::kMinDatagramSize);
      m_commands.push_back({sequence, std::string(text), std::chrono::steady_clock::now()});
      if (m_options.log) writeLog("command " + std::to_string(sequence) + " " + std::string(text));
      answerCommand(sequence, text);
      // A message to everyone comes back to the admin as the server shows it to the players.
      if (text.starts_with(kSayToAll)) queueMessage(std::string(kAdminChatPrefix).append(text.substr(kSayToAll.size())));
    } else if (type == static_cast<std::uint8_t>(PacketType::ServerMessage)) {
      // Every acknowledgement is recorded, repeats and unknown sequences too. Only the first one
      // for a waiting message moves it to m_acknowledged, with its delay counted from the first
      // send.
      m_acknowledgements.push_back(sequence);
      const auto it = std::find_if(m_unacknowledged.begin(), m_unacknowledged.end(),
                                   [sequence](const Outgoing& o) { return o.sequence == sequence; });
      if (it != m_unacknowledged.end()) {
        const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                                it->firstSent);
        m_acknowledged.push_back({sequence, it->packet.substr(session::kMinDatagramSize), delay, it->resends});
        if (m_options.log) {
          writeLog("ack " + std::to_string(sequence) + " after " + std::to_string(delay.count() / 1000.0) + " ms" +
                   (it->resends ? ", " + std::to_string(it->resends) + " resends" : ""));
        }
        m_unacknowledged.erase(it);
      }
    }
  }
  // Wakes waitUntil callers after any datagram that got past the silent and checksum checks.
  m_changed.notify_all();
}

// E.g. a 1000-byte reply with partBytes 300 gives count = 4 and partSize = 250, so four parts of
// 250 bytes. At most 255 parts are sent, larger replies get larger parts, and partBytes 0 acts as
// 1.
void RconServer::answerCommand(std::uint8_t sequence, std::string_view text) {
  const std::string reply = replyFor(text);
  const std::size_t share = std::max<std::size_t>(1, m_options.partBytes);
  if (reply.size() <= share) {
    emit(replyPacket(sequence, reply));
    return;
  }
  const std::size_t count = std::min<std::size_t>(255, (reply.size() + share - 1) / share);
  const std::size_t partSize = (reply.size() + count - 1) / count;
  for (std::size_t index = 0; index < count; ++index) {
    const std::string_view chunk = std::string_view(reply).substr(index * partSize, partSize);
    emit(partPacket(sequence, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(index), chunk));
  }
}

// Unknown text, including a command with arguments such as "say -1 hi", gets an empty reply, which
// goes out as one packet.
std::string RconServer::replyFor(std::string_view text) const {
  const auto it = m_replies.find(text);
  return it == m_replies.end() ? std::string() : it->second;
}

// Paused while silent or logged out, with the queue kept. With maxResends 3 a message is resent
// three times, then given up when the next interval passes. A held-back packet is released here,
// so it waits at most one pass.
void RconServer::resendDue() {
  std::lock_guard lock(m_mutex);
  if (m_faults.silent || !m_loggedIn) return;
  const auto now = std::chrono::steady_clock::now();
  for (auto it = m_unacknowledged.begin(); it != m_unacknowledged.end();) {
    if (now - it->lastSent < m_options.resendInterval) {
      ++it;
      continue;
    }
    if (it->resends >= m_options.maxResends) {
      ++m_givenUp;
      if (m_options.log) writeLog("gave up " + std::to_string(it->sequence));
      it = m_unacknowledged.erase(it);
      m_changed.notify_all();
      continue;
    }
    ++it->resends;
    it->lastSent = now;
    if (m_options.log) writeLog("resent " + std::to_string(it->sequence));
    emit(it->packet);
    ++it;
  }
  if (m_heldBack) {
    sendNow(*m_heldBack, false);
    m_heldBack.reset();
  }
}

// Callers check m_options.log first, because this calls it unconditionally.
void RconServer::writeLog(const std::string& line) const { m_options.log(line); }

// Each switch takes its own draw, in order: drop, corrupt, duplicate, hold back. A held packet
// goes out once, after the next packet that is not held, or from resendDue. Foreign messages use
// sequences 200 to 249 and follow every emit that is not dropped.
void RconServer::emit(std::string packet) {
  if (m_faults.silent) return;
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  if (chance(m_random) < m_faults.dropShare) return;
  if (chance(m_random) < m_faults.corruptShare) packet[2] = static_cast<char>(packet[2] ^ 0x5A);
  const int copies = chance(m_random) < m_faults.duplicateShare ? 2 : 1;
  if (!m_heldBack && chance(m_random) < m_faults.reorderShare) {
    m_heldBack = packet;
  } else {
    for (int i = 0; i < copies; ++i) sendNow(packet, false);
    if (m_heldBack) {
      sendNow(*m_heldBack, false);
      m_heldBack.reset();
    }
  }
  if (m_faults.foreignSender) {
    sendNow(messagePacket(static_cast<std::uint8_t>(200 + m_foreignCount % 50), "FOREIGN " + std::to_string(m_foreignCount)), true);
    ++m_foreignCount;
  }
}

// Nothing goes out before a login attempt has recorded an address. Unlike sendTo, this ignores the
// silent switch.
void RconServer::sendNow(const std::string& packet, bool foreign) {
  if (m_client.empty()) return;
  ::sendto(foreign ? m_foreignSocket : m_socket, packet.data(), packet.size(), 0,
           reinterpret_cast<const sockaddr*>(m_client.data()), static_cast<socklen_t>(m_client.size()));
}

void RconServer::sendTo(const std::string& packet, const std::vector<unsigned char>& address) {
  if (m_faults.silent || address.empty()) return;
  ::sendto(m_socket, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(address.data()),
           static_cast<socklen_t>(address.size()));
}

} // namespace korvane::rcon_server
