// Linking object files into the image being compiled: their code is relocated after the code so
// far, their globals, string constants and exported functions join the image's own.
#include <cstdio>
#include <memory>

#include "asm/asm_errors.h"
#include "asm/core_bridge.h"
#include "asm/script_assembler.h"
#include "asm/text_codec.h"
#include "vm/image_validator.h"
#include "vm/opcodes.h"

namespace orvitex::assembler {

using vm::Opcode;

namespace {

// Deleter for unique_ptr, so the file opened in readWholeFile is closed on each of its return
// paths.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool isQuoted(std::u16string_view text) { return text.size() >= 2 && text.front() == u'"' && text.back() == u'"'; }

// What the low 32 bits of an object instruction's operand refer to.
enum class Relocation { None, Code, Global, String };

// Tells which base linkImage adds to an instruction's operand; an opcode not listed here keeps its
// operand as it is.
Relocation relocationOf(uint16_t opcode) {
    switch (Opcode(opcode)) {
        case Opcode::PushLabel:
            return Relocation::Code;
        case Opcode::PushGlobalAddr:
        case Opcode::PushGlobal:
        case Opcode::PushGlobalNum:
        case Opcode::PushGlobalRef:
        case Opcode::PopGlobal:
        case Opcode::PopGlobalRef:
        case Opcode::CopyIdxToGlobal:
        case Opcode::CopyGlobalToIdx:
        case Opcode::IncGlobal:
            return Relocation::Global;
        case Opcode::PushStr:
            return Relocation::String;
        default:
            return Relocation::None;
    }
}

// Reads a whole file: ErrOpenFile, ErrShortRead, ErrOutOfMemory (through bad_alloc).
int32_t readWholeFile(std::u16string_view path, uint64_t size, std::vector<uint8_t>& bytes) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(nativePath(path).c_str(), "rb"));
    if (!file) return kErrOpenFile;
    // The size comes from the caller; a file that yields fewer bytes than that returns
    // kErrShortRead.
    bytes.resize(std::size_t(size));
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return kErrShortRead;
    return kOk;
}

}  // namespace

// Takes one quoted file name; ".ovx" is appended when the name has no extension, and the file is
// looked up along m_linkPath. A file that is empty or for which regularFileSize fails is skipped
// with kOk, and a path already linked is not linked again.
int32_t ScriptAssembler::linkObjectFile(int32_t exportFlag) {
    std::u16string operand = nextToken();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    // The link directive is refused while a function is open.
    if (m_inFunction) return kErrLinkAfterCode;
    if (!isQuoted(operand)) return kErrStringExpected;
    std::u16string name = operand.substr(1, operand.size() - 2);
    if (name.empty()) return kErrInvalidValue;
    if (!hasExtension(name)) name += u".ovx";
    std::u16string path;
    if (int32_t r = findFile(name, m_linkPath, path)) return r;
    uint64_t size = 0;
    if (!regularFileSize(path, size) || size == 0) return kOk;
    // m_linkedFiles holds each linked path between newlines, as "\nA\nB\n", so searching for "\n"
    // + path + "\n" matches a whole path only and never the tail of a longer one.
    if (m_linkedFiles.empty()) m_linkedFiles = u"\n";
    if (m_linkedFiles.find(u"\n" + path + u"\n") != std::u16string::npos) return kOk;
    m_linkedFiles += path + u"\n";
    std::vector<uint8_t> object;
    if (int32_t r = readWholeFile(path, size, object)) return r;
    return linkImage(object, exportFlag);
}

