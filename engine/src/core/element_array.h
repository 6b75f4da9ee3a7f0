// ElementArray: a resizable array of fixed-size records, each an arena block of its own. The first
// `stringFields` pointer-sized (8-byte) fields of a record are UTF-16 texts (with terminator) in arena
// blocks owned by the array, or null; the remaining bytes are plain data.
#pragma once

#include <cstdint>

namespace orvitex {

class ElementArray {
public:
    ElementArray(const ElementArray&) = delete;
    ElementArray& operator=(const ElementArray&) = delete;

    // Methods in table order.
    std::uint8_t** arrayBase() { return m_elements; }
    std::int32_t arrayUpperBound() const { return m_upperBound; }
    std::int32_t arraySwap(std::int32_t i, std::int32_t j);
    std::int32_t elementArrayFree();  // releases every string and element, then the array itself
    // Copies element index into record: strings as new arena texts owned by the record (its old ones freed),
    // the rest byte for byte. A null element string turns a non-null record string into the empty text.
    std::int32_t elementArrayGetCopy(std::int32_t index, void* record);
    std::uint8_t* elementArrayGet(std::int32_t index);
    // With a record: stores a deep copy (all or nothing); without: clears the element. Null on failure.
    std::uint8_t* elementArraySet(std::int32_t index, const void* record);
    std::int32_t elementArrayDelete(std::int32_t index);
    std::int32_t elementArrayInsert(std::int32_t index);
    // 1 or 0; growth is all or nothing.
    std::int32_t elementArrayResize(std::int32_t upperBound);

    std::int32_t elementSize() const { return m_elementSize; }
    std::int32_t stringFields() const { return m_stringFields; }

private:
    friend ElementArray* newElementArray(std::int32_t, std::int32_t, std::int32_t);
    ElementArray() = default;
    ~ElementArray() = default;

    bool valid(std::int32_t index) const { return index >= 0 && index <= m_upperBound; }
    void clearElement(std::uint8_t* element);

    std::int32_t m_upperBound = -1;
    std::uint8_t** m_elements = nullptr;
    std::int32_t m_elementSize = 0;
    std::int32_t m_stringFields = 0;
};

// upperBound >= 0, elementSize > 0 (and large enough for the string fields), stringFields >= 0; else null.
ElementArray* newElementArray(std::int32_t upperBound, std::int32_t elementSize, std::int32_t stringFields);

// Pointer size of a string field.
constexpr std::int32_t kStringFieldSize = 8;

}  // namespace orvitex
