// Parsers of the list replies.
#include "lists/reply_parsers.h"

#include "session/local_time.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace korvane::lists {

// Two line feeds, the title, the column line and 46 dashes; parseBanLines cuts every copy of this
// out before splitting lines.
const std::string kIpBansHeader =
    "\n\nIP Bans:\n[#] [IP Address] [Minutes left] [Reason]\n" + std::string(46, '-');

namespace {

constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::string_view kBanExpiryPattern = "%dd.%mm.%yyyy - %hh:%ii";

// The text after the first `count` UTF-8 characters; empty when the text is shorter.
std::string_view dropChars(std::string_view text, std::size_t count) {
  // Each step passes one lead byte and then any continuation bytes (top bits 10). Example: "aéb"
  // with count 2 passes "a" (pos 1), then the two bytes of "é" (pos 3), leaving "b".
  std::size_t pos = 0;
  for (std::size_t seen = 0; seen < count; ++seen) {
    // The text ran out before `count` characters were passed, so nothing remains.
    if (pos >= text.size()) return {};
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
  return text.substr(pos);
}

// The first `count` UTF-8 characters of the text; all of it when it is shorter.
std::string_view firstChars(std::string_view text, std::size_t count) {
  // Keeps what dropChars would drop: for "aéb" and 2, 4 bytes minus the 1 remaining byte gives
  // "aé", so a multi-byte character is never split.
  return text.substr(0, text.size() - dropChars(text, count).size());
}

// Walks the blank-separated fields of one line.
class FieldReader {
public:
  explicit FieldReader(std::string_view line) : m_line(line) {}

  // Only spaces separate fields, so a tab stays inside a field; at the end of the line this
  // returns an empty view, which readNumber turns into 0.
  std::string_view next() {
    skipBlanks();
    const std::size_t start = m_pos;
    while (m_pos < m_line.size() && m_line[m_pos] != ' ') ++m_pos;
    return m_line.substr(start, m_pos - start);
  }

  // The rest keeps its inner blanks, so a player name or reason with spaces stays whole.
  std::string_view rest() {
    skipBlanks();
    return m_line.substr(m_pos);
  }

private:
  void skipBlanks() {
    while (m_pos < m_line.size() && m_line[m_pos] == ' ') ++m_pos;
  }

  std::string_view m_line;
  std::size_t m_pos = 0;
};

// Calls `each` for every line-feed-separated piece; the last piece is passed only when `withLast`.
template <typename Each>
void forEachPiece(std::string_view text, bool withLast, Each each) {
  std::size_t start = 0;
  // Each piece excludes its line feed. Example: "a\nb\nc" gives "a" and "b", and "c" only with
  // withLast; for "a\n" the last piece is empty.
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
    each(text.substr(start, lf - start));
    start = lf + 1;
  }
  if (withLast) each(text.substr(start));
}

} // namespace

std::int32_t readNumber(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  // kLimit is 2^31, one more than the largest int32, which is exactly the magnitude of the most
  // negative int32.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    // Digits stop counting once the value reaches kLimit, so the int64 can never overflow however
    // many digits follow.
    if (value < kLimit) value = value * 10 + (text[pos] - '0');
  }
  // Example: "-99999999999" clamps to -2147483648, "99999999999" to 2147483647, and "+12abc" gives
  // 12.
  if (negative) value = -std::min(value, kLimit);
  else value = std::min(value, kLimit - 1);
  return static_cast<std::int32_t>(value);
}

std::vector<PlayerEntry> parsePlayerLines(std::string_view reply) {
  std::vector<PlayerEntry> players;
  // withLast is false, so the closing total line, which has no line feed, is never parsed as a
  // player.
  forEachPiece(dropChars(reply, kPlayersHeaderChars), false, [&](std::string_view line) {
    FieldReader fields(line);
    PlayerEntry entry;
    entry.number = readNumber(fields.next());
    const std::string_view address = fields.next();
    const std::size_t colon = address.find(':');
    entry.ip = std::string(address.substr(0, colon));
    if (colon != std::string_view::npos) entry.port = readNumber(address.substr(colon + 1));
    entry.ping = readNumber(fields.next());
    entry.guid = std::string(firstChars(fields.next(), kGuidLength));
    entry.name = std::string(fields.rest());
    players.push_back(std::move(entry));
  });
  return players;
}

