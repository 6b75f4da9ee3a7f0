// Listing declarations and directives: variables, equates, functions, returns, includes and the
// settings of a compile.
#include <unistd.h>

#include <memory>

#include "asm/asm_errors.h"
#include "asm/core_bridge.h"
#include "asm/script_assembler.h"
#include "asm/text_codec.h"
#include "vm/image_format.h"
#include "vm/opcodes.h"

namespace orvitex::assembler {

using vm::Opcode;

namespace {

// Opcodes are written as 16-bit values, both through emitInstruction and through the direct
// writeU16 in writeLocalsBlock.
constexpr uint16_t op(Opcode code) { return uint16_t(code); }

// At least two characters are required so that a lone quote does not count as both the opening and
// the closing quote; `""` counts as quoted.
bool isQuoted(std::u16string_view text) { return text.size() >= 2 && text.front() == u'"' && text.back() == u'"'; }

std::u16string currentFolder() {
    char buffer[4096];
    // If getcwd fails, the folder is empty and the candidate built from it becomes "/" followed by
    // the name.
    if (!::getcwd(buffer, sizeof buffer)) return {};
    return fromUtf8(buffer);
}

}  // namespace

// ---- variables and equates ----

int32_t ScriptAssembler::assembleVar(int32_t) {
    // The rest of the line is split into m_operands first, because declareVariables reads only
    // that vector.
    tokenizeOperands();
    return declareVariables();
}

int32_t ScriptAssembler::assembleDeclaration(Declaration kind, std::span<const std::u16string_view> operands,
                                             bool namesChecked) {
    // Callers that already hold split operands come in here; with namesChecked set,
    // declareVariables and defineFunction skip their keyword and identifier tests.
    m_operands.assign(operands.begin(), operands.end());
    m_namesChecked = namesChecked;
    int32_t result = kErrSyntax;
    switch (kind) {
    case Declaration::Var: result = declareVariables(); break;
    case Declaration::Function: result = defineFunction(); break;
    case Declaration::DeclareFunction: result = declareFunction(); break;
    }
    // The flag is cleared again so that the next line-based declaration is checked in full.
    m_namesChecked = false;
    return result;
}

int32_t ScriptAssembler::declareVariables() {
    int32_t count = int32_t(m_operands.size());
    if (count == 0) return kErrVarWithoutNames;
    // The last operand is the type, so one operand gives a name without a type, or a type without
    // a name.
    if (count == 1) return kErrSyntax;
    int32_t type = typeCodeFromName(m_operands.back());
    if (type < 0) return kErrUnknownType;
    // Inside a function the names go into the locals, which defineFunction clears for each
    // function; outside, they go into the globals.
    auto& map = m_inFunction ? m_locals : m_globals;
    int32_t& slots = m_inFunction ? m_localCount : m_globalCount;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const std::u16string_view name = m_operands[std::size_t(i)];
        if (!m_namesChecked && isKeyword(name)) return kErrKeywordAsName;
        auto found = map.find(name);
        if (found != map.end()) {
            // Repeating a name with the same type is accepted and takes no new slot; a different
            // type is refused.
            if (found->second.type != type) return kErrTypeRedeclared;
            continue;
        }
        // The identifier test comes after the lookup, so a name that is already known is checked
        // only for its type.
        if (!m_namesChecked && !isIdentifier(name)) return kErrInvalidIdentifier;
        // The offset is ten times the slot index. With two parameters at 0 and 10, the first local
        // declared in the body gets 20, because m_localCount already counts the parameters.
        VariableEntry entry{slots * 10, uint16_t(type)};
        map.emplace(name, entry);
        ++slots;
        // A local is created at the function's entry, not where it is declared: its declaration
        // may stand in a block that is skipped or repeated.
        if (m_inFunction) m_localTypes.push_back(uint16_t(type & 0xFF));
        // Debug record kind 3 marks a local and kind 4 a global; defineFunction also uses 3 for
        // parameters.
        if (m_state.debugInfo()) writeDebugRecord(m_inFunction ? 3 : 4, name, type, entry.slotOffset);
    }
    return kOk;
}

