// Server text: invalid UTF-8 repaired, lines kept whole for log files, and what views show.
#include <gtest/gtest.h>

#include "session/server_text.h"

namespace korvane::session {
namespace {

// The UTF-8 bytes of U+FFFD, which replaces whatever a function rejects.
#define FFFD "\xEF\xBF\xBD"
#define RLO "\xE2\x80\xAE"  // U+202E right-to-left override
#define LRI "\xE2\x81\xA6"  // U+2066 left-to-right isolate
#define PDI "\xE2\x81\xA9"  // U+2069 pop directional isolate

// One input with the expected results of validUtf8, singleLine and shownText, checked together.
struct Case {
  const char* name;
  std::string text;
  std::string valid;   // validUtf8
  std::string line;    // singleLine
  std::string shown;   // shownText
};

TEST(ServerText, RepairLinesAndShownText) {
  const Case cases[] = {
      {"plain text passes unchanged", "Peter: hello\tthere", "Peter: hello\tthere", "Peter: hello\tthere",
       "Peter: hello\tthere"},
      {"valid multi-byte text passes unchanged", "Zo\xC3\xAB \xF0\x9F\x98\x80", "Zo\xC3\xAB \xF0\x9F\x98\x80",
       "Zo\xC3\xAB \xF0\x9F\x98\x80", "Zo\xC3\xAB \xF0\x9F\x98\x80"},
      {"a stray byte", "Bad\xFFName", "Bad" FFFD "Name", "Bad" FFFD "Name", "Bad" FFFD "Name"},
      {"a cut sequence at the end", "end \xC3", "end " FFFD, "end " FFFD, "end " FFFD},
      {"an overlong form and a surrogate", "a\xC0\xAF" "b\xED\xA0\x80", "a" FFFD FFFD "b" FFFD FFFD FFFD,
       "a" FFFD FFFD "b" FFFD FFFD FFFD, "a" FFFD FFFD "b" FFFD FFFD FFFD},
      {"CR and LF: blanks in a line, LF kept and CR LF made LF in a view", "a\r\nb\rc\nd", "a\r\nb\rc\nd",
       "a  b c d", "a\nb" FFFD "c\nd"},
      {"ESC and the other C0 controls", "x\x1B[31my\x01\x7F", "x\x1B[31my\x01\x7F", "x" FFFD "[31my" FFFD "\x7F",
       "x" FFFD "[31my" FFFD "\x7F"},
      {"bidi overrides and isolates only in views", "Bad" RLO "txt.exe " LRI "x" PDI,
       "Bad" RLO "txt.exe " LRI "x" PDI, "Bad" RLO "txt.exe " LRI "x" PDI, "Bad" FFFD "txt.exe " FFFD "x" FFFD},
      {"the ends of both ranges and their neighbours", "\xE2\x80\xA9\xE2\x80\xAA\xE2\x80\xAE\xE2\x80\xAF"
                                                        "\xE2\x81\xA5\xE2\x81\xA6\xE2\x81\xA9\xE2\x81\xAA",
       "\xE2\x80\xA9\xE2\x80\xAA\xE2\x80\xAE\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xA6\xE2\x81\xA9\xE2\x81\xAA",
       "\xE2\x80\xA9\xE2\x80\xAA\xE2\x80\xAE\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xA6\xE2\x81\xA9\xE2\x81\xAA",
       "\xE2\x80\xA9" FFFD FFFD "\xE2\x80\xAF\xE2\x81\xA5" FFFD FFFD "\xE2\x81\xAA"},
      {"a zero byte", std::string("a\0b", 3), std::string("a\0b", 3), "a" FFFD "b", "a" FFFD "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validUtf8(c.text), c.valid);
    // isValidUtf8 is true exactly when repairing leaves the text unchanged.
    EXPECT_EQ(isValidUtf8(c.text), c.valid == c.text);
    // singleLine turns CR and LF into blanks, zero and the other C0 controls into U+FFFD, and
    // keeps bidi controls.
    EXPECT_EQ(singleLine(c.text), c.line);
    // shownText keeps LF, turns CR LF into LF and a lone CR into U+FFFD, and also replaces the
    // bidi overrides and isolates.
    EXPECT_EQ(shownText(c.text), c.shown);
    // Declared inside the loop so it lives through the comparison of what decodedText returns.
    std::string storage;
    EXPECT_EQ(decodedText(c.text, storage), c.valid);
  }
}

} // namespace
} // namespace korvane::session
