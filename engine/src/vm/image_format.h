// Layout of a code image (the bytes of an ".ovx" object file): header, code, trailer, debug records.
//
//   offset 0    header, 42 bytes (below)
//   offset 42   code: codeSize bytes of 10-byte instructions; code offsets count from here
//   then        trailer:
//                 global types   u16 x globalCount (global i at 2 x i)
//                 strings        stringCount texts, UTF-8 + NUL, in index order
//                 exports        exportCount records: name UTF-8 + NUL, u32 code offset,
//                                u16 result type, u32 argument count, u16 x argument count
//                 debug records  (debug flag 1 only) debugRecordCount records:
//                                u8 kind; kinds 2-4: u16 type, u32 value; name UTF-8 + NUL
//                 debug offsets  u32 x debugRecordCount, each from the first debug record;
//                                the last 4 x debugRecordCount bytes of the image
// All numbers are little-endian and unaligned; fields follow one another without gaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvitex::vm {

inline constexpr std::size_t kImageHeaderSize = 42;
inline constexpr std::size_t kInstructionSize = 10;
inline constexpr std::size_t kOperandOffset = 2;  // operand bytes within an instruction
inline constexpr std::size_t kSlotSize = 10;      // a variable slot is one 10-byte value record
inline constexpr char kImageMagic[8] = {'O', 'r', 'v', 'i', 't', 'e', 'x', '\0'};
inline constexpr uint16_t kImageVersion = 1;
inline constexpr uint32_t kDefaultVarStackSize = 1024;
// Value-stack sizes beyond this are refused when an image is loaded: one value is 10 bytes, so
// the cap keeps a hostile header from asking for more than 40 MB of arena.
inline constexpr uint32_t kMaxVarStackSize = 4u * 1024u * 1024u;
inline constexpr int32_t kAnyClient = -1;  // client signature that matches every host

// Header field offsets.
inline constexpr std::size_t kHeaderMagic = 0;
inline constexpr std::size_t kHeaderVersion = 8;
inline constexpr std::size_t kHeaderClientSignature = 10;
inline constexpr std::size_t kHeaderVarStackSize = 14;
inline constexpr std::size_t kHeaderGlobalCount = 18;
inline constexpr std::size_t kHeaderStringCount = 22;
inline constexpr std::size_t kHeaderExportCount = 26;
inline constexpr std::size_t kHeaderCodeSize = 30;
inline constexpr std::size_t kHeaderDebugFlag = 34;
inline constexpr std::size_t kHeaderDebugRecordCount = 38;

// Exported-function record after its name: u32 code offset, u16 result type, u32 argument count.
inline constexpr std::size_t kExportFixedSize = 10;
inline constexpr std::size_t kExportCodeOffset = 0;
inline constexpr std::size_t kExportResultType = 4;
inline constexpr std::size_t kExportArgumentCount = 6;
inline constexpr std::size_t kExportArgumentTypes = 10;

enum class DebugRecordKind : uint8_t { SourceFile = 1, Function = 2, Variable = 3, Global = 4 };
// Debug records of kinds 2-4 carry u16 type and u32 value between the kind byte and the name.
inline constexpr std::size_t kDebugTypeOffset = 1;
inline constexpr std::size_t kDebugValueOffset = 3;
inline constexpr std::size_t kDebugNameOffsetTyped = 7;
inline constexpr std::size_t kDebugNameOffsetFile = 1;

