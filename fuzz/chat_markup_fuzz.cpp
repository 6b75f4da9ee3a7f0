// The chat and markup helpers on one text each: the sorting of a server message into a chat line of a
// channel or a log line, the repair of server text and what lines, files and views get of it, and
// the kit's text markup. Each result is checked against the property it promises.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "kit/markup.h"
#include "session/chat_channels.h"
#include "session/server_text.h"

namespace korvane::fuzz {
namespace {

// Prints the broken property to stderr and then aborts, so the fuzzer records the input as a crash
// that carries the property's text.
void require(bool holds, const char *what) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

// Looks for three-byte UTF-8 sequences whose lead byte is 0xE2 and whose next two bytes fall in
// the ranges tested below; any one of them counts as a direction control.
bool hasBidiControl(std::string_view text) {
  // The bound i + 3 <= size keeps i + 2 in range; a two-byte text makes no iteration, so a
  // sequence cut short at the end is never matched.
  for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) != 0xE2) continue;
    const auto second = static_cast<unsigned char>(text[i + 1]), third = static_cast<unsigned char>(text[i + 2]);
    if ((second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9)) return true;
  }
  return false;
}

// No C0 control except TAB, and LF when `lineFeeds`.
bool controlsOnly(std::string_view text, bool lineFeeds) {
  for (const char c : text) {
    // The cast makes bytes 0x80 and above, such as UTF-8 lead and continuation bytes, compare as
    // large values, so they pass and only bytes below 0x20 are judged.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && !(lineFeeds && c == '\n')) return false;
  }
  return true;
}

// Each of the three repairs is checked for valid output, for the controls it may keep, and for
// giving the same result when it is applied again.
void checkServerText(std::string_view text) {
  const std::string valid = session::validUtf8(text);
  require(session::isValidUtf8(valid), "validUtf8 gives valid UTF-8");
  require(!session::isValidUtf8(text) || valid == text, "valid text passes unchanged");
  require(session::validUtf8(valid) == valid, "repair is done once");

  const std::string line = session::singleLine(text);
  // Here lineFeeds is false, so even an LF fails the check.
  require(session::isValidUtf8(line) && controlsOnly(line, false), "a log line is one line without controls");
  require(session::singleLine(line) == line, "singleLine is idempotent");

  const std::string shown = session::shownText(text);
  // A view may keep LF but no direction control.
  require(session::isValidUtf8(shown) && controlsOnly(shown, true) && !hasBidiControl(shown),
          "a view gets valid text without controls or direction overrides");
  require(session::shownText(shown) == shown, "shownText is idempotent");
}

void checkChat(std::string_view text) {
  // The table is static, so it is built once for the whole fuzzing process and shared by every
  // input.
  static const session::ChatChannelTable channels = session::initChatChannels();
  const session::MessageClass cls = session::classifyServerMessage(text, channels);
  // A log line has no channel, so there is nothing further to check.
  if (!cls.chat) return;
  require(cls.channel < channels.size(), "a chat line has a channel of the table");
  // The equality holds in both directions: the prefix makes an admin line, and no other text does.
  require(cls.adminLine == text.starts_with("RCon admin #"), "only a console admin's line is an admin line");
  (void)session::chatBackColour(cls, channels);
  (void)session::chatForeColour(cls, channels);
}

// The parse, the read-back and both label forms are compared on one text.
void checkMarkup(std::string_view text) {
  const kit::KitText parsed = kit::parseKitText(text);
  require(text.find(parsed.text) != std::string_view::npos, "the parsed text is part of the kit text");
  require(!parsed.colour || text.starts_with("\\c"), "a colour comes only from a leading colour code");
  require(kit::plainKitText(text) == parsed.text, "read-back text is the parsed text");
  std::string unescaped;
  const std::string label = kit::controlLabel(text);
  // Undoes the doubling: "a&&b" becomes "a&b", while a lone or trailing & fails the check at once.
  for (std::size_t i = 0; i < label.size(); ++i) {
    unescaped += label[i];
    if (label[i] == '&') {
      require(i + 1 < label.size() && label[i + 1] == '&', "every & of a label is doubled");
      ++i;
    }
  }
  require(unescaped == parsed.text, "a control label is the text with & doubled");
  const std::string menu = kit::menuLabel(text);
  // A '$' may change the menu label, so that case is only run and not compared.
  if (parsed.text.find('$') == std::string::npos) require(menu == label, "without $ a menu label is a control label");
}

} // namespace
} // namespace korvane::fuzz

// Every input goes through all three groups of checks, and 0 is returned because a failure aborts
// instead.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  korvane::fuzz::checkServerText(text);
  korvane::fuzz::checkChat(text);
  korvane::fuzz::checkMarkup(text);
  return 0;
}
