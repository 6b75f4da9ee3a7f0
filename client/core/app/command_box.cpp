// The command box's Return.
#include "app/command_box.h"

#include <algorithm>

namespace korvane::app {

namespace {

constexpr std::string_view kClearCommand = "!clear";

bool listed(std::string_view text, std::span<const std::string> history) {
  return std::find(history.begin(), history.end(), text) != history.end();
}

} // namespace

CommandBoxOutcome interpretCommandBox(std::string_view text, std::span<const std::string> history,
                                      std::string_view adminName) {
  CommandBoxOutcome outcome;
  if (text.empty()) return outcome;
  outcome.emptyBox = true;
  // Whether the typed text is new decides; a chat line is listed as sent, behind the name, so the
  // typed text of a chat line is never listed and the same line sent twice is listed twice.
  const bool isNew = !listed(text, history);
  if (text == kClearCommand) {
    outcome.clearLog = true;
  } else if (text.front() == '!') {
    outcome.action = lists::consoleCommandAction(std::string(text));
    if (isNew) outcome.newEntry = CommandBoxEntry{std::string(text), kNoImage};
  } else if (text.front() == '#') {
    outcome.scriptPath = std::string(text.substr(1));
    if (isNew) outcome.newEntry = CommandBoxEntry{std::string(text), kScriptImage};
  } else {
    outcome.action = lists::sayToAllAction(adminName, text);
    if (isNew) outcome.newEntry = CommandBoxEntry{outcome.action->consoleText, kChatImage};
  }
  return outcome;
}

} // namespace korvane::app