int32_t ScriptAssembler::assembleEquate(int32_t) {
    std::u16string name = nextToken();
    std::u16string value = nextToken();
    if (name.empty() || value.empty()) return kErrSyntax;
    // An equate name needs the leading '#' and at least one character after it.
    if (name.size() < 2 || name.front() != u'#') return kErrInvalidIdentifier;
    // Trailing tokens are reported before the value is checked.
    if (int32_t r = requireEnd()) return r;
    if (value.front() == u'"') {
        if (!isQuoted(value)) return kErrStringExpected;
    } else {
        // A value that ends in a quote without starting with one is refused. Any other unquoted
        // value must parse as a real number.
        if (value.back() == u'"') return kErrStringExpected;
        double real = 0;
        uint64_t scale = 0;
        if (!parseReal(value, real, scale)) return kErrConstantName;
    }
    // A second equate with the same name replaces the first without an error.
    m_equates[name] = value;
    return kOk;
}

// ---- includes and settings ----

int32_t ScriptAssembler::findFile(std::u16string_view name, std::u16string_view searchPath, std::u16string& found) {
    std::vector<std::u16string> candidates;
    // A name with a folder part is tried only as written. Without a search path, the name is tried
    // as written and then under the current folder. With a search path, only that path plus the
    // name is tried, e.g. "lib/" and "a.Orvitex" give "lib/a.Orvitex".
    if (hasFolderPart(name)) {
        candidates.emplace_back(name);
    } else if (searchPath.empty()) {
        candidates.emplace_back(name);
        candidates.push_back(currentFolder() + u"/" + std::u16string(name));
    } else {
        candidates.push_back(std::u16string(searchPath) + std::u16string(name));
    }
    for (const std::u16string& candidate : candidates) {
        uint64_t size = 0;
        // The first candidate that regularFileSize accepts wins; the size itself is not used.
        if (regularFileSize(candidate, size)) {
            found = candidate;
            return kOk;
        }
    }
    return kErrFileNotFound;
}

int32_t ScriptAssembler::assembleIncludeSourceFile(int32_t) {
    std::u16string operand = nextToken();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    if (!isQuoted(operand)) return kErrStringExpected;
    // The surrounding quotes are stripped, and an empty name between them is refused.
    std::u16string name = operand.substr(1, operand.size() - 2);
    if (name.empty()) return kErrInvalidValue;
    // A name without an extension gets ".Orvitex" before the search.
    if (!hasExtension(name)) name += u".Orvitex";
    std::u16string path;
    if (int32_t r = findFile(name, m_includePath, path)) return r;
    // Repeats are detected by comparing the resolved path text with the newline-separated list in
    // m_includedFiles.
    if (m_includedFiles.find(u"\n" + path + u"\n") != std::u16string::npos) return kErrAlreadyIncluded;
    m_includedFiles += path + u"\n";
    auto source = std::make_unique<SourceRecord>();
    if (int32_t r = loadSourceFile(path, *source)) return r;
    // Each loaded include gets the next file index. Debug line records from defineFunction pack
    // this index into their top 16 bits.
    source->fileIndex = ++m_fileIndexCounter;
    m_state.includeList.push_back(std::move(source));
    // Debug record kind 1 records the included path.
    if (m_state.debugInfo()) writeDebugRecord(1, path, 0, 0);
    return kOk;
}

int32_t ScriptAssembler::readQuotedFolder(std::u16string& folder) {
    std::u16string operand = nextToken();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    if (!isQuoted(operand)) return kErrStringExpected;
    folder = operand.substr(1, operand.size() - 2);
    // A trailing '/' is added so that findFile can append a name directly. An empty folder stays
    // empty, which brings back findFile's search of the plain name and the current folder.
    if (!folder.empty() && folder.back() != u'/') folder += u'/';
    return kOk;
}

int32_t ScriptAssembler::assembleIncludePath(int32_t) { return readQuotedFolder(m_includePath); }
int32_t ScriptAssembler::assembleLinkPath(int32_t) { return readQuotedFolder(m_linkPath); }

int32_t ScriptAssembler::assembleVarStackSize(int32_t) {
    std::u16string operand = nextToken();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    uint32_t size = 0;
    // Above the cap the finished image could not be loaded: the line is refused instead.
    if (!parseUInt32(operand, size) || size == 0 || size > vm::kMaxVarStackSize) return kErrInvalidValue;
    m_varStackSize = size;
    return kOk;
}

int32_t ScriptAssembler::assembleClientSignature(int32_t) {
    std::u16string operand = nextToken();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    int32_t signature = 0;
    // Any value that parses as an int32 is accepted, including negative ones.
    if (!parseInt32(operand, signature)) return kErrInvalidValue;
    m_state.clientSignature = signature;
    return kOk;
}

// ---- functions ----

