// One console session with a game server: connection and login, command packets and their
// tickets, the network pump, ticket expiry and the network thread's loop.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "session/chat_channels.h"
#include "session/clock.h"
#include "session/debug_log.h"
#include "session/multipart.h"
#include "session/network_mutex.h"
#include "session/packet.h"
#include "session/poller.h"
#include "session/session_hooks.h"
#include "session/session_settings.h"
#include "session/session_window.h"
#include "session/transport.h"

namespace korvane::session {

class Session;

// A reply handler gets the session, the reply text (up to its first zero byte, decoded: invalid
// UTF-8 of the server as U+FFFD; a copy that stays valid for the call) and the ticket's argument.
// It returns kSessionEnded when it ended the session; the pump step then stops without touching
// the session again.
using ReplyHandler = std::function<std::int32_t(Session& session, std::string_view reply, std::int32_t argument)>;

inline constexpr std::int32_t kSessionEnded = -1;
// Ticket argument that echoes the reply to the LogView behind "> ".
inline constexpr std::int32_t kEchoReplyArgument = -2;
// Ticket send time of commands that never expire (keep-alives, script commands).
inline constexpr std::int64_t kNeverExpires = -1;
// sendCommand's result for a text longer than kMaxCommandTextBytes (nothing is sent).
inline constexpr int kCommandRefused = -1;

// A ticket: a command waiting for its reply.
struct PendingRequest {
  std::uint8_t sequence = 0;
  ReplyHandler handler;
  std::int32_t argument = 0;
  // Shown in the LogView as "[" + text + "]" when the reply arrives; empty for none. At most
  // kStatusTextUnits UTF-16 units are kept.
  std::string statusText;
  // Milliseconds of the session clock, or kNeverExpires.
  std::int64_t sendTime = 0;
};

inline constexpr std::size_t kStatusTextUnits = 255;
// A ticket older than this is dropped; kMaxExpiries + 1 drops without a matched reply end the session.
inline constexpr std::int64_t kTicketLifetimeMs = 10000;
inline constexpr int kMaxExpiries = 4;
inline constexpr std::int64_t kLoginWaitMs = 3000;
// How long the login wait sleeps between polls (the window's loginWaiting runs between them).
inline constexpr std::int64_t kLoginPollMs = 10;
inline constexpr std::int64_t kKeepAliveIntervalMs = 30000;
// Most datagrams one pump step takes in before it carries out a pending action and returns.
inline constexpr int kMaxDatagramsPerStep = 256;
// A server message is a re-send when its sequence was taken in already and is among the last this
// many sequences taken in (the server reuses a sequence only after 255 others).
inline constexpr int kResendWindow = 128;
// While a command waits for its pause, datagrams are taken in (and acknowledged) this often: a
// busy server reuses a message's sequence 256 messages later, which at 1,000 a second is 256 ms.
inline constexpr std::int64_t kCommandWaitPollMs = 1;
// Most datagrams taken in and held for a later pump step (while a command waits, or between the
// login and the end of the connect): over a second of a busy server, at most 4 MB.
inline constexpr std::size_t kMaxHeldDatagrams = 2048;

struct CurrentServer {
  std::string host;
  int port = 0;
  std::string password;
};

// Where ConnectServer was called from.
enum class ConnectOrigin : int {
  ScriptOrReconnect = -1,
  ServerManager = 0,
  QuickConnect = 1,
};

using TransportFactory = std::function<std::unique_ptr<Transport>(int module, std::string_view host, int port)>;

// All state of one session. The public operations take the NetworkMutex where the protocol needs
// it; sendCommand, addTicket and the other ticket operations expect the caller to hold it.
class Session {
 public:
  Session(SessionSettings settings, Clock& clock, SessionWindow& window);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Optional links; set before the session is used. The session does not own them.
  void setMessageHooks(MessageHooks* hooks) { m_messageHooks = hooks; }
  void setSavedServerSource(SavedServerSource* source) { m_savedServers = source; }
  void setPendingActionSource(PendingActionSource* source) { m_actions = source; }
  void setSessionLists(SessionLists* lists) { m_lists = lists; }
  // Replaces openNetworkModule (tests and benchmarks use a fake transport).
  void setTransportFactory(TransportFactory factory) { m_transportFactory = std::move(factory); }
  // Replaces the network thread's SocketPoller (tests); set before the thread starts.
  void setPoller(std::unique_ptr<Poller> poller) { m_poller = std::move(poller); }

