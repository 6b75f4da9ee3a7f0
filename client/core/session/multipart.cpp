// Multi-part reply assembly by index.
#include "session/multipart.h"

#include <algorithm>

namespace korvane::session {

MultipartAssembler::Result MultipartAssembler::addPart(std::uint8_t sequence, std::uint8_t count,
                                                       std::uint8_t index, std::string_view share) {
  // A count of zero or an index outside 0..count-1 returns the default Result, whose outcome is
  // Dropped.
  if (count == 0 || index >= count) return {};
  auto it = std::find_if(m_assemblies.begin(), m_assemblies.end(),
                         [sequence](const Assembly& a) { return a.sequence == sequence; });
  if (it == m_assemblies.end()) {
    // A one-part reply with no open assembly completes at once and is never stored.
    if (count == 1) return {Outcome::Completed, std::string(share)};
    Assembly assembly;
    assembly.sequence = sequence;
    assembly.count = count;
    assembly.parts.resize(count);
    m_assemblies.push_back(std::move(assembly));
    it = std::prev(m_assemblies.end());
  } else if (it->count != count) {
    return {};
  }
  auto& slot = it->parts[index];
  // A second copy of an index is dropped, and the first share stays in place.
  if (slot) return {};
  slot.emplace(share);
  // `received` counts only newly filled slots, so it never exceeds count (at most 255). With count
  // 3, the first two parts return Stored and the third returns Completed.
  if (++it->received < it->count) return {Outcome::Stored, {}};

  Result result{Outcome::Completed, {}};
  std::size_t total = 0;
  // Every slot is filled at this point, so dereferencing each optional is valid.
  for (const auto& part : it->parts) total += part->size();
  result.text.reserve(total);
  for (const auto& part : it->parts) result.text += *part;
  // The assembly is erased only after its text has been joined, because `it` is invalid after the
  // erase.
  m_assemblies.erase(it);
  return result;
}

void MultipartAssembler::discard(std::uint8_t sequence) {
  // erase_if removes every assembly with this sequence. addPart reuses an existing one, so there
  // is at most one.
  std::erase_if(m_assemblies, [sequence](const Assembly& a) { return a.sequence == sequence; });
}

void MultipartAssembler::clear() { m_assemblies.clear(); }

} // namespace korvane::session
