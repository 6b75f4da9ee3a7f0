// The virtual machine against Lua 5.4, side by side: each workload is written once in Orvitex and once in
// Lua, both sides run the same number of repetitions interleaved, and each row reports the ratio of the
// medians ("x_lua", below 1 is faster) and the peak memory of one run of each side, each measured by a
// small program that loads only its own side (orvitex_peak, lua_peak). Every run checks its result.
// Each Lua twin defines Main(arg) as the Orvitex side does, with the library functions it calls in
// locals, as a Lua program written for speed has them. The set-up rows come in two forms: "fresh" (a
// new context or state for each run, Lua opening only the libraries the script uses) and "reused" (one
// context or state for every run, each run compiling or loading the script again).
#include <lua.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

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
bench::MakeRun orvitexMain(std::u16string source, int32_t expected, const char* argument) {
    return [source = std::move(source), expected, argument]() -> Run {
        engineReady();
        ExecutionContext* c = Orvitex_NewExecutionContext();
        require(c != nullptr, "context");
        require(c->methods->CompileString(c, source.c_str(), 0) == 0, "compile");
        // The context lives as long as the run: one per row, for the whole process.
        const std::string narrow(argument);
        return [c, expected, wide = std::u16string(narrow.begin(), narrow.end())] {
            require(callMain(c, wide.c_str()) == expected, "Orvitex result");
        };
    };
}

// ---- Lua side ----

int luaNoop(lua_State*) { return 0; }

// A state with only what the scripts use: the base and string libraries and the no-op C function.
lua_State* newLua() {
    lua_State* L = luaL_newstate();
    luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
    luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
    lua_pop(L, 2);
    lua_register(L, "noop", luaNoop);
    return L;
}

// Calls Main(argument) of a loaded state and returns its integer result.
lua_Integer luaCallMain(lua_State* L, const char* argument) {
    lua_getglobal(L, "Main");
    lua_pushstring(L, argument);
    require(lua_pcall(L, 1, 1, 0) == LUA_OK, "lua Main runs");
    const lua_Integer value = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return value;
}

// A state loaded once; each run calls Main and checks its result.
bench::MakeRun luaMain(std::string chunk, lua_Integer expected, const char* argument) {
    return [chunk = std::move(chunk), expected, argument]() -> Run {
        lua_State* L = newLua();
        require(luaL_loadstring(L, chunk.c_str()) == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK, "lua load");
        return [L, expected, argument] { require(luaCallMain(L, argument) == expected, "Lua result"); };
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
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "function Main(arg) return fib(30) end";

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
    "local function add(a, b) return a + b end\n"
    "function Main(arg) local s = 0 for i = 0, 9999999 do s = add(i, 1) end return s end";

const char16_t* const kHostCalls = uR"(
Function Export Main(arg As String) As Integer
  Dim i As Integer
  For i = 1 To 10000000
    BenchNoop()
  Next
  Return i
EndFunction
)";
const char* const kLuaHostCalls = "function Main(arg) local f = noop for i = 1, 10000000 do f() end return 10000001 end";

// Nothing in either body. The loop variable outlives an Orvitex loop only; Lua returns the same number.
const char16_t* const kEmptyLoop = uR"(
Function Export Main(arg As String) As Integer
  Dim i As Integer
  For i = 1 To 100000000
  Next
  Return i
EndFunction
)";
const char* const kLuaEmptyLoop = "function Main(arg) for i = 1, 100000000 do end return 100000001 end";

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
    "function Main(arg) local i, n = 0, 0 while i < 30000000 do n = n + i if n > 1000000 then n = n - i - 999 end "
    "i = i + 1 end return n end";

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
    return "function Main(arg) local s = '' for i = 1, " + std::to_string(count) + " do s = s .. '" +
           std::string(std::size_t(pieceLength), 'x') + "' end return #s end";
}

// A trigger's text handling, 200,000 times: the second word of a chat line cut out by a scan with
// Mid(text, i, 1) and classified by a two-case Select on its lower case; the third word cut out the same
// way, trimmed, upper-cased and measured. Lua: string.sub, string.lower, string.upper, and a trim by
// pattern that removes the same blanks.
const char16_t* const kTextField = uR"(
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
  Dim i, n As Integer
  For i = 1 To 200000
    n = n + Classify(Field(line, 1)) + Len(Ucase(Trim(Field(line, 2))))
  Next
  Return n
EndFunction
)";
const char* const kLuaTextField = R"(
local sub, lower, upper, match = string.sub, string.lower, string.upper, string.match