int32_t ScriptAssembler::assembleFunction(int32_t) {
    // As in assembleVar, the line is tokenized into m_operands before defineFunction reads them.
    tokenizeOperands();
    return defineFunction();
}

// The operands: ["export"] name {parameter type} [result type].
int32_t ScriptAssembler::defineFunction() {
    std::size_t first = 0;
    // When the operands run out, nextOperand returns an empty view, which the callers reject as a
    // missing name.
    const auto nextOperand = [&]() { return first < m_operands.size() ? m_operands[first++] : std::u16string_view(); };
    std::u16string_view name = nextOperand();
    if (name.empty()) return kErrBadFunctionDeclaration;
    // Functions are exported when the compile flags ask for it; a leading "export" forces export
    // either way.
    int32_t exported = (m_state.flags & kFlagExportAll) ? 1 : 0;
    if (name == u"export") {
        exported = 1;
        name = nextOperand();
        if (name.empty()) return kErrBadFunctionDeclaration;
    }
    uint32_t runtimeId = 0;
    // The name of a runtime function cannot be given a script body.
    if (!m_namesChecked && findRuntimeFunction(name, runtimeId)) return kErrAlreadyDefined;
    if (!m_namesChecked && isKeyword(name)) return kErrKeywordAsName;
    // Nesting is tested only after the name checks, so a bad name inside a function reports the
    // name error first.
    if (m_inFunction) return kErrNestedFunction;

    auto found = m_labels.find(name);
    LabelEntry* entry;
    std::u16string_view key;
    if (found != m_labels.end()) {
        const LabelEntry& existing = found->second;
        // An existing label can be taken over only while it has no code offset and no exported or
        // DLL name, e.g. one made by declareFunction.
        if (existing.codeOffset != -1 || !existing.exportedName.empty() || !existing.dllName.empty())
            return kErrAlreadyDefined;
        entry = &found->second;
        key = found->first;
    } else {
        if (!m_namesChecked && !isIdentifier(name)) return kErrInvalidIdentifier;
        auto inserted = m_labels.emplace(name).first;
        entry = &inserted->second;
        key = inserted->first;
    }
    m_currentFunction = entry;
    // The function's address is the current code size, so calls land on the EnterFrame emitted
    // below.
    entry->codeOffset = codeSize();
    entry->exported = exported;
    entry->isFunction = 1;
    m_definitionOrder.push_back(key);

    m_inFunction = true;
    m_exportedCount += exported;
    m_locals.clear();
    m_localCount = 0;
    m_localTypes.clear();
    m_resolvedInFunction.clear();
    m_labelsInFunction.clear();
    m_generatedInFunction.clear();
    // Fixups from this index on belong to this function; writeLocalsBlock moves only these.
    m_firstFixupInFunction = m_fixups.size();
    m_currentFunctionNumber = ++m_functionCounter;

    // The entry sequence comes first. The branch to the locals block is later inserted at
    // m_bodyStart, after the parameter declarations and any debug Nop.
    emitInstruction(op(Opcode::EnterFrame), 0);
    emitInstruction(op(Opcode::SetFrame), 0);

    // Dropping the consumed name (and "export") leaves the parameter pairs and an optional result
    // type.
    m_operands.erase(m_operands.begin(), m_operands.begin() + std::ptrdiff_t(first));
    int32_t count = int32_t(m_operands.size());
    int32_t resultType = 0;
    if (count > 0) {
        const std::u16string_view last = m_operands.back();
        int32_t named = resultTypeCodeFromName(last);
        if (named >= 0) {
            resultType = named;
            m_operands.pop_back();
            --count;
        } else if (last.size() >= 2 && last.front() == u'(' && last.back() == u')') {
            return last.size() == 2 ? kErrSyntax : kErrUnknownType;
        }
    }
    // An argumentCount of -1 means no earlier declareFunction, so this definition sets the
    // signature instead of checking it.
    bool declared = entry->argumentCount != -1;
    if (declared) {
        if (entry->resultType != resultType) return kErrDeclarationMismatch;
    } else {
        entry->resultType = resultType;
    }
    if (m_state.debugInfo()) writeDebugRecord(2, key, resultType, entry->codeOffset);

    // Parameters come as name-type pairs. For "f a int" the count is 2, giving one pair.
    if (count % 2 != 0) return kErrSyntax;
    int32_t pairs = count / 2;
    if (declared) {
        if (entry->argumentCount != pairs) return kErrDeclarationMismatch;
    } else {
        entry->argumentTypes.assign(std::size_t(pairs), 0);
    }
    // Parameters from the last to the first: the machine takes the arguments over in that order.
    for (int32_t k = pairs - 1; k >= 0; --k) {
        const std::u16string_view parameter = m_operands[std::size_t(2 * k)];
        if (!m_namesChecked && isKeyword(parameter)) return kErrKeywordAsName;
        int32_t type = typeCodeFromName(m_operands[std::size_t(2 * k + 1)]);
        if (type < 0) return kErrUnknownType;
        if (declared) {
            if (entry->argumentTypes[std::size_t(k)] != type) return kErrDeclarationMismatch;
        } else {
            entry->argumentTypes[std::size_t(k)] = uint16_t(type);
        }
        // A parameter name may appear only once in the list.
        if (m_locals.count(parameter)) return kErrAlreadyDefined;
        if (!m_namesChecked && !isIdentifier(parameter)) return kErrInvalidIdentifier;
        m_locals.emplace(parameter, VariableEntry{k * 10, uint16_t(type)});
        ++m_localCount;
        // One DeclareParam is emitted per parameter, from the last to the first.
        emitInstruction(op(Opcode::DeclareParam), uint64_t(type & 0xFF));
        if (m_state.debugInfo()) writeDebugRecord(3, parameter, type, k * 10);
    }
    entry->argumentCount = pairs;
    if (m_state.debugInfo()) {
        const SourceRecord* source = m_state.currentSource();
        uint64_t line = source ? uint32_t(source->lineNumber) : 0;
        uint64_t file = source ? uint16_t(source->fileIndex) : 0;
        emitInstruction(op(Opcode::Nop), line | (uint64_t(uint16_t(m_currentFunctionNumber)) << 32) | (file << 48));
    }
    // The insertion point for writeLocalsBlock is the first body instruction.
    m_bodyStart = codeSize();
    return kOk;
}

