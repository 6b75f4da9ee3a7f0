// Trigger patterns, call URLs and hits.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "spy/triggers.h"

#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <cctype>

#include "platform/text_encoding.h"
#include "session/server_text.h"
#include "spy/spy_text.h"

namespace korvane::spy {
namespace {

// UTF-8 mode; the subject is made valid UTF-8 before matching.
constexpr std::uint32_t kCompileOptions = PCRE2_UTF;

// Deleters that let unique_ptr release PCRE2's compiled code, match data and match context through
// the library's own free functions.
struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

// The result of one compile: `code` is null when the pattern does not compile, and `error` (a
// PCRE2 error code) and `offset` (byte offset in the pattern) are read only in that case.
struct CompileResult {
  std::unique_ptr<pcre2_code, CodeDeleter> code;
  int error = 0;
  PCRE2_SIZE offset = 0;
};

// The one place patterns are compiled, with the default compile context, so the editor's check and
// the triggers accept exactly the same patterns.
CompileResult compilePattern(std::string_view pattern) {
  CompileResult result;
  result.code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), kCompileOptions,
                                  &result.error, &result.offset, nullptr));
  return result;
}

// ASCII letters, digits and the listed punctuation pass through percentEncode unchanged; '%',
// space, '+', '"', '<', '>' and every other byte are escaped.
bool keptInUrl(unsigned char c) {
  if (std::isalnum(c)) return true;
  switch (c) {
  case '@': case '!': case '#': case '$': case '&': case '\'': case '(': case ')': case '*': case ',':
  case '-': case '.': case '/': case ':': case ';': case '=': case '?': case '_': case '~':
    return true;
  default:
    return false;
  }
}

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Testing c < 0x80 first keeps every non-ASCII byte escaped whatever std::isalnum says in the
    // current locale; for example "é" (UTF-8 C3 A9) becomes "%C3%A9" and a space becomes "%20".
    if (c < 0x80 && keptInUrl(c)) {
      out.push_back(ch);
    } else {
      // High nibble, then low nibble, as upper-case hex digits.
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

// One entry per trigger setting, kept in the settings' order, so an index from findMatch is also
// the setting's index; soundId 0 means no sound was loaded.
struct CompiledTrigger {
  session::LineKind kind = session::LineKind::Log;
  std::unique_ptr<pcre2_code, CodeDeleter> code; // null when the pattern does not compile
  std::string call, script;
  int soundId = 0;
};

} // namespace

// Held behind a pointer so the header needs no PCRE2 types; limitHits is mutable and atomic so the
// const findMatch can count into it.
struct Triggers::State {
  std::vector<CompiledTrigger> triggers;
  std::unique_ptr<pcre2_match_context, MatchContextDeleter> matchContext;
  ScriptRunner runScript;
  SoundBank sounds;
  std::unique_ptr<TriggerCaller> caller; // only when some trigger calls a URL
  mutable std::atomic<std::uint64_t> limitHits{0};
};

PatternCheck checkTriggerPattern(std::string_view pattern) {
  const CompileResult compiled = compilePattern(pattern);
  PatternCheck check;
  if (compiled.code) return check;
  check.valid = false;
  // PCRE2 can place an error one past the end (an unfinished "(*VERB"); report the end instead.
  check.offset = std::min<std::size_t>(compiled.offset, pattern.size());
  // pcre2_get_error_message returns a positive length only when the code is known and the text
  // fits the 256 units; otherwise `message` stays empty.
  PCRE2_UCHAR message[256];
  if (pcre2_get_error_message(compiled.error, message, sizeof message) > 0) {
    check.message = reinterpret_cast<const char*>(message);
  }
  return check;
}

bool triggerUrlAllowed(std::string_view callTemplate) {
  const auto startsWithNoCase = [&](std::string_view prefix) {
    if (callTemplate.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(callTemplate[i])) != prefix[i]) return false;
    }
    return true;
  };
  return callTemplate.empty() || startsWithNoCase("http://") || startsWithNoCase("https://");
}

// The line is turned into UTF-16, each unit written low byte first, and that byte string is
// Base64-encoded; for example "A" gives bytes 41 00 and so "QQA=". Percent-encoding runs last over
// the whole URL, so a '%' already in the template becomes "%25".
std::string buildTriggerUrl(std::string_view callTemplate, std::string_view line, std::string_view host, int port) {
  const std::u16string utf16 = platform::utf8ToUtf16(line);
  std::string utf16le;
  utf16le.reserve(utf16.size() * 2);
  for (const char16_t unit : utf16) {
    // Shifting and masking gives little-endian bytes whatever the byte order of the machine.
    utf16le.push_back(static_cast<char>(unit & 0xFF));
    utf16le.push_back(static_cast<char>(unit >> 8));
  }
  std::string url = replaceNoCase(callTemplate, "<Base64Content>", base64(utf16le));
  url = replaceNoCase(url, "<Host>", host);
  url = replaceNoCase(url, "<Port>", std::to_string(port));
  return percentEncode(url);
}

