// Listing lines to the instructions they give, or to the error they fail with.
#include <gtest/gtest.h>

#include <bit>

#include "asm/compile_state.h"
#include "asm/script_assembler.h"
#include "asm_test_support.h"
#include "core/registry.h"
#include "vm/opcodes.h"
#include "orvitex.h"

namespace orvitex::assembler::testing {
namespace {

// Gives the two's-complement bit pattern of a negative number as it appears in an instruction
// operand, for example neg(-7) is 0xFFFFFFFFFFFFFFF9.
constexpr uint64_t neg(int64_t v) { return uint64_t(v); }
// Gives the IEEE bit pattern of a double, the form in which real pushes store their operand.
uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }

// A run-time function that "!callrt" finds by name.
ORVITEX_DESCRIPTOR_TYPE(PrintDescriptor, 1);
// The first field, 77, is the value that "!callrt TestPrint" places in its operand. The descriptor
// declares one string argument.
const PrintDescriptor kPrint{77, nullptr, 0, 1, {VtString}};

void registerPrint() {
    // Registration must succeed before any "!callrt" by name can resolve; the test stops if it
    // does not.
    ASSERT_EQ(addRuntimeFunction(u"TestPrint", reinterpret_cast<const RuntimeFunctionDescriptor*>(&kPrint)), 0);
}

// One row of the table: an optional prelude of declarations, the line under test, and either an
// error or the instructions the line alone adds.
struct LineCase {
    const char* prelude;  // declarations before the line; they emit nothing
    const char* line;
    int32_t error;        // 0: the line assembles to `expected`
    std::vector<Instr> expected;
};

// The globals receive slots 10 apart: g 0, s 10, p 20, d 30, i1 40 and i2 50. Those numbers recur
// as operands in the rows below.
const char* const kVars =
    "$var g integer\n$var s string\n$var p currencyptr\n$var d doubleptr\n$var i1 i2 integer\n"
    "$equate #n 5\n$equate #r 1.25\n$equate #q \"Hi there\"\n";

// Number pushes store currency as units of 1/10000, so 1.5 becomes 15000. 1.00001 needs a fifth
// decimal and falls back to a real with its bits. A digit string on "!callrt" is split as 2 high
// and 1 low.
const LineCase kLineCases[] = {
    // "!push": numbers, texts, addresses, variables, pointers, equates.
    {"", "!push 7", 0, {{33, 7}}},
    {"", "!push -7", 0, {{33, neg(-7)}}},
    {"", "!push 1.5", 0, {{32, 15000}}},
    {"", "!push 1.50000", 0, {{32, 15000}}},
    {"", "!push 1.00001", 0, {{38, bits(1.00001)}}},
    {"", "!push -0.25", 0, {{32, neg(-2500)}}},
    {"", "!push \"a b;c\"", 0, {{39, 0}}},
    {kVars, "!push @g", 0, {{36, 0}}},
    {kVars, "!push g", 0, {{41, 0}}},
    {kVars, "!push s", 0, {{40, 10}}},
    {kVars, "!push p", 0, {{41, 20}}},
    {kVars, "!push [g]", 0, {{42, 0}}},
    {kVars, "!push [ g ]", ErrSyntax, {}},
    {kVars, "!push *p", 0, {{72, 20}, {29, 0}}},
    {kVars, "!push *d 8 ignored", 0, {{72, 30}, {28, 8}}},
    {kVars, "!push #n", 0, {{33, 5}}},
    {kVars, "!push #r", 0, {{32, 12500}}},
    {kVars, "!push #q", 0, {{39, 0}}},
    {kVars, "!push *g", ErrNotPointer, {}},
    {kVars, "!push *p x", ErrWrongKind, {}},
    {kVars, "!push *", ErrSyntax, {}},
    {kVars, "!push *nosuch", ErrUnknownVariable, {}},
    {kVars, "!push g 1", ErrSyntax, {}},
    {"", "!push", ErrSyntax, {}},
    {"", "!push \"abc", ErrStringExpected, {}},
    {"", "!push \"", ErrStringExpected, {}},
    {"", "!push #none", ErrUnknownConstant, {}},
    {"", "!push @", ErrSyntax, {}},
    {"", "!push []", ErrSyntax, {}},
    {"", "!push nosuch", ErrUnknownVariable, {}},
    // The typed pushes.
    {kVars, "!pushint #n", 0, {{33, 5}}},
    {kVars, "!pushint @i2", 0, {{36, 50}}},
    {"", "!pushint -2147483648", 0, {{33, neg(-2147483648LL)}}},
    {"", "!pushint 1.5", ErrWrongKind, {}},
    {"", "!pushint", ErrSyntax, {}},
    {kVars, "!pushcur #r", 0, {{32, 12500}}},
    {"", "!pushcur 1.00005", 0, {{32, 10001}}},
    {"", "!pushcur abc", ErrWrongKind, {}},
    {kVars, "!pushreal #n", 0, {{38, bits(5.0)}}},
    {"", "!pushreal -0.5", 0, {{38, bits(-0.5)}}},
    {"", "!pushreal 1e5", ErrWrongKind, {}},
    {kVars, "!pushstr #q", 0, {{39, 0}}},
    {"", "!pushstr abc", ErrStringExpected, {}},
    {kVars, "!pushvar s", 0, {{40, 10}}},
    {kVars, "!pushvar [s]", 0, {{42, 10}}},
    {kVars, "!push[var] g", 0, {{42, 0}}},
    // Pops.
    {"", "!pop 2", 0, {{50, 2}}},
    {kVars, "!pop g", 0, {{64, 0}}},
    {kVars, "!pop [g]", 0, {{65, 0}}},
    {kVars, "!pop g 1", ErrSyntax, {}},
    {kVars, "!pop *d 8", 0, {{72, 30}, {60, 8}}},
    {kVars, "!pop *p", 0, {{72, 20}, {61, 0}}},
    {kVars, "!popvar i1", 0, {{64, 40}}},
    {kVars, "!pop[var] i2", 0, {{65, 50}}},
    {"", "!pop", ErrSyntax, {}},
    {kVars, "!copyidxtovar g", 0, {{70, 0}}},
    {kVars, "!copyvartoidx p", 0, {{72, 20}}},
    {kVars, "!copyvartoidx [p]", ErrUnknownVariable, {}},
    // "!incvar" packs the slot offset low and the amount high.
    {kVars, "!incvar g", 0, {{104, 1ull << 32}}},
    {kVars, "!incvar i1 3", 0, {{104, 40 | (3ull << 32)}}},
    {kVars, "!decvar i2 2", 0, {{104, 50 | (uint64_t(uint32_t(-2)) << 32)}}},
    {kVars, "!decvar g", 0, {{104, uint64_t(uint32_t(-1)) << 32}}},
    {kVars, "!incvar g x", ErrWrongKind, {}},
    {kVars, "!incvar nosuch", ErrUnknownVariable, {}},
    // "!callrt" by digits, by name whatever its case.
    {"", "!callrt 8589934593", 0, {{154, (2ull << 32) | 1}}},
    {"", "!callrt TestPrint", 0, {{154, 77}}},
    {"", "!callrt TESTPRINT", 0, {{154, 77}}},
    {"", "!callrt nosuch", ErrUnknownFunction, {}},
    {"", "!callrt", ErrSyntax, {}},
    // Defaults and required operands.
    {"", "!nop", ErrSyntax, {}},
    {"", "!nop 9", 0, {{0, 9}}},
    {"", "!nop x", ErrWrongKind, {}},
    {"", "!inc", 0, {{103, 1}}},
    {"", "!dec 4", 0, {{102, 4}}},
    {"", "!decidx", 0, {{74, 1}}},
    {"", "!incidx -3", 0, {{80, neg(-3)}}},
    {"", "!pushidxlong", 0, {{25, 0}}},
    {"", "!pushidxvar 20", 0, {{31, 20}}},
    {"", "!popidxstring", 0, {{62, 0}}},
    {"", "!popidxcurrency 8", 0, {{61, 8}}},
    {"", "![idx]idx", 0, {{79, 0}}},
    {"", "!int_divr", 0, {{99, 0}}},
    {"", "!xor", 0, {{132, 0}}},
    {"", "!con", 0, {{140, 0}}},
    {"", "!dup", 0, {{171, 0}}},
    {"", "!ctype string", 0, {{170, 9}}},
    {"", "!ctype stringptr", ErrUnknownType, {}},
    {"", "!ctype", ErrSyntax, {}},
    // Calls and jumps.
    {"", "!call", 0, {{153, 0}}},
    {"", "!jmp 100", 0, {{33, 100}, {155, 0}}},
    {kVars, "!call @g", 0, {{36, 0}, {153, 0}}},
    {kVars, "!jmp *p", 0, {{72, 20}, {29, 0}, {155, 0}}},
    {"", "!call \"x\"", ErrWrongKind, {}},
    {"", "!call 1 2", ErrSyntax, {}},
    // Case, comments and what is no mnemonic.
    {"", "!ADD", 0, {{90, 0}}},
    {"", "!add ; the sum", 0, {{90, 0}}},
    {"", "!add;", 0, {{90, 0}}},
    {"", "!add x", ErrSyntax, {}},
    {"", "!frobnicate", ErrSyntax, {}},
    {"", "!bra x", ErrInvalidValue, {}},
    {"", "!bra 0", 0, {{150, 0}}},
    {"", "!bnz -20", 0, {{151, neg(-20)}}},
    {"", "!bze ?", ErrSyntax, {}},
    {"", "!pushint ?1x", ErrInvalidIdentifier, {}},
    {"", ".1x", ErrInvalidIdentifier, {}},
    {"", ".", ErrSyntax, {}},
    {"", ".a b", ErrSyntax, {}},
};

// For each row, first compiles the prelude alone to learn how many instructions it yields, then
// prelude plus line, and compares only the instructions that come after.
TEST(ListingLines, AssembleToTheirInstructionsOrFail) {
    // Registration happens here, before the loop, so the name rows of "!callrt" can find the
    // function.
    registerPrint();
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.line);
        CompileOutcome prelude = compileText(u16(c.prelude));
        // A prelude that failed on its own would make the count taken from it meaningless, so the
        // test stops.
        ASSERT_EQ(prelude.errorCode, 0);
        const std::size_t before = bodyOf(prelude.image).size();
        CompileOutcome outcome = compileText(u16(std::string(c.prelude) + c.line));
        EXPECT_EQ(outcome.errorCode, c.error);
        if (c.error != 0) {
            // A failed line yields no image at all, not a partial one.
            EXPECT_TRUE(outcome.image.empty());
            continue;
        }
        std::vector<Instr> body = bodyOf(outcome.image);
        // Guards the slice below against a body shorter than the prelude's.
        ASSERT_GE(body.size(), before);
        EXPECT_EQ(std::vector<Instr>(body.begin() + std::ptrdiff_t(before), body.end()), c.expected);
    }
}

