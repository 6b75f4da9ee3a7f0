// The virtual machine against Lua 5.4, side by side: each workload is written once in Orvitex and once in
// Lua, both sides run the same number of repetitions interleaved, and each row reports the ratio of the
// medians ("x_lua", below 1 is faster) and the peak memory of one run of each side in a child process.
// Every run checks its result.
#include <lua.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "orvitex.h"
#include "side_by_side.h"

namespace {

using bench::require;
using bench::Run;

constexpr uint32_t kNoopId = 7001;

int32_t noopHandler(ExecutionContext*, int32_t, int32_t, ValueRecord*, ValueRecord*) { return 0; }
ORVITEX_DESCRIPTOR_TYPE(NoopDescriptor, 1);
NoopDescriptor g_noop{kNoopId, noopHandler, 0, 0, {0}};

// The engine as a host starts it: once, before the first context.
void engineReady() {
    static const bool ready = [] {
        require(___Orvitex_Init() == 1, "engine init");
        require(Orvitex_AddStandardRuntime(1) == 0, "standard run time");
        require(Orvitex_AddRunTimeFunction(u"BenchNoop", reinterpret_cast<const RuntimeFunctionDescriptor*>(&g_noop)) == 0,
                "register the no-op host function");
        return true;
    }();
    (void)ready;
}

// ---- Orvitex side ----

// Calls Main with one string argument and returns its integer result.
int32_t callMain(ExecutionContext* c, const char16_t* argument) {
    ValueRecord arg{}, result{};
    Orvitex_VarSetString(&arg, argument, 0);
    const int32_t rc = c->methods->CallFunction(c, u"Main", &arg, 1, &result);
    Orvitex_VarClear(&arg, 0);
    require(rc == 0, "Main runs");
    const int32_t value = Orvitex_VarGetInteger(&result);
    Orvitex_VarClear(&result, 0);
    return value;
}

// A context compiled once; each run calls Main and checks its result.
bench::MakeRun orvitexMain(std::u16string source, int32_t expected) {
    return [source = std::move(source), expected]() -> Run {
        engineReady();
        ExecutionContext* c = Orvitex_NewExecutionContext();
        require(c != nullptr, "context");
        require(c->methods->CompileString(c, source.c_str(), 0) == 0, "compile");
        // The context lives as long as the run: one per row, for the whole process.
        return [c, expected] { require(callMain(c, u"bench") == expected, "Orvitex result"); };
    };
}

// ---- Lua side ----

int luaNoop(lua_State*) { return 0; }

lua_State* newLua() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "noop", luaNoop);
    return L;
}

bench::MakeRun luaChunk(std::string chunk, lua_Integer expected) {
    return [chunk = std::move(chunk), expected]() -> Run {
        lua_State* L = newLua();
        require(luaL_loadstring(L, chunk.c_str()) == LUA_OK, "lua load");
        return [L, expected] {
            lua_pushvalue(L, -1);
            require(lua_pcall(L, 0, 1, 0) == LUA_OK, "lua run");
            require(lua_tointeger(L, -1) == expected, "Lua result");
            lua_pop(L, 1);
        };
    };
}

// ---- the workloads ----

const char16_t* const kFib = uR"(
Function Fib(n As Integer) As Integer
  If n < 2
    Return n
  EndIf
  Return Fib(n - 1) + Fib(n - 2)
EndFunction
Function Export Main(arg As String) As Integer
  Return Fib(30)
EndFunction
)";
const char* const kLuaFib =
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(30)";

const char16_t* const kCalls = uR"(
Function Add(a As Integer, b As Integer) As Integer
  Return a + b
EndFunction
Function Export Main(arg As String) As Integer
  Dim i, s As Integer
  For i = 0 To 9999999
    s = Add(i, 1)
  Next
  Return s
EndFunction
)";
const char* const kLuaCalls =
    "local function add(a, b) return a + b end local s = 0 for i = 0, 9999999 do s = add(i, 1) end return s";

const char16_t* const kHostCalls = uR"(
Function Export Main(arg As String) As Integer
  Dim i As Integer
  For i = 1 To 10000000
    BenchNoop()
  Next
  Return i
EndFunction
)";
const char* const kLuaHostCalls = "local f = noop for i = 1, 10000000 do f() end return 10000001";

// The loop variable outlives an Orvitex loop; Lua copies it out to return the same value.
const char16_t* const kEmptyLoop = uR"(
Function Export Main(arg As String) As Integer
  Dim i As Integer
  For i = 1 To 100000000
  Next
  Return i
