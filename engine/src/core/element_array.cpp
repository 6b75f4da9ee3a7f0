// ElementArray: element blocks and their string fields in the arena; every change is all or nothing.
#include "core/element_array.h"

#include <cstring>
#include <new>

#include "core/arena.h"
#include "core/engine_string.h"

namespace orvitex {
namespace {

// String fields sit first in each element, kStringFieldSize bytes apart; memcpy reads the pointer
// without requiring the element bytes to be aligned for it.
char16_t* stringField(const std::uint8_t* element, std::int32_t k) {
    char16_t* s;
    std::memcpy(&s, element + k * kStringFieldSize, sizeof s);
    return s;
}

void setStringField(std::uint8_t* element, std::int32_t k, const char16_t* s) {
    std::memcpy(element + k * kStringFieldSize, &s, sizeof s);
}

// A heap copy of a zero-terminated text with its terminator.
char16_t* copyText(const char16_t* text) {
    // arenaAllocate zero-fills, so only n units are copied and the last unit already is the
    // terminator: "ab" gives n = 2, a 6-byte block and 4 bytes copied. Null when the arena is out
    // of memory.
    std::size_t n = textLength(text);
    auto* copy = static_cast<char16_t*>(arenaAllocate((n + 1) * 2));
    if (copy) std::memcpy(copy, text, n * 2);
    return copy;
}

}  // namespace

ElementArray* newElementArray(std::int32_t upperBound, std::int32_t elementSize, std::int32_t stringFields) {
    // upperBound is the highest index, so 0 means one element; the product is widened so that a
    // large field count cannot overflow before it is compared with the element size.
    if (upperBound < 0 || elementSize <= 0 || stringFields < 0) return nullptr;
    if (static_cast<std::int64_t>(stringFields) * kStringFieldSize > elementSize) return nullptr;
    void* place = arenaAllocate(sizeof(ElementArray));
    if (!place) return nullptr;
    // m_upperBound is left unset until every block exists, so a partly built array is never
    // published.
    auto* a = new (place) ElementArray();
    a->m_elementSize = elementSize;
    a->m_stringFields = stringFields;
    const std::size_t count = static_cast<std::size_t>(upperBound) + 1;
    a->m_elements = static_cast<std::uint8_t**>(arenaAllocate(count * sizeof(std::uint8_t*)));
    bool ok = a->m_elements != nullptr;
    for (std::size_t i = 0; ok && i < count; ++i) {
        // Each element is its own zero-filled block, so its string fields start out null.
        a->m_elements[i] = static_cast<std::uint8_t*>(arenaAllocate(static_cast<std::size_t>(elementSize)));
        ok = a->m_elements[i] != nullptr;
    }
    if (!ok) {
        // The table was zero-filled, so slots never reached are null and arenaFree ignores them;
        // the loop may safely run over all count slots.
        if (a->m_elements)
            for (std::size_t i = 0; i < count; ++i) arenaFree(a->m_elements[i]);
        arenaFree(a->m_elements);
        a->~ElementArray();
        arenaFree(place);
        return nullptr;
    }
    a->m_upperBound = upperBound;
    return a;
}

void ElementArray::clearElement(std::uint8_t* element) {
    // Zeroing after the frees nulls the string pointers, so clearing the same element twice frees
    // nothing twice.
    for (std::int32_t k = 0; k < m_stringFields; ++k) arenaFree(stringField(element, k));
    std::memset(element, 0, static_cast<std::size_t>(m_elementSize));
}

std::int32_t ElementArray::arraySwap(std::int32_t i, std::int32_t j) {
    // Only the pointers swap, not the element bytes; an invalid or equal index does nothing, and 0
    // is returned either way.
    if (valid(i) && valid(j) && i != j) std::swap(m_elements[i], m_elements[j]);
    return 0;
}

// Frees the array's own block too, so the object must not be touched after this call.
std::int32_t ElementArray::elementArrayFree() {
    for (std::int32_t i = 0; i <= m_upperBound; ++i) {
        clearElement(m_elements[i]);
        arenaFree(m_elements[i]);
    }
    arenaFree(m_elements);
    this->~ElementArray();
    arenaFree(this);
    return 0;
}

std::int32_t ElementArray::elementArrayGetCopy(std::int32_t index, void* record) {
    // Strings already in the caller's record are taken to be arena strings the record owns: each
    // one is freed and replaced by a fresh copy. Fields where both sides are null are skipped, so
    // they stay null.
    if (!valid(index) || !record) return 0;
    auto* out = static_cast<std::uint8_t*>(record);
    const std::uint8_t* element = m_elements[index];
    for (std::int32_t k = 0; k < m_stringFields; ++k) {
        const char16_t* from = stringField(element, k);
        char16_t* old = stringField(out, k);
        if (!from && !old) continue;
        // A null element string turns the record's string into the empty text.
        char16_t* copy = copyText(from ? from : u"");
        arenaFree(old);
        setStringField(out, k, copy);
    }
    // The bytes after the string fields are plain data, copied as they are.
    const std::size_t head = static_cast<std::size_t>(m_stringFields) * kStringFieldSize;
    std::memcpy(out + head, element + head, static_cast<std::size_t>(m_elementSize) - head);
    return 0;
}

std::uint8_t* ElementArray::elementArrayGet(std::int32_t index) {
    // Returns the element's own storage, not a copy; writes through it change the array.
    return valid(index) ? m_elements[index] : nullptr;
}

std::uint8_t* ElementArray::elementArraySet(std::int32_t index, const void* record) {
    // A null record clears the element; otherwise every string in the record is duplicated, so the
    // caller keeps ownership of its own strings.
    if (!valid(index)) return nullptr;
    std::uint8_t* element = m_elements[index];
    if (!record) {
        clearElement(element);
        return element;
    }
    // The complete copy is built first so a failed string copy leaves the element as it was.
    auto* copy = static_cast<std::uint8_t*>(arenaAllocate(static_cast<std::size_t>(m_elementSize)));
    if (!copy) return nullptr;
    std::memcpy(copy, record, static_cast<std::size_t>(m_elementSize));
    for (std::int32_t k = 0; k < m_stringFields; ++k) {
        const char16_t* text = stringField(copy, k);
        if (!text) continue;
        char16_t* dup = copyText(text);
        if (!dup) {
            // Fields before k hold either a fresh duplicate or null, and arenaFree ignores null,
            // so this frees exactly the duplicates made so far.
            for (std::int32_t m = 0; m < k; ++m) arenaFree(stringField(copy, m));
            arenaFree(copy);
            return nullptr;
        }
        setStringField(copy, k, dup);
    }
    // The old strings are freed only after every copy has succeeded.
    clearElement(element);
    std::memcpy(element, copy, static_cast<std::size_t>(m_elementSize));
    arenaFree(copy);
    return element;
}

std::int32_t ElementArray::elementArrayDelete(std::int32_t index) {
    if (!valid(index)) return 0;
    std::uint8_t* block = m_elements[index];
    clearElement(block);
    // Later pointers move down one and the cleared block goes to the end, so the count stays the
    // same: with upper bound 3, deleting index 1 turns [a,b,c,d] into [a,c,d,empty].
    std::memmove(&m_elements[index], &m_elements[index + 1],
                 static_cast<std::size_t>(m_upperBound - index) * sizeof(std::uint8_t*));
    m_elements[m_upperBound] = block;
    return 0;
}

std::int32_t ElementArray::elementArrayInsert(std::int32_t index) {
    if (!valid(index)) return 0;
    // The last element's contents are lost and its block is reused at the index: inserting at 1
    // turns [a,b,c,d] into [a,empty,b,c].
    std::uint8_t* block = m_elements[m_upperBound];
    clearElement(block);
    std::memmove(&m_elements[index + 1], &m_elements[index],
                 static_cast<std::size_t>(m_upperBound - index) * sizeof(std::uint8_t*));
    m_elements[index] = block;
    return 0;
}

std::int32_t ElementArray::elementArrayResize(std::int32_t upperBound) {
    // Returns 0 on failure and 1 on success, including when the bound is unchanged.
    if (upperBound < 0) return 0;
    if (upperBound == m_upperBound) return 1;
    const std::size_t newCount = static_cast<std::size_t>(upperBound) + 1;
    if (upperBound > m_upperBound) {
        // Growing builds the new table and its new blocks before anything else changes; on failure
        // all of them are freed and the array stays as it was.
        auto* table = static_cast<std::uint8_t**>(arenaAllocate(newCount * sizeof(std::uint8_t*)));
        if (!table) return 0;
        std::memcpy(table, m_elements, static_cast<std::size_t>(m_upperBound + 1) * sizeof(std::uint8_t*));
        for (std::int32_t i = m_upperBound + 1; i <= upperBound; ++i) {
            table[i] = static_cast<std::uint8_t*>(arenaAllocate(static_cast<std::size_t>(m_elementSize)));
            if (!table[i]) {
                for (std::int32_t k = m_upperBound + 1; k < i; ++k) arenaFree(table[k]);
                arenaFree(table);
                return 0;
            }
        }
        arenaFree(m_elements);
        m_elements = table;
        m_upperBound = upperBound;
        return 1;
    }
    // Elements past the new bound are cleared and freed before the table shrinks.
    for (std::int32_t i = upperBound + 1; i <= m_upperBound; ++i) {
        clearElement(m_elements[i]);
        arenaFree(m_elements[i]);
        m_elements[i] = nullptr;
    }
    // Shrinking in place cannot fail; a smaller table is only an optimisation.
    if (void* smaller = arenaReallocate(m_elements, newCount * sizeof(std::uint8_t*)))
        m_elements = static_cast<std::uint8_t**>(smaller);
    m_upperBound = upperBound;
    return 1;
}

}  // namespace orvitex
