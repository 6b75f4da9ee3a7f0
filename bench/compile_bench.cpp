// Compile speed: a generated 10,000-line Orvitex script compiled into a code image, against Lua 5.4
// loading (luaL_loadstring) the same program written in Lua, in the same run. Both report lines per second;
// the Orvitex benchmark also reports its speed as a multiple of Lua's ("x_lua", above 1 is faster).
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvitex.h"

namespace {

constexpr int kLines = 10000;

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "benchmark check failed: %s\n", what);
        std::abort();
    }
}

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

std::u16string orvitexSource() {
    const std::string utf8 = generate(kOrvitexFunction);
    return std::u16string(utf8.begin(), utf8.end());  // ASCII only
}

int lineCount(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// Seconds per Lua load of the equivalent source, the best of several runs.
double luaSecondsPerLoad() {
    static const double seconds = [] {
        const std::string source = generate(kLuaFunction);
        require(lineCount(source) == kLines, "Lua source has the wanted line count");
        lua_State* L = luaL_newstate();
        double best = 1e9;
        for (int run = 0; run < 30; ++run) {
            const auto start = std::chrono::steady_clock::now();
            require(luaL_loadstring(L, source.c_str()) == LUA_OK, "Lua source loads");
            const auto end = std::chrono::steady_clock::now();
            lua_pop(L, 1);
            best = std::min(best, std::chrono::duration<double>(end - start).count());
        }
        lua_close(L);
        return best;
    }();
    return seconds;
}

void BM_OrvitexCompile(benchmark::State& state) {
    Orvitex_AddStandardRuntime(1);
    const std::u16string source = orvitexSource();
    require(lineCount(std::string(source.begin(), source.end())) == kLines, "Orvitex source has the wanted line count");
    ExecutionContext* c = Orvitex_NewExecutionContext();
    require(c != nullptr, "context");
    luaSecondsPerLoad();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int32_t rc = c->methods->CompileString(c, source.c_str(), 0);
        if (rc != 0) {
            std::fprintf(stderr, "compile failed: %d at line %d\n", rc, c->methods->GetErrorLine(c));
            std::abort();
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    c->methods->Destroy(c);
    state.counters["x_lua"] = (double(state.iterations()) * kLines / seconds) / (kLines / luaSecondsPerLoad());
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["lines_per_s"] = benchmark::Counter(double(state.iterations()) * kLines, benchmark::Counter::kIsRate);
    state.counters["lua_lines_per_s"] = kLines / luaSecondsPerLoad();
}

void BM_LuaLoad(benchmark::State& state) {
    const std::string source = generate(kLuaFunction);
    lua_State* L = luaL_newstate();
    for (auto _ : state) {
        if (luaL_loadstring(L, source.c_str()) != LUA_OK) std::abort();
        lua_pop(L, 1);
    }
    lua_close(L);
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["lines_per_s"] = benchmark::Counter(double(state.iterations()) * kLines, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LuaLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrvitexCompile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
