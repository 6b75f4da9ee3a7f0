// Checks a code image against its own header before anything reads it, and locates its parts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/image_format.h"

namespace orvitex::vm {

// Where the parts of a valid image lie, as byte offsets from its first byte.
struct ImageLayout {
    ImageHeader header;
    std::size_t codeOffset = kImageHeaderSize;
    std::size_t globalTypesOffset = 0;
    std::size_t stringsOffset = 0;
    std::size_t exportsOffset = 0;
    std::size_t debugRecordsOffset = 0;  // equals debugOffsetsOffset when there are none
    std::size_t debugOffsetsOffset = 0;
    std::size_t end = 0;                 // first byte after the trailer
};

enum class ImageCheck {
    Ok,
    BadMagic,     // shorter than the magic, or other bytes
    Corrupt,      // header counts, code size, tables, strings or records overrun the data
};

// Validates every header count, the code size, the global-type table, each string, each
// exported-function record (name terminated, a whole instruction at its code offset inside the
// code; raw data bytes may put it off the 10-byte grid) and each debug record against size bytes at
// data; fills layout when the image is valid.
// A var-stack size above kMaxVarStackSize counts as corrupt, and so does a global operand that is not
// a whole record of the globals table in an instruction that the code reaches from its start or an
// export through fall-through, branches and direct calls.
// Reads nothing past data + size.
[[nodiscard]] ImageCheck validateImage(const uint8_t* data, std::size_t size, ImageLayout& layout);

// The name of the exported-function record at offset (already validated), and the offset of the
// record that follows it.
const char* exportName(const uint8_t* image, std::size_t offset);
std::size_t nextExportOffset(const uint8_t* image, std::size_t offset);

}  // namespace orvitex::vm
