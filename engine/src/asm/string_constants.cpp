// String constants kept in a text pool for the length of one compile.
#include "asm/string_constants.h"

#include <limits>

#include "asm/name_hash.h"

namespace orvitex::assembler {

const char16_t* StringConstants::text(int32_t index) const {
    return index >= 0 && index < count() ? m_texts[std::size_t(index)].data() : u"";
}

std::size_t StringConstants::slotOf(std::u16string_view text, uint32_t hash) const {
    const std::size_t mask = m_index.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = m_index[i];
        if (s.constant == 0 || (s.hash == hash && sameName(m_texts[s.constant - 1], text))) return i;
    }
}

int32_t StringConstants::find(std::u16string_view text) const {
    if (m_index.empty()) return -1;
    const Slot& s = m_index[slotOf(text, uint32_t(NameHash{}(text)))];
    return int32_t(s.constant) - 1;
}

void StringConstants::grow() {
    std::vector<Slot> old(m_index.empty() ? 64 : m_index.size() * 2);
    old.swap(m_index);
    const std::size_t mask = m_index.size() - 1;
    for (const Slot& s : old) {
        if (s.constant == 0) continue;
        std::size_t i = s.hash & mask;
        while (m_index[i].constant != 0) i = (i + 1) & mask;
        m_index[i] = s;
    }
}

int32_t StringConstants::add(std::u16string_view text) {
    if (count() == std::numeric_limits<int32_t>::max()) return -1;
    // A constant is a zero-terminated text: whatever follows a zero character is not part of it.
    text = text.substr(0, text.find(u'\0'));
    if ((m_texts.size() + 1) * 2 > m_index.size()) grow();
    const int32_t index = count();
    m_texts.push_back(m_pool.keepTerminated(text));
    // An equal text keeps its first index.
    const uint32_t hash = uint32_t(NameHash{}(text));
    Slot& slot = m_index[slotOf(text, hash)];
    if (slot.constant == 0) slot = Slot{hash, uint32_t(index) + 1};
    return index;
}

}  // namespace orvitex::assembler