local function field(text, index)
  local start, n = 1, 0
  for i = 1, #text do
    if sub(text, i, i) == " " then
      if n == index then
        return sub(text, start, i - 1)
      end
      n = n + 1
      start = i + 1
    end
  end
  if n == index then
    return sub(text, start)
  end
  return ""
end

local function classify(term)
  local w = lower(term)
  if w == "hello" then
    return 1
  elseif w == "bye" then
    return 2
  end
  return 0
end

function Main(line)
  local n = 0
  for i = 1, 200000 do
    n = n + classify(field(line, 1)) + #upper(match(field(line, 2), "^ *(.-) *$"))
  end
  return n
end
)";
constexpr char kTextFieldLine[] = "Anna Hello there";
constexpr int32_t kTextFieldResult = 200000 * (1 + 5);

constexpr const char* kSelectKeys[16] = {"alfa", "brav", "char", "delt", "echo", "foxt", "golf", "hote",
                                         "indi", "juli", "kilo", "lima", "mike", "nove", "osca", "papa"};

// A function with a 16-case string Select on 4-character keys, called 1,000,000 times: half with a key
// found at the 11th case, half with one no case has. Lua: the same chain of ==.
std::u16string selectSource() {
    std::string text = "Function Code(key As String) As Integer\n  Select key\n";
    for (int k = 0; k < 16; ++k)
        text += "    Case \"" + std::string(kSelectKeys[k]) + "\"\n      Return " + std::to_string(k + 1) + "\n";
    text += "  EndSelect\n  Return 0\nEndFunction\n"
            "Function Export Main(arg As String) As Integer\n"
            "  Dim i, n As Integer\n  Dim a, b As String\n  a = \"kilo\"\n  b = \"zulu\"\n"
            "  For i = 1 To 500000\n    n = n + Code(a) + Code(b)\n  Next\n  Return n\nEndFunction\n";
    return std::u16string(text.begin(), text.end());
}
std::string luaSelect() {
    std::string text = "local function code(key)\n";
    for (int k = 0; k < 16; ++k)
        text += std::string(k == 0 ? "  if" : "  elseif") + " key == \"" + kSelectKeys[k] + "\" then return " +
                std::to_string(k + 1) + "\n";
    text += "  end\n  return 0\nend\n"
            "function Main(arg)\n  local n = 0\n  local a, b = \"kilo\", \"zulu\"\n"
            "  for i = 1, 500000 do n = n + code(a) + code(b) end\n  return n\nend\n";
    return text;
}
constexpr int32_t kSelectResult = 500000 * 11;

// ---- set-up rows: start, compile a one-line Main, call it ----

const char16_t* const kTrivial = u"Function Export Main(arg As String) As Integer\nReturn Len(arg)\nEndFunction";
const char* const kLuaTrivial = "function Main(arg) return #arg end";

// A new context for each run, ended after it. The run time is registered once per process, as the
// program does.
bench::MakeRun orvitexTrivialFresh() {
    return []() -> Run {
        engineReady();
        return [] {
            ExecutionContext* c = Orvitex_NewExecutionContext();
            require(c != nullptr, "context");
            require(c->methods->CompileString(c, kTrivial, 0) == 0, "compile");
            require(callMain(c, u"bench") == 5, "trivial result");
            require(c->methods->Destroy(c) == 0, "destroy");
        };
    };
}

// A new state for each run with the libraries the script uses: none.
bench::MakeRun luaTrivialFresh() {
    return []() -> Run {
        return [] {
            lua_State* L = luaL_newstate();
            require(luaL_loadstring(L, kLuaTrivial) == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK, "lua load");
            require(luaCallMain(L, "bench") == 5, "lua trivial result");
            lua_close(L);
        };
    };
}

// One context for every run; each run compiles the script into it again.
bench::MakeRun orvitexTrivialReused() {
    return []() -> Run {
        engineReady();
        ExecutionContext* c = Orvitex_NewExecutionContext();
        require(c != nullptr, "context");
        return [c] {
            require(c->methods->CompileString(c, kTrivial, 0) == 0, "compile");
            require(callMain(c, u"bench") == 5, "trivial result");
        };
    };
}

// One state for every run; each run loads the script into it again.
bench::MakeRun luaTrivialReused() {
    return []() -> Run {
        lua_State* L = luaL_newstate();
        return [L] {
            require(luaL_loadstring(L, kLuaTrivial) == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK, "lua load");
            require(luaCallMain(L, "bench") == 5, "lua trivial result");
        };
    };
}

// ---- rows ----

