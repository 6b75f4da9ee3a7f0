// Every plain form of the global allocator, meeting in malloc and free, with a countdown to one failure.
#include "failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_failAfter{0};

void *allocate(std::size_t size) noexcept {
  if (g_failAfter.load() > 0 && g_failAfter.fetch_sub(1) == 1) return nullptr;
  return std::malloc(size ? size : 1);
}

} // namespace

namespace korvane::testing {

void failAllocationAfter(long k) { g_failAfter = k; }
long allocationsBeforeFailure() { return g_failAfter.load(); }

} // namespace korvane::testing

// The compiler cannot see that the replaced operator new allocates with malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(std::size_t size) {
  if (void *p = allocate(size)) return p;
  throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
