// Test-only writer of code images: instructions with labels, globals, strings, exports and debug
// records laid out as the loader expects, so VM tests need no assembler.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vm/image_format.h"
#include "vm/opcodes.h"

namespace orvitex::vm::testing {

// Collects code, labels, tables and debug records in program order, and build() lays them out as
// one image. A label may be used before it is defined, because operands are only patched in
// build(). The fluent methods return *this, so a test can read as a single chain.
class ImageBuilder {
public:
    // One instruction with a raw operand.
    ImageBuilder& op(Opcode opcode, uint64_t operand = 0) { return raw(uint16_t(opcode), operand); }
    // Appends one instruction of kInstructionSize bytes at the current end. After bytes() with a
    // length that is no multiple of the instruction size, this instruction and all later ones
    // start off the grid, and tests do this on purpose.
    ImageBuilder& raw(uint16_t opcode, uint64_t operand = 0) {
        const std::size_t at = m_code.size();
        m_code.resize(at + kInstructionSize);
        writeInstruction(m_code.data() + at, opcode, operand);
        return *this;
    }
    // Raw bytes in the code, as !dbyte writes them.
    ImageBuilder& bytes(std::vector<uint8_t> data) {
        // Nothing pads the data, so the next instruction shifts by data.size(): three bytes after
        // the first instruction put the next one at offset 13.
        m_code.insert(m_code.end(), data.begin(), data.end());
        return *this;
    }
    ImageBuilder& pushInt(int32_t n) { return op(Opcode::PushInt, uint64_t(int64_t(n))); }
    ImageBuilder& pushReal(double d) {
        // The operand carries the double's bit pattern unchanged, not a converted integer.
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        return op(Opcode::PushReal, bits);
    }
    // The operand is the string constant's index, so two pushes of the same text share one
    // constant.
    ImageBuilder& pushStr(const std::string& text) { return op(Opcode::PushStr, uint64_t(string(text))); }
    ImageBuilder& ret(uint32_t type = 255) { return op(Opcode::Ret, type); }

    // Labels: a definition at the next instruction; branch and address operands resolved at build time.
    ImageBuilder& label(const std::string& name) {
        // Records the offset of the next instruction. Defining the same name again moves the
        // label, and build() uses the last definition.
        m_labels[name] = uint32_t(m_code.size());
        return *this;
    }
    ImageBuilder& branch(Opcode opcode, const std::string& name) {
        // The operand stays zero until build(), which patches it as an offset relative to the end
        // of this instruction.
        m_fixups.push_back({m_code.size(), name, true});
        return op(opcode);
    }
    ImageBuilder& pushLabel(const std::string& name) {
        // An absolute fixup: build() stores the label's code offset itself, which computed jumps
        // and calls push as an address.
        m_fixups.push_back({m_code.size(), name, false});
        return op(Opcode::PushLabel);
    }
    // A call of a function defined at a label: the address, then !call.
    ImageBuilder& call(const std::string& name) { return pushLabel(name).op(Opcode::Call); }

    // Function prologue and return as the declarations emit them.
    ImageBuilder& function(const std::string& name, std::vector<uint16_t> parameters) {
        label(name);
        op(Opcode::EnterFrame).op(Opcode::SetFrame);
        // DeclareParam is emitted for the last parameter first, so f(a, b) yields DeclareParam for
        // b, then for a.
        for (auto it = parameters.rbegin(); it != parameters.rend(); ++it) op(Opcode::DeclareParam, *it);
        return *this;
    }
    ImageBuilder& functionReturn(uint32_t type) { return op(Opcode::DropLocals).op(Opcode::LeaveFrame).ret(type); }

