// Code-image validation: every field is checked against the data before any of it is used.
#include "vm/image_validator.h"

#include <cstring>
#include <vector>

#include "vm/opcodes.h"

namespace orvitex::vm {
namespace {

// What the operand check needs to know of each opcode.
enum class Flow : uint8_t { Next, Branch, CondBranch, Stop, Unknown };
struct OpcodeFacts {
    bool global[kOpcodeLimit] = {};
    Flow flow[kOpcodeLimit] = {};
    constexpr OpcodeFacts() {
        for (Flow& f : flow) f = Flow::Unknown;
        for (const OpcodeInfo& info : kOpcodeTable) {
            global[info.code] = info.operand == OperandKind::Global || info.operand == OperandKind::GlobalInc;
            flow[info.code] = Flow::Next;
        }
        flow[uint16_t(Opcode::Bra)] = Flow::Branch;
        flow[uint16_t(Opcode::Bnz)] = flow[uint16_t(Opcode::Bze)] = Flow::CondBranch;
        flow[uint16_t(Opcode::Ret)] = flow[uint16_t(Opcode::Jmp)] = Flow::Stop;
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
    std::vector<bool> seen(codeSize);
    std::vector<uint32_t> work;
    const auto reach = [&](int64_t offset) {
        if (offset < 0 || offset + int64_t(kInstructionSize) > int64_t(codeSize) || seen[std::size_t(offset)]) return;
        seen[std::size_t(offset)] = true;
        work.push_back(uint32_t(offset));
    };
    for (const uint32_t entry : entries) reach(entry);
    while (!work.empty()) {
        const uint32_t at = work.back();
        work.pop_back();
        const uint16_t opcode = instructionOpcode(code + at);
        const int32_t n = int32_t(loadU32(code + at + kOperandOffset));
        const int64_t next = int64_t(at) + int64_t(kInstructionSize);
        const Flow flow = opcode < kOpcodeLimit ? kFacts.flow[opcode] : Flow::Unknown;
        if (flow == Flow::Unknown) continue;
        if (kFacts.global[opcode] && (uint32_t(n) % kSlotSize != 0 || uint32_t(n) / kSlotSize >= globalCount)) return false;
        if (flow == Flow::Branch || flow == Flow::CondBranch) reach(next + n);
        if (opcode == uint16_t(Opcode::PushLabel) && next + int64_t(kInstructionSize) <= int64_t(codeSize)) {
            const uint16_t following = instructionOpcode(code + next);
            if (following == uint16_t(Opcode::Call) || following == uint16_t(Opcode::Jmp)) reach(n);
        }
        if (flow == Flow::Next || flow == Flow::CondBranch) reach(next);
    }
    return true;
}

// The same answer without the walk, for code whose reachable instructions all lie on the 10-byte grid:
// true when every entry, branch target and called label inside the code lies on the grid and every
// instruction on the grid with a global operand names a whole record. False says nothing: the walk
// then decides (it checks only what is reached, and follows code off the grid).
bool gridOperandsValid(const uint8_t* code, uint32_t codeSize, uint32_t globalCount,
                       const std::vector<uint32_t>& entries) {
    const auto onGridOrOutside = [codeSize](int64_t offset) {
        return offset < 0 || offset + int64_t(kInstructionSize) > int64_t(codeSize) || offset % int64_t(kInstructionSize) == 0;
    };
    for (const uint32_t entry : entries)
        if (!onGridOrOutside(entry)) return false;
    for (uint32_t at = 0; uint64_t(at) + kInstructionSize <= codeSize; at += kInstructionSize) {
        const uint16_t opcode = instructionOpcode(code + at);
        if (opcode >= kOpcodeLimit) continue;
        const int32_t n = int32_t(loadU32(code + at + kOperandOffset));
        if (kFacts.global[opcode] && (uint32_t(n) % kSlotSize != 0 || uint32_t(n) / kSlotSize >= globalCount)) return false;
        const Flow flow = kFacts.flow[opcode];
        if ((flow == Flow::Branch || flow == Flow::CondBranch) && !onGridOrOutside(int64_t(at) + int64_t(kInstructionSize) + n))
            return false;
        if (opcode == uint16_t(Opcode::PushLabel) && !onGridOrOutside(n)) return false;
    }
    return true;
}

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
    if (!gridOperandsValid(data + kImageHeaderSize, h.codeSize, h.globalCount, entries) &&
        !checkGlobalOperands(data + kImageHeaderSize, h.codeSize, h.globalCount, entries))
        return ImageCheck::Corrupt;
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