TEST(ListingLines, StringConstantsAreLiteralAndShared) {
    // "!push" and "!pushstr" of the same text share index 0. The upper-case text gets its own
    // index, the equate's text the next, and the empty text a fourth.
    CompileOutcome outcome = compileText(
        u"$equate #q \"Hi\"\n!pushstr \"a b;c\"\n!push \"a b;c\"\n!pushstr \"A B;C\"\n!pushstr #q\n!pushstr \"\"");
    ASSERT_EQ(outcome.errorCode, 0);
    EXPECT_EQ(bodyOf(outcome.image), (std::vector<Instr>{{39, 0}, {39, 0}, {39, 1}, {39, 2}, {39, 3}}));
    EXPECT_EQ(stringsOf(outcome.image), (std::vector<std::string>{"a b;c", "A B;C", "Hi", ""}));
}

// "!pushstr" in a line cannot carry a quote inside its text. "assemblePushString" takes the raw
// text, so "say \"hi\"" becomes its own constant while the second "say" reuses index 0.
TEST(ListingLines, GeneratedStringPushMayHoldAQuote) {
    CompileState state;
    state.code.seek(kHeaderSize);
    state.includeList.push_back(std::make_unique<SourceRecord>());
    ScriptAssembler assembler(state);
    EXPECT_EQ(assembler.assembleLine(u"!pushstr \"say\"", true), 0);
    EXPECT_EQ(assembler.assemblePushString(u"say \"hi\""), 0);
    EXPECT_EQ(assembler.assemblePushString(u"say"), 0);
    EXPECT_EQ(assembler.stringConstants(), (std::vector<std::u16string>{u"say", u"say \"hi\""}));
    // Three pushes at 10 bytes each.
    EXPECT_EQ(assembler.codeSize(), 30);
}

