// Wire format of the remote-console datagrams: "BE", CRC-32, 0xFF, type, then a type-specific body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvane::session {

// Every datagram is received into a buffer of this size; longer datagrams are dropped whole.
inline constexpr std::size_t kPacketBufferSize = 2048;
// The CRC input is assembled in a 1024-byte scratch area: 0xFF, type, sequence, text and a zero byte.
inline constexpr std::size_t kChecksumScratchSize = 1024;
// Longest command text, in encoded bytes, that fits the scratch area (1024 - 3 header bytes - 1 zero byte).
inline constexpr std::size_t kMaxCommandTextBytes = kChecksumScratchSize - 4;
// "BE", CRC (4), 0xFF, type.
inline constexpr std::size_t kHeaderSize = 8;
// Header and the sequence byte: the smallest datagram the client accepts from a server.
inline constexpr std::size_t kMinDatagramSize = 9;
// A multi-part reply carries 0x00, the number of parts and the part's index after the sequence.
inline constexpr std::size_t kPartHeaderSize = 12;

enum class PacketType : std::uint8_t {
  Login = 0x00,
  Command = 0x01,
  ServerMessage = 0x02,
};

// CRC-32 of the IEEE 802.3 kind (zlib's crc32).
std::uint32_t crc32Of(std::span<const std::uint8_t> bytes);

// Builds a complete datagram: "BE", the CRC of 0xFF, type and body, 0xFF, type, body.
// For commands and acknowledgements the body starts with the sequence byte.
std::string buildPacket(PacketType type, std::string_view body);

// A command (or, with an empty text, a keep-alive): body = sequence, then the encoded text.
std::string buildCommandPacket(std::uint8_t sequence, std::string_view encodedText);
// The acknowledgement of a server message: type 0x02 and the message's sequence, 9 bytes.
std::string buildAcknowledgement(std::uint8_t sequence);
// The login: type 0x00 and the password's bytes in the ANSI code page.
std::string buildLoginPacket(std::string_view ansiPassword);

// True when the datagram begins with "BE", holds the 0xFF marker and its CRC matches bytes 6 to the end.
bool hasValidChecksum(std::span<const std::uint8_t> datagram);

// Bytes as upper-case hexadecimal pairs separated by single blanks ("42 45 0A").
std::string hexBytes(std::span<const std::uint8_t> bytes);

inline std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace korvane::session
