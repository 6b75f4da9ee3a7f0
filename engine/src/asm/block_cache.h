// Large blocks of a compile's tables (text pools, symbol-table entries), kept per thread from one compile
// to the next. Handed back to malloc at the end of each compile, they would shrink the heap and the next
// compile would grow it again, a system call and fresh pages each time.
#pragma once

#include <cstddef>

namespace orvitex::assembler {

// A block of `bytes` from the thread's cache, or a new one; aligned as operator new aligns.
void* takeBlock(std::size_t bytes);
// Back into the thread's cache, or freed when the cache is full. Null is ignored.
void giveBlock(void* block, std::size_t bytes) noexcept;

}  // namespace orvitex::assembler
