// Large blocks of a compile's tables (text pools, symbol-table entries), kept per thread from one compile
// to the next. Handed back to malloc at the end of each compile, they would shrink the heap and the next
// compile would grow it again, a system call and fresh pages each time.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace orvitex::assembler {

// A block of `bytes` from the thread's cache, or a new one; aligned as operator new aligns.
void* takeBlock(std::size_t bytes);
// Back into the thread's cache, or freed when the cache is full. Null is ignored.
void giveBlock(void* block, std::size_t bytes) noexcept;

// Blocks of at least this size go through the cache; smaller ones are plain allocations.
inline constexpr std::size_t kCachedBlockBytes = 512;

// An allocator for the tables a compile or a decoding makes and drops again: their larger blocks come
// from the thread's cache, so the next compile of a script of the same size finds them there.
template <typename T>
struct CachedBlockAllocator {
    using value_type = T;
    CachedBlockAllocator() = default;
    template <typename U>
    CachedBlockAllocator(const CachedBlockAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        return static_cast<T*>(bytes >= kCachedBlockBytes ? takeBlock(bytes) : ::operator new(bytes));
    }
    void deallocate(T* block, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= kCachedBlockBytes) {
            giveBlock(block, bytes);
        } else {
            ::operator delete(block);
        }
    }
    template <typename U>
    bool operator==(const CachedBlockAllocator<U>&) const noexcept {
        return true;
    }
};

// A vector whose larger blocks come from the thread's cache.
template <typename T>
using CachedVector = std::vector<T, CachedBlockAllocator<T>>;

}  // namespace orvitex::assembler