// Validates the object image, then appends its code with operands rebased, adds its globals and
// string constants after the image's own, and enters its exported functions as defined labels.
int32_t ScriptAssembler::linkImage(const std::vector<uint8_t>& object, int32_t exportFlag) {
    vm::ImageLayout layout;
    if (vm::validateImage(object.data(), object.size(), layout) != vm::ImageCheck::Ok) return kErrBadMagic;
    const vm::ImageHeader& header = layout.header;
    const int32_t own = m_state.clientSignature;
    // A signature of -1 on either side accepts the other; otherwise both must be equal.
    if (header.clientSignature != -1 && own != -1 && header.clientSignature != own) return kErrLinkIncompatible;
    if (header.debugFlag != 0) return kErrLinkIncompatible;
    // An object without code adds nothing at all, not even its globals, strings or exports.
    if (header.codeSize == 0) return kOk;

    // Each base is what the object's numbering is shifted by: code goes after the current code,
    // and global slots take 10 bytes each (the same factor as the slotOffset given below). For
    // example, with 3 globals already present, an object's global at offset 10 becomes 40.
    const int32_t base = codeSize();
    const uint32_t globalBase = uint32_t(m_globalCount) * 10;
    const uint32_t stringBase = uint32_t(m_strings.count());
    std::vector<uint8_t> code(object.begin() + std::ptrdiff_t(layout.codeOffset),
                              object.begin() + std::ptrdiff_t(layout.codeOffset + header.codeSize));
    // Steps one fixed-size instruction at a time; a trailing piece shorter than an instruction is
    // copied unchanged.
    for (std::size_t at = 0; at + kInstructionSize <= code.size(); at += kInstructionSize) {
        uint32_t added = 0;
        switch (relocationOf(vm::instructionOpcode(code.data() + at))) {
            case Relocation::Code: added = uint32_t(base); break;
            case Relocation::Global: added = globalBase; break;
            case Relocation::String: added = stringBase; break;
            case Relocation::None: break;
        }
        // A zero base leaves the operand as it is, for instance the first object linked into an
        // image with no code yet.
        if (added == 0) continue;
        uint8_t* operand = code.data() + at + vm::kOperandOffset;
        // Only the low 32 bits of the operand are rebased, and the sum wraps modulo 2^32.
        vm::storeU32(operand, vm::loadU32(operand) + added);
    }
    // Seeks to the end before writing, so the code is appended even when the stream position was
    // moved back for patching.
    m_state.code.seek(m_state.code.size());
    if (!m_state.code.write(code.data(), code.size())) return kErrOutOfMemory;
    // With m_lastOpcode at -1, the image's own last instruction no longer counts as the previous
    // one for checks made on the next line.
    if (!code.empty()) m_lastOpcode = -1;

    for (uint32_t i = 0; i < header.globalCount; ++i) {
        uint16_t type = vm::loadU16(object.data() + layout.globalTypesOffset + 2 * std::size_t(i));
        // Imported globals get a name built from the running global count, so no two collide, with
        // the same slot offset the relocation above assumed.
        m_globals.emplace(u"99ImportVAR_" + decimalText(m_globalCount), VariableEntry{m_globalCount * 10, type});
        ++m_globalCount;
    }

    std::size_t at = layout.stringsOffset;
    for (uint32_t i = 0; i < header.stringCount; ++i) {
        // The strings lie one after another as NUL-terminated UTF-8; at moves past each text and
        // its terminator.
        std::string_view text(reinterpret_cast<const char*>(object.data() + at));
        if (m_strings.add(fromUtf8(text)) < 0) return kErrOutOfMemory;
        at += text.size() + 1;
    }

    at = layout.exportsOffset;
    // Exported names keep their case, so they may meet the labels the compiler made.
    if (header.exportCount != 0) nameGeneratedLabels();
    for (uint32_t i = 0; i < header.exportCount; ++i, at = vm::nextExportOffset(object.data(), at)) {
        std::string_view utf8(vm::exportName(object.data(), at));
        std::u16string name = fromUtf8(utf8);
        const uint8_t* fixed = object.data() + at + utf8.size() + 1;
        // An export may not take a keyword's name, a run-time function's name, or the name of a
        // label that is defined, belongs to a DLL or is exported.
        if (isKeyword(name)) return kErrKeywordAsName;
        uint32_t runtimeId = 0;
        if (findRuntimeFunction(name, runtimeId)) return kErrAlreadyDefined;
        auto found = m_labels.find(name);
        if (found != m_labels.end()) {
            const LabelEntry& existing = found->second;
            // A defined name stays; so does a DLL function, which has no code of its own to replace.
            if (existing.codeOffset != -1 || !existing.dllName.empty() || !existing.exportedName.empty())
                return kErrAlreadyDefined;
        } else {
            // A new entry starts from LabelEntry's defaults; an existing undefined one, such as a
            // label used before definition, is filled in place, so its pending fixups resolve to
            // this code.
            found = m_labels.emplace(name).first;
        }
        LabelEntry& entry = found->second;
        // The export's code offset is relative to the object's code, so it is shifted by base, the
        // place where that code now starts.
        entry.codeOffset = int32_t(vm::loadU32(fixed + vm::kExportCodeOffset)) + base;
        entry.resultType = vm::loadU16(fixed + vm::kExportResultType);
        entry.argumentCount = int32_t(vm::loadU32(fixed + vm::kExportArgumentCount));
        entry.argumentTypes.resize(std::size_t(entry.argumentCount));
        for (std::size_t k = 0; k < entry.argumentTypes.size(); ++k)
            entry.argumentTypes[k] = vm::loadU16(fixed + vm::kExportArgumentTypes + 2 * k);
        entry.exported = exportFlag;
        entry.isFunction = 1;
        // exportFlag comes from the mnemonic table as 0 or 1, so the count grows only for
        // $linkandexport.
        m_exportedCount += exportFlag;
        // Stores the table's copy of the name, a view that stays valid as long as m_labels.
        m_definitionOrder.push_back(found->first);
    }
    return kOk;
}

}  // namespace orvitex::assembler