    // Returns the global's slot offset.
    int32_t global(uint16_t type) {
        m_globals.push_back(type);
        // Each global takes one 10-byte record, so the third global returns slot offset 20. The
        // global's index orders the type table.
        return int32_t(m_globals.size() - 1) * 10;
    }
    // Returns the constant's index (equal texts share one).
    uint32_t string(const std::string& text) {
        // Searches linearly, so a repeated text gets back the index it was first given.
        for (std::size_t i = 0; i < m_strings.size(); ++i)
            if (m_strings[i] == text) return uint32_t(i);
        m_strings.push_back(text);
        return uint32_t(m_strings.size() - 1);
    }
    ImageBuilder& exportFunction(const std::string& name, const std::string& labelName, uint16_t resultType,
                                 std::vector<uint16_t> argumentTypes) {
        m_exports.push_back({name, labelName, resultType, std::move(argumentTypes)});
        return *this;
    }
    ImageBuilder& debugFile(const std::string& path) { return debugRecord(1, path, 0, 0); }
    ImageBuilder& debugRecord(uint8_t kind, const std::string& name, uint16_t type, uint32_t value) {
        m_debug.push_back({kind, name, type, value});
        // Any debug record sets the flag, so build() writes the debug section.
        m_debugFlag = 1;
        return *this;
    }
    ImageBuilder& withDebugInfo() {
        // Sets the flag with no records, so build() writes an empty debug section with no offsets.
        m_debugFlag = 1;
        return *this;
    }
    ImageBuilder& varStackSize(uint32_t n) {
        m_varStackSize = n;
        return *this;
    }
    ImageBuilder& clientSignature(int32_t s) {
        m_signature = s;
        return *this;
    }
    uint32_t codeSize() const { return uint32_t(m_code.size()); }
    uint32_t labelOffset(const std::string& name) const { return m_labels.at(name); }

    std::vector<uint8_t> build() const {
        std::vector<uint8_t> code = m_code;
        for (const Fixup& f : m_fixups) {
            // at() throws std::out_of_range for a label that was never defined, so a misspelt
            // label fails the build instead of becoming offset zero.
            const int64_t target = m_labels.at(f.label);
            // Example: a branch at offset 0 to a label at 30 stores 30 - kInstructionSize, which
            // is 20 with ten-byte instructions; a pushLabel at the same place stores 30.
            const int64_t value = f.relative ? target - int64_t(f.at + kInstructionSize) : target;
            storeU64(code.data() + f.at + kOperandOffset, uint64_t(value));
        }
        std::vector<uint8_t> out(kImageHeaderSize + code.size());
        ImageHeader h;
        h.clientSignature = m_signature;
        h.varStackSize = m_varStackSize;
        h.globalCount = uint32_t(m_globals.size());
        h.stringCount = uint32_t(m_strings.size());
        h.exportCount = uint32_t(m_exports.size());
        h.codeSize = uint32_t(code.size());
        h.debugFlag = m_debugFlag;
        h.debugRecordCount = uint32_t(m_debug.size());
        // After the header come the code, one 16-bit type per global, the NUL-terminated strings,
        // the exports and then the debug records. All integers are written little-endian by put16
        // and put32.
        writeImageHeader(out.data(), h);
        if (!code.empty()) std::memcpy(out.data() + kImageHeaderSize, code.data(), code.size());
        for (uint16_t t : m_globals) put16(out, t);
        for (const std::string& s : m_strings) putText(out, s);
        for (const Export& e : m_exports) {
            putText(out, e.name);
            // The entry is the label's raw code offset, so an export defined after bytes() points
            // off the grid.
            put32(out, m_labels.at(e.label));
            put16(out, e.resultType);
            put32(out, uint32_t(e.argumentTypes.size()));
            for (uint16_t t : e.argumentTypes) put16(out, t);
        }
        if (m_debugFlag) {
            const std::size_t first = out.size();
            std::vector<uint32_t> offsets;
            for (const Debug& d : m_debug) {
                offsets.push_back(uint32_t(out.size() - first));
                out.push_back(d.kind);
                // Kind 1, a file path, has no type or value. Other kinds put the type at byte 1
                // and the value at byte 3, so their name starts at byte 7.
                if (d.kind != 1) {
                    put16(out, d.type);
                    put32(out, d.value);
                }
                putText(out, d.name);
            }
            // The offset table follows the records, and each entry counts from the first record's
            // start.
            for (uint32_t o : offsets) put32(out, o);
        }
        return out;
    }

private:
    struct Fixup {
        std::size_t at;
        std::string label;
        bool relative;
    };
    struct Export {
        std::string name, label;
        uint16_t resultType;
        std::vector<uint16_t> argumentTypes;
    };
    struct Debug {
        uint8_t kind;
        std::string name;
        uint16_t type;
        uint32_t value;
    };
    static void put16(std::vector<uint8_t>& out, uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    static void put32(std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    }
    static void putText(std::vector<uint8_t>& out, const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }

    std::vector<uint8_t> m_code;
    std::map<std::string, uint32_t> m_labels;
    std::vector<Fixup> m_fixups;
    std::vector<uint16_t> m_globals;
    std::vector<std::string> m_strings;
    std::vector<Export> m_exports;
    std::vector<Debug> m_debug;
    uint32_t m_debugFlag = 0;
    uint32_t m_varStackSize = kDefaultVarStackSize;
    int32_t m_signature = kAnyClient;
};

}  // namespace orvitex::vm::testing
