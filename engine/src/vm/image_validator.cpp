// Code-image validation: every field is checked against the data before any of it is used.
#include "vm/image_validator.h"

#include <cstring>
#include <vector>

#include "vm/opcodes.h"

namespace orvitex::vm {
namespace {

// What the operand check needs to know of each opcode, in one byte: how the code goes on after it, and
// whether its operand names a global.
constexpr uint8_t kFallsThrough = 1;  // the next instruction runs after it (not after !bra, !ret, !jmp)
constexpr uint8_t kBranches = 2;      // its operand is a branch distance
constexpr uint8_t kNamesGlobal = 4;
constexpr uint8_t kPushesLabel = 8;
constexpr uint8_t kKnown = 16;        // an instruction at all: unknown opcodes end a walk
struct OpcodeFacts {
    uint8_t of[kOpcodeLimit] = {};
    constexpr OpcodeFacts() {
        for (const OpcodeInfo& info : kOpcodeTable) {
            uint8_t f = kKnown | kFallsThrough;
            if (info.operand == OperandKind::Global || info.operand == OperandKind::GlobalInc) f |= kNamesGlobal;
            of[info.code] = f;
        }
        of[uint16_t(Opcode::Bra)] = kKnown | kBranches;
        of[uint16_t(Opcode::Bnz)] = of[uint16_t(Opcode::Bze)] = kKnown | kBranches | kFallsThrough;
        of[uint16_t(Opcode::Ret)] = of[uint16_t(Opcode::Jmp)] = kKnown;
        of[uint16_t(Opcode::PushLabel)] |= kPushesLabel;
    }
};
constexpr OpcodeFacts kFacts;

// Every instruction that the code reaches from its start and its exported functions by falling through,
// by branches and by direct calls (a label's address pushed right before !call or !jmp) must name, when
// its operand is a global, a whole record of the table. Raw data bytes, which code branches over or
// reads through a label, are never taken for instructions; code reached only through computed addresses
// is checked by the machine when it runs.
bool checkGlobalOperands(const uint8_t* code, uint32_t codeSize, uint32_t globalCount,
                         const std::vector<uint32_t>& entries) {
    if (codeSize < kInstructionSize) return true;
    const int64_t last = int64_t(codeSize) - int64_t(kInstructionSize);  // the last offset of an instruction
    std::vector<uint64_t> seen((std::size_t(codeSize) + 63) / 64);  // a bit per byte offset
    std::vector<uint32_t> work;
    const auto reach = [&](int64_t offset) {
        if (offset >= 0 && offset <= last) work.push_back(uint32_t(offset));
    };
    for (const uint32_t entry : entries) reach(entry);
    // Each run of code is followed as it falls through; only branch and call targets wait their turn.
    while (!work.empty()) {
        int64_t at = work.back();
        work.pop_back();
        while (at <= last) {
            uint64_t& bits = seen[std::size_t(at) >> 6];
            const uint64_t bit = uint64_t(1) << (at & 63);
            if ((bits & bit) != 0) break;
            bits |= bit;
            const uint16_t opcode = instructionOpcode(code + at);
            const uint8_t facts = opcode < kOpcodeLimit ? kFacts.of[opcode] : 0;
            if (facts == 0) break;
            const int32_t n = int32_t(loadU32(code + at + kOperandOffset));
            const int64_t next = at + int64_t(kInstructionSize);
            if ((facts & kNamesGlobal) && (uint32_t(n) % kSlotSize != 0 || uint32_t(n) / kSlotSize >= globalCount)) return false;
            if (facts & kBranches) reach(next + n);
            if ((facts & kPushesLabel) && next <= last) {
                const uint16_t following = instructionOpcode(code + next);
                if (following == uint16_t(Opcode::Call) || following == uint16_t(Opcode::Jmp)) reach(n);
            }
            if (!(facts & kFallsThrough)) break;
            at = next;
        }
    }
    return true;
}

// The same answer without the walk for code whose reachable instructions all lie on the 10-byte grid: true
// when every entry, branch target and called label inside the code lies on the grid and every instruction
// on the grid with a global operand names a whole record. False says nothing: the walk then decides (it
// checks only what is reached, and follows code off the grid). One pass over all the code costs less than
// the walk when most of it is reached, as in a small script.
bool gridOperandsValid(const uint8_t* code, uint32_t codeSize, uint32_t globalCount,
                       const std::vector<uint32_t>& entries) {
    const auto onGridOrOutside = [codeSize](int64_t offset) {
        return offset < 0 || offset + int64_t(kInstructionSize) > int64_t(codeSize) || offset % int64_t(kInstructionSize) == 0;
    };
    for (const uint32_t entry : entries)
        if (!onGridOrOutside(entry)) return false;
    for (uint32_t at = 0; uint64_t(at) + kInstructionSize <= codeSize; at += kInstructionSize) {
        const uint16_t opcode = instructionOpcode(code + at);
        const uint8_t facts = opcode < kOpcodeLimit ? kFacts.of[opcode] : 0;
        if ((facts & (kNamesGlobal | kBranches | kPushesLabel)) == 0) continue;
        const int32_t n = int32_t(loadU32(code + at + kOperandOffset));
        if ((facts & kNamesGlobal) && (uint32_t(n) % kSlotSize != 0 || uint32_t(n) / kSlotSize >= globalCount)) return false;
        if ((facts & kBranches) && !onGridOrOutside(int64_t(at) + int64_t(kInstructionSize) + n)) return false;
        if ((facts & kPushesLabel) && !onGridOrOutside(n)) return false;
    }
    return true;
}

// Code up to this size is first checked in one pass (gridOperandsValid); larger code, in which functions
// that nothing calls may make up most, is walked.
constexpr uint32_t kOnePassCodeBytes = 8192;

// Offset just past the NUL that ends the text at pos, or 0 when no NUL lies before end.
std::size_t skipText(const uint8_t* data, std::size_t pos, std::size_t end) {
    if (pos >= end) return 0;
    const void* nul = std::memchr(data + pos, 0, end - pos);
    if (nul == nullptr) return 0;
    return std::size_t(static_cast<const uint8_t*>(nul) - data) + 1;
}

bool checkExports(const uint8_t* data, std::size_t end, ImageLayout& layout, std::vector<uint32_t>& entries) {
    std::size_t pos = layout.exportsOffset;
    const uint32_t codeSize = layout.header.codeSize;
    for (uint32_t i = 0; i < layout.header.exportCount; ++i) {
        const std::size_t fixed = skipText(data, pos, end);
        if (fixed == 0 || end - fixed < kExportFixedSize) return false;
        const uint32_t codeOffset = loadU32(data + fixed + kExportCodeOffset);
        if (uint64_t(codeOffset) + kInstructionSize > codeSize) return false;
        entries.push_back(codeOffset);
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
    std::vector<uint32_t> entries{0};
    if (!checkExports(data, size, out, entries)) return ImageCheck::Corrupt;
    if (!checkDebugRecords(data, size, out)) return ImageCheck::Corrupt;
    const bool onePass = h.codeSize <= kOnePassCodeBytes && gridOperandsValid(data + kImageHeaderSize, h.codeSize, h.globalCount, entries);
    if (!onePass && !checkGlobalOperands(data + kImageHeaderSize, h.codeSize, h.globalCount, entries)) return ImageCheck::Corrupt;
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
