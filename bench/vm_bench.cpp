// Orvitex's two interpreters against Lua 5.4 on the same six workloads, each written once in Orvitex
// source and once in Lua. Each Orvitex benchmark reports its time per iteration as a ratio to Lua's
// ("x_lua"), measured in the same run; every workload checks its result before it is timed.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "core/engine_string.h"
#include "core/value.h"
#include "vm/context.h"
#include "vm/context_factory.h"

namespace {

using namespace orvitex;
using namespace orvitex::vm;

constexpr int32_t kLoopCount = 10000000;
constexpr int32_t kFibArgument = 27;
constexpr int32_t kFibResult = 196418;
constexpr int32_t kCallCount = 1000000;
constexpr int32_t kStringLength = 10000;
constexpr uint32_t kNoopId = 7001;

void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "benchmark check failed: %s\n", what);
        std::abort();
    }
}

// ---- the Orvitex workloads, compiled from source ----

const char16_t* const kSource = uR"(
Function Fib(n As Integer) As Integer
  If n < 2
    Return n
  EndIf
  Return Fib(n - 1) + Fib(n - 2)
EndFunction

Function Add(a As Integer, b As Integer) As Integer
  Return a + b
EndFunction

Function Export Loop(arg As String) As Integer
  Dim i As Integer
  For i = 1 To 10000000
  Next
  Return i
EndFunction

Function Export FibMain(arg As String) As Integer
  Return Fib(27)
EndFunction

Function Export Calls(arg As String) As Integer
  Dim i, s As Integer
  For i = 0 To 999999
    s = Add(i, 1)
  Next
  Return s
EndFunction

Function Export HostCalls(arg As String) As Integer
  Dim i As Integer
  For i = 1 To 1000000
    BenchNoop()
  Next
  Return i
EndFunction

Function Export Build(arg As String) As Integer
  Dim s As String
  Dim i As Integer
  For i = 1 To 10000
    s = s + "x"
  Next
  Return Len(s)
EndFunction
)";

// The trigger-style script: Main takes the line that fired it.
const char16_t* const kTriggerSource = uR"(
Dim count As Integer
Function Export Main(line As String) As Integer
  count = count + 1
  Return Len(line)
EndFunction
)";

int32_t noopHandler(ExecutionContext*, int32_t, int32_t, ValueRecord*, ValueRecord*) { return 0; }

ORVITEX_DESCRIPTOR_TYPE(NoopDescriptor, 1);
NoopDescriptor g_noop{kNoopId, noopHandler, 0, 0, {0}};

// Registration must come before the first context exists.
void registerRuntime() {
    require(___Orvitex_Init() == 1, "engine init");
    require(Orvitex_AddStandardRuntime(1) == 0, "standard run time");
    require(Orvitex_AddRunTimeFunction(u"BenchNoop", reinterpret_cast<const RuntimeFunctionDescriptor*>(&g_noop)) == 0,
            "register the no-op host function");
}

ExecutionContext* compiled(const char16_t* source, Interpreter interpreter) {
    ExecutionContext* c = createContext();
    require(c != nullptr, "context");
    asContext(c)->interpreter = interpreter;
    require(c->methods->CompileString(c, source, 0) == 0, "compile");
    return c;
}

// Calls an exported function with one string argument and returns its integer result.
int32_t callExport(ExecutionContext* c, const char16_t* name) {
    ValueRecord arg{}, result{};
    Orvitex_VarSetString(&arg, u"bench", 0);
    c->methods->ClearStatus(c);
    const int32_t rc = c->methods->CallFunction(c, name, &arg, 1, &result);
    Orvitex_VarClear(&arg, 0);
    require(rc == 0, "call");
    const int32_t value = recordInt(&result);
    Orvitex_VarClear(&result, 0);
    return value;
}

// ---- Lua ----

int luaNoop(lua_State*) { return 0; }

lua_State* luaWith(const char* chunk) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "noop", luaNoop);
    require(luaL_loadstring(L, chunk) == LUA_OK, "lua load");
    return L;
}

// Runs the chunk (left on the stack by luaWith) and returns its integer result.
lua_Integer luaRun(lua_State* L) {
    lua_pushvalue(L, -1);
    require(lua_pcall(L, 0, 1, 0) == LUA_OK, "lua run");
    const lua_Integer r = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return r;
}

const char* const kLuaLoop = "local n = 0 for i = 1, 10000000 do n = i end return n";
const char* const kLuaFib = "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(27)";
const char* const kLuaCalls = "local function add(a, b) return a + b end local s = 0 for i = 0, 999999 do s = add(i, 1) end return s";
const char* const kLuaHostCalls = "local f = noop for i = 1, 1000000 do f() end return 1000000";
const char* const kLuaString = "local s = '' for i = 1, 10000 do s = s .. 'x' end return #s";
const char* const kLuaTrigger = "count = 0 function Main(line) count = count + 1 return #line end";

// Lua's seconds per iteration of a workload, measured once (best of five) and kept for the ratio.
double luaSeconds(const std::string& name, const std::function<void()>& once) {
    static std::map<std::string, double> measured;
    auto it = measured.find(name);
    if (it != measured.end()) return it->second;
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        once();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, s);
    }
    return measured[name] = best;
}

