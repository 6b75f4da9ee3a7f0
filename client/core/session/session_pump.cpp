// Session: the network pump (replies, multi-part replies, server messages, keep-alive).
#include "session/session.h"

#include <algorithm>

#include "session/local_time.h"
#include "session/server_text.h"

namespace korvane::session {

namespace {

// The reply or message text: from the given offset up to the first zero byte.
std::string_view textUpToZero(std::string_view bytes) {
  const std::size_t zero = bytes.find('\0');
  return zero == std::string_view::npos ? bytes : bytes.substr(0, zero);
}

std::string_view asText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string withoutLineBreaks(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

} // namespace

void Session::pumpNetwork() {
  if (!takesInDatagrams()) return;
  // Everything that waits first, so that acknowledgements leave at once and no burst outgrows the
  // socket's buffer; bounded, so that a flood cannot keep the lock from the other threads.
  holdWaiting();
  // Between the login and the end of connectServer: shown once the window is set up.
  if (!m_connected) return;
  const std::uint64_t generation = m_generation.load();
  const auto ended = [&] { return m_generation.load() != generation || !m_connected || !m_transport; };

  for (int handled = 0; handled < kMaxDatagramsPerStep && !m_held.empty(); ++handled) {
    // Handlers may pump again (a script inside a handler): this one is out of the queue by then.
    const std::vector<std::uint8_t> datagram = std::move(m_held.front());
    m_held.pop_front();
    handleDatagram(datagram);
    if (ended()) return;
  }
  if (m_actions && commandMayGo()) {
    m_actions->runOne(*this);
    if (ended()) return;
  }
  keepAlive();
}

std::size_t Session::takeIn() {
  const ReceiveResult received = m_transport->receive(m_packetBuffer);
  if (received.length <= 0) return 0;
  const auto length = static_cast<std::size_t>(received.length);
  const std::span<const std::uint8_t> datagram(m_packetBuffer.data(), std::min(length, kPacketBufferSize));
  const char* dropReason = nullptr;
  if (length > kPacketBufferSize) {
    dropReason = "longer than 2048 bytes";
  } else if (!received.fromServer) {
    dropReason = "foreign sender";
  } else if (length < kMinDatagramSize) {
    dropReason = "too short";
  } else if (!hasValidChecksum(datagram)) {
    dropReason = "bad checksum";
  }
  if (dropReason) {
    if (debugEnabled()) m_debugLog.writeDropped(dropReason, datagram);
    return 0;
  }
  if (logsDatagrams()) m_debugLog.writeReceive(datagram);

  if (datagram[7] == static_cast<std::uint8_t>(PacketType::ServerMessage)) {
    const std::uint8_t sequence = datagram[8];
    sendDatagram(asBytes(buildAcknowledgement(sequence)));
    // A message the server re-sends because our acknowledgement was lost is shown only once.
    if (!takeMessageSequence(sequence)) return 0;
  }
  return length;
}

void Session::holdWaiting() {
  for (int taken = 0; taken < kMaxDatagramsPerStep && m_held.size() < kMaxHeldDatagrams && m_transport->poll() > 0;
       ++taken) {
    const std::size_t length = takeIn();
    if (length > 0) m_held.emplace_back(m_packetBuffer.begin(), m_packetBuffer.begin() + static_cast<long>(length));
  }
}

// A datagram that passed the checks (at least 9 bytes, "BE", valid checksum, from the server) and
// was taken in.
void Session::handleDatagram(std::span<const std::uint8_t> datagram) {
  const std::uint8_t type = datagram[7];
  const std::uint8_t sequence = datagram[8];
  // Reply and message texts end at the end of the datagram or at the first zero byte.
  const std::string_view body = textUpToZero(asText(datagram.subspan(kMinDatagramSize)));

  if (type == static_cast<std::uint8_t>(PacketType::Command)) {
    const bool part = datagram.size() > 10 && datagram[9] == 0 && datagram[10] > 0;
    if (part) {
      handlePart(datagram);
    } else {
      handleReply(sequence, body);
    }
    return;
  }
  // A server message (acknowledged when it was taken in), or a datagram of another type shown as one.
  handleServerMessage(sequence, body);
}

bool Session::takeMessageSequence(std::uint8_t sequence) {
  if (m_latestMessage < 0) {
    m_latestMessage = sequence;
    m_messageSeen[sequence] = true;
    return true;
  }
  const int ahead = (sequence - m_latestMessage) & 0xFF;
  if (ahead == 0) return false;
  if (ahead <= 256 - kResendWindow) {
    // A newer message. Those skipped over may still come (reordered); they have not been seen in
    // this round of the sequence.
    for (int k = 1; k < ahead; ++k) m_messageSeen[(m_latestMessage + k) & 0xFF] = false;
    m_latestMessage = sequence;
    m_messageSeen[sequence] = true;
    return true;
  }
  // One of the kResendWindow - 1 sequences before the latest: new only when it came late.
  if (m_messageSeen[sequence]) return false;
  m_messageSeen[sequence] = true;
  return true;
}

void Session::handlePart(std::span<const std::uint8_t> datagram) {
  const std::uint8_t sequence = datagram[8];
  if (datagram.size() < kPartHeaderSize) {
    if (debugEnabled()) m_debugLog.writeDropped("short part", datagram);
    return;
  }
  const auto ticket = std::find_if(m_tickets.begin(), m_tickets.end(),
                                   [sequence](const PendingRequest& t) { return t.sequence == sequence; });
  if (ticket != m_tickets.end() && ticket->sendTime != kNeverExpires) ticket->sendTime = m_clock.nowMs();

  const auto result = m_assembler.addPart(sequence, datagram[10], datagram[11], asText(datagram.subspan(kPartHeaderSize)));
  if (result.outcome == MultipartAssembler::Outcome::Dropped && debugEnabled()) {
    m_debugLog.writeDropped("unexpected part", datagram);
  }
  if (result.outcome == MultipartAssembler::Outcome::Completed) handleReply(sequence, textUpToZero(result.text));
}

void Session::handleReply(std::uint8_t sequence, std::string_view bytes) {
  // Server text is decoded here and in handleServerMessage, once: everything after sees valid UTF-8.
  std::string decoded;
  const std::string_view text = decodedText(bytes, decoded);
  const auto it = std::find_if(m_tickets.begin(), m_tickets.end(),
                               [sequence](const PendingRequest& t) { return t.sequence == sequence; });
  if (it != m_tickets.end()) {
    PendingRequest ticket = std::move(*it);
    m_tickets.erase(it);
    m_expiryCount = 0;
    if (!ticket.statusText.empty()) m_window.addLogLine("[" + ticket.statusText + "]");
    if (ticket.argument == kEchoReplyArgument) m_window.addLogLine("> " + std::string(text));
    if (ticket.handler) {
      const std::uint64_t generation = m_generation.load();
      const std::int32_t result = ticket.handler(*this, text, ticket.argument);
      // After the handler ended the session nothing of it may be touched.
      if (result == kSessionEnded || m_generation.load() != generation || !m_connected) return;
    }
  }
  if (sequence == m_versionSequence && !m_versionShown) {
    m_window.addLogLine("Version: " + std::string(text));
    m_versionShown = true;
  } else if (sequence == m_maxpingSequence && !m_maxpingShown) {
    m_window.addLogLine("MaxPing: " + std::string(text));
    m_maxpingShown = true;
  }
}

void Session::handleServerMessage(std::uint8_t, std::string_view bytes) {
  std::string decoded;
  std::string_view text = decodedText(bytes, decoded);
  m_lastServerMessage.assign(text);
  const MessageClass cls = classifyServerMessage(text, m_channels);
  const LineKind kind = cls.chat ? LineKind::Chat : LineKind::Log;
  // A chat line loses its line breaks before it is shown, written to the Spy log and offered to triggers.
  std::string chatLine;
  if (cls.chat) {
    chatLine = withoutLineBreaks(text);
    text = chatLine;
    showChatLine(text, cls);
  } else {
    // Kept on one line, so that a server cannot forge a line of its own in the view.
    m_window.addLogLine("(" + formatDate("%yyyy-%mm-%dd | %hh:%ii:%ss", m_clock.localNow()) + ") : " + singleLine(text));
  }
  if (!m_messageHooks) return;
  if (m_saved) m_messageHooks->writeSpyLog(text, kind);
  m_messageHooks->offerToTriggers(text, kind);
}

void Session::showChatLine(std::string_view line, const MessageClass& cls) {
  m_window.appendChatLine(line, chatBackColour(cls, m_channels), chatForeColour(cls, m_channels));
}

// Without the pause of commands: a keep-alive is never held back.
void Session::keepAlive() {
  const std::int64_t now = m_clock.nowMs();
  if (now - m_keepAliveTime <= kKeepAliveIntervalMs) return;
  const std::uint8_t sequence = m_sequence++;
  sendDatagram(asBytes(buildCommandPacket(sequence, {})));
  PendingRequest ticket;
  ticket.sequence = sequence;
  ticket.sendTime = kNeverExpires;
  addTicket(std::move(ticket));
  m_keepAliveTime = now;
}

} // namespace korvane::session
