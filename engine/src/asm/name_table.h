// The assembler's symbol tables (variables, labels and functions): names to entries, looked up by a view
// of the name. Entries stay in insertion order at stable addresses; an index of hashes, probed linearly,
// finds them with one or two cache misses where a node-based map walks a chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asm/name_hash.h"

namespace orvitex::assembler {

template <typename T>
class NameTable {
public:
    // Read like a map's entry: `first` the name, `second` the entry.
    struct Entry {
        const std::u16string first;
        T second;
    };
    using iterator = typename std::deque<Entry>::iterator;
    using const_iterator = typename std::deque<Entry>::const_iterator;

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    iterator find(std::u16string_view name) {
        const std::size_t at = lookup(name);
        return at == kNone ? end() : begin() + std::ptrdiff_t(at);
    }
    const_iterator find(std::u16string_view name) const {
        const std::size_t at = lookup(name);
        return at == kNone ? end() : begin() + std::ptrdiff_t(at);
    }
    std::size_t count(std::u16string_view name) const { return lookup(name) == kNone ? 0 : 1; }

    T& at(std::u16string_view name) {
        const std::size_t found = lookup(name);
        if (found == kNone) throw std::out_of_range("NameTable::at");
        return m_entries[found].second;
    }
    const T& at(std::u16string_view name) const {
        const std::size_t found = lookup(name);
        if (found == kNone) throw std::out_of_range("NameTable::at");
        return m_entries[found].second;
    }
    T& operator[](std::u16string_view name) { return emplace(name, T{}).first->second; }

    // Adds the entry unless the name is there already; as a map's emplace, the existing one then stays.
    template <typename V>
    std::pair<iterator, bool> emplace(std::u16string_view name, V&& value) {
        const std::size_t hash = NameHash{}(name);
        if (const std::size_t found = lookup(name, hash); found != kNone) return {begin() + std::ptrdiff_t(found), false};
        if ((m_entries.size() + 1) * 2 > m_index.size()) grow();
        m_entries.emplace_back(std::u16string(name), std::forward<V>(value));
        place(std::uint32_t(hash), m_entries.size() - 1);
        return {end() - 1, true};
    }

    void clear() {
        m_entries.clear();
        m_index.assign(m_index.size(), Slot{});
    }

private:
    static constexpr std::size_t kNone = std::size_t(-1);
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;  // index + 1; 0 marks an empty slot
    };

    std::size_t lookup(std::u16string_view name) const { return lookup(name, NameHash{}(name)); }
    std::size_t lookup(std::u16string_view name, std::size_t hash) const {
        if (m_index.empty()) return kNone;
        const std::size_t mask = m_index.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = m_index[i];
            if (s.entry == 0) return kNone;
            if (s.hash == std::uint32_t(hash) && m_entries[s.entry - 1].first == name) return s.entry - 1;
        }
    }
    void place(std::uint32_t hash, std::size_t entry) {
        const std::size_t mask = m_index.size() - 1;
        std::size_t i = hash & mask;
        while (m_index[i].entry != 0) i = (i + 1) & mask;
        m_index[i] = Slot{hash, std::uint32_t(entry + 1)};
    }
    // Doubles the index; the slots keep their hashes, so no name is hashed again.
    void grow() {
        std::vector<Slot> old(m_index.empty() ? 32 : m_index.size() * 2);
        old.swap(m_index);
        for (const Slot& s : old)
            if (s.entry != 0) place(s.hash, s.entry - 1);
    }

    std::deque<Entry> m_entries;
    std::vector<Slot> m_index;  // a power of two, at most half full
};

}  // namespace orvitex::assembler
