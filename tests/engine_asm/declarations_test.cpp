// Variables, equates, functions and returns, and the settings directives of a listing.
#include <gtest/gtest.h>

#include "asm_test_support.h"
#include "orvitex.h"
#include "vm/image_format.h"

namespace orvitex::assembler::testing {
namespace {

// Gives the two's-complement bit pattern of a negative offset, the form in which instructionsOf
// reports a backward branch's operand.
constexpr uint64_t neg(int64_t v) { return uint64_t(v); }

struct ErrorCase {
    const char* source;
    int32_t error;
    int32_t line;
};

TEST(Declarations, RefusedLinesReportTheirErrorAndLine) {
    // Each refused listing gives its error, the line at fault counted from 1, and no image; for
    // instance a var stack size of 4194305 is refused while 4194304, used below, is accepted.
    const ErrorCase cases[] = {
        {"$var", ErrVarWithoutNames, 1},
        {"$var a", ErrSyntax, 1},
        {"$var a b foo", ErrUnknownType, 1},
        {"$var a integer\n$var a string", ErrTypeRedeclared, 2},
        {"$var if integer", ErrKeywordAsName, 1},
        {"$var 1a integer", ErrInvalidIdentifier, 1},
        {"$equate n 5", ErrInvalidIdentifier, 1},
        {"$equate # 5", ErrInvalidIdentifier, 1},
        {"$equate #n", ErrSyntax, 1},
        {"$equate #n 5 6", ErrSyntax, 1},
        {"$equate #n abc", ErrConstantName, 1},
        {"$equate #n 5\"", ErrStringExpected, 1},
        {"$equate #n \"open", ErrStringExpected, 1},
        {"$varstacksize 0", ErrInvalidValue, 1},
        {"$varstacksize -5", ErrInvalidValue, 1},
        {"$varstacksize", ErrSyntax, 1},
        {"$varstacksize 4294967296", ErrInvalidValue, 1},
        {"$varstacksize 4194305", ErrInvalidValue, 1},
        {"$clientsignature x", ErrInvalidValue, 1},
        {"$includesourcefile", ErrSyntax, 1},
        {"$includesourcefile name", ErrStringExpected, 1},
        {"$includesourcefile \"\"", ErrInvalidValue, 1},
        {"$includesourcefile \"/nonexistent/x\"", ErrFileNotFound, 1},
        {"$includepath folder", ErrStringExpected, 1},
        {"$linkpath \"a\" \"b\"", ErrSyntax, 1},
        {"!function", ErrBadFunctionDeclaration, 1},
        {"!function export", ErrBadFunctionDeclaration, 1},
        {"!function if", ErrKeywordAsName, 1},
        {"!function 9f", ErrInvalidIdentifier, 1},
        {"!function f a long b", ErrSyntax, 1},
        {"!function f a long (foo)", ErrUnknownType, 1},
        {"!function f ()", ErrSyntax, 1},
        {"!function f a foo", ErrUnknownType, 1},
        {"!function f a long a string", ErrAlreadyDefined, 1},
        {"!function f if long", ErrKeywordAsName, 1},
        {"!function f\n!function g", ErrNestedFunction, 2},
        {"!function f\n!endfunction\n!function f", ErrAlreadyDefined, 3},
        {".f\n!function f", ErrAlreadyDefined, 2},
        {"!endfunction", ErrEndFunctionOutside, 1},
        {"!function f\n!endfunction x", ErrSyntax, 2},
        {"!function f", ErrFunctionOpenAtEnd, 0},
        {"!ret 1", ErrSyntax, 1},
        {"!declarefunction", ErrBadFunctionDeclaration, 1},
        {"!declarefunction if", ErrKeywordAsName, 1},
        {"!declarefunction f long foo", ErrUnknownType, 1},
        {"!declarefunction f (long) (string)", ErrBadFunctionDeclaration, 1},
        {".f\n!declarefunction f", ErrAlreadyDefined, 2},
        {"!declarefunction f long (string) double\n!function f a double b double (string)", ErrDeclarationMismatch, 2},
        {"!declarefunction f long\n!function f a long (string)", ErrDeclarationMismatch, 2},
        {"!declarefunction f long\n!function f a long b long", ErrDeclarationMismatch, 2},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.source);
        CompileOutcome outcome = compileText(u16(c.source));
        EXPECT_EQ(outcome.errorCode, c.error);
        EXPECT_EQ(outcome.errorLine, c.line);
        EXPECT_TRUE(outcome.image.empty());
    }
}

// Redeclaring a with its own type takes no new slot, so five globals result, with types 5 for
// integer, 261 for byteptr and 9 for string.
TEST(Declarations, GlobalsTakeConsecutiveSlotsAndKeepTheirTypes) {
    CompileOutcome outcome = compileText(
        u"$var a b c integer\n$var a integer\n$var p byteptr\n$var s string\n!pushvar c\n!pushvar s\n!push @p");
    ASSERT_EQ(outcome.errorCode, 0);
    EXPECT_EQ(globalTypesOf(outcome.image), (std::vector<uint16_t>{5, 5, 5, 261, 9}));
    // Each operand is ten times the slot: c in slot 2 gives 20, p gives 30, s gives 40; the
    // integer push uses opcode 41, the string push 40, and @p pushes the address with 36.
    EXPECT_EQ(bodyOf(outcome.image), (std::vector<Instr>{{41, 20}, {40, 40}, {36, 30}}));
}

TEST(Declarations, FunctionFrameAndParameterOrder) {
    CompileOutcome outcome = compileText(
        u"!function f a long b string (integer)\n!pushvar a\n!pushvar b\n!endfunction", CompileFlagExportAll);
    ASSERT_EQ(outcome.errorCode, 0);
    // The opcode-10 instructions list the parameter types in reverse, string 9 before long 4,
    // while frame offsets follow the declared order, a at 0 and b at 10; the final return carries
    // the result type 5.
    EXPECT_EQ(bodyOf(outcome.image), (std::vector<Instr>{{35, 0}, {78, 0}, {10, 9}, {10, 4}, {44, 0}, {43, 10},
                                                         {77, 0}, {52, 0}, {156, 5}}));
    std::vector<ExportInfo> exports = exportsOf(outcome.image);
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].name, "f");
    EXPECT_EQ(exports[0].codeOffset, 0u);
    EXPECT_EQ(exports[0].resultType, 5);
    // The export lists argument types in declared order, unlike the code.
    EXPECT_EQ(exports[0].argumentTypes, (std::vector<uint16_t>{4, 9}));
}

