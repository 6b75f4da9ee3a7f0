// Compile speed against Lua 5.4's loader, side by side: generated Orvitex scripts of 10,000 and 100,000
// lines compiled into code images against luaL_loadstring of the same programs written in Lua, and a
// trigger-style run (a fresh context or state, compile or load a 50-line script, call Main, end) on both
// sides. "x_lua" is the time ratio (below 1 is faster; the compile speed as a multiple of Lua's is
// 1 / x_lua). The project's own test programs are timed alone, per line, as they have no Lua twins.
// A row leaves the heap as its large compiles shaped it, which moves the small trigger-style run on
// both sides (Lua's faster, Orvitex's slower): compare that row in a process of its own
// (--benchmark_filter=trigger).
#include <lua.hpp>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orvitex.h"
#include "side_by_side.h"

namespace {

using bench::require;
using bench::Run;


// One function of 20 lines in each language, with declarations, assignments, every loop kind, If/Else,
// Select (a chain of ifs in Lua), calls and returns.
const char* const kOrvitexFunction =
    "Function f%d(a As Integer, b As Integer) As Integer\n"
    "  Dim x, y As Integer\n"
    "  Dim s As String\n"
    "  x = a + b * 2\n"
    "  y = x - 3\n"
    "  If x > y And a <> 0\n"
    "    x = x + 1\n"
    "  Else\n"
    "    y = (y + 1) * 4\n"
    "  EndIf\n"
    "  For x = 1 To 10\n"
    "    y = y + x\n"
    "  Next\n"
    "  While y > 100\n"
    "    y = y - 7\n"
    "  Wend\n"
    "  s = \"value \" + Str(y)\n"
    "  Return x + y + Len(s)\n"
    "EndFunction\n"
    "\n";

const char* const kLuaFunction =
    "function f%d(a, b)\n"
    "  local x, y\n"
    "  local s\n"
    "  x = a + b * 2\n"
    "  y = x - 3\n"
    "  if x > y and a ~= 0 then\n"
    "    x = x + 1\n"
    "  else\n"
    "    y = (y + 1) * 4\n"
    "  end\n"
    "  for i = 1, 10 do\n"
    "    y = y + i\n"
    "  end\n"
    "  while y > 100 do\n"
    "    y = y - 7\n"
    "  end\n"
    "  s = \"value \" .. tostring(y)\n"
    "  return x + y + #s\n"
    "end\n"
    "\n";

constexpr int kLinesPerFunction = 20;

std::string generate(const char* pattern, int lines) {
    std::string source;
    char buffer[1024];
    for (int k = 0; k < lines / kLinesPerFunction; ++k) {
        std::snprintf(buffer, sizeof buffer, pattern, k);
        source += buffer;
    }
    return source;
}

int lineCount(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

int32_t noopHandler(ExecutionContext*, int32_t, int32_t, ValueRecord*, ValueRecord*) { return 0; }
ORVITEX_DESCRIPTOR_TYPE(PrintDescriptor, 1);
PrintDescriptor g_print{0x1001u, noopHandler, 0, 1, {9}};
ORVITEX_DESCRIPTOR_TYPE(NoteDescriptor, 1);
NoteDescriptor g_note{0x1002u, noopHandler, 0, -1, {0}};

// The engine with the run-time functions the test programs call.
void engineReady() {
    static const bool ready = [] {
        require(___Orvitex_Init() == 1, "engine init");
        require(Orvitex_AddStandardRuntime(1) == 0, "standard run time");
        require(Orvitex_AddRunTimeFunction(u"Print", reinterpret_cast<const RuntimeFunctionDescriptor*>(&g_print)) == 0 &&
                    Orvitex_AddRunTimeFunction(u"Note", reinterpret_cast<const RuntimeFunctionDescriptor*>(&g_note)) == 0,
                "test run-time functions");
        return true;
    }();
    (void)ready;
}

// Compiles each source into one context, afresh each run (the context keeps no result of a compile but
// the image it replaces), as Lua's side loads into one state.
bench::MakeRun orvitexCompile(std::vector<std::u16string> sources) {
    return [sources = std::move(sources)]() -> Run {
        engineReady();
        ExecutionContext* c = Orvitex_NewExecutionContext();
        require(c != nullptr, "context");
        // A first small compile, as Lua's side loads a first small chunk: the memory rows measure what a
        // large compile adds, not the first use of each side's code.
        require(c->methods->CompileString(c, u"Dim warm As Integer", 0) == 0, "warm-up compile");
        return [c, sources] {
            for (const std::u16string& source : sources) {
                const int32_t rc = c->methods->CompileString(c, source.c_str(), 0);
                if (rc != 0) {
                    std::fprintf(stderr, "compile failed: %d at line %d\n", rc, c->methods->GetErrorLine(c));
                    std::abort();
                }
            }
        };
    };
}

bench::MakeRun luaLoad(std::string source) {
    return [source = std::move(source)]() -> Run {
        lua_State* L = luaL_newstate();
        require(luaL_loadstring(L, "local warm = 1") == LUA_OK, "warm-up load");
        lua_pop(L, 1);
        return [L, source] {
            require(luaL_loadstring(L, source.c_str()) == LUA_OK, "Lua source loads");
            lua_pop(L, 1);
        };
    };
}

std::u16string widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The test programs as UTF-16 texts; lines counts their lines.
std::vector<std::u16string> testPrograms(int& lines) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(ORVITEX_TEST_PROGRAMS_DIR))
        if (entry.path().extension() == ".orv") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    require(!files.empty(), "test programs found");
    std::vector<std::u16string> sources;
    lines = 0;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        lines += lineCount(text.str());
        sources.push_back(widen(text.str()));  // the programs are ASCII
    }
    return sources;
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
        std::filesystem::temp_directory_path() / ("orvitex_compile_bench_" + std::to_string(getpid()));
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

