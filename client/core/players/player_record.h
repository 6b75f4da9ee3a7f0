// One record of the players database and the texts made from it: the cache's cut values, the
// case folding of a search, and what "Copy" puts on the clipboard.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::players {

// A cached value keeps at most this many UTF-16 units, the size of the cache's fixed text fields.
inline constexpr std::size_t kRecordFieldUnits = 255;

// Columns of the table PLAYERS and of the DatabaseView, in this order.
enum class RecordColumn { Name = 0, Guid = 1, Ip = 2, Server = 3, Date = 4 };
inline constexpr std::size_t kRecordColumns = 5;

// A player seen on a server; DATE ("%yyyy-%mm-%ddT%hh:%ii", local time) is the last sighting.
struct PlayerRecord {
  std::string name;
  std::string guid;
  std::string ip;
  std::string server;  // host + ":" + port
  std::string date;

  const std::string &field(RecordColumn column) const;
  // NAME, GUID, IP, SERVER, DATE: a DatabaseView row.
  std::vector<std::string> columns() const;

  bool operator==(const PlayerRecord &) const = default;
};

// The longest prefix of `utf8` that fits in `units` UTF-16 units, never splitting a character.
// An invalid byte counts as one unit (it reads as U+FFFD).
std::string cutToUtf16Units(std::string_view utf8, std::size_t units = kRecordFieldUnits);

// `utf8` in small letters (full Unicode case mapping), appended to `out`; invalid bytes are kept.
void appendLowerCase(std::string_view utf8, std::string &out);
std::string lowerCase(std::string_view utf8);

// The clipboard text of a DatabaseView row (NAME, GUID, IP, SERVER, DATE): 0 the five columns joined
// by CR LF, 1 the name, 2 the GUID, 3 the IP, any other value the server. Missing columns read "".
std::string copyPlayerRecord(const std::vector<std::string> &row, int what);

} // namespace korvane::players
