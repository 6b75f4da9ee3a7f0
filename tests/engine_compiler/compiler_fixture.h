// Shared set-up of the compiler tests: the engine's tables, a few registered run-time functions, and a
// statement compiler over a recording sink.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/statement_compiler.h"
#include "core/engine_string.h"
#include "core/registry.h"
#include "orvitex.h"
#include "recording_sink.h"

namespace orvitex::test {

// Run-time functions the tests call: fixed counts with string and number arguments, and one of any count.
ORVITEX_DESCRIPTOR_TYPE(Descriptor2, 2);
ORVITEX_DESCRIPTOR_TYPE(Descriptor1, 1);
ORVITEX_DESCRIPTOR_TYPE(Descriptor0, 0);
inline const Descriptor2 kLeft{0x1001, nullptr, VtString, 2, {VtString, VtInteger}};
inline const Descriptor1 kLen{0x1002, nullptr, VtInteger, 1, {VtString}};
inline const Descriptor0 kSum{0x80001003u, nullptr, VtDouble, -1, {0}};
inline const Descriptor0 kTick{0x1004, nullptr, VtInteger, 0, {0}};
inline const Descriptor1 kSqr{0x1005, nullptr, VtDouble, 1, {VtDouble}};

inline void registerTestFunctions() {
    ___Orvitex_Init();
    addRuntimeFunction(u"Left", reinterpret_cast<const RuntimeFunctionDescriptor*>(&kLeft));
    addRuntimeFunction(u"Len", reinterpret_cast<const RuntimeFunctionDescriptor*>(&kLen));
    addRuntimeFunction(u"Sum", reinterpret_cast<const RuntimeFunctionDescriptor*>(&kSum));
    addRuntimeFunction(u"Tick", reinterpret_cast<const RuntimeFunctionDescriptor*>(&kTick));
    addRuntimeFunction(u"Sqr", reinterpret_cast<const RuntimeFunctionDescriptor*>(&kSqr));
}

class CompilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestFunctions();
        compiler = std::make_unique<StatementCompiler>(sink);
    }

    std::int32_t lex(const std::string& line) { return compiler->lexLine(utf8ToUtf16(line)); }

    RecordingSink sink;
    std::unique_ptr<StatementCompiler> compiler;
};

}  // namespace orvitex::test
