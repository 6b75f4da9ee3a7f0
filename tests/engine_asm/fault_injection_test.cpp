// Compiles under failing allocations: each run either gives the right image or fails cleanly with
// ErrOutOfMemory, without leaks (the sanitizer build checks them).
#include <gtest/gtest.h>

#include "asm_test_support.h"
#include "failing_allocator.h"
#include "orvitex.h"

namespace orvitex::assembler::testing {
namespace {

TEST(FaultInjection, EveryFailedAllocationEndsTheCompileCleanly) {
    const char16_t* source =
        u"$var g s integer\n$equate #t \"text\"\n!bra ?main\n"
        u"!function export f a long (integer)\n$var l string\n!pushstr #t\n!popvar l\n!pushvar a\n!popeax\n"
        u"!endfunction\n.main\n!pushint ?f\n!pushstr \"other\"\n!pop 2\n!bra ?later\n.later\n";
    CompileOutcome reference = compileText(source, CompileFlagDebugInfo | CompileFlagExportAll);
    ASSERT_EQ(reference.errorCode, 0);
    bool completed = false;
    long failures = 0;
    for (long k = 1; k < 100000 && !completed; ++k) {
        SourceRecord main = memorySource(source);
        CompileOptions options;
        options.flags = CompileFlagDebugInfo | CompileFlagExportAll;
        CompileOutcome outcome;
        korvane::testing::failAllocationAfter(k);
        compileSource(std::move(main), options, outcome);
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
    EXPECT_GT(failures, 20);
}

}  // namespace
}  // namespace orvitex::assembler::testing
