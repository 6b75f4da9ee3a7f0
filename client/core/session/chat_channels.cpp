// Chat channel table and server-message classification.
#include "session/chat_channels.h"

namespace korvane::session {

namespace {

constexpr std::string_view kAdminPrefix = "RCon admin #";

// The second ":"-separated field of the line with its leading blanks removed ("" when there is none).
std::string_view secondField(std::string_view line) {
  // Example: "RCon admin #1: (Side) hi" gives "(Side) hi". With a third field, as in "a: b :c",
  // only "b " is kept.
  const std::size_t first = line.find(':');
  if (first == std::string_view::npos) return {};
  std::string_view rest = line.substr(first + 1);
  const std::size_t second = rest.find(':');
  if (second != std::string_view::npos) rest = rest.substr(0, second);
  const std::size_t start = rest.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view{} : rest.substr(start);
}

bool isTagged(std::string_view text, std::string_view name) {
  // Checks only the prefix "(" + name + ")"; the size test keeps the indexing in range. "(Side)"
  // passes for "Side", and so does "(Side)x".
  return text.size() >= name.size() + 2 && text.front() == '(' && text.substr(1, name.size()) == name &&
         text[name.size() + 1] == ')';
}

} // namespace

ChatChannelTable initChatChannels() {
  return {{
      {"Global", {254, 229, 177}, {0, 0, 0}},
      {"Side", {251, 211, 69}, {0, 0, 0}},
      {"Command", {127, 254, 254}, {0, 0, 0}},
      {"Group", {165, 254, 216}, {0, 0, 0}},
      {"Vehicle", {0, 203, 254}, {0, 0, 0}},
      {"Direct", {241, 241, 241}, {0, 0, 0}},
      {"Player", {204, 178, 255}, {0, 0, 0}},
      {"System", {178, 178, 178}, {0, 0, 0}},
  }};
}

MessageClass classifyServerMessage(std::string_view line, const ChatChannelTable& channels) {
  const std::size_t blank = line.find(' ');
  // Without a blank, the first word is empty and test A cannot hold.
  const std::string_view firstWord = blank == std::string_view::npos ? std::string_view{} : line.substr(0, blank);
  const bool adminLine = line.starts_with(kAdminPrefix);
  const std::string_view field = adminLine ? secondField(line) : std::string_view{};
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const std::string_view name = channels[i].name;
    // Test A needs the whole first word to be the tag.
    if (blank != std::string_view::npos && firstWord.size() == name.size() + 2 && isTagged(firstWord, name)) {
      return {true, i, false};
    }
    // A "(To" field matches on the first channel tested, so such admin lines always get channel
    // index 0.
    if (adminLine && (isTagged(field, name) || field.starts_with("(To"))) return {true, i, true};
  }
  // A default MessageClass has chat false, meaning a log line.
  return {};
}

Rgb chatBackColour(const MessageClass& cls, const ChatChannelTable& channels) {
  // Admin lines get a white background whatever their channel index.
  return cls.adminLine ? Rgb{255, 255, 255} : channels[cls.channel].back;
}

Rgb chatForeColour(const MessageClass& cls, const ChatChannelTable& channels) {
  // Admin lines get black text; other lines get the channel's fore colour.
  return cls.adminLine ? Rgb{0, 0, 0} : channels[cls.channel].fore;
}

} // namespace korvane::session
