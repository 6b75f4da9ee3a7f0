// The script host against Lua 5.4, side by side as bench/vm_bench.cpp runs its rows (side_by_side.h):
// both sides run the same number of repetitions, interleaved, and each row reports the ratio of the
// medians ("x_lua", below 1 is faster). Every run checks its result.
//   trigger_run_x100_fresh: what the host does for each trigger hit, 100 times: runScriptFile (new
//     context, the four constants, compile a 50-line script file, Main with the chat line, destroy).
//     Lua: a new state with the libraries the script uses (base and string), the four values as
//     globals, load the same 50 lines from a file, call main, close.
//   trigger_run_x100_reused: the same 100 runs in one context (one Lua state): each run sets the four
//     constants (globals), compiles (loads) the file again and calls Main (main).
//   host_calls_1e6: a script loop of 1,000,000 GetInteger calls on a table, through the program's
//     run-time functions. Lua: the same loop calling a C function that reads the key string and looks
//     it up in the same table registry. With a million calls, "ms" and "lua_ms" read as nanoseconds
//     per call.
// The engine is the shared library the program loads, from the build's program folder. The trigger
// rows' peak memory is one run of the script in a program that loads only its side (orvitex_peak,
// lua_peak, with a Debug function standing in for the host's); the host-call row needs the host's
// table registry on both sides, so it has no such programs and reports no peak. The parts of a trigger
// run are timed on their own as well (Context, Compile, CallMain), to show where its time goes.
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "lists/server_lists.h"
#include "platform/text_encoding.h"
#include "script/engine_binding.h"
#include "script/runtime_functions.h"
#include "script/script_host.h"
#include "session/session.h"
#include "side_by_side.h"

namespace {

using namespace korvane;
using bench::require;
using bench::Run;

constexpr char kChatLine[] = "(Global) Peter: hello everyone";
constexpr char kExpectedReport[] = "G PETER 2 2302";
constexpr int kHostCalls = 1000000;
constexpr int kStoredValue = 7;

const char* const kTriggerScript = R"SRC(; Trigger script: reads the channel, the speaker and the words of a chat line.
Function FindChar(text As String, c As String, start As Integer) As Integer
  Dim i, n As Integer
  n = Len(text)
  For i = start To n
    If Mid(text, i, 1) = c
      Return i
    EndIf
  Next
  Return 0
EndFunction

Function CountWords(text As String) As Integer
  Dim i, n, words, inWord As Integer
  n = Len(text)
  For i = 1 To n
    If Mid(text, i, 1) = " "
      inWord = 0
    Else
      If inWord = 0
        words = words + 1
      EndIf
      inWord = 1
    EndIf
  Next
  Return words
EndFunction

Function Export Main(line As String) As Integer
  Dim closing, colon, words As Integer
  Dim channel, speaker, message, report As String
  closing = FindChar(line, ")", 1)
  If Left(line, 1) <> "(" Or closing = 0
    Return 0
  EndIf
  channel = Mid(line, 2, closing - 2)
  colon = FindChar(line, ":", closing)
  If colon = 0
    Return 0
  EndIf
  speaker = Trim(Mid(line, closing + 1, colon - closing - 1))
  message = Trim(Mid(line, colon + 1, Len(line) - colon))
  words = CountWords(message)
  Select Lcase(channel)
    Case "global"
      report = "G"
    Case "side"
      report = "S"
    Default
      report = "?"
  EndSelect
  Debug report + " " + Ucase(speaker) + " " + Str(words) + " " + Str(#Port)
  Return words
EndFunction
)SRC";

const char* const kLuaTriggerScript = R"SRC(-- Trigger script: reads the channel, the speaker and the words of a chat line.
local function findChar(text, c, start)
  local n = string.len(text)
  for i = start, n do
    if string.sub(text, i, i) == c then
      return i
    end
  end
  return 0
end

local function countWords(text)
  local n = string.len(text)
  local words, inWord = 0, 0
  for i = 1, n do
    if string.sub(text, i, i) == " " then
      inWord = 0
    else
      if inWord == 0 then
        words = words + 1
      end
      inWord = 1
    end
  end
  return words
end

local function trim(s)
  return string.match(s, "^%s*(.-)%s*$")
end

function main(line)
  local closing = findChar(line, ")", 1)
  if string.sub(line, 1, 1) ~= "(" or closing == 0 then
    return 0
  end
  local channel = string.sub(line, 2, closing - 1)
  local colon = findChar(line, ":", closing)
  if colon == 0 then
    return 0
  end
  local speaker = trim(string.sub(line, closing + 1, colon - 1))
  local message = trim(string.sub(line, colon + 1))
  local words = countWords(message)
  local report
  local lower = string.lower(channel)
  if lower == "global" then
    report = "G"
  elseif lower == "side" then
    report = "S"
  else
    report = "?"
  end
  debug(report .. " " .. string.upper(speaker) .. " " .. tostring(words) .. " " .. tostring(PORT))
  return words
end
)SRC";