TEST(Declarations, ExportWordAndExportFlag) {
    struct Case {
        const char* source;
        int32_t flags;
        std::vector<std::string> exported;
    };
    // The export word exports only that function unless the flag exports all, and the export table
    // follows definition order.
    const Case cases[] = {
        {"!function export f\n!endfunction\n!function g\n!endfunction", 0, {"f"}},
        {"!function export f\n!endfunction\n!function g\n!endfunction", CompileFlagExportAll, {"f", "g"}},
        {"!function g\n!endfunction\n!function export f\n!endfunction", 0, {"f"}},
        // Definition order, whatever the names: the same source always gives the same bytes.
        {"!function zeta\n!endfunction\n!function alpha\n!endfunction\n!function mid\n!endfunction",
         CompileFlagExportAll, {"zeta", "alpha", "mid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        CompileOutcome outcome = compileText(u16(c.source), c.flags);
        ASSERT_EQ(outcome.errorCode, 0);
        std::vector<std::string> names;
        for (const ExportInfo& e : exportsOf(outcome.image)) names.push_back(e.name);
        EXPECT_EQ(names, c.exported);
        EXPECT_EQ(headerField(outcome.image, vm::kHeaderExportCount), c.exported.size());
    }
}

TEST(Declarations, DeclarationsMatchDefinitions) {
    // The result in parentheses may stand between the argument types; the declaration after the
    // definition is accepted although its types differ, and the export keeps the definition's
    // long, double and string result.
    CompileOutcome outcome = compileText(
        u"!declarefunction f long (string) double\n"
        u"!function export f a long b double (string)\n!endfunction\n"
        u"!declarefunction f integer\n");
    ASSERT_EQ(outcome.errorCode, 0);
    std::vector<ExportInfo> exports = exportsOf(outcome.image);
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].resultType, 9);
    EXPECT_EQ(exports[0].argumentTypes, (std::vector<uint16_t>{4, 8}));
}

