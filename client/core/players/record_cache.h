// The in-memory copy of table PLAYERS in load order, with a hash index on the four values that
// identify a record. Values are kept cut to kRecordFieldUnits, as shown; a record is still found by
// its whole values, as the database compares them. Not thread-safe: PlayersDatabase guards it with
// its mutex.
#pragma once

#include "players/player_record.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvane::players {

class RecordCache {
public:
  std::size_t size() const { return m_records.size(); }
  const std::vector<PlayerRecord> &records() const { return m_records; }
  const PlayerRecord &operator[](std::size_t index) const { return m_records[index]; }

  // Appends the record with each value cut to kRecordFieldUnits.
  void append(const PlayerRecord &record);
  // Indices of the elements whose whole NAME, GUID, IP and SERVER equal the given values, in cache
  // order (several when the file holds the same record twice).
  std::vector<std::size_t> find(std::string_view name, std::string_view guid, std::string_view ip,
                                std::string_view server) const;
  void setDate(std::size_t index, std::string_view date);
  // Drops the elements from `size` on.
  void truncate(std::size_t size);
  void clear();

private:
  using KeyView = std::array<std::string_view, 4>;  // NAME, GUID, IP, SERVER
  // The whole key of element `index`, as the database holds it.
  KeyView keyAt(std::size_t index) const;

  std::vector<PlayerRecord> m_records;
  std::unordered_multimap<std::size_t, std::size_t> m_index;  // hash of the whole key -> index
  // The whole key of each element that had a key value cut (index -> key); the others hold theirs.
  std::unordered_map<std::size_t, std::array<std::string, 4>> m_wholeKeys;
};

} // namespace korvane::players
