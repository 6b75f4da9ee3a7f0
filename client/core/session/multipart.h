// Assembly of multi-part replies: parts are stored by index until all of them are there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::session {

class MultipartAssembler {
 public:
  enum class Outcome {
    Stored,     // kept; the reply is not complete yet
    Completed,  // this part completed the reply; the text is returned
    Dropped,    // index >= count, a changed count, or a duplicate
  };

  struct Result {
    Outcome outcome = Outcome::Dropped;
    std::string text;  // the parts' shares joined in index order, when Completed
  };

  // One part of the reply with this sequence: count parts in all (1 to 255), this one's index and
  // its share of the text (the bytes after the 12-byte part header).
  Result addPart(std::uint8_t sequence, std::uint8_t count, std::uint8_t index, std::string_view share);

  // Drops the assembly of one sequence (a new command took that number) or all of them.
  void discard(std::uint8_t sequence);
  void clear();
  std::size_t openAssemblies() const { return m_assemblies.size(); }

 private:
  struct Assembly {
    std::uint8_t sequence = 0;
    std::uint8_t count = 0;
    std::uint8_t received = 0;
    std::vector<std::optional<std::string>> parts;
  };
  std::vector<Assembly> m_assemblies;
};

} // namespace korvane::session
