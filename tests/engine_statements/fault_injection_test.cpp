// Statement sources compiled under failing allocations: each run gives the image of a normal compile or
// fails cleanly with ErrOutOfMemory and no image (the sanitizer build also checks for leaks).
#include <gtest/gtest.h>

#include "asm/compile_driver.h"
#include "failing_allocator.h"
#include "orvitex.h"

namespace orvitex::statements::testing {
namespace {

TEST(StatementFaults, EveryFailedAllocationEndsTheCompileCleanly) {
    const char16_t* source =
        u"Define #limit = 3\n#name = \"n\" + \"m\"\nDim total As Integer\n"
        u"DeclareFunction Twice(n As Integer) As Integer\n"
        u"Function Export Main(arg As String) As Integer\n"
        u"  Dim i As Integer\n  Dim s As String\n"
        u"  For i = 1 To #limit\n    Select i\n      Case 1\n        total = total + 1\n      Default\n"
        u"        Break\n    EndSelect\n  Next\n"
        u"  While total < 10\n    total = Twice(total)\n  Wend\n"
        u"  If Len(arg) > 0\n    s = arg + #name\n  Else\n    Goto done\n  EndIf\n"
        u"done:\n  Return total\nEndFunction\n"
        u"Function Twice(n As Integer) As Integer\n  Return n * 2\nEndFunction\n";
    ASSERT_EQ(Orvitex_AddStandardRuntime(1), 0);
    assembler::CompileOptions options;
    options.flags = 4;
    assembler::CompileOutcome reference;
    ASSERT_EQ(assembler::compileSource(assembler::memorySource(source), options, reference), 0);
    bool completed = false;
    long failures = 0;
    for (long k = 1; k < 100000 && !completed; ++k) {
        assembler::SourceRecord main = assembler::memorySource(source);
        assembler::CompileOutcome outcome;
        korvane::testing::failAllocationAfter(k);
        assembler::compileSource(std::move(main), options, outcome);
        completed = korvane::testing::allocationsBeforeFailure() > 0;  // the run needed fewer than k allocations
        korvane::testing::failAllocationAfter(0);
        if (outcome.errorCode == 0) {
            EXPECT_EQ(outcome.image, reference.image) << "allocation " << k;
        } else {
            ++failures;
            EXPECT_EQ(outcome.errorCode, ErrOutOfMemory) << "allocation " << k;
            EXPECT_TRUE(outcome.image.empty());
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 50);  // every allocation of the compile was made to fail once
}

}  // namespace
}  // namespace orvitex::statements::testing
