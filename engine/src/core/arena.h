// The engine arena: one region below 4 GB for everything a script can address (strings, code images,
// globals, value stacks), so 32-bit addresses in code and value records reach it. Thread-safe.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace orvitex {

// Address space reserved once at first use; pages are committed as the arena grows. 256 MiB holds the
// largest images and stacks a host is expected to load while staying well inside the low 2 GB.
constexpr std::size_t kArenaReservedBytes = std::size_t{256} << 20;

// Every block is aligned to this, and a value record address stays valid as a 32-bit number.
constexpr std::size_t kArenaAlignment = 16;

// Returns zero-filled memory below 4 GB, or null when the arena is exhausted (or a failure is injected).
// Free it with arenaFree. A size of 0 gets a minimal block.
void* arenaAllocate(std::size_t size);
// The same without the zero fill, for blocks the caller overwrites at once.
void* arenaAllocateUninitialised(std::size_t size);

// Grows or shrinks a block, keeping its bytes; bytes gained are zero. A null block allocates; on failure
// null is returned and the old block is unchanged.
void* arenaReallocate(void* block, std::size_t newSize);

// Null is ignored; a pointer that is not an arena block is ignored too.
void arenaFree(void* block);

// The next three are for a block the calling thread owns (no other thread frees or resizes it meanwhile);
// they take no lock.
// Usable size of a block (at least what was asked for); 0 for null.
std::size_t arenaBlockSize(const void* block);
// Bytes the block can hold without moving (its size class); 0 for null or a foreign pointer.
std::size_t arenaBlockCapacity(const void* block);
// Sets a block's size within its capacity without moving it; bytes gained are not cleared. False (and
// nothing changed) when newSize exceeds the capacity or the block is not a live arena block; when tight,
// also when newSize is under a quarter of the capacity (a small value would keep a large block).
bool arenaResizeInPlace(void* block, std::size_t newSize, bool tight = false);

namespace arena_detail {
// The reserved region's start (0 until the first allocation) and its committed bytes, which only grow.
extern std::atomic<std::uintptr_t> g_base;
extern std::atomic<std::size_t> g_committed;
}  // namespace arena_detail

// True when [ptr, ptr + length) lies inside the committed arena. Always inline: every string read asks.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline bool inArena(const void* ptr, std::size_t length) {
    const auto p = reinterpret_cast<std::uintptr_t>(ptr);
    const std::uintptr_t base = arena_detail::g_base.load(std::memory_order_acquire);
    if (!base || p < base) return false;
    const std::size_t committed = arena_detail::g_committed.load(std::memory_order_acquire);
    const std::size_t offset = p - base;
    return offset <= committed && length <= committed - offset;
}

// Blocks allocated and not yet freed; tests compare it before and after to find leaks.
std::int64_t arenaLiveBlocks();
// Bytes of free large blocks whose pages are still held (released only past kArenaRetainedFreeLimit).
std::size_t arenaRetainedFreeBytes();

// Free blocks of at least kArenaLargeBlock bytes keep their pages, so a block freed and taken again (a text
// that grows, a value stack per run) costs no page faults. Once such blocks hold more than
// kArenaRetainedFreeLimit bytes together, their pages go back to the system until half that remains.
constexpr std::size_t kArenaLargeBlock = std::size_t{256} << 10;
constexpr std::size_t kArenaRetainedFreeLimit = std::size_t{32} << 20;

// Test hook: the k-th allocation from now (k >= 1) fails, and every one after it while failAll is set;
// k = 0 switches injection off. Reallocations count as allocations.
void arenaInjectFailure(int k, bool failAll = false);

// 32-bit form of an arena address, as code and value records store it.
inline std::uint32_t toAddress32(const void* ptr) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(ptr));
}
template <typename T>
inline T* fromAddress32(std::uint32_t address) {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(address));
}

}  // namespace orvitex
