// Fault injection for tests: a replaced global allocator whose k-th allocation from now fails.
#pragma once

namespace korvane::testing {

// k > 0: the k-th allocation from now fails (operator new throws, the nothrow forms return null);
// 0: allocations succeed.
void failAllocationAfter(long k);

// Allocations left before the failing one; 0 once it has happened or when failures are off.
long allocationsBeforeFailure();

} // namespace korvane::testing
