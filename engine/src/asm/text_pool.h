// Texts kept for the length of one compile (symbol names, the lines and files a label was first used
// in): appended to large blocks and never freed one by one, so keeping one costs a copy, not an allocation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "asm/block_cache.h"

namespace orvitex::assembler {

class TextPool {
public:
    // A copy of the text that stays valid as long as the pool, or until the next rewind.
    std::u16string_view keep(std::u16string_view text) {
        if (text.empty()) return {};
        if (text.size() > m_room) nextBlock(text.size());
        char16_t* out = m_next;
        // Most texts are names of a few characters: a loop costs less than a call to memmove.
        if (text.size() <= kShortText)
            for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i];
        else
            std::copy(text.begin(), text.end(), out);
        m_next += text.size();
        m_room -= text.size();
        return {out, text.size()};
    }

    // A copy followed by a zero character, which the view leaves out; an empty text is kept too.
    std::u16string_view keepTerminated(std::u16string_view text) {
        if (text.size() + 1 > m_room) nextBlock(text.size() + 1);
        char16_t* out = m_next;
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = u'\0';
        m_next += text.size() + 1;
        m_room -= text.size() + 1;
        return {out, text.size()};
    }

    // Drops every text kept so far; the blocks stay for the texts kept next.
    void rewind() {
        m_current = 0;
        m_next = m_blocks.empty() ? nullptr : m_blocks.front().data.get();
        m_room = m_blocks.empty() ? 0 : m_blocks.front().size;
    }

private:
    static constexpr std::size_t kBlockUnits = 8192;
    // The first block is small, so a short script's texts share a page with its other tables.
    static constexpr std::size_t kFirstBlockUnits = 512;
    static constexpr std::size_t kShortText = 16;

    struct GiveBack {
        std::size_t size;
        void operator()(char16_t* data) const noexcept { giveBlock(data, size * sizeof(char16_t)); }
    };
    struct Block {
        std::unique_ptr<char16_t[], GiveBack> data;
        std::size_t size;
    };

    // Moves on to a block with room for `units`: the next one kept from before a rewind, or a new one
    // (put in its place, so the blocks after it stay for later). A block's texts never move.
    void nextBlock(std::size_t units) {
        std::size_t at = m_next == nullptr ? 0 : m_current + 1;
        if (at >= m_blocks.size() || m_blocks[at].size < units) {
            const std::size_t size = std::max(at == 0 ? kFirstBlockUnits : kBlockUnits, units);
            std::unique_ptr<char16_t[], GiveBack> data(static_cast<char16_t*>(takeBlock(size * sizeof(char16_t))),
                                                      GiveBack{size});
            m_blocks.insert(m_blocks.begin() + std::ptrdiff_t(at), Block{std::move(data), size});
        }
        m_current = at;
        m_next = m_blocks[at].data.get();
        m_room = m_blocks[at].size;
    }

    std::vector<Block> m_blocks;
    std::size_t m_current = 0;  // the block m_next points into
    char16_t* m_next = nullptr;
    std::size_t m_room = 0;
};

}  // namespace orvitex::assembler
