// Compiles under failing allocations: each run either gives the right image or fails cleanly with
// ErrOutOfMemory, without leaks (the sanitizer build checks them).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "asm_test_support.h"
#include "orvitex.h"

namespace {

// 0: allocations succeed; k > 0: the k-th allocation from now fails.
std::atomic<long> g_failAfter{0};

}  // namespace

namespace {

void* allocate(std::size_t size) noexcept {
    if (g_failAfter.load() > 0 && g_failAfter.fetch_sub(1) == 1) return nullptr;
    return std::malloc(size ? size : 1);
}

}  // namespace

// Every plain form of the global allocator, so that each pair meets in malloc and free. The
// compiler cannot see that the replaced operator new allocates with malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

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
        g_failAfter = k;
        compileSource(std::move(main), options, outcome);
        completed = g_failAfter.load() > 0;  // the run needed fewer than k allocations
        g_failAfter = 0;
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
