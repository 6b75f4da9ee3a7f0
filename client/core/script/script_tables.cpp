// Script tables and lists in one registry of typed entries.
#include "script/script_tables.h"

#include <limits>

#include "platform/text_encoding.h"

namespace korvane::script {

namespace {

// ORs all units together. The result stays below 0x80 only when no unit has a bit at 0x80 or
// above, which means every unit is ASCII. For example, "ab" gives 0x61|0x62 = 0x63. An empty view
// gives 0 and counts as ASCII.
bool isAscii(std::u16string_view units) {
  char16_t seen = 0;
  for (const char16_t u : units) seen |= u;
  return seen < 0x80;
}

} // namespace

// Gives null both for an unknown handle and for a handle that holds the other alternative, which
// turns a list handle passed to a table operation into a no-op. The caller must already hold
// m_mutex.
template <typename T>
T* ScriptTables::find(std::int32_t handle) {
  const auto it = m_items.find(handle);
  return it == m_items.end() ? nullptr : std::get_if<T>(&it->second);
}

// Built in place: a list's "no current element" is its own end().
template <typename T>
std::int32_t ScriptTables::add() {
  std::lock_guard lock(m_mutex);
  // Once the last handle is INT32_MAX, creation gives 0, the same value as an invalid handle, so
  // handles never wrap or repeat.
  if (m_lastHandle == std::numeric_limits<std::int32_t>::max()) return 0;
  const std::int32_t handle = ++m_lastHandle;
  // Builds the Table or List inside the map node. std::map nodes never move, so a List's
  // `current`, set to its own end() at construction, stays valid.
  m_items.try_emplace(handle, std::in_place_type<T>);
  return handle;
}

// Looks the key up first so that an existing key costs no std::string. Only a new key is copied,
// and it starts as integer 0.
ScriptTables::Entry& ScriptTables::Table::entry(std::string_view key) {
  const auto it = entries.find(key);
  return it != entries.end() ? it->second : entries.try_emplace(std::string(key)).first->second;
}

std::int32_t ScriptTables::createTable() { return add<Table>(); }

void ScriptTables::freeTable(std::int32_t table) {
  std::lock_guard lock(m_mutex);
  if (find<Table>(table)) m_items.erase(table);
}

void ScriptTables::setInteger(std::int32_t table, std::string_view key, std::int32_t value) {
  std::lock_guard lock(m_mutex);
  if (Table* t = find<Table>(table)) {
    Entry& entry = t->entry(key);
    // Setting the other type changes the entry's kind. The getters check isString, so after a
    // string becomes an integer, getString gives "" for that key.
    entry.isString = false;
    entry.integer = value;
  }
}

void ScriptTables::setString(std::int32_t table, std::string_view key, std::string_view text) {
  std::lock_guard lock(m_mutex);
  if (Table* t = find<Table>(table)) {
    Entry& entry = t->entry(key);
    entry.isString = true;
    entry.text = text;
  }
}

std::int32_t ScriptTables::getInteger(std::int32_t table, std::string_view key) {
  std::lock_guard lock(m_mutex);
  const Table* t = find<Table>(table);
  const Entry* e = t ? t->lookup(key) : nullptr;
  // A key that holds a string gives 0, exactly like a missing key.
  return e && !e->isString ? e->integer : 0;
}

std::string ScriptTables::getString(std::int32_t table, std::string_view key) {
  std::lock_guard lock(m_mutex);
  const Table* t = find<Table>(table);
  const Entry* e = t ? t->lookup(key) : nullptr;
  return e && e->isString ? e->text : std::string();
}

std::int32_t ScriptTables::getInteger(std::int32_t table, std::u16string_view key) {
  // Converts a non-ASCII key to UTF-8 and defers to the string_view overload, which takes the lock
  // itself. This path returns before this overload locks, so the mutex is never taken twice.
  if (!isAscii(key)) return getInteger(table, platform::utf16ToUtf8(key));
  std::lock_guard lock(m_mutex);
  const Table* t = find<Table>(table);
  // AsciiKey hashes and compares unit by unit with the same values as the UTF-8 bytes, so it finds
  // entries stored through setInteger/setString.
  const Entry* e = t ? t->lookup(AsciiKey{key}) : nullptr;
  return e && !e->isString ? e->integer : 0;
}

std::string ScriptTables::getString(std::int32_t table, std::u16string_view key) {
  if (!isAscii(key)) return getString(table, platform::utf16ToUtf8(key));
  std::lock_guard lock(m_mutex);
  const Table* t = find<Table>(table);
  const Entry* e = t ? t->lookup(AsciiKey{key}) : nullptr;
  return e && e->isString ? e->text : std::string();
}

std::int32_t ScriptTables::createList() { return add<List>(); }

void ScriptTables::freeList(std::int32_t list) {
  std::lock_guard lock(m_mutex);
  if (find<List>(list)) m_items.erase(list);
}

std::int32_t ScriptTables::listSize(std::int32_t list) {
  std::lock_guard lock(m_mutex);
  const List* l = find<List>(list);
  return l ? static_cast<std::int32_t>(l->elements.size()) : 0;
}

void ScriptTables::clearList(std::int32_t list) {
  std::lock_guard lock(m_mutex);
  if (List* l = find<List>(list)) {
    l->elements.clear();
    l->current = l->elements.end();
  }
}

void ScriptTables::addTable(std::int32_t list, std::int32_t table) {
  std::lock_guard lock(m_mutex);
  List* l = find<List>(list);
  if (!l) return;
  // Example: for [5, 7] with 5 current, the new handle goes before 7, giving [5, x, 7] with x
  // current. Any integer is stored as given.
  const auto at = l->current == l->elements.end() ? l->elements.begin() : std::next(l->current);
  l->current = l->elements.insert(at, table);
}

std::int32_t ScriptTables::getTable(std::int32_t list) {
  std::lock_guard lock(m_mutex);
  const List* l = find<List>(list);
  return l && l->current != l->elements.end() ? *l->current : 0;
}

void ScriptTables::removeTable(std::int32_t list) {
  std::lock_guard lock(m_mutex);
  List* l = find<List>(list);
  if (!l || l->current == l->elements.end()) return;
  // Example: for [5, 7, 9] with 7 current, removal leaves 5 current. With 5 current, nothing is
  // current afterwards, so nextTable starts again at the first element.
  const bool first = l->current == l->elements.begin();
  const auto before = first ? l->elements.end() : std::prev(l->current);
  l->elements.erase(l->current);
  l->current = before;
}

void ScriptTables::resetListIteration(std::int32_t list) {
  std::lock_guard lock(m_mutex);
  if (List* l = find<List>(list)) l->current = l->elements.end();
}

std::int32_t ScriptTables::nextTable(std::int32_t list) {
  std::lock_guard lock(m_mutex);
  List* l = find<List>(list);
  if (!l) return 0;
  // From no current element this starts at begin(). On an empty list begin() equals end(), so the
  // result is 0.
  const auto next = l->current == l->elements.end() ? l->elements.begin() : std::next(l->current);
  if (next == l->elements.end()) return 0;
  l->current = next;
  return 1;
}

// Counts tables and lists together, both still unfreed.
std::size_t ScriptTables::liveCount() {
  std::lock_guard lock(m_mutex);
  return m_items.size();
}

} // namespace korvane::script
