// The assembler's string constants: an engine ElementArray whose records hold one text each (the text of
// constant i is element i), and an index from each text to its first constant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "asm/name_hash.h"
#include "core/element_array.h"

namespace orvitex::assembler {

class StringConstants {
public:
    StringConstants();
    ~StringConstants();
    StringConstants(const StringConstants&) = delete;
    StringConstants& operator=(const StringConstants&) = delete;

    int32_t count() const { return m_count; }
    // The text of constant index (0 to count - 1), zero-terminated; it stays in place while the table lives.
    const char16_t* text(int32_t index) const;
    // The first constant with this text (case-sensitive), or -1.
    int32_t find(std::u16string_view text) const;
    // Appends the text as the next constant; its index, or -1 when memory runs out (nothing added).
    int32_t add(std::u16string_view text);

private:
    ElementArray* m_table = nullptr;  // upper bound >= count - 1; grows by doubling
    int32_t m_count = 0;
    std::unordered_map<std::u16string_view, int32_t, NameHash, std::equal_to<>> m_index;  // views of the table's texts
    std::u16string m_terminated;  // the text being added, with its terminator
};

}  // namespace orvitex::assembler