int32_t ScriptAssembler::assembleDeclareFunction(int32_t) {
    tokenizeOperands();
    return declareFunction();
}

// The operands: name {type or result type}.
int32_t ScriptAssembler::declareFunction() {
    const std::u16string_view name = m_operands.empty() ? std::u16string_view() : m_operands.front();
    if (name.empty()) return kErrBadFunctionDeclaration;
    // Unlike defineFunction, this always checks keywords and identifiers, whatever namesChecked
    // says.
    if (isKeyword(name)) return kErrKeywordAsName;
    uint32_t runtimeId = 0;
    if (findRuntimeFunction(name, runtimeId)) return kErrAlreadyDefined;
    auto found = m_labels.find(name);
    LabelEntry* entry;
    if (found != m_labels.end()) {
        entry = &found->second;
        // A function that already has a body makes a later declaration a no-op, and its signature
        // is not compared. Any other label with code is a clash.
        if (entry->codeOffset != -1) return entry->isFunction ? kOk : kErrAlreadyDefined;
        entry->argumentTypes.clear();
        entry->isFunction = 1;
    } else {
        if (!isIdentifier(name)) return kErrInvalidIdentifier;
        entry = &m_labels.emplace(name).first->second;
        entry->isFunction = 1;
    }
    m_operands.erase(m_operands.begin());
    int32_t count = int32_t(m_operands.size());
    entry->argumentCount = count;
    entry->argumentTypes.assign(std::size_t(count), 0);
    bool haveResult = false;
    std::size_t next = 0;
    // Each operand is either an argument type, filling the next argument slot, or a result type.
    // The result type may stand anywhere in the list, but only once.
    for (std::u16string_view operand : m_operands) {
        int32_t type = typeCodeFromName(operand);
        if (type >= 0) {
            entry->argumentTypes[next++] = uint16_t(type);
            continue;
        }
        int32_t result = resultTypeCodeFromName(operand);
        if (result < 0) return kErrUnknownType;
        if (haveResult) return kErrBadFunctionDeclaration;
        haveResult = true;
        entry->resultType = result;
        // A result type is not an argument, so the count drops. With three type operands, one of
        // them a result type, the count is 2, and the resize below trims the vector to 2.
        --entry->argumentCount;
    }
    entry->argumentTypes.resize(std::size_t(entry->argumentCount));
    return kOk;
}

int32_t ScriptAssembler::assembleEndFunction(int32_t) {
    if (int32_t r = requireEnd()) return r;
    return endFunction();
}

