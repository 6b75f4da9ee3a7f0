// Sorting server messages into chat lines by channel and log lines.
#include <gtest/gtest.h>

#include "session/chat_channels.h"

namespace korvane::session {
namespace {

// Compares every table entry with the listed order of eight names and expects black text for each;
// only the backgrounds of Side (1) and Vehicle (4) are checked here.
TEST(ChatChannels, TableOrderAndColours) {
  const ChatChannelTable table = initChatChannels();
  const char* names[] = {"Global", "Side", "Command", "Group", "Vehicle", "Direct", "Player", "System"};
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].name, names[i]);
    EXPECT_EQ(table[i].fore, (Rgb{0, 0, 0}));
  }
  EXPECT_EQ(table[1].back, (Rgb{251, 211, 69}));
  EXPECT_EQ(table[4].back, (Rgb{0, 203, 254}));
}

TEST(ChatChannels, ClassifiesMessages) {
  const ChatChannelTable table = initChatChannels();
  struct Case {
    const char* line;
    bool chat;
    std::size_t channel;
    bool admin;
  };
  // A chat line needs the exact, case-sensitive tag as its whole first word, followed by a blank.
  // An "RCon admin #n:" prefix makes an admin line, and its tag may follow the colon with or
  // without a blank. Lines of other shapes, including the empty one, are not chat.
  const Case cases[] = {
      {"(Side) Peter: hello", true, 1, false},
      {"(Side)Peter: hello", false, 0, false},
      {"(Vehicle) Anna: go", true, 4, false},
      {"(System) restart soon", true, 7, false},
      {"(Side)", false, 0, false},                   // no blank: test A never passes
      {"(Sidekick) x", false, 0, false},             // the whole first word must be the tag
      {"(side) lower case", false, 0, false},
      {"RCon admin #1: (Global) hi", true, 0, true},
      {"RCon admin #0: (Side) careful", true, 1, true},
      {"RCon admin #1: (To Peter) psst", true, 0, true},  // "(To" is taken for the first channel tested
      {"RCon admin #1:(Group)no blank", true, 3, true},
      {"RCon admin #1 (127.0.0.1:2306) logged in", false, 0, false},
      {"Player #3 Peter (1.2.3.4:2304) connected", false, 0, false},
      {"", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const MessageClass cls = classifyServerMessage(c.line, table);
    EXPECT_EQ(cls.chat, c.chat);
    // For non-chat lines only the chat flag is compared; their channel and admin fields are left
    // unchecked.
    if (!c.chat) continue;
    EXPECT_EQ(cls.channel, c.channel);
    EXPECT_EQ(cls.adminLine, c.admin);
    // Admin lines are expected on white whatever their channel, other chat lines on their
    // channel's background; "(Side) Peter" gets table[1].back.
    EXPECT_EQ(chatBackColour(cls, table), c.admin ? (Rgb{255, 255, 255}) : table[c.channel].back);
  }
}

} // namespace
} // namespace korvane::session
