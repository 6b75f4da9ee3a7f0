// Session: connection and login, commands and tickets, expiry and the network thread.
#include "session/session.h"

#include <algorithm>
#include <mutex>

#include "platform/text_encoding.h"
#include "platform/thread_start.h"

namespace korvane::session {

namespace {

constexpr std::string_view kTitle = "Korvane";
constexpr std::string_view kNotResponding = "[Server is not responding. Please reconnect.]";
// 1020 is kMaxCommandTextBytes, which is 1024 minus 4.
constexpr std::string_view kCommandTooLong = "[Command not sent: it is longer than 1020 bytes.]";
// Status fields 0 to 3 are cleared whenever the session ends.
constexpr int kStatusFieldCount = 4;

// Keeps at most kStatusTextUnits UTF-16 units, never splitting a surrogate pair.
std::string limitStatusText(std::string_view text) {
  // A UTF-8 byte count is never smaller than the UTF-16 unit count, so text within the limit in
  // bytes is within it in units, and no conversion is needed.
  if (text.size() <= kStatusTextUnits) return std::string(text);
  std::u16string wide = platform::utf8ToUtf16(text);
  if (wide.size() <= kStatusTextUnits) return std::string(text);
  std::size_t keep = kStatusTextUnits;
  // If the last unit kept would be a high surrogate, its pair would be split. With a limit of 100
  // and a high surrogate at index 99, only 99 units are kept.
  if (wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF) --keep;
  wide.resize(keep);
  return platform::utf16ToUtf8(wide);
}

} // namespace

// A reply handler that ignores the reply and returns 0.
std::int32_t ignoreReply(Session&, std::string_view, std::int32_t) { return 0; }

// The debug log reports its one-time file failure as a line in the window's log. The transport
// factory defaults to openNetworkModule and the poller to a SocketPoller.
Session::Session(SessionSettings settings, Clock& clock, SessionWindow& window)
    : m_settings(std::move(settings)),
      m_clock(clock),
      m_window(window),
      m_debugLog(m_settings.debugLogPath, clock, [this](std::string_view line) { m_window.addLogLine(line); }),
      m_channels(initChatChannels()),
      m_transportFactory(openNetworkModule),
      m_poller(std::make_unique<SocketPoller>()) {}

Session::~Session() = default;

void Session::setCurrentServer(CurrentServer server) {
  // m_server is written and read only under the NetworkMutex. openAndLogin reads it while the lock
  // is held.
  std::lock_guard lock(m_networkMutex);
  m_server = std::move(server);
}

CurrentServer Session::currentServer() const {
  std::lock_guard lock(m_networkMutex);
  return m_server;
}

bool Session::logsDatagrams() const {
  // Datagrams are logged only when debug mode is on and the open transport itself asks for the
  // debug log.
  return debugEnabled() && m_transport && m_transport->writesDebugLog();
}

// --- Connection and login ---

std::int32_t Session::connectServer(ConnectOrigin origin) {
  bool hadConnection = false;
  bool loggedIn = false;
  std::uint64_t generation = 0;
  CurrentServer server;
  {
    std::lock_guard lock(m_networkMutex);
    // An open transport or a connected flag means an earlier session exists, and it is closed
    // before the new login.
    if (m_transport || m_connected) {
      closeSession();
      hadConnection = true;
    }
    // The copy of the server, taken under the lock, is what the window calls below use after the
    // lock is released.
    server = m_server;
    loggedIn = openAndLogin();
    // The generation after the login is remembered so that a close or another login in the
    // meantime can be noticed below.
    generation = m_generation.load();
  }
  // The network thread takes datagrams in from now on, while the window is set up.
  if (loggedIn) wakeNetworkThread();
  // The window is updated outside the NetworkMutex, so a window call that waits on another thread
  // does not hold up the network thread.
  if (hadConnection) {
    m_window.setConnectionControls(false);
    m_window.setTitle(kTitle);
    for (int field = 0; field < kStatusFieldCount; ++field) m_window.setStatusField(field, "");
  }
  if (!loggedIn) {
    m_window.showMessageBox("Could not connect!", "Error");
    return 0;
  }

  const std::string endpoint = server.host + ":" + std::to_string(server.port);
  m_window.clearChat();
  m_window.addLogLine("Connected to " + endpoint);
  m_window.setTitle(server.host + " : " + std::to_string(server.port) + " | Korvane");
  m_window.setStatusField(0, "Host: " + server.host + " : " + std::to_string(server.port));
  m_window.setConnectionControls(true);
  // A script connect or a reconnect closes no window.
  if (origin == ConnectOrigin::QuickConnect) {
    m_window.enableMainWindow(true);
    m_window.closeWindow(kQuickConnectWindow);
  } else if (origin == ConnectOrigin::ServerManager) {
    m_window.enableMainWindow(true);
    m_window.closeWindow(kServerManagerWindow);
  }
  {
    // The session may have been ended by another thread meanwhile; then it stays ended.
    std::lock_guard lock(m_networkMutex);
    // A changed generation means closeSession or another login ran in between. m_connected then
    // stays false and no connect script runs.
    if (m_generation.load() != generation || !m_transport) return 0;
    m_connected = true;
  }
  wakeNetworkThread();
  m_window.runConnectScript();
  return 0;
}

// With the NetworkMutex held: opens the module, logs in and sends the first requests.
bool Session::openAndLogin() {
  // When the factory returns nullptr, the login fails before anything is reset or sent.
  m_transport = m_transportFactory(m_settings.networkModule, m_server.host, m_server.port);
  if (!m_transport) return false;
  if (m_settings.autoRefreshEnable) m_lastRefresh = m_clock.nowMs();
  // Sequences start again at 0 for each login, and the expiry count and held datagrams start
  // empty.
  m_sequence = 0;
  m_expiryCount = 0;
  m_loggedIn = false;
  m_held.clear();

  const std::string login = buildLoginPacket(platform::utf8ToAnsi(m_server.password));
  // The login is subject to the same send pause as a command, and it counts as a sent command for
  // the next pause.
  waitForCommandPause();
  m_transport->send(asBytes(login));

  // Only a type-0x00 reply from the server counts; anything else is ignored until the time is up.
  const std::int64_t start = m_clock.nowMs();
  int verdict = -1;
  while (verdict < 0) {
    // A reply that is waiting when the time is up still counts; the poll comes after this check.
    // A stop request ends the wait as if the time were up.
    const bool timeUp = m_clock.nowMs() - start >= kLoginWaitMs || m_stopping;
    if (m_transport->poll() > 0) {
      const ReceiveResult received = m_transport->receive(m_packetBuffer);
      // Datagrams that are too short, not from the server, or longer than the buffer are skipped.
      // The wait ends with failure only once the time is up.
      if (received.length < static_cast<int>(kMinDatagramSize) || !received.fromServer ||
          received.length > static_cast<int>(kPacketBufferSize)) {
        if (timeUp) verdict = 0;
        continue;
      }
      const std::span<const std::uint8_t> datagram(m_packetBuffer.data(), static_cast<std::size_t>(received.length));
      // Byte 7 is the type. Only a correctly checksummed datagram of the Login type decides the
      // login.
      if (!hasValidChecksum(datagram) || datagram[7] != static_cast<std::uint8_t>(PacketType::Login)) {
        if (timeUp) verdict = 0;
        continue;
      }
      // Byte 8 set to 0x01 accepts the login, and any other value refuses it.
      verdict = datagram[8] == 0x01 ? 1 : 0;
    } else if (timeUp) {
      verdict = 0;
    } else {
      // The window is notified on every idle round, and each round sleeps kLoginPollMs.
      m_window.loginWaiting();
      m_clock.sleepMs(kLoginPollMs);
    }
  }
  if (verdict == 0) {
    // After a failed login no transport is left open, which is what the callers test.
    m_transport.reset();
    return false;
  }

  // Each successful login bumps the generation, which connectServer compares with the value it
  // took.
  ++m_generation;
  m_loggedIn = true;
  m_saved = false;
  if (m_savedServers) {
    // The first saved server with the same host and port supplies both descriptions.
    for (const SavedServer& saved : m_savedServers->savedServers()) {
      if (saved.host == m_server.host && saved.port == m_server.port) {
        m_serverDescription = saved.description;
        m_spyDescription = saved.description;
        m_saved = true;
        break;
      }
    }
  }
  m_triggerHost = m_server.host;
  m_triggerPort = m_server.port;
  // -1 means no server message has been seen yet in this session.
  m_latestMessage = -1;
  m_messageSeen = {};
  m_assembler.clear();

  // "version" and "maxping" go without a ticket. Only their sequences are kept, so their replies
  // can be recognised.
  m_versionSequence = sendCommand("version");
  m_versionShown = false;
  m_maxpingSequence = sendCommand("maxping");
  m_maxpingShown = false;
  if (m_lists) {
    m_lists->requestPlayers(*this, 1);
    m_lists->requestMissions(*this);
  } else {
    // Without a list handler the requests still get tickets, so an unanswered request counts
    // toward expiry.
    sendCommandWithTicket("players", nullptr, 1, "");
    sendCommandWithTicket("missions", nullptr, 0, "Received missions.");
  }
  // The keep-alive timer starts after the first requests have been sent.
  m_keepAliveTime = m_clock.nowMs();
  return true;
}

// With the NetworkMutex held: everything of the session but the window.
void Session::closeSession() {
  m_connected = false;
  m_loggedIn = false;
  m_transport.reset();
  m_held.clear();
  m_tickets.clear();
  m_assembler.clear();
  // The generation bump keeps a connectServer that is in flight from marking the session
  // connected.
  ++m_generation;
  if (m_lists) m_lists->clearLists();
  // The wake makes the network thread recompute its wait, which without a transport polls no
  // socket.
  wakeNetworkThread();
}

std::int32_t Session::disconnectServer(std::int32_t) {
  {
    std::lock_guard lock(m_networkMutex);
    closeSession();
  }
  m_window.setConnectionControls(false);
  m_window.setTitle(kTitle);
  for (int field = 0; field < kStatusFieldCount; ++field) m_window.setStatusField(field, "");
  return kSessionEnded;
}

// Unlike closeSession, this keeps tickets, partial replies, the generation and the lists, and it
// does not wake the network thread.
void Session::closeConnection() {
  std::lock_guard lock(m_networkMutex);
  m_connected = false;
  m_loggedIn = false;
  m_transport.reset();
  m_held.clear();
}

std::int32_t Session::connectSavedServer(std::string_view description) {
  // An unknown description or a missing saved-server list does nothing. The result is 0 in every
  // case.
  if (!m_savedServers) return 0;
  for (const SavedServer& saved : m_savedServers->savedServers()) {
    if (saved.description == description) {
      setCurrentServer({saved.host, saved.port, saved.password});
      connectServer(ConnectOrigin::ServerManager);
      return 0;
    }
  }
  return 0;
}

std::int32_t Session::connectFromCommandLine(std::span<const std::string> args) {
  // Only "/c" is recognised. Without a second argument, the empty description is searched for.
  if (args.empty() || args[0] != "/c" || !m_savedServers) return 0;
  const std::string description = args.size() > 1 ? args[1] : std::string();
  for (const SavedServer& saved : m_savedServers->savedServers()) {
    if (saved.description == description) {
      setCurrentServer({saved.host, saved.port, saved.password});
      connectServer(ConnectOrigin::QuickConnect);
      return 0;
    }
  }
  return 0;
}

// --- Commands and tickets ---

int Session::sendDatagram(std::span<const std::uint8_t> datagram) {
  // Without a transport nothing is logged or sent, and 0 is returned.
  if (!m_transport) return 0;
  if (logsDatagrams()) m_debugLog.writeSend(datagram);
  return m_transport->send(datagram);
}

bool Session::commandMayGo() {
  // A command may go before any command has been sent, or once the pause has passed. With a 500 ms
  // pause and the last command at 1000, the next may go from 1500.
  return !m_commandSent || m_clock.nowMs() - m_lastCommandTime >= m_settings.sendPauseMs;
}

void Session::waitForCommandPause() {
  pauseAfterCommand(m_settings.sendPauseMs);
  m_commandSent = true;
  // The send time is taken after the wait, so each pause is measured from the previous send.
  m_lastCommandTime = m_clock.nowMs();
}

void Session::pauseAfterCommand(std::int64_t pauseMs) {
  // The first command after start has nothing to wait for.
  if (!m_commandSent) return;
  const std::int64_t end = m_lastCommandTime + pauseMs;
  for (;;) {
    const std::int64_t left = end - m_clock.nowMs();
    // A stopping program sends what is left without its pauses.
    if (left <= 0 || m_stopping) return;
    if (takesInDatagrams()) holdWaiting();
    // Sleeps are capped at kCommandWaitPollMs, so a stop request is noticed within one step.
    m_clock.sleepMs(std::min(left, kCommandWaitPollMs));
  }
}

int Session::sendCommand(std::string_view utf8Text) { return sendCommandBytes(utf8Text); }

int Session::sendCommandBytes(std::string_view encodedText) {
  // An oversized command is refused before the pause and uses no sequence number.
  if (encodedText.size() > kMaxCommandTextBytes) {
    m_window.addLogLine(kCommandTooLong);
    return kCommandRefused;
  }
  waitForCommandPause();
  // The number is taken before the increment. m_sequence is 8-bit, so 255 is followed by 0.
  const std::uint8_t sequence = m_sequence;
  const std::string packet = buildCommandPacket(sequence, encodedText);
  // The sequence advances even when the send fails or there is no transport.
  sendDatagram(asBytes(packet));
  ++m_sequence;
  return sequence;
}

int Session::sendCommandWithTicket(std::string_view utf8Text, ReplyHandler handler, std::int32_t argument,
                                   std::string_view statusText, bool expires) {
  const int sequence = sendCommand(utf8Text);
  // A refused command gets no ticket.
  if (sequence == kCommandRefused) return sequence;
  PendingRequest request;
  request.sequence = static_cast<std::uint8_t>(sequence);
  request.handler = std::move(handler);
  request.argument = argument;
  request.statusText = std::string(statusText);
  // A non-expiring ticket carries kNeverExpires, which the expiry loop and nextDueTime skip.
  request.sendTime = expires ? m_clock.nowMs() : kNeverExpires;
  addTicket(std::move(request));
  return sequence;
}

void Session::addTicket(PendingRequest request) {
  const std::uint8_t sequence = request.sequence;
  // After the sequence numbers wrap, an older ticket and partial reply with the same number are
  // removed, so old parts cannot join the new reply.
  std::erase_if(m_tickets, [sequence](const PendingRequest& t) { return t.sequence == sequence; });
  m_assembler.discard(sequence);
  // The status text is limited once, when the ticket is added.
  request.statusText = limitStatusText(request.statusText);
  m_tickets.push_back(std::move(request));
  wakeNetworkThread();
}

// --- Expiry and the network thread ---

std::int32_t Session::expirePendingRequests() {
  std::lock_guard lock(m_networkMutex);
  const std::int64_t now = m_clock.nowMs();
  for (auto it = m_tickets.begin(); it != m_tickets.end();) {
    // A ticket expires only when it is strictly older than kTicketLifetimeMs, which is why
    // nextDueTime adds 1.
    if (it->sendTime != kNeverExpires && now - it->sendTime > kTicketLifetimeMs) {
      if (debugEnabled()) m_debugLog.writeTicketExpired(it->sequence);
      it = m_tickets.erase(it);
      // Expiries accumulate across calls until a login resets the count or the limit below is
      // passed.
      ++m_expiryCount;
    } else {
      ++it;
    }
  }
  // Passing kMaxExpiries resets the count and returns 0, which the network thread treats as a
  // server that stopped answering.
  if (m_expiryCount > kMaxExpiries) {
    m_expiryCount = 0;
    return 0;
  }
  return 1;
}

void Session::networkThreadStep() {
  // The expiry check takes the mutex itself and releases it, so the disconnect and reconnect run
  // without it held across their window calls.
  if (expirePendingRequests() == 0) {
    m_window.addLogLine(kNotResponding);
    disconnectServer();
    if (m_settings.reConnect != 0 && !m_stopping) {
      m_window.enableMainWindow(false);
      if (m_settings.reConnectDelay > 0) {
        m_window.addLogLine("[Reconnecting in " + std::to_string(m_settings.reConnectDelay) + " seconds...]");
      } else {
        m_window.addLogLine("[Reconnecting...]");
      }
      // reConnectDelay is in seconds, so a delay of 5 sleeps 5000 ms.
      m_clock.sleepMs(static_cast<std::int64_t>(m_settings.reConnectDelay) * 1000);
      m_window.enableMainWindow(true);
      // A stop during the delay skips the reconnect.
      if (!m_stopping) connectServer(ConnectOrigin::ScriptOrReconnect);
    }
  }
  std::lock_guard lock(m_networkMutex);
  pumpNetwork();
  runAutoRefresh();
}

void Session::runAutoRefresh() {
  if (m_settings.autoRefreshEnable == 0 || !m_connected) return;
  const std::int64_t now = m_clock.nowMs();
  // A refresh runs only when strictly more than autoRefreshTime seconds have passed since the last
  // one.
  if (now <= m_lastRefresh + static_cast<std::int64_t>(m_settings.autoRefreshTime) * 1000) return;
  // A players request is queued only if none is queued already.
  if (m_actions && !m_actions->playersRequestQueued()) m_actions->queuePlayersRequest();
  pumpNetwork();
  // The refresh time is the moment the check was made, taken before the pump.
  m_lastRefresh = now;
}

std::int64_t Session::nextDueTime() {
  // -1 means wait without a time limit.
  if (!m_connected) return -1;
  // Held datagrams make the next step due at once, which gives a timeout of 0.
  if (!m_held.empty()) return m_clock.nowMs();
  std::int64_t due = m_keepAliveTime + kKeepAliveIntervalMs + 1;
  for (const PendingRequest& ticket : m_tickets) {
    // The +1 matches the strict comparison in expirePendingRequests, so the wake comes when the
    // ticket can actually expire.
    if (ticket.sendTime != kNeverExpires) due = std::min(due, ticket.sendTime + kTicketLifetimeMs + 1);
  }
  if (m_settings.autoRefreshEnable != 0) {
    due = std::min(due, m_lastRefresh + static_cast<std::int64_t>(m_settings.autoRefreshTime) * 1000 + 1);
  }
  if (m_actions && m_actions->hasAction()) {
    // A pending action becomes due when the send pause ends, or at once if no command has been
    // sent.
    due = std::min(due, m_commandSent ? m_lastCommandTime + m_settings.sendPauseMs : m_clock.nowMs());
  }
  return due;
}

void Session::networkThread(std::stop_token stop) {
  // The stop callback sets m_stopping and wakes the poller, so a running wait or pause ends.
  m_stopping = false;
  m_networkThreadId = std::this_thread::get_id();
  const std::stop_callback stopping(stop, [this] {
    m_stopping = true;
    m_poller->wake();
  });
  while (!stop.stop_requested()) {
    networkThreadStep();
    int socket = -1;
    std::int64_t timeout = -1;
    {
      std::lock_guard lock(m_networkMutex);
      // The socket is polled only when the held queue has room. Otherwise -1 is passed, so the
      // wait ends only on a wake or the due time.
      if (takesInDatagrams() && m_held.size() < kMaxHeldDatagrams) socket = m_transport->descriptor();
      const std::int64_t due = nextDueTime();
      // A due time already past gives a timeout of 0.
      if (due >= 0) timeout = std::max<std::int64_t>(0, due - m_clock.nowMs());
    }
    // A stop that came during the step ends the loop before it blocks. A later stop is caught by
    // the callback's wake().
    if (stop.stop_requested()) break;
    m_poller->wait(socket, timeout);
  }
  // Once the thread has ended, a wake from any thread goes to the poller again.
  m_networkThreadId = std::thread::id();
}

void Session::wakeNetworkThread() {
  // The network thread never wakes itself. It computes its next wait after each step anyway.
  if (std::this_thread::get_id() != m_networkThreadId.load()) m_poller->wake();
}

std::jthread Session::startNetworkThread() {
  return std::jthread([this](std::stop_token stop) {
    // threadStarted runs on the new thread before the loop.
    platform::threadStarted();
    networkThread(stop);
  });
}

} // namespace korvane::session