int32_t ScriptAssembler::endFunction() {
    if (!m_inFunction) return kErrEndFunctionOutside;
    m_inFunction = false;
    // If the body already ended with a Ret, no second epilogue is emitted.
    if (m_lastOpcode != op(Opcode::Ret)) {
        emitInstruction(op(Opcode::DropLocals), 0);
        emitInstruction(op(Opcode::LeaveFrame), 0);
        emitInstruction(op(Opcode::Ret), uint64_t(m_currentFunction ? m_currentFunction->resultType : 0));
    }
    m_currentFunctionNumber = 0;
    // The locals block is written only after the epilogue, so it lands behind all of the
    // function's code.
    return writeLocalsBlock();
}

// A function with locals gets one branch after its entry sequence to a block behind its
// epilogue that creates the locals in declaration order and branches back to the body.
int32_t ScriptAssembler::writeLocalsBlock() {
    if (m_localTypes.empty()) return kOk;
    const int32_t bodyStart = m_bodyStart;
    // Code offsets are relative to the code after the image header, while the stream position
    // includes the header.
    const std::size_t insertAt = kHeaderSize + std::size_t(bodyStart);
    constexpr int32_t kShift = int32_t(kInstructionSize);
    if (!m_state.code.insertZeros(insertAt, kInstructionSize)) return kOk;  // the driver reports the stream

    // Every offset at or after the body start moves by one instruction, because the branch is
    // inserted there.
    auto moved = [&](int32_t offset) { return offset >= bodyStart ? offset + kShift : offset; };
    for (LabelEntry* label : m_labelsInFunction)
        if (label->codeOffset != -1) label->codeOffset = moved(label->codeOffset);
    m_labelsInFunction.clear();
    for (int32_t id : m_generatedInFunction) m_generatedOffsets[std::size_t(id)] = moved(m_generatedOffsets[std::size_t(id)]);
    m_generatedInFunction.clear();
    const auto shift = [&](LabelFixup& fixup) {
        // Only fixups whose operand lies at or after the insertion point move; a nonzero base
        // marks a relative fixup, whose base moves too.
        if (fixup.operandPosition < insertAt) return;
        fixup.operandPosition += kInstructionSize;
        if (fixup.base != 0) fixup.base += kShift;
    };
    for (std::size_t k = m_firstFixupInFunction; k < m_fixups.size(); ++k) shift(m_fixups[k]);
    for (LabelFixup& fixup : m_pendingGenerated) shift(fixup);
    for (const ResolvedReference& ref : m_resolvedInFunction) {
        std::size_t position = ref.operandPosition + kInstructionSize;
        // References that are already resolved are rewritten in place. An absolute target is
        // moved; a relative one becomes the moved target minus the moved base.
        int64_t value = ref.base == 0 ? moved(ref.target) : int64_t(moved(ref.target)) - (ref.base + kShift);
        std::size_t saved = m_state.code.position();
        m_state.code.seek(position);
        m_state.code.writeU64(uint64_t(value));
        m_state.code.seek(saved);
    }
    m_resolvedInFunction.clear();

    const int32_t afterBranch = bodyStart + kShift;
    std::size_t saved = m_state.code.position();
    m_state.code.seek(insertAt);
    m_state.code.writeU16(op(Opcode::Bra));
    // The inserted branch goes from the end of itself (afterBranch) to the current end of the
    // code, where the DeclareLocal block starts.
    m_state.code.writeU64(uint64_t(int64_t(codeSize() - afterBranch)));
    m_state.code.seek(saved);
    for (uint16_t type : m_localTypes) emitInstruction(op(Opcode::DeclareLocal), type);
    // The branch back is measured from its own end: if the block starts at C and holds n locals of
    // size S, its operand is afterBranch-(C+nS+S).
    emitInstruction(op(Opcode::Bra), uint64_t(int64_t(afterBranch - (codeSize() + kShift))));
    m_localTypes.clear();
    return kOk;
}

int32_t ScriptAssembler::assembleRet(bool fromLine) {
    // Only a ret written on its own line is checked for trailing tokens.
    if (fromLine) {
        if (int32_t r = requireEnd()) return r;
    }
    if (m_inFunction) {
        emitInstruction(op(Opcode::DropLocals), 0);
        emitInstruction(op(Opcode::LeaveFrame), 0);
        emitInstruction(op(Opcode::Ret), uint64_t(m_currentFunction ? m_currentFunction->resultType : 0));
    } else {
        // Outside a function there is no frame to drop, so only a Ret without a result type is
        // emitted.
        emitInstruction(op(Opcode::Ret), kNoResultType);
    }
    return kOk;
}

}  // namespace orvitex::assembler