const char* const kHostCallScript = R"SRC(Function Export Main(arg As String) As Integer
  Dim t, i, s As Integer
  t = CreateTable()
  SetInteger(t, "score", 7)
  For i = 1 To 1000000
    s = s + GetInteger(t, "score")
  Next
  FreeTable(t)
  Return s
EndFunction
)SRC";

// The host functions as locals, as a Lua host would hand them to a hot loop.
const char* const kLuaHostCallScript = R"SRC(function main()
  local create_table, set_integer, get_integer, free_table = create_table, set_integer, get_integer, free_table
  local t = create_table()
  set_integer(t, "score", 7)
  local s = 0
  for i = 1, 1000000 do
    s = s + get_integer(t, "score")
  end
  free_table(t)
  return s
end
)SRC";

// ---- the host's surroundings: windows that keep nothing but the last Debug line ----

class BenchWindow final : public script::ScriptWindow {
 public:
  void appendScriptLine(std::string line, bool scroll) override {
    if (!scroll) lastDebug = std::move(line);
  }
  void appendLogLineNoScroll(std::string) override {}
  void setStatusField0(std::string) override {}
  bool showTrayBalloon(std::string, std::string) override { return false; }
  void consoleOpen(std::string) override {}
  void consolePrint(std::string) override {}
  std::string consoleInput() override { return {}; }
  void consoleClose() override {}
  bool onUiThread() const override { return true; }
  void dispatchWhileWaiting() override {}
  std::string lastDebug;
};

struct Host {
  Host() : host(script::engineBinding(), window, session, lists, {}) {
    session.setCurrentServer({"127.0.0.1", 2302, "secret"});
  }
  BenchWindow window;
  session::ManualClock clock;
  session::NullSessionWindow sessionWindow;
  lists::NullListsWindow listsWindow;
  lists::ServerLists lists{listsWindow, {}};
  session::Session session{{}, clock, sessionWindow};
  script::ScriptHost host;
};

Host& host() {
  static Host* h = new Host();
  return *h;
}

