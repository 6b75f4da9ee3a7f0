// Helpers shared by the fuzz targets: a bounded reader over the input and a scratch folder for the
// readers that take a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::fuzz {

// Reads an input front to back; past the end every read gives zeros and empty data.
class ByteReader {
public:
  ByteReader(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

  bool atEnd() const { return m_pos >= m_size; }
  std::uint8_t u8() { return atEnd() ? 0 : m_data[m_pos++]; }
  std::uint16_t u16() {
    const std::uint16_t low = u8();
    return static_cast<std::uint16_t>(low | (u8() << 8));
  }
  // Up to n bytes (fewer at the end).
  std::string_view bytes(std::size_t n) {
    const std::size_t take = n < m_size - m_pos ? n : m_size - m_pos;
    std::string_view out(reinterpret_cast<const char *>(m_data + m_pos), take);
    m_pos += take;
    return out;
  }
  std::string_view rest() { return bytes(m_size - m_pos); }

private:
  const std::uint8_t *m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

// A path inside this process's scratch folder (made under $TMPDIR or /tmp at first use), holding
// the given bytes.
std::string scratchFile(std::string_view name, std::string_view bytes);

// Each byte as one UTF-16 unit (Latin-1), so every input is a text.
std::u16string widen(std::string_view bytes);

} // namespace korvane::fuzz