  // --- Connection and login ---
  void setCurrentServer(CurrentServer server);
  CurrentServer currentServer() const;
  // Opens the connection, logs in and sends the first requests; always returns 0. Failure shows
  // "Could not connect!" titled "Error"; success is visible in connected().
  std::int32_t connectServer(ConnectOrigin origin);
  // Ends the session; returns kSessionEnded so that it can serve as the "#shutdown" reply handler.
  std::int32_t disconnectServer(std::int32_t ignored = 0);
  // Quit: closes the socket without a word to the server or the window; the lists stay as they are.
  void closeConnection();
  // Connects to the first saved server whose description equals this one (the Server Manager's
  // selected row); no match does nothing.
  std::int32_t connectSavedServer(std::string_view description);
  // "/c" followed by a saved server's description; args are the parameters without the program name.
  std::int32_t connectFromCommandLine(std::span<const std::string> args);

  // --- Commands and tickets (caller holds the NetworkMutex) ---
  // Sends a command packet with the next sequence number and returns that number; a text over
  // kMaxCommandTextBytes is refused with a bracketed LogView line and kCommandRefused. Commands
  // (and the login) leave at least the settings' sendPauseMs apart: a command that comes sooner
  // after the previous one waits for the rest of that time first (see pauseAfterCommand).
  int sendCommand(std::string_view utf8Text);
  // The same for a text already encoded (kick and ban go in the ANSI code page).
  int sendCommandBytes(std::string_view encodedText);
  // sendCommand and a ticket for it (send time now, or kNeverExpires when expires is false).
  int sendCommandWithTicket(std::string_view utf8Text, ReplyHandler handler, std::int32_t argument,
                            std::string_view statusText, bool expires = true);
  // Adds a ticket at the end of the list. Older tickets and open multi-part assemblies with the same
  // sequence are dropped first (not counted as expiries), so a stale ticket cannot take a later reply.
  // Wakes the network thread, whose next expiry may now come sooner.
  void addTicket(PendingRequest request);
  // Sends one datagram at once; writes "[SEND]" for the raw-socket module in debug mode.
  int sendDatagram(std::span<const std::uint8_t> datagram);
  // Waits until pauseMs have passed since the last command (none: no wait). Datagrams that arrive
  // meanwhile are taken in and server messages acknowledged at once; they are handled, in order,
  // by the next pump step, so nothing of the session changes during the wait.
  void pauseAfterCommand(std::int64_t pauseMs);

  // --- Pump, expiry and the network thread ---
  // One protocol step: takes in every datagram waiting (acknowledging server messages), handles the
  // datagrams taken in, oldest first (at most kMaxDatagramsPerStep of each), then carries out one
  // pending action when a command may go, then the keep-alive. Between the login and the end of
  // connectServer it only takes datagrams in, to be shown after "Connected to ...". Caller holds
  // the NetworkMutex.
  void pumpNetwork();
  // Drops tickets older than kTicketLifetimeMs; returns 0 when the server counts as not responding.
  std::int32_t expirePendingRequests();
  // One iteration of the network thread's work: expiry (and reconnect), pump, auto refresh.
  void networkThreadStep();
  // When the network thread has work next without a datagram or a wake-up (keep-alive, ticket
  // expiry, auto refresh, a queued action once a command may go, held datagrams), in milliseconds
  // of the clock; -1 when it has none (not connected). Caller holds the NetworkMutex.
  std::int64_t nextDueTime();
  // The network thread's body until stop is requested: networkThreadStep, then a wait on the
  // socket and the poller's wake-up until nextDueTime. A stop request wakes it, ends a login wait
  // at once and skips a pending reconnect.
  void networkThread(std::stop_token stop);
  // Any thread: the network thread looks at its work again at once (a queued action, a new
  // ticket, a changed connection). Nothing when called from the network thread itself.
  void wakeNetworkThread();
  // Starts networkThread on a std::jthread; destroying or stopping the jthread ends it. The
  // jthread must end before the session is destroyed.
  std::jthread startNetworkThread();

  NetworkMutex& networkMutex() { return m_networkMutex; }