struct Files {
  Files() {
    folder = std::filesystem::temp_directory_path() / ("korvane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    write("trigger.bs", kTriggerScript);
    write("trigger.lua", kLuaTriggerScript);
    write("hostcalls.bs", kHostCallScript);
    write("trigger_peak.lua", std::string("local last\nfunction debug(s) last = s end\nPORT = Port\n") +
                                  kLuaTriggerScript + "\nfunction Main(line) return main(line) end\n");
  }
  ~Files() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  void write(const char* name, const std::string& text) {
    std::ofstream out(folder / name, std::ios::binary);
    out << text;
  }
  std::string path(const char* name) const { return (folder / name).string(); }
  std::filesystem::path folder;
};

Files& files() {
  static Files f;
  return f;
}

constexpr int kTriggerRuns = 100;

// ---- Lua ----

std::string g_luaDebug;

int luaDebug(lua_State* L) {
  g_luaDebug = luaL_checkstring(L, 1);
  return 0;
}

// A state with what the trigger script uses: the base library (tostring), the string library and debug.
lua_State* newTriggerState() {
  lua_State* L = luaL_newstate();
  luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
  luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
  lua_pop(L, 2);
  lua_register(L, "debug", luaDebug);
  return L;
}

// One trigger run in L: the four values, the script loaded from its file, main called; checks the result.
void luaTriggerRun(lua_State* L) {
  g_luaDebug.clear();
  lua_pushstring(L, "127.0.0.1");
  lua_setglobal(L, "HOST");
  lua_pushstring(L, "");
  lua_setglobal(L, "HOST_DESCRIPTION");
  lua_pushinteger(L, 2302);
  lua_setglobal(L, "PORT");
  lua_pushinteger(L, 0);
  lua_setglobal(L, "CONNECTED");
  require(luaL_loadfile(L, files().path("trigger.lua").c_str()) == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK,
          "lua load");
  lua_getglobal(L, "main");
  lua_pushstring(L, kChatLine);
  require(lua_pcall(L, 1, 1, 0) == LUA_OK && lua_tointeger(L, -1) == 2, "lua main");
  lua_pop(L, 1);
  require(g_luaDebug == kExpectedReport, "lua trigger result");
}

bench::MakeRun luaTriggerFresh() {
  return []() -> Run {
    return [] {
      for (int i = 0; i < kTriggerRuns; ++i) {
        lua_State* L = newTriggerState();
        luaTriggerRun(L);
        lua_close(L);
      }
    };
  };
}

bench::MakeRun luaTriggerReused() {
  return []() -> Run {
    // The state lives as long as the run: one per row, for the whole process.
    lua_State* L = newTriggerState();
    return [L] {
      for (int i = 0; i < kTriggerRuns; ++i) luaTriggerRun(L);
    };
  };
}

int luaCreateTable(lua_State* L) {
  lua_pushinteger(L, host().host.tables().createTable());
  return 1;
}
// The key as Lua holds it, without a copy.
std::string_view luaKey(lua_State* L, int index) {
  std::size_t length = 0;
  const char* key = luaL_checklstring(L, index, &length);
  return {key, length};
}
int luaSetInteger(lua_State* L) {
  host().host.tables().setInteger(static_cast<std::int32_t>(luaL_checkinteger(L, 1)), luaKey(L, 2),
                                  static_cast<std::int32_t>(luaL_checkinteger(L, 3)));
  return 0;
}
int luaGetInteger(lua_State* L) {
  lua_pushinteger(L, host().host.tables().getInteger(static_cast<std::int32_t>(luaL_checkinteger(L, 1)),
                                                     luaKey(L, 2)));
  return 1;
}
int luaFreeTable(lua_State* L) {
  host().host.tables().freeTable(static_cast<std::int32_t>(luaL_checkinteger(L, 1)));
  return 0;
}

bench::MakeRun luaHostCalls() {
  return []() -> Run {
    lua_State* L = luaL_newstate();  // the script uses no library
    lua_register(L, "create_table", luaCreateTable);
    lua_register(L, "set_integer", luaSetInteger);
    lua_register(L, "get_integer", luaGetInteger);
    lua_register(L, "free_table", luaFreeTable);
    require(luaL_loadstring(L, kLuaHostCallScript) == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK, "lua load");
    // The state lives as long as the run: one per row, for the whole process.
    return [L] {
      lua_getglobal(L, "main");
      require(lua_pcall(L, 0, 1, 0) == LUA_OK && lua_tointeger(L, -1) == kHostCalls * kStoredValue,
              "lua host calls result");
      lua_pop(L, 1);
    };
  };
}

// ---- the host ----

const script::EngineBinding& engine() { return script::engineBinding(); }

bench::MakeRun hostTriggerFresh() {
  return []() -> Run {
    return [] {
      for (int i = 0; i < kTriggerRuns; ++i) {
        host().window.lastDebug.clear();
        host().host.runScriptFile(files().path("trigger.bs"), kChatLine);
        require(host().window.lastDebug == kExpectedReport, "host trigger result");
      }
    };
  };
}

ExecutionContext* compiledContext(const char* file) {
  ExecutionContext* c = engine().newExecutionContext();
  require(c != nullptr, "context");
  const std::u16string path = platform::utf8ToUtf16(files().path(file));
  require(c->methods->CompileFile(c, path.c_str(), 0) == 0, "compile");
  return c;
}

std::int32_t callMain(ExecutionContext* c, const char* argument) {
  ValueRecord arg{}, result{};
  engine().varSetString(&arg, platform::utf8ToUtf16(argument).c_str(), 1);
  c->methods->ClearStatus(c);
  require(c->methods->CallFunction(c, u"Main", &arg, 1, &result) == 0, "Main");
  const std::int32_t value = engine().varGetInteger(&result);
  engine().varClear(&arg, 0);
  engine().varClear(&result, 0);
  return value;
}

bench::MakeRun hostCalls() {
  return []() -> Run {
    // The context lives as long as the run: one per row, for the whole process.
    ExecutionContext* c = compiledContext("hostcalls.bs");
    return [c] { require(callMain(c, "") == kHostCalls * kStoredValue, "host calls result"); };
  };
}

// The four constants as the host sets them before a compile.
void setRunConstants() {
  engine().addStringGlobalConstant(u"#Host", u"127.0.0.1");
  engine().addStringGlobalConstant(u"#HostDescription", u"");
  engine().addIntegerGlobalConstant(u"#Port", 2302);
  engine().addIntegerGlobalConstant(u"#Connected", 0);
}

// One context for every run; each run sets the constants, compiles the file into it again and calls
// Main, whose Debug line reaches the host's window.
bench::MakeRun hostTriggerReused() {
  return []() -> Run {
    // The context lives as long as the run: one per row, for the whole process.
    ExecutionContext* c = engine().newExecutionContext();
    require(c != nullptr, "context");
    return [c] {
      const std::u16string path = platform::utf8ToUtf16(files().path("trigger.bs"));
      for (int i = 0; i < kTriggerRuns; ++i) {
        host().window.lastDebug.clear();
        setRunConstants();
        require(c->methods->CompileFile(c, path.c_str(), 0) == 0, "compile");
        require(callMain(c, kChatLine) == 2, "Main");
        require(host().window.lastDebug == kExpectedReport, "host trigger result");
      }
    };
  };
}

// The peak of one trigger run on each side, each in a program that loads only its side. Lua's script is
// the same with main called as Main and the values under the names lua_peak gives them.
long triggerPeak(const char* side) {
  if (std::string_view(side) == "lua") {
    return bench::programPeakKiB({bench::programFolder() + "lua_peak", files().path("trigger_peak.lua"), kChatLine, "2"});
  }
  return bench::programPeakKiB({bench::programFolder() + "orvitex_peak", files().path("trigger.bs"), kChatLine, "2"});
}

// ---- the parts of a trigger run, host only ----

void BM_TriggerPart_Context(benchmark::State& state) {
  for (auto _ : state) {
    ExecutionContext* c = engine().newExecutionContext();
    c->methods->Destroy(c);
  }
}

void BM_TriggerPart_Compile(benchmark::State& state) {
  setRunConstants();
  ExecutionContext* c = engine().newExecutionContext();
  const std::u16string path = platform::utf8ToUtf16(files().path("trigger.bs"));
  for (auto _ : state) require(c->methods->CompileFile(c, path.c_str(), 0) == 0, "compile");
  c->methods->Destroy(c);
}

void BM_TriggerPart_CallMain(benchmark::State& state) {
  setRunConstants();
  ExecutionContext* c = compiledContext("trigger.bs");
  require(callMain(c, kChatLine) == 2, "Main");
  for (auto _ : state) benchmark::DoNotOptimize(callMain(c, kChatLine));
  c->methods->Destroy(c);
}

BENCHMARK(BM_TriggerPart_Context)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TriggerPart_Compile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TriggerPart_CallMain)->Unit(benchmark::kMicrosecond);

void setUp() {
  script::bindEngine(KORVANE_BIN_DIR);
  require(script::scriptingAvailable(), "engine library");
  for (const script::Registration& r : script::registerRuntime()) require(r.result == 0, "registration");
  host();
  files();
  auto& rows = bench::rows();
  bench::Row fresh{"trigger_run_x100_fresh", hostTriggerFresh(), luaTriggerFresh()};
  fresh.peak = triggerPeak;
  rows.push_back(std::move(fresh));
  bench::Row reused{"trigger_run_x100_reused", hostTriggerReused(), luaTriggerReused()};
  reused.peak = triggerPeak;
  rows.push_back(std::move(reused));
  bench::Row calls{"host_calls_1e6", hostCalls(), luaHostCalls()};
  calls.peak = [](const char*) { return -1L; };
  rows.push_back(std::move(calls));
}

} // namespace

int main(int argc, char** argv) { return bench::main(argc, argv, setUp); }
