// PlayerRecord cache and its hash index.
#include "players/record_cache.h"

#include <algorithm>
#include <functional>

namespace korvane::players {
namespace {

// Folds the four hashes in order, so the same strings in a different order usually hash
// differently.
std::size_t keyHash(const std::array<std::string_view, 4> &key) {
  std::size_t h = 0;
  for (std::string_view part : key) {
    h ^= std::hash<std::string_view>{}(part) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  }
  return h;
}

} // namespace

void RecordCache::append(const PlayerRecord &record) {
  PlayerRecord cut{cutToUtf16Units(record.name), cutToUtf16Units(record.guid), cutToUtf16Units(record.ip),
                   cutToUtf16Units(record.server), cutToUtf16Units(record.date)};
  const std::size_t index = m_records.size();
  // The index hashes the whole values, not the cut ones, so find() with database values reaches
  // this element.
  m_index.emplace(keyHash({record.name, record.guid, record.ip, record.server}), index);
  // The DATE value is not part of the key; only a cut in one of the four key values needs the
  // whole key kept aside.
  if (cut.name.size() != record.name.size() || cut.guid.size() != record.guid.size() ||
      cut.ip.size() != record.ip.size() || cut.server.size() != record.server.size()) {
    m_wholeKeys.emplace(index, std::array<std::string, 4>{record.name, record.guid, record.ip, record.server});
  }
  m_records.push_back(std::move(cut));
}

RecordCache::KeyView RecordCache::keyAt(std::size_t index) const {
  // Without a stored whole key, the cached values are the whole values.
  if (auto whole = m_wholeKeys.find(index); whole != m_wholeKeys.end()) {
    const std::array<std::string, 4> &k = whole->second;
    return {k[0], k[1], k[2], k[3]};
  }
  const PlayerRecord &r = m_records[index];
  return {r.name, r.guid, r.ip, r.server};
}

std::vector<std::size_t> RecordCache::find(std::string_view name, std::string_view guid, std::string_view ip,
                                           std::string_view server) const {
  const KeyView key{name, guid, ip, server};
  std::vector<std::size_t> found;
  // Different keys can share a hash; the comparison with keyAt keeps only true matches.
  auto [first, last] = m_index.equal_range(keyHash(key));
  for (auto it = first; it != last; ++it) {
    if (keyAt(it->second) == key) found.push_back(it->second);
  }
  // A multimap gives equal keys in no set order; sorting restores cache order.
  std::sort(found.begin(), found.end());
  return found;
}

// Cut the same way append cuts.
void RecordCache::setDate(std::size_t index, std::string_view date) { m_records[index].date = cutToUtf16Units(date); }

void RecordCache::truncate(std::size_t size) {
  for (std::size_t i = size; i < m_records.size(); ++i) {
    // Removes only the entry that points at i; other elements with the same hash keep theirs.
    auto [first, last] = m_index.equal_range(keyHash(keyAt(i)));
    for (auto it = first; it != last; ++it) {
      if (it->second == i) {
        m_index.erase(it);
        break;
      }
    }
    m_wholeKeys.erase(i);
  }
  // Never grows: a size at or beyond the current one leaves every element.
  if (size < m_records.size()) m_records.resize(size);
}

void RecordCache::clear() {
  m_records.clear();
  m_index.clear();
  m_wholeKeys.clear();
}

} // namespace korvane::players
