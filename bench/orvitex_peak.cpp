// One Orvitex script run in a process that loads only the engine: for the peak resident memory of a
// side-by-side row (bench/side_by_side.h) and for whole-process timing. Lua's twin is lua_peak.cpp.
//   orvitex_peak SCRIPT ARGUMENT EXPECTED [RUNS] [--listing]
// Registers the standard run time, the no-op host function BenchNoop, a Debug that keeps the length of
// the line it is given (a trigger script's output) and the trigger constants (#Host, #HostDescription,
// #Port, #Connected), compiles SCRIPT, calls Main(ARGUMENT) RUNS times (default 1),
// checks each result against EXPECTED and prints the peak resident set in KiB. Exit code 1 on any failure.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "orvitex.h"
#include "peak_memory.h"

namespace {

int32_t noopHandler(ExecutionContext*, int32_t, int32_t, ValueRecord*, ValueRecord*) { return 0; }
ORVITEX_DESCRIPTOR_TYPE(OneArgument, 1);
OneArgument g_noop{7001, noopHandler, 0, 0, {0}};

int32_t g_debugLength = 0;
int32_t debugHandler(ExecutionContext*, int32_t, int32_t count, ValueRecord* arguments, ValueRecord*) {
    if (count != 1) return -1;
    const char16_t* text = nullptr;  // a string record's 8 value bytes hold its text's address
    std::memcpy(&text, arguments[0].value, sizeof text);
    g_debugLength = 0;
    while (text != nullptr && text[g_debugLength] != 0) ++g_debugLength;
    return 0;
}
OneArgument g_debug{7002, debugHandler, 0, 1, {VtString}};

std::u16string widen(const char* text) {
    std::u16string wide;
    for (const char* p = text; *p; ++p) wide += char16_t(static_cast<unsigned char>(*p));
    return wide;
}

int fail(const char* what) {
    std::fprintf(stderr, "orvitex_peak: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return fail("usage: orvitex_peak SCRIPT ARGUMENT EXPECTED [RUNS] [--listing]");
    const int runs = argc > 4 && argv[4][0] != '-' ? std::atoi(argv[4]) : 1;
    const bool listing = std::strcmp(argv[argc - 1], "--listing") == 0;
    const long expected = std::atol(argv[3]);
    if (___Orvitex_Init() != 1 || Orvitex_AddStandardRuntime(1) != 0) return fail("engine init");
    if (Orvitex_AddRunTimeFunction(u"BenchNoop", reinterpret_cast<const RuntimeFunctionDescriptor*>(&g_noop)) != 0)
        return fail("BenchNoop");
    if (Orvitex_AddRunTimeFunction(u"Debug", reinterpret_cast<const RuntimeFunctionDescriptor*>(&g_debug)) != 0)
        return fail("Debug");
    Orvitex_AddStringGlobalConstant(u"#Host", u"127.0.0.1");
    Orvitex_AddStringGlobalConstant(u"#HostDescription", u"Test server");
    Orvitex_AddIntegerGlobalConstant(u"#Port", 2302);
    Orvitex_AddIntegerGlobalConstant(u"#Connected", 1);
    ExecutionContext* c = Orvitex_NewExecutionContext();
    if (c == nullptr) return fail("context");
    if (c->methods->CompileFile(c, widen(argv[1]).c_str(), listing ? CompileFlagListing : 0) != 0) {
        std::fprintf(stderr, "orvitex_peak: compile error %d in line %d\n", c->methods->GetErrorCode(c),
                     c->methods->GetErrorLine(c));
        return 1;
    }
    const std::u16string argument = widen(argv[2]);
    for (int i = 0; i < runs; ++i) {
        ValueRecord arg{}, result{};
        Orvitex_VarSetString(&arg, argument.c_str(), 0);
        const int32_t rc = c->methods->CallFunction(c, u"Main", &arg, 1, &result);
        Orvitex_VarClear(&arg, 0);
        if (rc != 0) return fail("Main fails");
        const long value = Orvitex_VarGetInteger(&result);
        Orvitex_VarClear(&result, 0);
        if (value != expected) {
            std::fprintf(stderr, "orvitex_peak: Main gave %ld, expected %ld\n", value, expected);
            return 1;
        }
    }
    c->methods->Destroy(c);
    std::printf("%ld\n", bench::peakKiB());
    return 0;
}
