// String constants in an ElementArray of one-text records.
#include "asm/string_constants.h"

#include <cstring>
#include <limits>

namespace orvitex::assembler {

namespace {

// A record is the one string field: the text's address.
constexpr int32_t kRecordSize = kStringFieldSize;

const char16_t* recordText(const std::uint8_t* record) {
    const char16_t* text;
    std::memcpy(&text, record, sizeof text);
    return text;
}

}  // namespace

StringConstants::StringConstants() : m_table(newElementArray(0, kRecordSize, 1)) {}

StringConstants::~StringConstants() {
    if (m_table) m_table->elementArrayFree();
}

const char16_t* StringConstants::text(int32_t index) const {
    const std::uint8_t* record = m_table ? m_table->elementArrayGet(index) : nullptr;
    const char16_t* stored = record ? recordText(record) : nullptr;
    return stored ? stored : u"";
}

int32_t StringConstants::find(std::u16string_view text) const {
    auto found = m_index.find(text);
    return found == m_index.end() ? -1 : found->second;
}

int32_t StringConstants::add(std::u16string_view text) {
    if (!m_table || m_count == std::numeric_limits<int32_t>::max()) return -1;
    const int32_t upper = m_table->arrayUpperBound();
    if (m_count > upper) {
        const int64_t grown = int64_t(upper) * 2 + 1;
        const int32_t wanted = grown > std::numeric_limits<int32_t>::max() - 1 ? std::numeric_limits<int32_t>::max() - 1
                                                                             : int32_t(grown);
        if (!m_table->elementArrayResize(wanted)) return -1;
    }
    m_terminated.assign(text);
    const char16_t* source = m_terminated.c_str();
    std::uint8_t record[kRecordSize];
    std::memcpy(record, &source, sizeof source);
    const std::uint8_t* element = m_table->elementArraySet(m_count, record);
    if (!element) return -1;
    const int32_t index = m_count++;
    // An equal text keeps its first index.
    m_index.emplace(std::u16string_view(recordText(element)), index);
    return index;
}

}  // namespace orvitex::assembler
