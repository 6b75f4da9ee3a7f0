// The assembler's symbol tables (variables, labels and functions): names to entries, looked up by a view
// of the name. Entries stay in insertion order at stable addresses, in blocks, with their names in a text
// pool; an index of hashes, probed linearly, finds them with one or two cache misses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "asm/block_cache.h"
#include "asm/name_hash.h"
#include "asm/text_pool.h"

namespace orvitex::assembler {

template <typename T>
class NameTable {
public:
    // Read like a map's entry: `first` the name (valid as long as the table), `second` the entry.
    struct Entry {
        std::u16string_view first;
        T second;
    };

    template <bool Const>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using Table = std::conditional_t<Const, const NameTable, NameTable>;
        using reference = std::conditional_t<Const, const Entry&, Entry&>;
        using pointer = std::conditional_t<Const, const Entry*, Entry*>;

        Iterator() = default;
        Iterator(Table* table, std::size_t at) : m_table(table), m_at(at) {}
        operator Iterator<true>() const { return {m_table, m_at}; }
        reference operator*() const { return m_table->entry(m_at); }
        pointer operator->() const { return &m_table->entry(m_at); }
        Iterator& operator++() {
            ++m_at;
            return *this;
        }
        bool operator==(const Iterator& o) const { return m_at == o.m_at; }

    private:
        Table* m_table = nullptr;
        std::size_t m_at = 0;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    NameTable() = default;
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;
    ~NameTable() { destroyEntries(); }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_size}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    iterator find(std::u16string_view name) { return {this, found(lookup(name, NameHash{}(name)))}; }
    const_iterator find(std::u16string_view name) const { return {this, found(lookup(name, NameHash{}(name)))}; }
    // The entry of the name, or null: a find without the iterator, for the hot lookups.
    T* get(std::u16string_view name) {
        const std::size_t at = lookup(name, NameHash{}(name));
        return at == kNone ? nullptr : &entry(at).second;
    }
    const T* get(std::u16string_view name) const {
        const std::size_t at = lookup(name, NameHash{}(name));
        return at == kNone ? nullptr : &entry(at).second;
    }
    // The same with the name's NameHash already computed.
    const T* get(std::u16string_view name, std::size_t hash) const {
        const std::size_t at = lookup(name, hash);
        return at == kNone ? nullptr : &entry(at).second;
    }
    std::size_t count(std::u16string_view name) const { return lookup(name, NameHash{}(name)) == kNone ? 0 : 1; }

    T& at(std::u16string_view name) {
        const std::size_t at = lookup(name, NameHash{}(name));
        if (at == kNone) throw std::out_of_range("NameTable::at");
        return entry(at).second;
    }
    const T& at(std::u16string_view name) const {
        const std::size_t at = lookup(name, NameHash{}(name));
        if (at == kNone) throw std::out_of_range("NameTable::at");
        return entry(at).second;
    }
    T& operator[](std::u16string_view name) { return emplace(name).first->second; }

    // Adds the entry unless the name is there already; as a map's emplace, the existing one then stays.
    template <typename... V>
    std::pair<iterator, bool> emplace(std::u16string_view name, V&&... value) {
        const std::size_t hash = NameHash{}(name);
        if (const std::size_t at = lookup(name, hash); at != kNone) return {{this, at}, false};
        return {{this, append(name, hash, std::forward<V>(value)...)}, true};
    }
    // Adds an entry under a name the table does not hold (the caller has just looked for it).
    template <typename... V>
    T& addNew(std::u16string_view name, V&&... value) {
        return entry(append(name, NameHash{}(name), std::forward<V>(value)...)).second;
    }

    // Empties the table; its memory stays for the next entries.
    void clear() {
        destroyEntries();
        m_size = 0;
        std::fill(m_index.begin(), m_index.end(), Slot{});
    }

private:
    static constexpr std::size_t kNone = std::size_t(-1);
    static constexpr std::size_t kBlockEntries = 64;
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;  // index + 1; 0 marks an empty slot
    };
    struct Storage {
        alignas(Entry) unsigned char bytes[sizeof(Entry)];
    };
    static_assert(alignof(Storage) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    struct GiveBack {
        void operator()(Storage* block) const noexcept { giveBlock(block, sizeof(Storage) * kBlockEntries); }
    };

    Entry& entry(std::size_t at) const {
        return *std::launder(reinterpret_cast<Entry*>(m_blocks[at / kBlockEntries][at % kBlockEntries].bytes));
    }
    std::size_t found(std::size_t at) const { return at == kNone ? m_size : at; }
    // Stores a new entry and indexes it; returns its index.
    template <typename... V>
    std::size_t append(std::u16string_view name, std::size_t hash, V&&... value) {
        if ((m_size + 1) * 2 > m_index.size()) grow();
        if (m_size == m_blocks.size() * kBlockEntries) {
            void* bytes = takeBlock(sizeof(Storage) * kBlockEntries);
            std::unique_ptr<Storage[], GiveBack> block(static_cast<Storage*>(bytes));
            m_blocks.push_back(std::move(block));
        }
        new (&m_blocks[m_size / kBlockEntries][m_size % kBlockEntries]) Entry{m_names.keep(name), T(std::forward<V>(value)...)};
        place(std::uint32_t(hash), m_size);
        return m_size++;
    }

    std::size_t lookup(std::u16string_view name, std::size_t hash) const {
        if (m_index.empty()) return kNone;
        const std::size_t mask = m_index.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = m_index[i];
            if (s.entry == 0) return kNone;
            if (s.hash == std::uint32_t(hash) && sameName(entry(s.entry - 1).first, name)) return s.entry - 1;
        }
    }
    void place(std::uint32_t hash, std::size_t at) {
        const std::size_t mask = m_index.size() - 1;
        std::size_t i = hash & mask;
        while (m_index[i].entry != 0) i = (i + 1) & mask;
        m_index[i] = Slot{hash, std::uint32_t(at + 1)};
    }
    // Doubles the index; the slots keep their hashes, so no name is hashed again.
    void grow() {
        std::vector<Slot> old(m_index.empty() ? 32 : m_index.size() * 2);
        old.swap(m_index);
        for (const Slot& s : old)
            if (s.entry != 0) place(s.hash, s.entry - 1);
    }
    void destroyEntries() {
        for (std::size_t k = 0; k < m_size; ++k) entry(k).~Entry();
    }

    std::vector<std::unique_ptr<Storage[], GiveBack>> m_blocks;
    std::size_t m_size = 0;
    std::vector<Slot> m_index;  // a power of two, at most half full
    TextPool m_names;
};

}  // namespace orvitex::assembler