Triggers::Triggers(const std::vector<config::TriggerSetting>& settings, ScriptRunner runScript,
                   TriggerCallOptions callOptions)
    : m_state(std::make_unique<State>()) {
  m_state->runScript = std::move(runScript);
  // Created with the default allocator; the two limits apply to every pcre2_match that is passed
  // this context.
  m_state->matchContext.reset(pcre2_match_context_create(nullptr));
  if (m_state->matchContext) {
    pcre2_set_match_limit(m_state->matchContext.get(), kPatternMatchLimit);
    pcre2_set_depth_limit(m_state->matchContext.get(), kPatternDepthLimit);
  }
  bool anyCall = false;
  for (const config::TriggerSetting& setting : settings) {
    CompiledTrigger trigger;
    trigger.kind = setting.type == config::kTriggerTypeChat ? session::LineKind::Chat : session::LineKind::Log;
    // Without a match context there are no limits, so no pattern may run.
    if (m_state->matchContext) trigger.code = compilePattern(setting.pattern).code;
    if (trigger.code) pcre2_jit_compile(trigger.code.get(), PCRE2_JIT_COMPLETE); // the interpreter serves otherwise
    trigger.call = setting.call;
    trigger.script = setting.script;
    // The id is kept even when it is 0, which soundLoaded reports as no sound; play is still
    // called with it when the trigger fires.
    trigger.soundId = m_state->sounds.load(setting.sound);
    // The caller, and so its queue, exists only if at least one template is non-empty; callOptions
    // is consumed only then.
    anyCall = anyCall || !trigger.call.empty();
    m_state->triggers.push_back(std::move(trigger));
  }
  if (anyCall) m_state->caller = std::make_unique<TriggerCaller>(std::move(callOptions));
}

Triggers::~Triggers() = default;

// An invalid line is replaced by its repaired copy before matching, since every match passes
// PCRE2_NO_UTF_CHECK and a UTF-mode pattern must then get valid UTF-8; `repaired` must outlive the
// loop because `line` views it.
std::optional<std::size_t> Triggers::findMatch(session::LineKind kind, std::string_view line) const {
  std::string repaired;
  if (!session::isValidUtf8(line)) {
    repaired = session::validUtf8(line);
    line = repaired;
  }
  // One ovector pair is enough, since only whether a pattern matched is used; match data is made
  // per call, and failing to make it means no match.
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> matchData(pcre2_match_data_create(1, nullptr));
  if (!matchData) return std::nullopt;
  // Triggers are tried in settings order and the first match wins, so an earlier pattern hides any
  // later one of the same kind.
  for (std::size_t i = 0; i < m_state->triggers.size(); ++i) {
    const CompiledTrigger& trigger = m_state->triggers[i];
    if (trigger.kind != kind || !trigger.code) continue;
    const int rc = pcre2_match(trigger.code.get(), reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0,
                               PCRE2_NO_UTF_CHECK, matchData.get(), m_state->matchContext.get());
    // A return of 0 still means a match (the ovector was too small to hold all pairs), so any
    // non-negative code counts as a hit.
    if (rc >= 0) return i;
    // A match that runs into a limit is counted and then treated like PCRE2_ERROR_NOMATCH: the
    // loop goes on to the next trigger.
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
        rc == PCRE2_ERROR_JIT_STACKLIMIT) {
      ++m_state->limitHits;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> Triggers::matchTriggers(session::LineKind kind, std::string_view line, std::string_view host,
                                                   int port) {
  const std::optional<std::size_t> hit = findMatch(kind, line);
  // fire gets the original line and repairs its UTF-8 again on its own.
  if (hit) fire(*hit, line, host, port);
  return hit;
}

void Triggers::fire(std::size_t index, std::string_view line, std::string_view host, int port) {
  // An index past the end does nothing.
  if (index >= m_state->triggers.size()) return;
  const CompiledTrigger& trigger = m_state->triggers[index];
  // The repaired text is used for both the URL and the script, in this order: URL queued, sound
  // played, script run.
  const std::string text = session::validUtf8(line);
  if (!trigger.call.empty() && m_state->caller) m_state->caller->enqueue(buildTriggerUrl(trigger.call, text, host, port));
  m_state->sounds.play(trigger.soundId);
  if (!trigger.script.empty() && m_state->runScript) m_state->runScript(trigger.script, text);
}

std::size_t Triggers::size() const { return m_state->triggers.size(); }

bool Triggers::patternValid(std::size_t index) const {
  return index < m_state->triggers.size() && m_state->triggers[index].code != nullptr;
}

bool Triggers::soundLoaded(std::size_t index) const {
  return index < m_state->triggers.size() && m_state->triggers[index].soundId != 0;
}

std::uint64_t Triggers::limitHits() const { return m_state->limitHits.load(); }

bool Triggers::waitForCalls(std::chrono::milliseconds timeout) {
  // Without a caller nothing can ever have been queued, so this returns true at once.
  return !m_state->caller || m_state->caller->waitUntilIdle(timeout);
}

} // namespace korvane::spy
