// Orvitex's two interpreters against Lua 5.4 on the same six workloads. Each Orvitex benchmark
// reports its time per iteration as a ratio to Lua's ("x_lua"), measured in the same run.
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
#include "image_builder.h"
#include "vm/context.h"
#include "vm/context_factory.h"

namespace {

using namespace orvitex;
using namespace orvitex::vm;
using orvitex::vm::testing::ImageBuilder;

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

// ---- the Orvitex workloads as built images ----

// i := 0; while i < limit: i += 1
std::vector<uint8_t> loopImage() {
    ImageBuilder b;
    const int32_t i = b.global(VtInteger);
    b.pushInt(0).op(Opcode::PopGlobal, i).label("top");
    b.op(Opcode::PushGlobalNum, i).pushInt(kLoopCount).op(Opcode::IntLt).branch(Opcode::Bze, "end");
    b.op(Opcode::IncGlobal, makeIncVarOperand(i, 1)).branch(Opcode::Bra, "top");
    b.label("end").op(Opcode::PushGlobalNum, i).op(Opcode::PopEax).ret();
    return b.build();
}

std::vector<uint8_t> fibImage() {
    ImageBuilder b;
    b.pushInt(kFibArgument).call("fib").ret();
    b.function("fib", {VtInteger});
    b.op(Opcode::PushLocalNum, 0).pushInt(2).op(Opcode::IntLt).branch(Opcode::Bze, "recurse");
    b.op(Opcode::PushLocalNum, 0).op(Opcode::PopEax).functionReturn(VtInteger);
    b.label("recurse").op(Opcode::PushLocalNum, 0).pushInt(1).op(Opcode::IntSub).call("fib").op(Opcode::PushEax);
    b.op(Opcode::PushLocalNum, 0).pushInt(2).op(Opcode::IntSub).call("fib").op(Opcode::PushEax);
    b.op(Opcode::IntAdd).op(Opcode::PopEax).functionReturn(VtInteger);
    return b.build();
}

// for i in 0..n-1: s := add(i, 1)
std::vector<uint8_t> callsImage() {
    ImageBuilder b;
    const int32_t i = b.global(VtInteger), s = b.global(VtInteger);
    b.pushInt(0).op(Opcode::PopGlobal, i).label("top");
    b.op(Opcode::PushGlobalNum, i).pushInt(kCallCount).op(Opcode::IntLt).branch(Opcode::Bze, "end");
    b.op(Opcode::PushGlobalNum, i).pushInt(1).call("add").op(Opcode::PushEax).op(Opcode::PopGlobal, s);
    b.op(Opcode::IncGlobal, makeIncVarOperand(i, 1)).branch(Opcode::Bra, "top");
    b.label("end").op(Opcode::PushGlobalNum, s).op(Opcode::PopEax).ret();
    b.function("add", {VtInteger, VtInteger});
    b.op(Opcode::PushLocalNum, 0).op(Opcode::PushLocalNum, 10).op(Opcode::IntAdd).op(Opcode::PopEax).functionReturn(VtInteger);
    return b.build();
}

std::vector<uint8_t> hostCallsImage() {
    ImageBuilder b;
    const int32_t i = b.global(VtInteger);
    b.pushInt(0).op(Opcode::PopGlobal, i).label("top");
    b.op(Opcode::PushGlobalNum, i).pushInt(kCallCount).op(Opcode::IntLt).branch(Opcode::Bze, "end");
    b.op(Opcode::CallRt, makeCallRtOperand(kNoopId, 0));
    b.op(Opcode::IncGlobal, makeIncVarOperand(i, 1)).branch(Opcode::Bra, "top");
    b.label("end").op(Opcode::PushGlobalNum, i).op(Opcode::PopEax).ret();
    return b.build();
}

// s := ""; n times: s := s + "x"
std::vector<uint8_t> stringImage() {
    ImageBuilder b;
    const int32_t i = b.global(VtInteger), s = b.global(VtString);
    b.pushStr("").op(Opcode::PopGlobal, s).pushInt(0).op(Opcode::PopGlobal, i).label("top");
    b.op(Opcode::PushGlobalNum, i).pushInt(kStringLength).op(Opcode::IntLt).branch(Opcode::Bze, "end");
    b.op(Opcode::PushGlobal, s).pushStr("x").op(Opcode::Con).op(Opcode::PopGlobal, s);
    b.op(Opcode::IncGlobal, makeIncVarOperand(i, 1)).branch(Opcode::Bra, "top");
    b.label("end").op(Opcode::PushGlobal, s).op(Opcode::PopEax).ret();
    return b.build();
}

// Main(line string): count := Len-like work on a few values, returns 1.
std::vector<uint8_t> triggerImage() {
    ImageBuilder b;
    const int32_t seen = b.global(VtString), count = b.global(VtInteger);
    b.ret();
    b.function("main", {VtString});
    b.op(Opcode::PushLocal, 0).op(Opcode::PopGlobal, seen).op(Opcode::IncGlobal, makeIncVarOperand(count, 1));
    b.pushInt(1).op(Opcode::PopEax).functionReturn(VtInteger);
    b.exportFunction("main", "main", VtInteger, {VtString});
    return b.build();
}

int32_t noopHandler(ExecutionContext*, int32_t, int32_t, ValueRecord*, ValueRecord*) { return 0; }

ORVITEX_DESCRIPTOR_TYPE(NoopDescriptor, 1);
NoopDescriptor g_noop{kNoopId, noopHandler, 0, 0, {0}};

void registerNoop() {
    static bool done = false;
    if (!done) {
        require(Orvitex_AddRunTimeFunction(u"BenchNoop", reinterpret_cast<const RuntimeFunctionDescriptor*>(&g_noop)) == 0,
                "register the no-op host function");
        done = true;
    }
}

ExecutionContext* loaded(const std::vector<uint8_t>& image, Interpreter interpreter) {
    ExecutionContext* c = createContext();
    require(c != nullptr, "context");
    asContext(c)->interpreter = interpreter;
    require(c->methods->LoadObjectFromMemory(c, image.data(), int32_t(image.size())) == 0, "load");
    return c;
}

ValueRecord runMain(ExecutionContext* c) {
    ValueRecord result{};
    c->methods->ClearStatus(c);
    require(c->methods->Execute(c, 0, nullptr, 0, &result) == 0, "run");
    return result;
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
const char* const kLuaTrigger = "count = 0 function Main(line) seen = line count = count + 1 return 1 end";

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
    require(lua_pcall(L, 1, 1, 0) == LUA_OK && lua_tointeger(L, -1) == 1, "lua trigger");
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

void imageBenchmark(benchmark::State& state, const std::vector<uint8_t>& image, Interpreter interpreter,
                    const char* luaName, const char* luaChunk, const std::function<void(const ValueRecord&)>& check) {
    ExecutionContext* c = loaded(image, interpreter);
    ValueRecord first = runMain(c);
    check(first);
    releaseValue(&first);
    const double lua = luaChunkSeconds(luaName, luaChunk);
    timed(state, lua, [&] {
        ValueRecord r = runMain(c);
        releaseValue(&r);
    });
    require(destroyContext(*asContext(c)) == 0, "destroy");
}

void checkInteger(const ValueRecord& r, int32_t expected) { require(recordInt(&r) == expected, "result"); }

void BM_CountedLoop(benchmark::State& state, Interpreter interpreter) {
    imageBenchmark(state, loopImage(), interpreter, "loop", kLuaLoop, [](const ValueRecord& r) { checkInteger(r, kLoopCount); });
}
void BM_Fib(benchmark::State& state, Interpreter interpreter) {
    imageBenchmark(state, fibImage(), interpreter, "fib", kLuaFib, [](const ValueRecord& r) { checkInteger(r, kFibResult); });
}
void BM_Calls(benchmark::State& state, Interpreter interpreter) {
    imageBenchmark(state, callsImage(), interpreter, "calls", kLuaCalls, [](const ValueRecord& r) { checkInteger(r, kCallCount); });
}
void BM_HostCalls(benchmark::State& state, Interpreter interpreter) {
    registerNoop();
    imageBenchmark(state, hostCallsImage(), interpreter, "hostcalls", kLuaHostCalls, [](const ValueRecord& r) { checkInteger(r, kCallCount); });
}
void BM_BuildString(benchmark::State& state, Interpreter interpreter) {
    imageBenchmark(state, stringImage(), interpreter, "string", kLuaString, [](const ValueRecord& r) {
        require(recordType(&r) == VtString && sysStringLength(recordString(&r)) == kStringLength, "string length");
    });
}
void BM_TriggerRun(benchmark::State& state, Interpreter interpreter) {
    const std::vector<uint8_t> image = triggerImage();
    auto once = [&] {
        ExecutionContext* c = createContext();
        asContext(c)->interpreter = interpreter;
        require(c->methods->LoadObjectFromMemory(c, image.data(), int32_t(image.size())) == 0, "load");
        ValueRecord line{}, result{};
        Orvitex_VarSetString(&line, u"player joined", 0);
        require(c->methods->CallFunction(c, u"Main", &line, 1, &result) == 0 && recordInt(&result) == 1, "Main");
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

BENCHMARK_MAIN();