EndFunction
)";
const char* const kLuaEmptyLoop = "local n = 0 for i = 1, 100000000 do n = i end return n + 1";

const char16_t* const kWhileBody = uR"(
Function Export Main(arg As String) As Integer
  Dim i, n As Integer
  While i < 30000000
    n = n + i
    If n > 1000000
      n = n - i - 999
    EndIf
    i = i + 1
  Wend
  Return n
EndFunction
)";
const char* const kLuaWhileBody =
    "local i, n = 0, 0 while i < 30000000 do n = n + i if n > 1000000 then n = n - i - 999 end i = i + 1 end "
    "return n";

// What both loops leave in n (worked out once by a plain loop in Python).
constexpr int32_t kWhileBodyResult = -16768332;

// s = s + piece, `count` times.
std::u16string buildSource(int count, int pieceLength) {
    const std::string piece(std::size_t(pieceLength), 'x');
    const std::string text = "Function Export Main(arg As String) As Integer\n"
                             "  Dim s As String\n"
                             "  Dim i As Integer\n"
                             "  For i = 1 To " + std::to_string(count) + "\n"
                             "    s = s + \"" + piece + "\"\n"
                             "  Next\n"
                             "  Return Len(s)\n"
                             "EndFunction\n";
    return std::u16string(text.begin(), text.end());
}
std::string luaBuild(int count, int pieceLength) {
    return "local s = '' for i = 1, " + std::to_string(count) + " do s = s .. '" + std::string(std::size_t(pieceLength), 'x') +
           "' end return #s";
}

// ---- trigger-style run: what the host does for each trigger hit ----

const char* const kTriggerScript = R"(; Answers a player's chat line.
Dim count As Integer
Dim lastLine As String

Function Field(text As String, index As Integer) As String
  Dim i, start, n As Integer
  start = 1
  For i = 1 To Len(text)
    If Mid(text, i, 1) = " "
      If n = index
        Return Mid(text, start, i - start)
      EndIf
      n = n + 1
      start = i + 1
    EndIf
  Next
  If n = index
    Return Mid(text, start, Len(text) - start + 1)
  EndIf
  Return ""
EndFunction

Function Classify(term As String) As Integer
  Select Lcase(term)
    Case "hello"
      Return 1
    Case "bye"
      Return 2
  EndSelect
  Return 0
EndFunction

Function Export Main(line As String) As Integer
  Dim who, what, answer As String
  count = count + 1
  lastLine = line
  who = Field(line, 0)
  what = Field(line, 1)
  If Classify(what) = 1
    answer = "Welcome " + who + " to " + #HostDescription
  Else
    answer = who + " on " + #Host + ":" + Str(#Port)
  EndIf
  If #Connected = 0
    answer = ""
  EndIf
  Return Len(answer)
EndFunction
)";

const char* const kLuaTriggerScript = R"(-- Answers a player's chat line.
count = 0
lastLine = ""

local function field(text, index)
  local start, n = 1, 0
  for i = 1, #text do
    if string.sub(text, i, i) == " " then
      if n == index then
        return string.sub(text, start, i - 1)
      end
      n = n + 1
      start = i + 1
    end
  end
  if n == index then
    return string.sub(text, start)
  end
  return ""
end

local function classify(word)
  local w = string.lower(word)
  if w == "hello" then
    return 1
  elseif w == "bye" then
    return 2
  end
  return 0
end

function Main(line)
  local who, what, answer
  count = count + 1
  lastLine = line
  who = field(line, 0)
  what = field(line, 1)
  if classify(what) == 1 then
    answer = "Welcome " .. who .. " to " .. HostDescription
  else
    answer = who .. " on " .. Host .. ":" .. tostring(Port)
  end
  if Connected == 0 then
    answer = ""
  end
  return #answer
end
)";

// "Welcome Anna to Test server"
constexpr int32_t kTriggerResult = 27;

