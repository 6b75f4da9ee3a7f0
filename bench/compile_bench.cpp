// Compile speed against Lua 5.4's loader, side by side: a generated 10,000-line Orvitex script compiled
// into a code image against luaL_loadstring of the same program written in Lua, and the project's own
// test programs against Lua's time per line on that script. "x_lua" is the ratio of time per line
// (below 1 is faster; the compile speed as a multiple of Lua's is 1 / x_lua).
#include <lua.hpp>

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

constexpr int kLines = 10000;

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

std::string generate(const char* pattern) {
    std::string source;
    char buffer[1024];
    for (int k = 0; k < kLines / kLinesPerFunction; ++k) {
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

// Compiles each source into one context, once per run.
bench::MakeRun orvitexCompile(std::vector<std::u16string> sources) {
    return [sources = std::move(sources)]() -> Run {
        engineReady();
        ExecutionContext* c = Orvitex_NewExecutionContext();
        require(c != nullptr, "context");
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

void addRows() {
    static const std::string orvitex = generate(kOrvitexFunction);
    static const std::string lua = generate(kLuaFunction);
    require(lineCount(orvitex) == kLines && lineCount(lua) == kLines, "sources have the wanted line count");
    auto& rows = bench::rows();
    rows.push_back({"compile_10k_lines", orvitexCompile({widen(orvitex)}), luaLoad(lua)});
    int programLines = 0;
    std::vector<std::u16string> programs = testPrograms(programLines);
    // Time per line: Orvitex over the programs' lines, Lua over its 10,000.
    rows.push_back({"compile_test_programs", orvitexCompile(std::move(programs)), luaLoad(lua),
                    double(kLines) / double(programLines)});
}

}  // namespace

int main(int argc, char** argv) { return bench::main(argc, argv, addRows); }
