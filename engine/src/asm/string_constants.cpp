// String constants kept in a text pool for the length of one compile.
#include "asm/string_constants.h"

#include <limits>

namespace orvitex::assembler {

const char16_t* StringConstants::text(int32_t index) const {
    return index >= 0 && index < count() ? m_texts[std::size_t(index)] : u"";
}

int32_t StringConstants::find(std::u16string_view text) const {
    auto found = m_index.find(text);
    return found == m_index.end() ? -1 : found->second;
}

int32_t StringConstants::add(std::u16string_view text) {
    if (count() == std::numeric_limits<int32_t>::max()) return -1;
    // A constant is a zero-terminated text: whatever follows a zero character is not part of it.
    text = text.substr(0, text.find(u'\0'));
    const std::u16string_view kept = m_pool.keepTerminated(text);
    const int32_t index = count();
    m_texts.push_back(kept.data());
    // An equal text keeps its first index.
    m_index.emplace(kept, index);
    return index;
}

}  // namespace orvitex::assembler