// Unaligned little-endian access.
inline uint16_t loadU16(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t loadU32(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
inline uint64_t loadU64(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint64_t(loadU32(b)) | (uint64_t(loadU32(b + 4)) << 32);
}
inline void storeU16(void* p, uint16_t v) {
    auto* b = static_cast<uint8_t*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
inline void storeU32(void* p, uint32_t v) {
    auto* b = static_cast<uint8_t*>(p);
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (8 * i));
}
inline void storeU64(void* p, uint64_t v) {
    auto* b = static_cast<uint8_t*>(p);
    storeU32(b, uint32_t(v));
    storeU32(b + 4, uint32_t(v >> 32));
}

struct ImageHeader {
    uint16_t version = kImageVersion;
    int32_t clientSignature = kAnyClient;
    uint32_t varStackSize = kDefaultVarStackSize;
    uint32_t globalCount = 0;
    uint32_t stringCount = 0;
    uint32_t exportCount = 0;
    uint32_t codeSize = 0;
    uint32_t debugFlag = 0;
    uint32_t debugRecordCount = 0;
};

// True when the block is at least 8 bytes long and starts with the magic.
inline bool hasImageMagic(const void* data, std::size_t size) {
    return data != nullptr && size >= sizeof kImageMagic && std::memcmp(data, kImageMagic, sizeof kImageMagic) == 0;
}

// Reads the header fields; the caller guarantees kImageHeaderSize readable bytes.
inline ImageHeader readImageHeader(const void* image) {
    const auto* b = static_cast<const uint8_t*>(image);
    ImageHeader h;
    h.version = loadU16(b + kHeaderVersion);
    h.clientSignature = int32_t(loadU32(b + kHeaderClientSignature));
    h.varStackSize = loadU32(b + kHeaderVarStackSize);
    h.globalCount = loadU32(b + kHeaderGlobalCount);
    h.stringCount = loadU32(b + kHeaderStringCount);
    h.exportCount = loadU32(b + kHeaderExportCount);
    h.codeSize = loadU32(b + kHeaderCodeSize);
    h.debugFlag = loadU32(b + kHeaderDebugFlag);
    h.debugRecordCount = loadU32(b + kHeaderDebugRecordCount);
    return h;
}

// Writes magic and every header field into the first kImageHeaderSize bytes.
inline void writeImageHeader(void* image, const ImageHeader& h) {
    auto* b = static_cast<uint8_t*>(image);
    std::memcpy(b + kHeaderMagic, kImageMagic, sizeof kImageMagic);
    storeU16(b + kHeaderVersion, h.version);
    storeU32(b + kHeaderClientSignature, uint32_t(h.clientSignature));
    storeU32(b + kHeaderVarStackSize, h.varStackSize);
    storeU32(b + kHeaderGlobalCount, h.globalCount);
    storeU32(b + kHeaderStringCount, h.stringCount);
    storeU32(b + kHeaderExportCount, h.exportCount);
    storeU32(b + kHeaderCodeSize, h.codeSize);
    storeU32(b + kHeaderDebugFlag, h.debugFlag);
    storeU32(b + kHeaderDebugRecordCount, h.debugRecordCount);
}

// One instruction at p: u16 opcode, 8-byte operand.
inline uint16_t instructionOpcode(const void* p) { return loadU16(p); }
inline uint64_t instructionOperand(const void* p) { return loadU64(static_cast<const uint8_t*>(p) + kOperandOffset); }
inline void writeInstruction(void* p, uint16_t opcode, uint64_t operand) {
    storeU16(p, opcode);
    storeU64(static_cast<uint8_t*>(p) + kOperandOffset, operand);
}

// Debug position carried by opcode 0.
inline constexpr uint64_t makeDebugPosition(uint32_t line, uint16_t function, uint16_t file) {
    return uint64_t(line) | (uint64_t(function) << 32) | (uint64_t(file) << 48);
}
inline constexpr uint32_t debugLine(uint64_t pos) { return uint32_t(pos); }
inline constexpr uint16_t debugFunction(uint64_t pos) { return uint16_t(pos >> 32); }
inline constexpr uint16_t debugFile(uint64_t pos) { return uint16_t(pos >> 48); }

// Operand of !incvar / !decvar: slot offset low, signed amount high.
inline constexpr uint64_t makeIncVarOperand(int32_t slotOffset, int32_t amount) {
    return uint64_t(uint32_t(slotOffset)) | (uint64_t(uint32_t(amount)) << 32);
}
// Operand of !callrt: id low, argument count high.
inline constexpr uint64_t makeCallRtOperand(uint32_t id, int32_t count) {
    return uint64_t(id) | (uint64_t(uint32_t(count)) << 32);
}

}  // namespace orvitex::vm