TEST(ListingLines, DByteWritesRawBytes) {
    // Each operand is stored as its low byte, so 300 becomes 44 and -1 becomes 255, and the two
    // lines' bytes follow each other with no gap.
    CompileOutcome outcome = compileText(u"!dbyte 1 2 300\n!dbyte -1 0 0 0 0 0 0");
    ASSERT_EQ(outcome.errorCode, 0);
    std::vector<uint8_t> code = codeOf(outcome.image);
    ASSERT_EQ(code.size(), 20u);
    // The first ten bytes are the three bytes of the first line followed by the seven of the
    // second.
    EXPECT_EQ(std::vector<uint8_t>(code.begin(), code.begin() + 10),
              (std::vector<uint8_t>{1, 2, 44, 255, 0, 0, 0, 0, 0, 0}));

    EXPECT_EQ(compileText(u"!dbyte").errorCode, ErrSyntax);
    EXPECT_EQ(compileText(u"!dbyte 1 x").errorCode, ErrWrongKind);
}

TEST(ListingLines, GeneratedLinesKeepTheirCase) {
    CompileState state;
    state.code.seek(kHeaderSize);
    state.includeList.push_back(std::make_unique<SourceRecord>());
    // The second argument of assembleLine marks a line as generated; the rows below show what
    // changes with it.
    ScriptAssembler assembler(state);
    // A source line is folded; the same line generated by a compiler matches no mnemonic.
    EXPECT_EQ(assembler.assembleLine(u"!ADD", false), 0);
    EXPECT_EQ(assembler.assembleLine(u"!ADD", true), ErrSyntax);
    // A generated declaration keeps "Count" as written, so a generated reference must match its
    // case exactly.
    EXPECT_EQ(assembler.assembleLine(u"$var Count integer", true), 0);
    EXPECT_EQ(assembler.assembleLine(u"!pushvar count", true), ErrUnknownVariable);
    EXPECT_EQ(assembler.assembleLine(u"!pushvar Count", true), 0);
    // An empty line and a line holding only a comment are both accepted and emit nothing.
    EXPECT_EQ(assembler.assembleLine(u"", true), 0);
    EXPECT_EQ(assembler.assembleLine(u"   ; only a comment", false), 0);
}

