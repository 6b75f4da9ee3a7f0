// The command box under the log view: what Return does with its text (clear the log, a raw console
// command, a script, or a chat line to everyone), decided without touching a window.
#pragma once

#include "lists/pending_actions.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane::app {

// Images of the command box's history entries.
inline constexpr int kNoImage = -1;
inline constexpr int kChatImage = 9;
inline constexpr int kScriptImage = 12;

struct CommandBoxEntry {
  std::string text{};
  int image = kNoImage;
  bool operator==(const CommandBoxEntry &) const = default;
};

// What Return with the command box focused does; the caller carries it out in this order:
// clear the log view, queue the action, run the script, append the entry, empty the box.
struct CommandBoxOutcome {
  bool clearLog = false;
  std::optional<lists::PendingAction> action = std::nullopt;
  std::optional<std::string> scriptPath = std::nullopt;  // run at once on the GUI thread, empty argument
  std::optional<CommandBoxEntry> newEntry = std::nullopt;
  bool emptyBox = false;
  bool operator==(const CommandBoxOutcome &) const = default;
};

// `history` holds the texts already in the box's list; an entry is added only when no text there
// equals the typed text exactly.
CommandBoxOutcome interpretCommandBox(std::string_view text, std::span<const std::string> history,
                                      std::string_view adminName);

} // namespace korvane::app