// A folder of this process's scripts under the temporary folder, removed at exit.
struct ScriptFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("orvitex_bench_" + std::to_string(getpid()));
    ~ScriptFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string scriptFile(const std::string& name, const std::string& text) {
    static ScriptFolder folder;
    std::filesystem::create_directories(folder.path);
    const std::filesystem::path path = folder.path / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// The peak of one Main call on each side, each in a program that loads only that side.
std::function<long(const char*)> standalonePeak(const std::string& row, const std::u16string& source,
                                                const std::string& luaSource, const char* argument, int32_t expected) {
    return [=](const char* side) {
        const bool lua = std::string(side) == "lua";
        const std::string path = lua ? scriptFile(row + ".lua", luaSource)
                                     : scriptFile(row + ".orv", std::string(source.begin(), source.end()));
        return bench::programPeakKiB(
            {bench::programFolder() + (lua ? "lua_peak" : "orvitex_peak"), path, argument, std::to_string(expected)});
    };
}

// The script pair of each Main row, for --write-scripts.
struct ScriptPair {
    std::string name;
    std::u16string source;
    std::string luaSource;
    std::string argument;
    int32_t expected;
};
std::vector<ScriptPair>& scriptPairs() {
    static std::vector<ScriptPair> pairs;
    return pairs;
}

// A row of one Main call on each side, the result checked.
void addMainRow(const std::string& name, const std::u16string& source, const std::string& luaSource,
                int32_t expected, const char* argument = "bench") {
    bench::Row row{name, orvitexMain(source, expected, argument), luaMain(luaSource, expected, argument)};
    row.peak = standalonePeak(name, source, luaSource, argument, expected);
    bench::rows().push_back(std::move(row));
    scriptPairs().push_back({name, source, luaSource, argument, expected});
}

// --write-scripts=FOLDER: each Main row's scripts as FOLDER/ROW.orv and FOLDER/ROW.lua, and FOLDER/rows.txt
// with a line "ROW<TAB>ARGUMENT<TAB>EXPECTED" each, for whole-process runs of orvitex_peak and lua_peak
// (bench/whole_process.py).
bool writeScripts(int argc, char** argv) {
    constexpr std::string_view kOption = "--write-scripts=";
    if (argc < 2 || std::string_view(argv[1]).substr(0, kOption.size()) != kOption) return false;
    const std::filesystem::path folder(argv[1] + kOption.size());
    std::filesystem::create_directories(folder);
    std::ofstream list(folder / "rows.txt", std::ios::binary);
    for (const ScriptPair& pair : scriptPairs()) {
        std::ofstream(folder / (pair.name + ".orv"), std::ios::binary) << std::string(pair.source.begin(), pair.source.end());
        std::ofstream(folder / (pair.name + ".lua"), std::ios::binary) << pair.luaSource;
        list << pair.name << '\t' << pair.argument << '\t' << pair.expected << '\n';
    }
    return true;
}

void addRows() {
    addMainRow("fib30", kFib, kLuaFib, 832040);
    addMainRow("calls_1e7", kCalls, kLuaCalls, 10000000);
    addMainRow("host_calls_1e7", kHostCalls, kLuaHostCalls, 10000001);
    addMainRow("empty_for_1e8", kEmptyLoop, kLuaEmptyLoop, 100000001);
    addMainRow("while_body_3e7", kWhileBody, kLuaWhileBody, kWhileBodyResult);
    // Pieces of one character up to 100k; the 1M row appends 100 characters at a time, so that Lua's
    // quadratic copying stays within seconds.
    addMainRow("string_10k", buildSource(10000, 1), luaBuild(10000, 1), 10000);
    addMainRow("string_100k", buildSource(100000, 1), luaBuild(100000, 1), 100000);
    addMainRow("string_1M", buildSource(10000, 100), luaBuild(10000, 100), 1000000);
    addMainRow("text_field_2e5", kTextField, kLuaTextField, kTextFieldResult, kTextFieldLine);
    addMainRow("select16_1e6", selectSource(), luaSelect(), kSelectResult);
    const auto trivialPeak = standalonePeak("trivial_run", kTrivial, kLuaTrivial, "bench", 5);
    bench::Row fresh{"trivial_run_fresh", orvitexTrivialFresh(), luaTrivialFresh()};
    fresh.peak = trivialPeak;
    bench::rows().push_back(std::move(fresh));
    bench::Row reused{"trivial_run_reused", orvitexTrivialReused(), luaTrivialReused()};
    reused.peak = trivialPeak;
    bench::rows().push_back(std::move(reused));
}

}  // namespace

int main(int argc, char** argv) {
    return bench::main(argc, argv, [&] {
        addRows();
        if (writeScripts(argc, argv)) std::exit(0);
    });
}
