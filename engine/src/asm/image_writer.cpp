// Finishing a code image: the header, the label fixups, the trailer and the debug records.
#include "asm/asm_errors.h"
#include "asm/script_assembler.h"
#include "asm/text_codec.h"
#include "vm/image_format.h"

namespace orvitex::assembler {

// The record's offset is taken before any byte is written, and the stream is sought to its end
// first because the position may lie elsewhere. Layout: a kind byte; for kinds other than 1, a
// 16-bit type and a 32-bit value; then the UTF-8 name and a zero byte. The count rises even if a
// write failed; writeImageTrailer tests the debug stream's error flag.
void ScriptAssembler::writeDebugRecord(int32_t kind, std::u16string_view name, int32_t type, int32_t value) {
    ByteStream& debug = m_state.debug;
    m_state.debugOffsets.push_back(uint32_t(debug.size()));
    debug.seek(debug.size());
    debug.writeU8(uint8_t(kind));
    if (kind != 1) {
        debug.writeU16(uint16_t(type));
        debug.writeU32(uint32_t(value));
    }
    std::string utf8 = toUtf8(name);
    debug.write(utf8.data(), utf8.size());
    debug.writeU8(0);
    ++m_state.debugRecordCount;
}

int32_t ScriptAssembler::finishImageHeader() {
    ByteStream& code = m_state.code;
    if (code.size() < kHeaderSize) return kErrOutOfMemory;
    vm::ImageHeader header;
    header.clientSignature = m_state.clientSignature;
    header.varStackSize = m_varStackSize;
    header.globalCount = uint32_t(m_globalCount);
    header.stringCount = uint32_t(m_strings.count());
    header.exportCount = uint32_t(m_exportedCount);
    // The code size leaves out the header bytes the driver reserved at the start of the stream.
    header.codeSize = uint32_t(code.size() - kHeaderSize);
    if (m_state.debugInfo()) {
        header.debugFlag = 1;
        header.debugRecordCount = uint32_t(m_state.debugRecordCount);
    }
    vm::writeImageHeader(code.data(), header);
    // Each fixup stores the 64-bit distance from its base to the label. A label at 200 with base
    // 150 stores 50; a label before the base stores a negative distance.
    for (const LabelFixup& fixup : m_fixups) {
        if (fixup.label == nullptr) {
            // A made label is defined by its block, which is closed by now.
            const int32_t offset = m_generatedOffsets[std::size_t(fixup.generated)];
            if (offset == -1) return kErrUndefinedLabel;
            vm::storeU64(code.data() + fixup.operandPosition, uint64_t(int64_t(offset) - fixup.base));
            continue;
        }
        const LabelEntry& label = *fixup.label;
        // An undefined named label is reported at its first reference, with that line's number,
        // text and file.
        if (label.codeOffset == -1) {
            ErrorRecord& error = m_state.error;
            error.code = kErrUndefinedLabel;
            const LabelReference first = firstReference(label);
            error.line = first.line;
            error.lineText = first.lineText;
            error.file = first.file;
            return kErrUndefinedLabel;
        }
        vm::storeU64(code.data() + fixup.operandPosition, uint64_t(int64_t(label.codeOffset) - fixup.base));
    }
    return kOk;
}

int32_t ScriptAssembler::writeImageTrailer() {
    ByteStream& code = m_state.code;
    const std::size_t typesStart = code.size();
    code.seek(typesStart);
    for (const auto& [name, variable] : m_globals) {
        // Globals' slots lie 10 bytes apart, so each type goes at entry slotOffset / 10, two bytes
        // per entry. Slot 30 writes at typesStart + 6. Seeking past the end zero-fills any gap, so
        // the map's order does not matter.
        code.seek(typesStart + std::size_t(variable.slotOffset / 10) * 2);
        code.writeU16(variable.type);
    }
    // The last type written need not be the table's last entry, so the position is moved back to
    // the end.
    code.seek(code.size());
    for (int32_t i = 0; i < m_strings.count(); ++i) {
        std::string utf8 = toUtf8(m_strings.text(i));
        code.write(utf8.data(), utf8.size());
        code.writeU8(0);
    }
    if (m_exportedCount != 0) {
        // Exports follow definition order. Each one is written as its UTF-8 name and a zero byte,
        // a 32-bit offset, a 16-bit result type, a 32-bit argument count (a negative count is
        // written as 0) and one 16-bit type per argument.
        for (const std::u16string_view name : m_definitionOrder) {
            const LabelEntry& entry = m_labels.at(name);
            if (!entry.exported) continue;
            std::string utf8 = toUtf8(name);
            code.write(utf8.data(), utf8.size());
            code.writeU8(0);
            code.writeU32(uint32_t(entry.codeOffset));
            code.writeU16(uint16_t(entry.resultType));
            code.writeU32(uint32_t(entry.argumentCount < 0 ? 0 : entry.argumentCount));
            for (uint16_t type : entry.argumentTypes) code.writeU16(type);
        }
    }
    if (m_state.debugInfo()) {
        if (m_state.debug.failed()) return kErrOutOfMemory;
        // The debug records are followed by one 32-bit offset per record.
        code.write(m_state.debug.data(), m_state.debug.size());
        for (uint32_t offset : m_state.debugOffsets) code.writeU32(offset);
    }
    // Failed writes show only through the error flag, tested here once.
    return code.failed() ? kErrOutOfMemory : kOk;
}

}  // namespace orvitex::assembler
