// Run-time functions of the console, the main window's views, "RunProcess" and "StrF".
#include <algorithm>
#include <charconv>
#include <cmath>

#include "script/handler_support.h"
#include "script/handlers.h"
#include "script/run_process.h"
#include "script/script_host.h"

namespace korvane::script {

namespace {

// "StrF" gives at most this many decimals; -1 asks for ten with trailing zeros removed.
constexpr std::int32_t kMaxStrFDecimals = 512;
// Only exactly -1 selects the trimmed form; any other negative count is clamped to zero decimals
// below.
constexpr std::int32_t kTrimmedDecimals = -1;
constexpr std::int32_t kTrimmedDigits = 10;

std::string formatStrF(double x, std::int32_t decimals) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "+Infinity" : "-Infinity";
  if (x == 0) x = 0;  // negative zero prints as zero
  const bool trim = decimals == kTrimmedDecimals;
  // Counts above the cap are cut down, so 700 becomes 512 and -5 becomes 0.
  const int digits = trim ? kTrimmedDigits : std::clamp(decimals, 0, kMaxStrFDecimals);
  // 309 integer digits, sign, point and the decimals.
  char buffer[320 + kMaxStrFDecimals];
  // to_chars writes no terminating null, so the returned pointer marks where the text ends.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, digits).ptr;
  std::string text(buffer, end);
  if (trim && text.find('.') != std::string::npos) {
    // A point is present, so the search stops at the point or at the last nonzero decimal:
    // "2.5000000000" becomes "2.5", and "3.0000000000" becomes "3." and then "3" on the next line.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// Opens the console untitled unless a script has it open; the window is called outside the lock.
void ensureConsole(ScriptHost& host) {
  bool open = false;
  {
    std::lock_guard lock(host.state().mutex);
    open = host.state().consoleOpen;
    host.state().consoleOpen = true;
  }
  if (!open) host.window().consoleOpen("");
}

} // namespace

// The id selects the function. The result is 0 when no host is installed or the function sets no
// result; otherwise it is the result setter's return value, or ErrInvalidValueType when a required
// string is missing.
std::int32_t consoleOutputFunctions(ExecutionContext*, std::int32_t id, std::int32_t, ValueRecord* arguments,
                                    ValueRecord* result) {
  ScriptHost* host = installedScriptHost();
  if (host == nullptr) return 0;
  const EngineBinding& engine = host->engine();
  ScriptWindow& window = host->window();

  switch (static_cast<RuntimeId>(id)) {
    case kIdConsoleOpen:
    case kIdPrint:
    case kIdLogOutput:
    case kIdSetStatusBarText:
    case kIdPopUpSysTrayInfo:
      // Only the first argument is checked. A non-string second argument to PopUpSysTrayInfo is
      // read as "".
      if (!isStringRecord(argumentAt(arguments, 0))) return ErrInvalidValueType;
      break;
    default:
      break;
  }

  switch (static_cast<RuntimeId>(id)) {
    case kIdStrF:
      // The value passes through float before widening to double, so StrF(0.1, -1) gives
      // "0.1000000015" rather than "0.1".
      return setStringResult(engine, result,
                             formatStrF(scriptArgFloat(engine, argumentAt(arguments, 0)),
                                        scriptArgInteger(engine, argumentAt(arguments, 1))));
    case kIdDebug:
      // Debug writes to the script output line and does not open the console.
      window.appendScriptLine(scriptArgText(argumentAt(arguments, 0)), false);
      return 0;
    case kIdConsoleOpen: {
      {
        std::lock_guard lock(host->state().mutex);
        // Unlike ensureConsole, this opens the window with the script's title even when the
        // console is already open.
        host->state().consoleOpen = true;
      }
      window.consoleOpen(scriptArgText(argumentAt(arguments, 0)));
      return 0;
    }
    case kIdPrint:
      ensureConsole(*host);
      window.consolePrint(scriptArgText(argumentAt(arguments, 0)));
      return 0;
    case kIdInput:
      ensureConsole(*host);
      return setStringResult(engine, result, window.consoleInput());
    case kIdConsoleClose: {
      {
        std::lock_guard lock(host->state().mutex);
        // Clearing the flag makes the next Print or Input reopen the console untitled.
        host->state().consoleOpen = false;
      }
      window.consoleClose();
      return 0;
    }
    case kIdLogOutput:
      window.appendLogLineNoScroll(scriptArgText(argumentAt(arguments, 0)));
      return 0;
    case kIdSetStatusBarText:
      window.setStatusField0(scriptArgText(argumentAt(arguments, 0)));
      return 0;
    case kIdPopUpSysTrayInfo:
      window.showTrayBalloon(scriptArgText(argumentAt(arguments, 0)), scriptArgText(argumentAt(arguments, 1)));
      return 0;
    case kIdRunProcess: {
      // Options are matched as case-sensitive substrings: "-hide -wait" sets both flags, "-WAIT"
      // sets neither.
      const std::string options = scriptArgText(argumentAt(arguments, 3));
      startProcess({scriptArgText(argumentAt(arguments, 0)), scriptArgText(argumentAt(arguments, 1)),
                    scriptArgText(argumentAt(arguments, 2)), options.find("-wait") != std::string::npos,
                    options.find("-hide") != std::string::npos});
      return 0;
    }
    default:
      return 0;
  }
}

} // namespace korvane::script
