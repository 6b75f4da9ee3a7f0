// Texts kept for the length of one compile (symbol names, the lines and files a label was first used
// in): appended to large blocks and never freed one by one, so keeping one costs a copy, not an allocation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace orvitex::assembler {

class TextPool {
public:
    // A copy of the text that stays valid as long as the pool.
    std::u16string_view keep(std::u16string_view text) {
        if (text.empty()) return {};
        if (text.size() > m_room) {
            // Room for this text and many more; a block's texts never move.
            const std::size_t size = std::max(kBlockUnits, text.size());
            m_blocks.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
            m_next = m_blocks.back().get();
            m_room = size;
        }
        char16_t* out = m_next;
        std::copy(text.begin(), text.end(), out);
        m_next += text.size();
        m_room -= text.size();
        return {out, text.size()};
    }

private:
    static constexpr std::size_t kBlockUnits = 8192;
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    char16_t* m_next = nullptr;
    std::size_t m_room = 0;
};

}  // namespace orvitex::assembler
