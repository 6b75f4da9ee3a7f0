// Labels, functions as targets, and fixups resolved at the end of a compile.
#include <gtest/gtest.h>

#include "asm/compile_state.h"
#include "asm/script_assembler.h"
#include "asm_test_support.h"
#include "orvitex.h"

namespace orvitex::assembler::testing {
namespace {

constexpr uint64_t neg(int64_t v) { return uint64_t(v); }

TEST(Labels, BranchesAndAddressesResolveToOffsets) {
    struct Case {
        const char* source;
        std::vector<Instr> body;
    };
    const Case cases[] = {
        // Forward: from the end of the branch at 0 to the label at 30.
        {"!bra ?l\n!nop 0\n!nop 0\n.l", {{150, 20}, {0, 0}, {0, 0}}},
        // Backward: negative at once.
        {".l\n!nop 0\n!bnz ?l", {{0, 0}, {151, neg(-20)}}},
        {".l\n!bze ?l", {{152, neg(-10)}}},
        // Label addresses count from the first instruction.
        {"!nop 0\n.l\n!pushint ?l\n!push ?m\n.m", {{0, 0}, {34, 10}, {34, 30}}},
        // A function is a target like a label; a declared one is resolved when defined.
        {"!declarefunction f long\n!call ?f\n!function f a long\n!endfunction",
         {{34, 20}, {153, 0}, {35, 0}, {78, 0}, {10, 4}, {77, 0}, {52, 0}, {156, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        CompileOutcome outcome = compileText(u16(c.source));
        ASSERT_EQ(outcome.errorCode, 0);
        EXPECT_EQ(bodyOf(outcome.image), c.body);
    }
}

TEST(Labels, DefinitionErrors) {
    struct Case {
        const char* source;
        int32_t error;
        int32_t line;
    };
    const Case cases[] = {
        {".l\n!nop 0\n.l", ErrAlreadyDefined, 3},
        {"!function f\n!endfunction\n.f", ErrAlreadyDefined, 3},
        {"!declarefunction f long\n.f", ErrLabelTwice, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        CompileOutcome outcome = compileText(u16(c.source));
        EXPECT_EQ(outcome.errorCode, c.error);
        EXPECT_EQ(outcome.errorLine, c.line);
    }
}

TEST(Labels, UndefinedLabelIsReportedAtItsFirstUse) {
    struct Case {
        const char* source;
        int32_t line;
        const char* text;
    };
    const Case cases[] = {
        {"!nop 1\n!nop 2\n!nop 3\n!nop 4\n!bra ?nowhere\n!nop 6\n!nop 7\n!nop 8\n!pushint ?nowhere", 5,
         "!bra ?nowhere"},
        // A declared function has no first use yet when declared: its first use is recorded.
        {"!declarefunction g long\n!nop 0\n!call ?g", 3, "!call ?g"},
        {".defined\n!pushint ?defined\n!push ?Missing", 3, "!push ?Missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        CompileOutcome outcome = compileText(u16(c.source));
        EXPECT_EQ(outcome.errorCode, ErrUndefinedLabel);
        EXPECT_EQ(outcome.errorLine, c.line);
        EXPECT_EQ(outcome.errorLineText, u16(c.text));
        EXPECT_TRUE(outcome.errorFile.empty());
        EXPECT_TRUE(outcome.image.empty());
    }
}

TEST(Labels, DllFunctionsHaveNoCodeAddress) {
    CompileState state;
    state.code.seek(kHeaderSize);
    state.includeList.push_back(std::make_unique<SourceRecord>());
    state.includeList.back()->fileName = u"main.Orvitex";
    state.includeList.back()->lineNumber = 4;
    state.lineText = u"the source line";
    ScriptAssembler assembler(state);
    LabelEntry& dll = assembler.labels()[u"beep"];
    dll.dllName = u"sound.dll";
    dll.exportedName = u"Beep";
    dll.isFunction = 1;

    EXPECT_EQ(assembler.assembleLine(u"!pushint ?beep", true), ErrJumpTarget);
    EXPECT_EQ(assembler.assembleLine(u"!call ?beep", true), ErrJumpTarget);
    EXPECT_EQ(assembler.assembleLine(u"!function beep", true), ErrAlreadyDefined);
    // A branch accepts any name; the DLL function never gets an offset.
    EXPECT_EQ(assembler.assembleLine(u"!bra ?beep", true), 0);
    EXPECT_EQ(assembler.assembleRet(false), 0);
    EXPECT_EQ(assembler.finishImageHeader(), ErrUndefinedLabel);
    EXPECT_EQ(state.error.code, ErrUndefinedLabel);
    EXPECT_EQ(state.error.line, 4);
    EXPECT_EQ(state.error.lineText, u"the source line");
    EXPECT_EQ(state.error.file, u"main.Orvitex");
}

}  // namespace
}  // namespace orvitex::assembler::testing
