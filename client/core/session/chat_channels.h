// The eight chat channels and the sorting of server messages into chat lines and log lines.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "session/session_window.h"

namespace korvane::session {

struct ChatChannel {
  std::string name;
  Rgb back;
  Rgb fore;
};

inline constexpr std::size_t kChatChannelCount = 8;
using ChatChannelTable = std::array<ChatChannel, kChatChannelCount>;

// "Global", "Side", "Command", "Group", "Vehicle", "Direct", "Player", "System" with their colours,
// in the order in which a message is tested.
ChatChannelTable initChatChannels();

struct MessageClass {
  bool chat = false;
  // Index into the table; valid when chat is true.
  std::size_t channel = 0;
  // True when the line was taken as a console admin's line ("RCon admin #"): white marker.
  bool adminLine = false;
};

// Test A: the text before the first blank is "(" + name + ")". Test B: the line begins with
// "RCon admin #" and its second ":"-separated field, leading blanks removed, begins with
// "(" + name + ")" or "(To". The first channel for which either holds wins; otherwise a log line.
MessageClass classifyServerMessage(std::string_view line, const ChatChannelTable& channels);

// Marker colours of a chat line: the channel's colours for test A, white on black for test B.
Rgb chatBackColour(const MessageClass& cls, const ChatChannelTable& channels);
Rgb chatForeColour(const MessageClass& cls, const ChatChannelTable& channels);

} // namespace korvane::session
