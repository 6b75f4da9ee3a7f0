// How many lines the chat, log and script views keep: an admin console runs for days, and every line
// held costs memory. The Spy log files keep everything.
#pragma once

namespace korvane::ui {

// The latest lines each view keeps.
inline constexpr int kViewLineLimit = 50'000;
// Older lines go in blocks of this many, so a busy view does not cut its front at every line.
inline constexpr int kViewTrimBlock = 1'000;

// How many of a view's `lines` lines to remove from its front now: 0 until the view holds a block
// more than the limit, then all lines before the latest kViewLineLimit.
constexpr int linesToDrop(int lines) { return lines >= kViewLineLimit + kViewTrimBlock ? lines - kViewLineLimit : 0; }

} // namespace korvane::ui
