// Triggers: the first trigger of a line's kind whose pattern matches calls its URL, plays its
// sound and runs its script with the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/class_config_files.h"
#include "session/session_hooks.h"
#include "spy/sound.h"
#include "spy/trigger_calls.h"

namespace korvane::spy {

// Runs a trigger's script file with the matched line as its argument, on the calling (pump)
// thread with the NetworkMutex held. The script host provides it.
using ScriptRunner = std::function<void(const std::string& scriptPath, const std::string& line)>;

// Backtracking steps one pattern may take on one line before the match gives up as no match:
// enough for any sane pattern on a chat line, few enough that a player's line cannot stall the pump.
inline constexpr std::uint32_t kPatternMatchLimit = 100000;
// Nesting of backtracking (the interpreter's heap frames) allowed per match.
inline constexpr std::uint32_t kPatternDepthLimit = 1000;

struct PatternCheck {
  bool valid = true;
  std::string message;     // PCRE2's text when not valid
  std::size_t offset = 0;  // byte offset in the pattern where compiling stopped
};

// For the trigger editor: whether a pattern compiles as the triggers compile it.
PatternCheck checkTriggerPattern(std::string_view pattern);

// For the trigger editor: an empty call template, or one that begins with "http://" or
// "https://" in any letter case.
bool triggerUrlAllowed(std::string_view callTemplate);

// The call URL of a hit: "<Base64Content>" (Base64 of the line's UTF-16LE bytes), then "<Host>",
// then "<Port>" replaced in any letter case, the result percent-encoded over its UTF-8 bytes
// (letters, digits and @!#$&'()*,-./:;=?_~ kept, every other byte as %XX).
std::string buildTriggerUrl(std::string_view callTemplate, std::string_view line, std::string_view host, int port);

class Triggers {
 public:
  // Compiles every pattern once (PCRE2, UTF-8) and loads every sound (a file larger than 0 bytes).
  Triggers(const std::vector<config::TriggerSetting>& settings, ScriptRunner runScript,
           TriggerCallOptions callOptions = TriggerCallOptions::fromEnvironment());
  ~Triggers();
  Triggers(const Triggers&) = delete;
  Triggers& operator=(const Triggers&) = delete;

  // Offers the line to the triggers of its kind. On the first match: its URL call is queued
  // (an empty template calls nothing), its sound plays, and its script runs with the line before
  // this returns. Gives the index of that trigger, or nothing.
  std::optional<std::size_t> matchTriggers(session::LineKind kind, std::string_view line, std::string_view host, int port);

  // A hit of trigger `index` on the line: the URL call queued, the sound played, the script run.
  void fire(std::size_t index, std::string_view line, std::string_view host, int port);

  // The first trigger of the kind whose pattern matches; nothing is called, played or run.
  // Invalid UTF-8 in the line reads as U+FFFD; a pattern that does not compile, or a match that
  // reaches the limits, does not match.
  std::optional<std::size_t> findMatch(session::LineKind kind, std::string_view line) const;

  std::size_t size() const;
  bool patternValid(std::size_t index) const;
  bool soundLoaded(std::size_t index) const;
  // How many matches ended at kPatternMatchLimit or kPatternDepthLimit.
  std::uint64_t limitHits() const;
  // Waits (real time) until every queued URL call has ended (tests).
  bool waitForCalls(std::chrono::milliseconds timeout);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

} // namespace korvane::spy
