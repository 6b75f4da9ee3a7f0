// Texts built by repeated concatenation ("s = s + t"): the value and length at 10,000, 100,000 and
// 1,000,000 characters, for globals and locals, on both interpreters where the reference one is quick
// enough; and the arena's live blocks back where they were after a run that built and dropped a long text.
#include <gtest/gtest.h>

#include <string>

#include "core/arena.h"
#include "core/engine_string.h"
#include "core/value.h"
#include "statements_support.h"
#include "vm/context.h"

namespace orvitex::statements::testing {
namespace {

// Main appends `count` pieces of `piece` characters to s: a letter cycling through A..Z, then "x"s. The
// finished text is copied to the global result, which the test reads.
std::string builder(int count, int piece, bool local) {
    const std::string filler(std::size_t(piece - 1), 'x');
    return std::string("Dim result As String\n") + (local ? "" : "Dim s As String\n") +
           "Function Export Main(arg As String) As Integer\n" + (local ? "  Dim s As String\n" : "") +
           "  Dim t As String\n"
           "  Dim i, k As Integer\n"
           "  For i = 1 To " + std::to_string(count) + "\n"
           "    k = k + 1\n"
           "    If k = 26\n"
           "      k = 0\n"
           "    EndIf\n"
           "    t = Chr(65 + k)" + (filler.empty() ? "" : " + \"" + filler + "\"") + "\n"
           "    s = s + t\n"
           "  Next\n"
           "  result = s\n"
           "  Return Len(s)\n"
           "EndFunction\n";
}

std::u16string expectedText(int count, int piece) {
    std::u16string text;
    text.reserve(std::size_t(count) * std::size_t(piece));
    int k = 0;
    for (int i = 1; i <= count; ++i) {
        k = k + 1 == 26 ? 0 : k + 1;
        text += char16_t(u'A' + k);
        text.append(std::size_t(piece - 1), u'x');
    }
    return text;
}

struct Case {
    const char* name;
    int count;
    int piece;
    bool local;
    bool reference;  // also on the reference interpreter, which copies the text on every step
};

TEST(StringBuilding, LongConcatenationsGiveTheExactText) {
    const Case cases[] = {
        {"10k global", 10000, 1, false, true},
        {"10k local", 10000, 1, true, true},
        {"100k global", 100000, 1, false, false},
        {"100k local", 100000, 1, true, false},
        {"1M global in pieces of 100", 10000, 100, false, false},
        {"1M local in pieces of 100", 10000, 100, true, false},
        {"1M global one character at a time", 1000000, 1, false, false},
    };
    for (const Case& test : cases) {
        for (const vm::Interpreter interpreter : {vm::Interpreter::Fast, vm::Interpreter::Reference}) {
            if (interpreter == vm::Interpreter::Reference && !test.reference) continue;
            SCOPED_TRACE(std::string(test.name) + (interpreter == vm::Interpreter::Fast ? " fast" : " reference"));
            Compiled compiled = compileString(builder(test.count, test.piece, test.local), 4);
            ASSERT_EQ(compiled.code, 0) << compiled.line << ": " << compiled.lineText;
            ExecutionContext* c = compiled.context.get();
            vm::asContext(c)->interpreter = interpreter;
            int32_t length = 0;
            ASSERT_EQ(callMain(c, "", length), 0);
            const std::u16string expected = expectedText(test.count, test.piece);
            EXPECT_EQ(length, int32_t(expected.size()));
            const ValueRecord* result = c->methods->GetGlobalVariable(c, u"result_v");
            ASSERT_NE(result, nullptr);
            ASSERT_EQ(recordType(result), VtString);
            EXPECT_TRUE(sysStringView(recordString(result)) == expected) << "the text differs";
        }
    }
}

// Appending a text to itself, prepending, and appending nothing: each gives the plain concatenation.
TEST(StringBuilding, SelfAppendPrependAndEmptyPieces) {
    const char* source =
        "Dim s, p, e As String\n"
        "Function Export Main(arg As String) As Integer\n"
        "  Dim i As Integer\n"
        "  s = \"ab\"\n"
        "  For i = 1 To 12\n"
        "    s = s + s\n"
        "    p = Chr(97 + i) + p\n"
        "    e = e + \"\"\n"
        "  Next\n"
        "  Return Len(s)\n"
        "EndFunction\n";
    for (const vm::Interpreter interpreter : {vm::Interpreter::Fast, vm::Interpreter::Reference}) {
        SCOPED_TRACE(interpreter == vm::Interpreter::Fast ? "fast" : "reference");
        Compiled compiled = compileString(source, 4);
        ASSERT_EQ(compiled.code, 0) << compiled.line << ": " << compiled.lineText;
        ExecutionContext* c = compiled.context.get();
        vm::asContext(c)->interpreter = interpreter;
        int32_t length = 0;
        ASSERT_EQ(callMain(c, "", length), 0);
        std::u16string s = u"ab", p;
        for (int i = 1; i <= 12; ++i) {
            s += s;
            p = char16_t(u'a' + i) + p;
        }
        EXPECT_EQ(length, int32_t(s.size()));
        EXPECT_TRUE(sysStringView(recordString(c->methods->GetGlobalVariable(c, u"s_v"))) == s);
        EXPECT_TRUE(sysStringView(recordString(c->methods->GetGlobalVariable(c, u"p_v"))) == p);
        const ValueRecord* e = c->methods->GetGlobalVariable(c, u"e_v");
        EXPECT_EQ(recordString(e), nullptr) << "appending empty texts leaves the empty text";
    }
}

// A run that builds a 1,000,000-character text and drops it gives back every block it took.
TEST(StringBuilding, DroppedLongTextLeavesNoLiveBlocks) {
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "global");
        std::string source = builder(10000, 100, local);
        source.replace(source.find("  result = s\n"), 13, "  i = Len(s)\n  s = \"\"\n  Return i\n");
        Compiled compiled = compileString(source, 0);
        ASSERT_EQ(compiled.code, 0) << compiled.line << ": " << compiled.lineText;
        ExecutionContext* c = compiled.context.get();
        const std::int64_t before = arenaLiveBlocks();
        int32_t length = 0;
        ASSERT_EQ(callMain(c, "", length), 0);
        EXPECT_EQ(length, 1000000);
        EXPECT_EQ(arenaLiveBlocks(), before);
        EXPECT_LE(arenaRetainedFreeBytes(), kArenaRetainedFreeLimit);
    }
}

}  // namespace
}  // namespace orvitex::statements::testing
