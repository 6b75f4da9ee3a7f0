// Datagram building, checksum and hexadecimal rendering.
#include "session/packet.h"

#include <zlib.h>

namespace korvane::session {

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes) {
  // crc32 with a null buffer returns zlib's initial CRC value, which the loop then extends.
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes a uInt length; datagrams are far below that, but stay correct for any span.
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    // Each chunk is capped at 2^30 bytes, which fits uInt. A span of 3 GiB is hashed in three
    // calls, and the CRC carries over between them.
    const auto chunk = static_cast<uInt>(std::min<std::size_t>(bytes.size() - offset, 1u << 30));
    crc = crc32(crc, bytes.data() + offset, chunk);
    offset += chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

std::string buildPacket(PacketType type, std::string_view body) {
  std::string packet;
  // resize() zero-fills the string, so the CRC bytes 2 to 5 are zero until they are filled in
  // below.
  packet.resize(kHeaderSize + body.size());
  packet[0] = 'B';
  packet[1] = 'E';
  packet[6] = static_cast<char>(0xFF);
  packet[7] = static_cast<char>(type);
  packet.replace(kHeaderSize, body.size(), body);
  // The CRC is computed after the body is in place. It covers index 6 to the end: 0xFF, the type
  // and the body.
  const std::uint32_t crc = crc32Of(asBytes(std::string_view(packet).substr(6)));
  // The CRC is stored least significant byte first, so a CRC of 0x12345678 becomes the bytes 78 56
  // 34 12 at offsets 2 to 5.
  for (int i = 0; i < 4; ++i) packet[2 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  return packet;
}

std::string buildCommandPacket(std::uint8_t sequence, std::string_view encodedText) {
  std::string body;
  body.reserve(1 + encodedText.size());
  // The sequence byte comes first, so an empty text gives a 9-byte datagram: the 8-byte header and
  // the sequence.
  body.push_back(static_cast<char>(sequence));
  body.append(encodedText);
  return buildPacket(PacketType::Command, body);
}

std::string buildAcknowledgement(std::uint8_t sequence) {
  const char body = static_cast<char>(sequence);
  // The body is the single sequence byte, which gives 9 bytes in all.
  return buildPacket(PacketType::ServerMessage, std::string_view(&body, 1));
}

std::string buildLoginPacket(std::string_view ansiPassword) {
  return buildPacket(PacketType::Login, ansiPassword);
}

bool hasValidChecksum(std::span<const std::uint8_t> datagram) {
  // The length is checked before the fixed offsets 0 to 6 are read. The type byte is not checked
  // here.
  if (datagram.size() < kHeaderSize || datagram[0] != 'B' || datagram[1] != 'E' || datagram[6] != 0xFF) return false;
  // The stored CRC is read back in little-endian order, the same order buildPacket writes it.
  const std::uint32_t stored = static_cast<std::uint32_t>(datagram[2]) | static_cast<std::uint32_t>(datagram[3]) << 8 |
                               static_cast<std::uint32_t>(datagram[4]) << 16 |
                               static_cast<std::uint32_t>(datagram[5]) << 24;
  return stored == crc32Of(datagram.subspan(6));
}

std::string hexBytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // The early return is needed for empty input, because the pop_back() below needs at least one
  // character.
  if (bytes.empty()) return out;
  out.reserve(bytes.size() * 3);
  for (std::uint8_t b : bytes) {
    // The high nibble is written first, so 0x0A gives "0A".
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
    out.push_back(' ');
  }
  // This drops the trailing blank, so three bytes give "42 45 0A", which is 8 characters.
  out.pop_back();
  return out;
}

} // namespace korvane::session
