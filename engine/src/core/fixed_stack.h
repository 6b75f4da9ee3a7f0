// FixedStack: a stack of 32-bit entries with a fixed capacity (the VM's return stack, the compiler's
// type stack). Pop and Peek cannot tell a stored 0 from an empty stack. The per-entry methods are
// inline: the interpreters call them on every call and return.
#pragma once

#include <cstdint>

namespace orvitex {

// Peek selectors.
constexpr std::int32_t kPeekTop = -1;
constexpr std::int32_t kPeekTopAddress = -2;

class FixedStack {
public:
    FixedStack(const FixedStack&) = delete;
    FixedStack& operator=(const FixedStack&) = delete;

    // Methods in table order.
    std::int32_t fixedStackFree();  // frees the stack itself
    std::int32_t fixedStackCount() const { return m_count; }
    // kPeekTop: the top entry; kPeekTopAddress: its address; 0 when empty or for any other selector.
    std::intptr_t fixedStackPeek(std::int32_t which) {
        if (m_count == 0) return 0;
        if (which == kPeekTop) return m_entries[m_count - 1];
        if (which == kPeekTopAddress) return reinterpret_cast<std::intptr_t>(&m_entries[m_count - 1]);
        return 0;
    }
    std::int32_t fixedStackPop() { return m_count == 0 ? 0 : m_entries[--m_count]; }
    // 1, or 0 when full.
    std::int32_t fixedStackPush(std::int32_t entry) {
        if (m_count >= m_capacity) return 0;
        m_entries[m_count++] = entry;
        return 1;
    }
    // Two entries, the second on top; false (nothing pushed) when fewer than two places are free.
    bool fixedStackPushPair(std::int32_t first, std::int32_t second) {
        if (m_capacity - m_count < 2) return false;
        m_entries[m_count] = first;
        m_entries[m_count + 1] = second;
        m_count += 2;
        return true;
    }
    std::int32_t fixedStackClear() {
        m_count = 0;
        return 0;
    }
    // New table, or null (capacity <= 0 or unchanged, or out of memory) with nothing changed.
    std::int32_t* fixedStackResize(std::int32_t capacity);
    std::int32_t fixedStackCapacity() const { return m_capacity; }

    std::int32_t* entries() { return m_entries; }

private:
    friend FixedStack* newFixedStack(std::int32_t);
    FixedStack() = default;
    ~FixedStack() = default;

    std::int32_t m_capacity = 0;
    std::int32_t* m_entries = nullptr;
    std::int32_t m_count = 0;
};

// Null when capacity <= 0 or memory runs out.
FixedStack* newFixedStack(std::int32_t capacity);

}  // namespace orvitex
