// Code-image validation: every field is checked against the data before any of it is used.
#include "vm/image_validator.h"

#include <cstring>

namespace orvitex::vm {
namespace {

// Offset just past the NUL that ends the text at pos, or 0 when no NUL lies before end.
std::size_t skipText(const uint8_t* data, std::size_t pos, std::size_t end) {
    if (pos >= end) return 0;
    const void* nul = std::memchr(data + pos, 0, end - pos);
    if (nul == nullptr) return 0;
    return std::size_t(static_cast<const uint8_t*>(nul) - data) + 1;
}

bool checkExports(const uint8_t* data, std::size_t end, ImageLayout& layout) {
    std::size_t pos = layout.exportsOffset;
    const uint32_t codeSize = layout.header.codeSize;
    for (uint32_t i = 0; i < layout.header.exportCount; ++i) {
        const std::size_t fixed = skipText(data, pos, end);
        if (fixed == 0 || end - fixed < kExportFixedSize) return false;
        const uint32_t codeOffset = loadU32(data + fixed + kExportCodeOffset);
        if (uint64_t(codeOffset) + kInstructionSize > codeSize) return false;
        const uint64_t argBytes = uint64_t(loadU32(data + fixed + kExportArgumentCount)) * 2;
        if (argBytes > end - fixed - kExportFixedSize) return false;
        pos = fixed + kExportFixedSize + std::size_t(argBytes);
    }
    layout.debugRecordsOffset = pos;
    return true;
}

bool checkDebugRecords(const uint8_t* data, std::size_t size, ImageLayout& layout) {
    const ImageHeader& h = layout.header;
    if (h.debugFlag == 0) {
        layout.debugOffsetsOffset = layout.debugRecordsOffset;
        layout.end = layout.debugRecordsOffset;
        return h.debugRecordCount == 0;
    }
    if (h.debugFlag != 1) return false;
    const uint64_t tableBytes = uint64_t(h.debugRecordCount) * 4;
    if (tableBytes > size - layout.debugRecordsOffset) return false;
    const std::size_t tableStart = size - std::size_t(tableBytes);
    const std::size_t first = layout.debugRecordsOffset;
    for (uint32_t i = 0; i < h.debugRecordCount; ++i) {
        const uint64_t rel = loadU32(data + tableStart + 4 * std::size_t(i));
        if (rel >= tableStart - first) return false;
        const std::size_t rec = first + std::size_t(rel);
        const uint8_t kind = data[rec];
        std::size_t name;
        if (kind == uint8_t(DebugRecordKind::SourceFile)) {
            name = rec + kDebugNameOffsetFile;
        } else if (kind >= uint8_t(DebugRecordKind::Function) && kind <= uint8_t(DebugRecordKind::Global)) {
            name = rec + kDebugNameOffsetTyped;
        } else {
            return false;
        }
        if (skipText(data, name, tableStart) == 0) return false;
    }
    layout.debugOffsetsOffset = tableStart;
    layout.end = size;
    return true;
}

}  // namespace

ImageCheck validateImage(const uint8_t* data, std::size_t size, ImageLayout& layout) {
    if (!hasImageMagic(data, size)) return ImageCheck::BadMagic;
    if (size < kImageHeaderSize) return ImageCheck::Corrupt;
    ImageLayout out;
    out.header = readImageHeader(data);
    const ImageHeader& h = out.header;
    if (h.varStackSize > kMaxVarStackSize) return ImageCheck::Corrupt;
    if (h.codeSize > size - kImageHeaderSize) return ImageCheck::Corrupt;
    out.globalTypesOffset = kImageHeaderSize + h.codeSize;
    const uint64_t typeBytes = uint64_t(h.globalCount) * 2;
    if (typeBytes > size - out.globalTypesOffset) return ImageCheck::Corrupt;
    out.stringsOffset = out.globalTypesOffset + std::size_t(typeBytes);
    std::size_t pos = out.stringsOffset;
    for (uint32_t i = 0; i < h.stringCount; ++i) {
        pos = skipText(data, pos, size);
        if (pos == 0) return ImageCheck::Corrupt;
    }
    out.exportsOffset = pos;
    if (!checkExports(data, size, out)) return ImageCheck::Corrupt;
    if (!checkDebugRecords(data, size, out)) return ImageCheck::Corrupt;
    layout = out;
    return ImageCheck::Ok;
}

const char* exportName(const uint8_t* image, std::size_t offset) {
    return reinterpret_cast<const char*>(image + offset);
}

std::size_t nextExportOffset(const uint8_t* image, std::size_t offset) {
    const std::size_t fixed = offset + std::strlen(exportName(image, offset)) + 1;
    return fixed + kExportFixedSize + std::size_t(loadU32(image + fixed + kExportArgumentCount)) * 2;
}

}  // namespace orvitex::vm