double luaChunkSeconds(const std::string& name, const char* chunk) {
    lua_State* L = luaWith(chunk);
    const double s = luaSeconds(name, [&] { benchmark::DoNotOptimize(luaRun(L)); });
    lua_close(L);
    return s;
}

void luaTriggerOnce() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    require(luaL_loadstring(L, kLuaTrigger) == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK, "lua trigger load");
    lua_getglobal(L, "Main");
    lua_pushstring(L, "player joined");
    require(lua_pcall(L, 1, 1, 0) == LUA_OK && lua_tointeger(L, -1) == 13, "lua trigger");
    lua_close(L);
}

// Times the Orvitex run with steady_clock too, so the ratio compares like with like.
template <typename Body>
void timed(benchmark::State& state, double luaPerIteration, Body&& body) {
    double total = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    state.counters["x_lua"] = (total / double(n)) / luaPerIteration;
}

void exportBenchmark(benchmark::State& state, const char16_t* name, int32_t expected, Interpreter interpreter,
                     const char* luaName, const char* luaChunk) {
    ExecutionContext* c = compiled(kSource, interpreter);
    require(callExport(c, name) == expected, "result before timing");
    const double lua = luaChunkSeconds(luaName, luaChunk);
    timed(state, lua, [&] { benchmark::DoNotOptimize(callExport(c, name)); });
    require(destroyContext(*asContext(c)) == 0, "destroy");
}

void BM_CountedLoop(benchmark::State& state, Interpreter interpreter) {
    exportBenchmark(state, u"Loop", kLoopCount + 1, interpreter, "loop", kLuaLoop);
}
void BM_Fib(benchmark::State& state, Interpreter interpreter) {
    exportBenchmark(state, u"FibMain", kFibResult, interpreter, "fib", kLuaFib);
}
void BM_Calls(benchmark::State& state, Interpreter interpreter) {
    exportBenchmark(state, u"Calls", kCallCount, interpreter, "calls", kLuaCalls);
}
void BM_HostCalls(benchmark::State& state, Interpreter interpreter) {
    exportBenchmark(state, u"HostCalls", kCallCount + 1, interpreter, "hostcalls", kLuaHostCalls);
}
void BM_BuildString(benchmark::State& state, Interpreter interpreter) {
    exportBenchmark(state, u"Build", kStringLength, interpreter, "string", kLuaString);
}

// New context, load the small image, call Main, destroy: what the host does for each trigger.
void BM_TriggerRun(benchmark::State& state, Interpreter interpreter) {
    ExecutionContext* source = compiled(kTriggerSource, interpreter);
    const std::vector<uint8_t> image(asContext(source)->image, asContext(source)->image + asContext(source)->imageSize);
    require(destroyContext(*asContext(source)) == 0, "destroy");
    auto once = [&] {
        ExecutionContext* c = createContext();
        asContext(c)->interpreter = interpreter;
        require(c->methods->LoadObjectFromMemory(c, image.data(), int32_t(image.size())) == 0, "load");
        ValueRecord line{}, result{};
        Orvitex_VarSetString(&line, u"player joined", 0);
        require(c->methods->CallFunction(c, u"Main", &line, 1, &result) == 0 && recordInt(&result) == 13, "Main");
        Orvitex_VarClear(&line, 0);
        Orvitex_VarClear(&result, 0);
        require(c->methods->Destroy(c) == 0, "destroy");
    };
    once();
    luaTriggerOnce();
    const double lua = luaSeconds("trigger", luaTriggerOnce);
    timed(state, lua, once);
}

void BM_Lua(benchmark::State& state, const char* chunk) {
    lua_State* L = luaWith(chunk);
    for (auto _ : state) benchmark::DoNotOptimize(luaRun(L));
    lua_close(L);
}
void BM_LuaTrigger(benchmark::State& state) {
    for (auto _ : state) luaTriggerOnce();
}

#define ORVITEX_BENCH_PAIR(fn)                                                                   \
    BENCHMARK_CAPTURE(fn, Fast, Interpreter::Fast)->Unit(benchmark::kMillisecond);             \
    BENCHMARK_CAPTURE(fn, Reference, Interpreter::Reference)->Unit(benchmark::kMillisecond)

ORVITEX_BENCH_PAIR(BM_CountedLoop);
BENCHMARK_CAPTURE(BM_Lua, CountedLoop, kLuaLoop)->Unit(benchmark::kMillisecond);
ORVITEX_BENCH_PAIR(BM_Fib);
BENCHMARK_CAPTURE(BM_Lua, Fib, kLuaFib)->Unit(benchmark::kMillisecond);
ORVITEX_BENCH_PAIR(BM_Calls);
BENCHMARK_CAPTURE(BM_Lua, Calls, kLuaCalls)->Unit(benchmark::kMillisecond);
ORVITEX_BENCH_PAIR(BM_HostCalls);
BENCHMARK_CAPTURE(BM_Lua, HostCalls, kLuaHostCalls)->Unit(benchmark::kMillisecond);
ORVITEX_BENCH_PAIR(BM_BuildString);
BENCHMARK_CAPTURE(BM_Lua, BuildString, kLuaString)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TriggerRun, Fast, Interpreter::Fast)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TriggerRun, Reference, Interpreter::Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaTrigger)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    registerRuntime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
