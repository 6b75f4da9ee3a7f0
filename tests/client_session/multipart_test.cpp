// Multi-part replies through the pump: stored by index, completed when every part is there.
#include <gtest/gtest.h>

#include "session_test_support.h"

namespace korvane::session {
namespace {

using testing::Harness;
using testing::partDatagram;

// One part as the test feeds it: the total count and the index it claims, and its bytes.
struct Arrival {
  std::uint8_t count;
  std::uint8_t index;
  std::string share;
};

// Each case feeds its parts in the given order as the reply to one "bans" command. It then checks
// whether the handler was called once and whether an assembly is left open.
TEST(MultipartReplies, AssemblyTable) {
  struct Case {
    const char* name;
    std::vector<Arrival> parts;
    // The reply the handler sees, or nothing when it must not be called.
    std::optional<std::string> reply;
  };
  // The first arrival fixes the count, and each index keeps its first share. Later duplicates,
  // indices not below the count, and parts with another count are dropped. A zero byte cuts the
  // joined text, so "ab\0cd" + "ef" gives "ab".
  const Case cases[] = {
      {"in order", {{3, 0, "aaa"}, {3, 1, "bbb"}, {3, 2, "cc"}}, "aaabbbcc"},
      {"last part first", {{3, 2, "cc"}, {3, 0, "aaa"}, {3, 1, "bbb"}}, "aaabbbcc"},
      {"middle part last", {{3, 0, "aaa"}, {3, 2, "cc"}, {3, 1, "bbb"}}, "aaabbbcc"},
      {"duplicate part dropped", {{3, 0, "aaa"}, {3, 0, "XXX"}, {3, 1, "bbb"}, {3, 2, "cc"}}, "aaabbbcc"},
      {"one part completes at once", {{1, 0, "whole"}}, "whole"},
      {"missing part", {{3, 0, "aaa"}, {3, 2, "cc"}}, std::nullopt},
      {"index beyond the count dropped", {{2, 0, "aa"}, {2, 5, "zz"}, {2, 1, "bb"}}, "aabb"},
      {"changed count dropped", {{2, 0, "aa"}, {3, 1, "zz"}, {2, 1, "bb"}}, "aabb"},
      {"zero byte ends the text", {{2, 0, std::string("ab\0cd", 5)}, {2, 1, "ef"}}, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.connect();
    std::vector<std::string> replies;
    {
      std::lock_guard lock(h.session.networkMutex());
      h.session.sendCommandWithTicket(
          "bans",
          [&replies](Session&, std::string_view reply, std::int32_t) {
            replies.emplace_back(reply);
            return 0;
          },
          0, "");
    }
    // The counter has moved past the command's sequence, so one less is that sequence, taken as a
    // byte; a counter of 0 gives 255.
    const auto sequence = static_cast<std::uint8_t>(h.session.sequenceCounter() - 1);
    for (const Arrival& part : c.parts) {
      h.net->push(partDatagram(sequence, part.count, part.index, part.share));
      h.pump();
    }
    if (c.reply) {
      ASSERT_EQ(replies.size(), 1u);
      EXPECT_EQ(replies[0], *c.reply);
      // A completed reply leaves no assembly open; a missing part keeps the one assembly waiting.
      EXPECT_EQ(h.session.openAssemblies(), 0u);
    } else {
      EXPECT_TRUE(replies.empty());
      EXPECT_EQ(h.session.openAssemblies(), 1u);
    }
  }
}

TEST(MultipartReplies, ShortPartIsDropped) {
  Harness h;
  h.connect();
  // Byte 9 = 0 and byte 10 > 0 mark a part, but there is no index byte.
  std::string shortPart = buildPacket(PacketType::Command, std::string("\x05\x00\x02", 3));
  h.net->push(shortPart);
  h.pump();
  EXPECT_EQ(h.session.openAssemblies(), 0u);
  EXPECT_TRUE(h.eventsWith("log:").empty());
}

// Four parts arrive 9000 ms apart, 36000 ms in all. The handler is still called once and
// expiryCount stays 0, so no part arrived at an expired ticket.
TEST(MultipartReplies, EveryPartRefreshesTheTicket) {
  Harness h;
  h.connect();
  int calls = 0;
  {
    std::lock_guard lock(h.session.networkMutex());
    h.session.sendCommandWithTicket("players", [&calls](Session&, std::string_view, std::int32_t) { return ++calls, 0; },
                                    0, "");
  }
  const auto sequence = static_cast<std::uint8_t>(h.session.sequenceCounter() - 1);
  for (std::uint8_t index = 0; index < 3; ++index) {
    h.clock.advance(9000);
    EXPECT_EQ(h.session.expirePendingRequests(), 1);
    h.net->push(partDatagram(sequence, 4, index, "x"));
    h.pump();
  }
  h.clock.advance(9000);
  EXPECT_EQ(h.session.expirePendingRequests(), 1);
  h.net->push(partDatagram(sequence, 4, 3, "x"));
  h.pump();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(h.session.expiryCount(), 0);
}

// A keep-alive that falls due while a reply is assembled goes out at the end of the step, once,
// after the parts that step took in.
TEST(MultipartReplies, KeepAliveDueDuringAnAssemblyGoesOutAfterTheStepsParts) {
  Harness h;
  h.connect();
  {
    std::lock_guard lock(h.session.networkMutex());
    h.session.sendCommandWithTicket("bans", nullptr, 0, "");
  }
  const auto sequence = static_cast<std::uint8_t>(h.session.sequenceCounter() - 1);
  // Cleared so that only what this step sends is counted.
  h.net->sent.clear();
  // One millisecond past the keep-alive interval, so the keep-alive falls due in the coming step.
  h.clock.advance(kKeepAliveIntervalMs + 1);
  h.net->push(partDatagram(sequence, 3, 0, "a"));
  h.net->push(partDatagram(sequence, 3, 2, "c"));
  h.pump();
  EXPECT_EQ(h.session.openAssemblies(), 1u);
  ASSERT_EQ(h.net->sent.size(), 1u);
  // The keep-alive is an empty command on the next sequence.
  EXPECT_EQ(h.net->sent[0], buildCommandPacket(static_cast<std::uint8_t>(sequence + 1), ""));
  h.net->push(partDatagram(sequence, 3, 1, "b"));
  h.pump();
  EXPECT_EQ(h.session.openAssemblies(), 0u);
  // The step that completes the reply sends nothing more, so the keep-alive went out once.
  EXPECT_EQ(h.net->sent.size(), 1u);
}

// An assembly left on sequence 0 is dropped when a new ticket takes that sequence, so the stale
// part cannot join the new reply.
TEST(MultipartReplies, NewCommandOnTheSequenceDiscardsAnOldAssembly) {
  Harness h;
  h.connect();
  h.net->push(partDatagram(0, 2, 0, "stale"));
  h.pump();
  EXPECT_EQ(h.session.openAssemblies(), 1u);
  std::string reply;
  {
    std::lock_guard lock(h.session.networkMutex());
    PendingRequest ticket;
    ticket.sequence = 0;
    ticket.handler = [&reply](Session&, std::string_view text, std::int32_t) { return reply = text, 0; };
    h.session.addTicket(std::move(ticket));
  }
  EXPECT_EQ(h.session.openAssemblies(), 0u);
  h.net->push(partDatagram(0, 2, 1, "new"));
  h.pump();
  // Only one of the two parts is in, so the handler has not run yet.
  EXPECT_EQ(reply, "");
  h.net->push(partDatagram(0, 2, 0, "fresh "));
  h.pump();
  // Index order, not arrival order, sets the text.
  EXPECT_EQ(reply, "fresh new");
}

// An assembly on sequence 9, which has no ticket waiting for it, is still cleared by
// disconnectServer.
TEST(MultipartReplies, DisconnectDiscardsOpenAssemblies) {
  Harness h;
  h.connect();
  h.net->push(partDatagram(9, 3, 0, "a"));
  h.pump();
  EXPECT_EQ(h.session.openAssemblies(), 1u);
  h.session.disconnectServer();
  EXPECT_EQ(h.session.openAssemblies(), 0u);
}

} // namespace
} // namespace korvane::session