// A folder of this process's scripts under the temporary folder, removed at exit.
struct ScriptFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("orvitex_bench_" + std::to_string(getpid()));
    ~ScriptFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string scriptFile(const char* name, const char* text) {
    static ScriptFolder folder;
    std::filesystem::create_directories(folder.path);
    const std::filesystem::path path = folder.path / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

bench::MakeRun orvitexTrigger() {
    return []() -> Run {
        engineReady();
        const std::string path = scriptFile("trigger.orv", kTriggerScript);
        const std::u16string path16(path.begin(), path.end());
        return [path16] {
            ExecutionContext* c = Orvitex_NewExecutionContext();
            require(c != nullptr, "context");
            Orvitex_AddStringGlobalConstant(u"#Host", u"127.0.0.1");
            Orvitex_AddStringGlobalConstant(u"#HostDescription", u"Test server");
            Orvitex_AddIntegerGlobalConstant(u"#Port", 2302);
            Orvitex_AddIntegerGlobalConstant(u"#Connected", 1);
            if (c->methods->CompileFile(c, path16.c_str(), 0) != 0) {
                std::fprintf(stderr, "compile error %d in line %d\n", c->methods->GetErrorCode(c), c->methods->GetErrorLine(c));
                require(false, "trigger compiles");
            }
            require(callMain(c, u"Anna hello there") == kTriggerResult, "trigger result");
            require(c->methods->Destroy(c) == 0, "destroy");
        };
    };
}

bench::MakeRun luaTrigger() {
    return []() -> Run {
        const std::string path = scriptFile("trigger.lua", kLuaTriggerScript);
        return [path] {
            lua_State* L = luaL_newstate();
            luaL_openlibs(L);
            lua_pushstring(L, "127.0.0.1");
            lua_setglobal(L, "Host");
            lua_pushstring(L, "Test server");
            lua_setglobal(L, "HostDescription");
            lua_pushinteger(L, 2302);
            lua_setglobal(L, "Port");
            lua_pushinteger(L, 1);
            lua_setglobal(L, "Connected");
            require(luaL_loadfile(L, path.c_str()) == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK, "lua trigger loads");
            lua_getglobal(L, "Main");
            lua_pushstring(L, "Anna hello there");
            require(lua_pcall(L, 1, 1, 0) == LUA_OK && lua_tointeger(L, -1) == kTriggerResult, "lua trigger result");
            lua_close(L);
        };
    };
}

// The smallest useful run: start, compile a one-line Main, call it, end.
bench::MakeRun orvitexTrivial() {
    return []() -> Run {
        return [] {
            engineReady();
            ExecutionContext* c = Orvitex_NewExecutionContext();
            require(c != nullptr, "context");
            require(c->methods->CompileString(c, u"Function Export Main(arg As String) As Integer\nReturn Len(arg)\nEndFunction", 0) == 0,
                    "compile");
            require(callMain(c, u"bench") == 5, "trivial result");
            require(c->methods->Destroy(c) == 0, "destroy");
        };
    };
}

bench::MakeRun luaTrivial() {
    return []() -> Run {
        return [] {
            lua_State* L = luaL_newstate();
            luaL_openlibs(L);
            require(luaL_loadstring(L, "function Main(arg) return #arg end") == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK,
                    "lua load");
            lua_getglobal(L, "Main");
            lua_pushstring(L, "bench");
            require(lua_pcall(L, 1, 1, 0) == LUA_OK && lua_tointeger(L, -1) == 5, "lua trivial result");
            lua_close(L);
        };
    };
}

void addRows() {
    auto& rows = bench::rows();
    rows.push_back({"fib30", orvitexMain(kFib, 832040), luaChunk(kLuaFib, 832040)});
    rows.push_back({"calls_1e7", orvitexMain(kCalls, 10000000), luaChunk(kLuaCalls, 10000000)});
    rows.push_back({"host_calls_1e7", orvitexMain(kHostCalls, 10000001), luaChunk(kLuaHostCalls, 10000001)});
    rows.push_back({"empty_for_1e8", orvitexMain(kEmptyLoop, 100000001), luaChunk(kLuaEmptyLoop, 100000001)});
    rows.push_back({"while_body_3e7", orvitexMain(kWhileBody, kWhileBodyResult), luaChunk(kLuaWhileBody, kWhileBodyResult)});
    // Pieces of one character up to 100k; the 1M row appends 100 characters at a time, so that Lua's
    // quadratic copying stays within seconds.
    rows.push_back({"string_10k", orvitexMain(buildSource(10000, 1), 10000), luaChunk(luaBuild(10000, 1), 10000)});
    rows.push_back({"string_100k", orvitexMain(buildSource(100000, 1), 100000), luaChunk(luaBuild(100000, 1), 100000)});
    rows.push_back({"string_1M", orvitexMain(buildSource(10000, 100), 1000000), luaChunk(luaBuild(10000, 100), 1000000)});
    rows.push_back({"trigger_run", orvitexTrigger(), luaTrigger()});
    rows.push_back({"trivial_run", orvitexTrivial(), luaTrivial()});
}

}  // namespace

int main(int argc, char** argv) { return bench::main(argc, argv, addRows); }
