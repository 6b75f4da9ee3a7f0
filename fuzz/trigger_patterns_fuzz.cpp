// Trigger patterns: the editor's check against any pattern (the input's first line) and a match of
// that pattern against any line (the rest). The check must agree with the triggers' own compile, and
// every match must end within the triggers' limits (the campaign's time-out and memory limits).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/class_config_files.h"
#include "fuzz_support.h"
#include "spy/triggers.h"

namespace {

void require(bool holds, const char *what) {
  if (holds) return;
  std::fprintf(stderr, "trigger pattern: %s\n", what);
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace korvane;
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  const std::size_t end = bytes.find('\n');
  const std::string_view pattern = bytes.substr(0, end);
  const std::string_view line = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);

  const spy::PatternCheck check = spy::checkTriggerPattern(pattern);
  if (!check.valid) {
    require(!check.message.empty(), "an invalid pattern without a message");
    require(check.offset <= pattern.size(), "an error offset past the pattern");
  }

  const spy::Triggers triggers({{config::kTriggerTypeChat, std::string(pattern), "", "", ""}}, nullptr, {});
  require(triggers.patternValid(0) == check.valid, "the editor and the triggers disagree on a pattern");
  const std::optional<std::size_t> hit = triggers.findMatch(session::LineKind::Chat, line);
  require(!hit || (check.valid && *hit == 0), "an invalid pattern matched");
  require(!triggers.findMatch(session::LineKind::Log, line), "a chat trigger matched a log line");
  return 0;
}
