// "debug.log": datagrams sent and received by the raw-socket module and expired tickets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "session/clock.h"
#include "session/log_file.h"

namespace korvane::session {

// Each entry: tag, "(", date "%yyyy-%mm-%ddT%hh:%ii:%ss", ") : ", the payload, CRLF, CRLF.
// The file is opened in append mode per entry, as a LogFileAppender does (owner only, no symbolic
// link); a file that cannot be opened is reported once to `report` and then skipped silently.
// Callers decide whether an entry is written ("DebugMode" and the network module).
class DebugLog {
 public:
  DebugLog(std::filesystem::path path, Clock& clock, LogLineSink report = {});

  void writeSend(std::span<const std::uint8_t> datagram);
  void writeReceive(std::span<const std::uint8_t> datagram);
  void writeTicketExpired(std::uint8_t sequence);
  // A received datagram that was not taken: foreign sender, bad checksum, too short or too long.
  // Only the first kPacketBufferSize bytes of an oversized datagram are known and written.
  void writeDropped(std::string_view reason, std::span<const std::uint8_t> datagram);

  const std::filesystem::path& path() const { return m_path; }

 private:
  void writeEntry(std::string_view tag, std::string_view payload);

  std::filesystem::path m_path;
  Clock& m_clock;
  LogFileAppender m_file;
};

// The entry text without the file, for tests and the dropped-datagram line.
std::string debugLogEntry(std::string_view tag, const LocalDateTime& date, std::string_view payload);

} // namespace korvane::session
