// FixedStack: 32-bit entries in an arena table of fixed capacity.
#include "core/fixed_stack.h"

#include <new>

#include "core/arena.h"

namespace orvitex {

// The object and its entry table are allocated separately. If the table fails, the object block is
// freed, and placement new runs only once both exist.
FixedStack* newFixedStack(std::int32_t capacity) {
    if (capacity <= 0) return nullptr;
    void* place = arenaAllocate(sizeof(FixedStack));
    if (!place) return nullptr;
    // Entries are read only below the count.
    auto* entries = static_cast<std::int32_t*>(arenaAllocateUninitialised(static_cast<std::size_t>(capacity) * 4));
    if (!entries) {
        arenaFree(place);
        return nullptr;
    }
    auto* s = new (place) FixedStack();
    s->m_capacity = capacity;
    s->m_entries = entries;
    return s;
}

// Frees the table, runs the destructor and then frees the object's own block, so this must be the
// stack's last use.
std::int32_t FixedStack::fixedStackFree() {
    arenaFree(m_entries);
    this->~FixedStack();
    arenaFree(this);
    return 0;
}

std::int32_t* FixedStack::fixedStackResize(std::int32_t capacity) {
    if (capacity <= 0 || capacity == m_capacity) return nullptr;
    auto* grown = static_cast<std::int32_t*>(arenaReallocate(m_entries, static_cast<std::size_t>(capacity) * 4));
    if (!grown) return nullptr;
    m_entries = grown;
    m_capacity = capacity;
    // Shrinking below the count drops the topmost entries. For example, a count of 5 resized to 3
    // keeps the bottom three.
    if (m_count > capacity) m_count = capacity;
    return m_entries;
}

}  // namespace orvitex
