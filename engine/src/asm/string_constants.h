// The assembler's string constants: the text of constant i, zero-terminated, and an index from each text
// to its first constant.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "asm/text_pool.h"

namespace orvitex::assembler {

class StringConstants {
public:
    int32_t count() const { return int32_t(m_texts.size()); }
    // The text of constant index (0 to count - 1), zero-terminated; it stays in place while the table lives.
    const char16_t* text(int32_t index) const;
    // The first constant with this text (case-sensitive), or -1.
    int32_t find(std::u16string_view text) const;
    // Appends the text, up to a zero character, as the next constant; its index, or -1 when the table is
    // full.
    int32_t add(std::u16string_view text);

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t constant = 0;  // index + 1; 0 marks an empty slot
    };
    // The slot of the first constant with this text, or the empty slot where it would go.
    std::size_t slotOf(std::u16string_view text, uint32_t hash) const;
    void grow();

    TextPool m_pool;                           // the texts, each with its terminator
    std::vector<std::u16string_view> m_texts;  // in index order, views of m_pool
    std::vector<Slot> m_index;                 // a power of two, at most half full; probed linearly
};

}  // namespace orvitex::assembler
