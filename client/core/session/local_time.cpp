// Date pattern formatting.
#include "session/local_time.h"

#include <cstdio>

namespace korvane::session {

namespace {

void appendPadded(std::string& out, int value, int width) {
  char buffer[16];
  // "%0*d" pads to at least `width` digits and never cuts a longer value, so a year of 12345 with
  // width 4 stays "12345".
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  out += buffer;
}

} // namespace

std::string formatDate(std::string_view pattern, const LocalDateTime& date) {
  struct Token {
    std::string_view text;
    int LocalDateTime::*field;
    int width;
    int modulo;
  };
  // Order matters: "%yyyy" has to come before "%yy". Otherwise "%yyyy" would match as "%yy"
  // followed by the literal text "yy".
  static constexpr Token kTokens[] = {
      {"%yyyy", &LocalDateTime::year, 4, 0},  {"%yy", &LocalDateTime::year, 2, 100},
      {"%mm", &LocalDateTime::month, 2, 0},   {"%dd", &LocalDateTime::day, 2, 0},
      {"%hh", &LocalDateTime::hour, 2, 0},    {"%ii", &LocalDateTime::minute, 2, 0},
      {"%ss", &LocalDateTime::second, 2, 0},
  };
  std::string out;
  out.reserve(pattern.size() + 8);
  std::size_t i = 0;
  while (i < pattern.size()) {
    bool matched = false;
    if (pattern[i] == '%') {
      for (const Token& token : kTokens) {
        if (pattern.substr(i, token.text.size()) == token.text) {
          int value = date.*(token.field);
          // Only "%yy" has a modulo, so it keeps the last two digits: a year field of 1234 gives
          // 34, and 1205 gives 5, padded to "05".
          if (token.modulo) value %= token.modulo;
          appendPadded(out, value, token.width);
          i += token.text.size();
          matched = true;
          break;
        }
      }
    }
    // Any character that starts no token is copied one at a time, so an unknown "%x" or a lone
    // trailing '%' stays as written.
    if (!matched) out += pattern[i++];
  }
  return out;
}

} // namespace korvane::session
