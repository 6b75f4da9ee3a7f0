// PlayerRecord cache and its hash index.
#include "players/record_cache.h"

#include <algorithm>
#include <functional>

namespace korvane::players {
namespace {

std::size_t keyHash(std::string_view name, std::string_view guid, std::string_view ip, std::string_view server) {
  std::size_t h = 0;
  for (std::string_view part : {name, guid, ip, server}) {
    h ^= std::hash<std::string_view>{}(part) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  }
  return h;
}

std::size_t keyHash(const PlayerRecord &r) { return keyHash(r.name, r.guid, r.ip, r.server); }

} // namespace

void RecordCache::append(const PlayerRecord &record) {
  PlayerRecord cut{cutToUtf16Units(record.name), cutToUtf16Units(record.guid), cutToUtf16Units(record.ip),
                   cutToUtf16Units(record.server), cutToUtf16Units(record.date)};
  m_index.emplace(keyHash(cut), m_records.size());
  m_records.push_back(std::move(cut));
}

std::vector<std::size_t> RecordCache::find(std::string_view name, std::string_view guid, std::string_view ip,
                                           std::string_view server) const {
  const std::string cutName = cutToUtf16Units(name);
  const std::string cutGuid = cutToUtf16Units(guid);
  const std::string cutIp = cutToUtf16Units(ip);
  const std::string cutServer = cutToUtf16Units(server);
  std::vector<std::size_t> found;
  auto [first, last] = m_index.equal_range(keyHash(cutName, cutGuid, cutIp, cutServer));
  for (auto it = first; it != last; ++it) {
    const PlayerRecord &r = m_records[it->second];
    if (r.name == cutName && r.guid == cutGuid && r.ip == cutIp && r.server == cutServer) found.push_back(it->second);
  }
  std::sort(found.begin(), found.end());
  return found;
}

void RecordCache::setDate(std::size_t index, std::string_view date) { m_records[index].date = cutToUtf16Units(date); }

void RecordCache::truncate(std::size_t size) {
  for (std::size_t i = size; i < m_records.size(); ++i) {
    auto [first, last] = m_index.equal_range(keyHash(m_records[i]));
    for (auto it = first; it != last; ++it) {
      if (it->second == i) {
        m_index.erase(it);
        break;
      }
    }
  }
  if (size < m_records.size()) m_records.resize(size);
}

void RecordCache::clear() {
  m_records.clear();
  m_index.clear();
}

} // namespace korvane::players
