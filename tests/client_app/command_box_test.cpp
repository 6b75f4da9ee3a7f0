// The command box's Return, typed one line after another into one box.
#include "app/command_box.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvane::app {
namespace {

using lists::ActionCode;
using lists::PendingAction;

PendingAction console(std::string text) { return lists::consoleCommandAction(std::move(text)); }
PendingAction chat(std::string text) { return {.code = ActionCode::SayToAll, .consoleText = std::move(text)}; }

struct Case {
  const char *typed;
  CommandBoxOutcome expected;
};

TEST(CommandBox, ReturnActsOnTheTypedTextAndListsNewEntries) {
  const std::vector<Case> cases = {
      {"", {}},  // nothing happens, the text stays
      {"!clear", {.clearLog = true, .emptyBox = true}},
      {"!players", {.action = console("!players"), .newEntry = CommandBoxEntry{"!players", kNoImage}, .emptyBox = true}},
      {"!players", {.action = console("!players"), .emptyBox = true}},
      {"!", {.action = console("!"), .newEntry = CommandBoxEntry{"!", kNoImage}, .emptyBox = true}},
      {"#", {.scriptPath = "", .newEntry = CommandBoxEntry{"#", kScriptImage}, .emptyBox = true}},
      {"#Scripts/a.bs",
       {.scriptPath = "Scripts/a.bs", .newEntry = CommandBoxEntry{"#Scripts/a.bs", kScriptImage}, .emptyBox = true}},
      {"#Scripts/a.bs", {.scriptPath = "Scripts/a.bs", .emptyBox = true}},
      {"hi", {.action = chat("[Tester] hi"), .newEntry = CommandBoxEntry{"[Tester] hi", kChatImage}, .emptyBox = true}},
      // The typed text is never listed, so the same line is listed again.
      {"hi", {.action = chat("[Tester] hi"), .newEntry = CommandBoxEntry{"[Tester] hi", kChatImage}, .emptyBox = true}},
      // Typing a listed chat line sends it behind the name once more and lists nothing.
      {"[Tester] hi", {.action = chat("[Tester] [Tester] hi"), .emptyBox = true}},
  };
  std::vector<std::string> history{"!clear"};  // the box's list starts with it
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    const CommandBoxOutcome outcome = interpretCommandBox(c.typed, history, "Tester");
    EXPECT_EQ(outcome.clearLog, c.expected.clearLog);
    EXPECT_EQ(outcome.action, c.expected.action);
    EXPECT_EQ(outcome.scriptPath, c.expected.scriptPath);
    EXPECT_EQ(outcome.newEntry, c.expected.newEntry);
    EXPECT_EQ(outcome.emptyBox, c.expected.emptyBox);
    if (outcome.newEntry) history.push_back(outcome.newEntry->text);
  }
  EXPECT_EQ(history, (std::vector<std::string>{"!clear", "!players", "!", "#", "#Scripts/a.bs", "[Tester] hi",
                                               "[Tester] hi"}));
}

} // namespace
} // namespace korvane::app