// A generated line may bring its variable as the compiler looked it up; the assembler takes it only while
// its tables are as they were then (a hint with a planted slot shows which one it used).
TEST(ListingLines, VariableHintsServeOnlyWhileTheTablesAreUnchanged) {
    // The assembler starts with one global, a_v, at slot 0. Any slot other than 0 in the output
    // therefore shows that a hint was used.
    CompileState state;
    state.code.seek(kHeaderSize);
    state.includeList.push_back(std::make_unique<SourceRecord>());
    ScriptAssembler assembler(state);
    ASSERT_EQ(assembler.assembleLine(u"$var a_v integer", true), 0);
    // Assembles a generated push of a_v with the given hint and reads the low byte of the slot
    // operand. Each instruction is 10 bytes with the operand starting two bytes in, hence size-8.
    const auto pushedSlot = [&](const VariableHint& hint) {
        EXPECT_EQ(assembler.assembleGenerated(GeneratedLine{LineOp::PushVar, u"a_v", 0, {}, hint}), 0);
        const std::vector<uint8_t> code = state.code.bytes();
        return int32_t(code[code.size() - 8]);
    };
    // Takes the hint the assembler would produce for the current tables and overwrites its slot
    // with 90, so its use can be seen.
    const auto planted = [&] {
        VariableHint hint = assembler.variableHint(*assembler.globals().get(u"a_v"), false);
        hint.slotOffset = 90;
        return hint;
    };
    // With no hint the variable is looked up by name and found at slot 0.
    EXPECT_EQ(pushedSlot({}), 0);
    EXPECT_EQ(pushedSlot(planted()), 90) << "unchanged tables: the hint is taken";

    // Takes a hint, then changes the tables: a hint taken before a new global, a new function or a
    // new local is ignored.
    VariableHint stale = planted();
    ASSERT_EQ(assembler.assembleLine(u"$var b_v integer", true), 0);
    EXPECT_EQ(pushedSlot(stale), 0) << "a global added since";
    stale = planted();
    ASSERT_EQ(assembler.assembleLine(u"!function f", true), 0);
    EXPECT_EQ(pushedSlot(stale), 0) << "a function entered since";
    stale = planted();
    ASSERT_EQ(assembler.assembleLine(u"$var a_v integer", true), 0);
    EXPECT_EQ(pushedSlot(stale), 0) << "a local added since; the local is found now";
    // The byte at size-10 is the opcode of the last push, showing that the name now resolves to
    // the new local.
    EXPECT_EQ(state.code.bytes()[state.code.size() - 10], uint8_t(vm::Opcode::PushLocalNum));
}

}  // namespace
}  // namespace orvitex::assembler::testing