  // --- State (read with the NetworkMutex held where it changes under it) ---
  bool connected() const { return m_connected.load(); }
  std::uint8_t sequenceCounter() const { return m_sequence; }
  int expiryCount() const { return m_expiryCount; }
  std::vector<PendingRequest> pendingRequests() const {
    std::lock_guard lock(m_networkMutex);
    return m_tickets;
  }
  std::size_t openAssemblies() const {
    std::lock_guard lock(m_networkMutex);
    return m_assembler.openAssemblies();
  }
  const std::string& serverDescription() const { return m_serverDescription; }
  const std::string& spyDescription() const { return m_spyDescription; }
  bool savedServer() const { return m_saved; }
  const std::string& triggerHost() const { return m_triggerHost; }
  int triggerPort() const { return m_triggerPort; }
  const std::string& lastServerMessage() const { return m_lastServerMessage; }
  const ChatChannelTable& chatChannels() const { return m_channels; }
  const SessionSettings& settings() const { return m_settings; }
  Clock& clock() { return m_clock; }
  SessionWindow& window() { return m_window; }
  // Changes with every login and every disconnect; a handler can tell that its session is gone.
  std::uint64_t generation() const { return m_generation.load(); }

 private:
  bool debugEnabled() const { return m_settings.debugMode != 0; }
  bool logsDatagrams() const;
  bool openAndLogin();
  void closeSession();
  void handleDatagram(std::span<const std::uint8_t> datagram);
  void handlePart(std::span<const std::uint8_t> datagram);
  // The two ways server text comes in; both take the raw bytes up to the first zero byte. Nothing of
  // the session is touched after a handler ended it.
  void handleReply(std::uint8_t sequence, std::string_view bytes);
  void handleServerMessage(std::uint8_t sequence, std::string_view bytes);
  void showChatLine(std::string_view line, const MessageClass& cls);
  // Whether a command may leave now without waiting for the pause after the previous one.
  bool commandMayGo();
  // Waits for what is left of the pause after the previous command, and notes a command now.
  void waitForCommandPause();
  // Whether datagrams are taken in: from the login reply until the session ends.
  bool takesInDatagrams() const { return m_loggedIn && m_transport != nullptr; }
  // Receives one waiting datagram into m_packetBuffer and acknowledges it when it is a server
  // message. Returns its length, or 0 when there is nothing to handle (dropped, or a re-send).
  std::size_t takeIn();
  // Takes in what waits (at most kMaxDatagramsPerStep) and holds it for handling.
  void holdWaiting();
  // False when the server message with this sequence is a re-send of one already taken in.
  bool takeMessageSequence(std::uint8_t sequence);
  void keepAlive();
  void runAutoRefresh();

  SessionSettings m_settings;
  Clock& m_clock;
  SessionWindow& m_window;
  DebugLog m_debugLog;
  ChatChannelTable m_channels;
  MessageHooks* m_messageHooks = nullptr;
  SavedServerSource* m_savedServers = nullptr;
  PendingActionSource* m_actions = nullptr;
  SessionLists* m_lists = nullptr;
  TransportFactory m_transportFactory;
  std::unique_ptr<Poller> m_poller;
  std::atomic<std::thread::id> m_networkThreadId{};

  mutable NetworkMutex m_networkMutex;
  CurrentServer m_server;
  std::unique_ptr<Transport> m_transport;
  std::atomic<bool> m_connected{false};
  // From the accepted login until the session ends; m_connected follows at the end of connectServer.
  bool m_loggedIn = false;
  // Set when the network thread is asked to stop.
  std::atomic<bool> m_stopping{false};
  std::atomic<std::uint64_t> m_generation{0};
  std::uint8_t m_sequence = 0;
  int m_expiryCount = 0;
  std::vector<PendingRequest> m_tickets;
  MultipartAssembler m_assembler;

  int m_versionSequence = -1;
  bool m_versionShown = false;
  int m_maxpingSequence = -1;
  bool m_maxpingShown = false;

  std::string m_serverDescription;
  std::string m_spyDescription;
  bool m_saved = false;
  std::string m_triggerHost;
  int m_triggerPort = 0;
  std::int64_t m_lastRefresh = 0;
  std::int64_t m_keepAliveTime = 0;
  // When the last command (or login) left; none before the first.
  bool m_commandSent = false;
  std::int64_t m_lastCommandTime = 0;

  std::string m_lastServerMessage;
  // Server messages taken in this session: the latest sequence (-1 before the first) and, for the
  // kResendWindow sequences up to it, whether each was taken in.
  int m_latestMessage = -1;
  std::array<bool, 256> m_messageSeen{};

  // Datagrams are received here, then copied into m_held.
  std::array<std::uint8_t, kPacketBufferSize> m_packetBuffer{};
  // Datagrams taken in (server messages acknowledged) and not yet handled, oldest first.
  std::deque<std::vector<std::uint8_t>> m_held;
};

// The reply handler of "maxping " + value: does nothing, returns 0.
std::int32_t ignoreReply(Session& session, std::string_view reply, std::int32_t argument);

} // namespace korvane::session