TEST(Declarations, ReturnsAndFunctionEnds) {
    struct Case {
        const char* source;
        std::vector<Instr> body;
    };
    // Outside a function !ret gives {156, 255}, the same instruction bodyOf strips from the end;
    // inside one the return carries the result type, 8 for double or 0 when none is given, after
    // the {77, 0} and {52, 0} of the epilogue.
    const Case cases[] = {
        {"!ret", {{156, 255}}},
        {"!function f (double)\n!ret\n!endfunction", {{35, 0}, {78, 0}, {77, 0}, {52, 0}, {156, 8}}},
        {"!function f\n!add\n!endfunction", {{35, 0}, {78, 0}, {90, 0}, {77, 0}, {52, 0}, {156, 0}}},
        // A label after the return can be reached by a branch: the epilogue is still written.
        {"!function f\n!ret\n.after\n!endfunction",
         {{35, 0}, {78, 0}, {77, 0}, {52, 0}, {156, 0}, {77, 0}, {52, 0}, {156, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        CompileOutcome outcome = compileText(u16(c.source));
        ASSERT_EQ(outcome.errorCode, 0);
        EXPECT_EQ(bodyOf(outcome.image), c.body);
    }
}

TEST(Declarations, LocalsAreCreatedAtTheFunctionEntry) {
    // The local's declaration stands after code of the body; it is created by a block behind the
    // epilogue that the entry branches to and that branches back to the body.
    CompileOutcome outcome = compileText(
        u"$var l integer\n"
        u"!function f n long (integer)\n.top\n!pushint 1\n!bze ?skip\n$var l integer\n$var t string\n"
        u"!pushvar n\n!popvar l\n.skip\n!pushvar l\n!popeax\n!bra ?top\n!endfunction\n"
        u"!pushvar l");
    ASSERT_EQ(outcome.errorCode, 0);
    // Branch operands count from the end of the branch, 10 bytes on: the branch at 30 with 100
    // lands at 140, and the one at 160 with -130 lands at 40; f starts at 0, as the global
    // declaration gives no code.
    const std::vector<Instr> expected = {
        {35, 0}, {78, 0}, {10, 4},
        {150, 100},               // 30: to the locals block at 140
        {33, 1},                  // 40: .top
        {152, 20},                // 50: to .skip at 80
        {44, 0}, {66, 10},        // 60, 70
        {44, 10}, {51, 0},        // 80: .skip
        {150, neg(-70)},          // 100: back to .top at 40
        {77, 0}, {52, 0}, {156, 5},
        {11, 5}, {11, 9},         // 140: the locals, in declaration order
        {150, neg(-130)},         // 160: back to the body at 40
        {41, 0},                  // the global l again
    };
    // Inside f, l names the local at frame offset 10, after the parameter n at 0; after
    // !endfunction it is the global in slot 0 again.
    EXPECT_EQ(bodyOf(outcome.image), expected);
}

TEST(Declarations, LocalsBlockKeepsReferencesAcrossTheMovedBody) {
    // References from before the function into its body, and from the body to code before it.
    CompileOutcome outcome = compileText(
        u".before\n!pushint ?inside\n!bra ?inside\n"
        u"!function f\n!pushint ?before\n!bra ?before\n.inside\n$var l integer\n!bra ?inside\n!pushint ?inside\n"
        u"!endfunction");
    ASSERT_EQ(outcome.errorCode, 0);
    // A label's pushed address is absolute, so ?inside gives 70 both before f and inside it, while
    // branches stay relative; both still hold once the body sits after the entry branch at 40.
    const std::vector<Instr> expected = {
        {34, 70},          // 0: address of .inside
        {150, 50},         // 10: to .inside at 70
        {35, 0}, {78, 0},  // 20: f
        {150, 70},         // 40: to the locals block at 120
        {34, 0},           // 50: address of .before
        {150, neg(-70)},   // 60: to .before at 0
        {150, neg(-10)},   // 70: .inside, to itself
        {34, 70},          // 80
        {77, 0}, {52, 0}, {156, 0},
        {11, 5},           // 120
        {150, neg(-90)},   // 130: back to the body at 50
    };
    EXPECT_EQ(bodyOf(outcome.image), expected);
}

TEST(Declarations, SettingsReachTheHeader) {
    // A later $varstacksize replaces the earlier one, and 4194304 itself is accepted.
    CompileOutcome outcome = compileText(u"$varstacksize 4194304\n$varstacksize 2048\n$clientsignature -9");
    ASSERT_EQ(outcome.errorCode, 0);
    EXPECT_EQ(headerField(outcome.image, vm::kHeaderVarStackSize), 2048u);
    // The signature is stored in a 32-bit field and reads back as -9 once cast to signed; the
    // outcome also reports it directly.
    EXPECT_EQ(int32_t(headerField(outcome.image, vm::kHeaderClientSignature)), -9);
    EXPECT_EQ(outcome.clientSignature, -9);
}

}  // namespace
}  // namespace orvitex::assembler::testing