std::vector<BanEntry> parseBanLines(std::string_view reply, const session::LocalDateTime &now) {
  // Copied into a string because the IP bans header is erased from it in place.
  std::string text(dropChars(reply, kBansHeaderChars));
  for (std::size_t at = text.find(kIpBansHeader); at != std::string::npos;
       at = text.find(kIpBansHeader, at)) {
    text.erase(at, kIpBansHeader.size());
  }
  // The added line feed lets the last ban line, which may lack one, be parsed with withLast false;
  // blank lines, such as an empty final piece, are skipped below.
  text += '\n';
  std::vector<BanEntry> bans;
  forEachPiece(text, false, [&](std::string_view line) {
    if (line.empty()) return;
    FieldReader fields(line);
    BanEntry entry;
    entry.number = readNumber(fields.next());
    entry.guidOrIp = std::string(fields.next());
    const std::string_view minutes = fields.next();
    if (minutes == "perm") {
      entry.expiry = "permanently";
    } else {
      // A minutes field that is not a number reads as 0, so that ban shows an expiry of now.
      entry.expiry = session::formatDate(kBanExpiryPattern, addMinutes(now, readNumber(minutes)));
    }
    entry.reason = std::string(fields.rest());
    bans.push_back(std::move(entry));
  });
  return bans;
}

session::LocalDateTime addMinutes(const session::LocalDateTime &date, std::int32_t minutes) {
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_hour = date.hour;
  tm.tm_min = date.minute;
  tm.tm_sec = date.second;
  // -1 lets mktime decide whether daylight saving applies to the given local time.
  tm.tm_isdst = -1;
  const std::time_t start = std::mktime(&tm);
  // When the local time cannot be converted, the date is returned unchanged; the same holds when
  // localtime_r fails below.
  if (start == static_cast<std::time_t>(-1)) return date;
  // Minutes are widened to time_t before multiplying; 90 minutes adds 5400 seconds.
  const std::time_t end = start + static_cast<std::time_t>(minutes) * kSecondsPerMinute;
  if (localtime_r(&end, &tm) == nullptr) return date;
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::vector<std::string> parseMissionLines(std::string_view reply) {
  std::vector<std::string> missions;
  // The header is counted in bytes here, so a reply shorter than it gives no rows.
  if (reply.size() < kMissionsHeaderBytes) return missions;
  forEachPiece(reply.substr(kMissionsHeaderBytes), true,
               [&](std::string_view piece) { missions.emplace_back(piece); });
  return missions;
}

std::vector<AdminEntry> parseAdminLines(std::string_view reply) {
  std::vector<AdminEntry> admins;
  if (reply.size() < kAdminsHeaderBytes) return admins;
  forEachPiece(reply.substr(kAdminsHeaderBytes), true, [&](std::string_view piece) {
    // The address field lies between the first and the second blank.
    std::string_view field;
    // A piece with no blank leaves the field empty, giving an empty ip and an empty port.
    if (const std::size_t first = piece.find(' '); first != std::string_view::npos) {
      field = piece.substr(first + 1);
      field = field.substr(0, field.find(' '));
    }
    const std::size_t colon = field.find(':');
    AdminEntry entry;
    entry.ip = std::string(field.substr(0, colon));
    if (colon != std::string_view::npos) {
      const std::string_view port = field.substr(colon + 1);
      entry.port = std::string(port.substr(0, port.find(':')));
    }
    admins.push_back(std::move(entry));
  });
  return admins;
}

std::string missionNameFromFile(std::string_view file) {
  // Without a dot, rfind gives npos and the whole text is kept; "a.b.pbo" gives "a.b".
  return std::string(file.substr(0, file.rfind('.')));
}

} // namespace korvane::lists
