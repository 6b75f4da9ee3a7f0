// The assembler's string constants: the text of constant i, zero-terminated, and an index from each text
// to its first constant.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "asm/name_hash.h"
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
    TextPool m_pool;                           // the texts, each with its terminator
    std::vector<const char16_t*> m_texts;      // in index order
    std::unordered_map<std::u16string_view, int32_t, NameHash, std::equal_to<>> m_index;  // views of m_pool
};

}  // namespace orvitex::assembler