// New context, the host's four constants, compile the file, Main, destroy.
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

// A fresh state with only the libraries the script uses (base for tostring, string), the host's four
// values, load the file, run it, Main, close.
bench::MakeRun luaTrigger() {
    return []() -> Run {
        const std::string path = scriptFile("trigger.lua", kLuaTriggerScript);
        return [path] {
            lua_State* L = luaL_newstate();
            require(L != nullptr, "lua state");
            luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
            luaL_requiref(L, LUA_STRLIBNAME, luaopen_string, 1);
            lua_pop(L, 2);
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

// The test programs compiled one after the other, each run; the time per source line is the figure.
void compileTestPrograms(benchmark::State& state) {
    int lines = 0;
    const Run run = orvitexCompile(testPrograms(lines))();
    run();
    for (auto _ : state) run();
    state.counters["us_per_line"] =
        benchmark::Counter(double(state.iterations()) * 1e6 / double(lines), benchmark::Counter::kIsRate |
                                                                                  benchmark::Counter::kInvert);
}

void addRows() {
    auto& rows = bench::rows();
    // Each side makes its source in its set-up, so a child process holds only its own.
    for (const int lines : {10000, 100000}) {
        const bench::MakeRun orvitex = [lines] {
            const std::string source = generate(kOrvitexFunction, lines);
            require(lineCount(source) == lines, "source has the wanted line count");
            return orvitexCompile({widen(source)})();
        };
        const bench::MakeRun lua = [lines] {
            const std::string source = generate(kLuaFunction, lines);
            require(lineCount(source) == lines, "source has the wanted line count");
            return luaLoad(source)();
        };
        rows.push_back({lines == 10000 ? "compile_10k_lines" : "compile_100k_lines", orvitex, lua, 1, true});
    }
    rows.push_back({"trigger_run", orvitexTrigger(), luaTrigger()});
    static const bool registered = [] {
        benchmark::RegisterBenchmark("compile_test_programs", compileTestPrograms)->Unit(benchmark::kMicrosecond);
        return true;
    }();
    (void)registered;
}

}  // namespace

int main(int argc, char** argv) { return bench::main(argc, argv, addRows); }
