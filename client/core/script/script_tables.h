// The tables and lists scripts keep: a table maps text keys (with case) to integer or text entries;
// a list holds table handles in order with an iteration position. Both live until freed, across runs.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace korvane::script {

// Handles are ids shared by tables and lists: 1, 2, 3, ... never reused, never 0. A handle that is
// of the other kind, freed or never made (0 included) makes every operation a no-op giving 0 / "".
// Thread-safe: one mutex around the registry and every operation.
class ScriptTables {
 public:
  std::int32_t createTable();
  void freeTable(std::int32_t table);
  void setInteger(std::int32_t table, std::string_view key, std::int32_t value);
  void setString(std::int32_t table, std::string_view key, std::string_view text);
  // The value of an integer entry, else 0.
  std::int32_t getInteger(std::int32_t table, std::string_view key);
  // The text of a string entry, else "".
  std::string getString(std::int32_t table, std::string_view key);
  // The same with the key as scripts pass it, in UTF-16: the entry its UTF-8 text names. An ASCII key is
  // looked up as it stands, without a converted copy.
  std::int32_t getInteger(std::int32_t table, std::u16string_view key);
  std::string getString(std::int32_t table, std::u16string_view key);

  std::int32_t createList();
  void freeList(std::int32_t list);
  std::int32_t listSize(std::int32_t list);
  void clearList(std::int32_t list);
  // Inserts after the current element (at the front when there is none) and makes it current.
  void addTable(std::int32_t list, std::int32_t table);
  // The current element's handle; 0 without a current element.
  std::int32_t getTable(std::int32_t list);
  // Removes the current element; the one before it becomes current (none when it was the first).
  void removeTable(std::int32_t list);
  void resetListIteration(std::int32_t list);
  // Moves to the next element (from none: the first) and gives 1; at the end 0, staying put.
  std::int32_t nextTable(std::int32_t list);

  std::size_t liveCount();

 private:
  struct Entry {
    bool isString = false;
    std::int32_t integer = 0;
    std::string text;
  };
  // UTF-16 units that are all ASCII: the same key as the bytes of their UTF-8 text.
  struct AsciiKey {
    std::u16string_view units;
    friend bool operator==(const AsciiKey& a, const std::string& b) {
      if (a.units.size() != b.size()) return false;
      for (std::size_t i = 0; i < b.size(); ++i)
        if (a.units[i] != static_cast<unsigned char>(b[i])) return false;
      return true;
    }
  };
  // Keys are looked up as they arrive, without a std::string made for each lookup; FNV-1a, inline,
  // as keys are short. An AsciiKey hashes as its UTF-8 text.
  struct KeyHash {
    using is_transparent = void;
    static constexpr std::uint64_t kBasis = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::size_t operator()(std::string_view key) const {
      std::uint64_t h = kBasis;
      for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * kPrime;
      return static_cast<std::size_t>(h);
    }
    std::size_t operator()(const AsciiKey& key) const {
      std::uint64_t h = kBasis;
      for (const char16_t c : key.units) h = (h ^ c) * kPrime;
      return static_cast<std::size_t>(h);
    }
  };
  struct Table {
    std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>> entries;
    Entry& entry(std::string_view key);
    // The entry of a key, or null.
    template <typename Key>
    const Entry* lookup(const Key& key) const {
      const auto it = entries.find(key);
      return it == entries.end() ? nullptr : &it->second;
    }
  };
  struct List {
    std::list<std::int32_t> elements;
    // end() while there is no current element.
    std::list<std::int32_t>::iterator current = elements.end();
  };

  template <typename T>
  T* find(std::int32_t handle);
  template <typename T>
  std::int32_t add();

  std::mutex m_mutex;
  std::int32_t m_lastHandle = 0;
  std::map<std::int32_t, std::variant<Table, List>> m_items;
};

} // namespace korvane::script
