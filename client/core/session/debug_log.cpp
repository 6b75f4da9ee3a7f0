// "debug.log" entries.
#include "session/debug_log.h"

#include "session/local_time.h"
#include "session/packet.h"

namespace korvane::session {

std::string debugLogEntry(std::string_view tag, const LocalDateTime& date, std::string_view payload) {
  std::string entry;
  // The 40 extra bytes cover the fixed text around the tag and payload: " (" is 2, the date is 19
  // when the year has four digits, ") : " is 4 and the two CRLFs are 4, so 29 of them are used.
  entry.reserve(tag.size() + payload.size() + 40);
  entry += tag;
  entry += " (";
  // Each date field is zero-padded by formatDate, so entries sort by time as text for years of
  // four digits.
  entry += formatDate("%yyyy-%mm-%ddT%hh:%ii:%ss", date);
  entry += ") : ";
  entry += payload;
  entry += "\r\n\r\n";
  return entry;
}

DebugLog::DebugLog(std::filesystem::path path, Clock& clock, LogLineSink report)
    : m_path(std::move(path)), m_clock(clock), m_file(std::move(report)) {}

void DebugLog::writeSend(std::span<const std::uint8_t> datagram) { writeEntry("[SEND]", hexBytes(datagram)); }

void DebugLog::writeReceive(std::span<const std::uint8_t> datagram) { writeEntry("[RECV]", hexBytes(datagram)); }

void DebugLog::writeTicketExpired(std::uint8_t sequence) {
  // The sequence byte is written as one hexadecimal pair, so sequence 7 gives the payload "07".
  writeEntry("[TCKTEXPIRED]", hexBytes(std::span<const std::uint8_t>(&sequence, 1)));
}

void DebugLog::writeDropped(std::string_view reason, std::span<const std::uint8_t> datagram) {
  std::string payload(reason);
  // For an empty datagram the reason is written alone, with no " : " after it.
  if (!datagram.empty()) {
    payload += " : ";
    payload += hexBytes(datagram);
  }
  writeEntry("[DROPPED]", payload);
}

// The clock is read when the entry is written, not when the datagram was handled. The append
// result is ignored because LogFileAppender reports the first failure of each path itself.
void DebugLog::writeEntry(std::string_view tag, std::string_view payload) {
  (void)m_file.append(m_path.string(), debugLogEntry(tag, m_clock.localNow(), payload));
}

} // namespace korvane::session
