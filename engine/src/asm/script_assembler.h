// The listing assembler: translates listing lines into instructions of one compile's code image.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "asm/block_cache.h"
#include "asm/compile_state.h"
#include "asm/generated_line.h"
#include "asm/listing_tokenizer.h"
#include "asm/name_hash.h"
#include "asm/name_table.h"
#include "asm/text_pool.h"
#include "asm/string_constants.h"
#include "vm/opcodes.h"

namespace orvitex::assembler {

// Code offsets count from the first instruction, after the image header.
inline constexpr std::size_t kHeaderSize = 42;
inline constexpr std::size_t kInstructionSize = 10;
inline constexpr uint32_t kDefaultVarStackSize = 1024;
// Entries the tables of made labels have at first.
inline constexpr std::size_t kFirstMadeLabels = 64;
// Operand of the return that carries no result type.
inline constexpr uint64_t kNoResultType = 255;

struct VariableEntry {
    int32_t slotOffset = 0;  // slot index x 10
    uint16_t type = 0;       // 1-9, or 5 + pointee x 256 for a pointer
};

using VariableMap = NameTable<VariableEntry>;

// A label, a script function or a DLL function; all three share one name space.
struct LabelEntry {
    std::u16string dllName;
    std::u16string exportedName;
    uint32_t callConvention = 0;
    int32_t imported = 0;
    bool hasFirstReference = false;
    int32_t firstReference = -1;  // the place of the first use before the definition, in the assembler's list
    int32_t codeOffset = -1;  // -1 while undefined
    int32_t exported = 0;
    int32_t isFunction = 0;
    int32_t resultType = 0;
    int32_t argumentCount = -1;  // -1 while undeclared
    std::vector<uint16_t> argumentTypes;
};
using LabelMap = NameTable<LabelEntry>;

// Where a label was first used before its definition: the file and line text kept in the assembler's
// text pool, for the error an undefined label gives.
struct LabelReference {
    std::u16string_view file;
    std::u16string_view lineText;
    int32_t line = 0;
};

// One use of a label before its definition, resolved when the header is finished.
struct LabelFixup {
    LabelEntry* label = nullptr;      // null for a label the compiler made
    std::size_t operandPosition = 0;  // stream position of the 8-byte operand
    int32_t base = 0;                 // 0 for an address, the end of the instruction for a branch
    int32_t generated = -1;           // the made label's id when `label` is null
};

class ScriptAssembler {
public:
    explicit ScriptAssembler(CompileState& state);

    // One listing line; keep-case 1 for lines that the compilers generate.
    int32_t assembleLine(std::u16string_view line, bool keepCase);
    // A generated line in decoded form: the same result, checks and listing echo as its text given to
    // assembleLine with keep-case 1, without reading the text. Lines whose operand the text entry would
    // read in another way (a blank inside a name, a number outside 32 bits) go through the text.
    int32_t assembleGenerated(const GeneratedLine& line) {
        // The lines most code is made of, inline: a variable the compiler looked up (an identifier by the
        // lexer's rule, so one token) while the tables are as they were then, an instruction without
        // operand, a 32-bit number, and a run-time function the compiler resolved. The listing file and
        // every other line take the full way.
        if (m_state.listing == nullptr) {
            switch (line.op) {
            case LineOp::PushVar:
            case LineOp::PopVar: {
                VariableEntry entry;
                bool local = false;
                if (takeHint(line.variable, entry, local)) {
                    emitVariableInstruction(line.op == LineOp::PushVar, entry, local);
                    return 0;
                }
                break;
            }
            case LineOp::PushInt:
            case LineOp::Inc:
                if (line.number < INT32_MIN || line.number > INT32_MAX) break;
                emitInstruction(uint16_t(line.op == LineOp::PushInt ? vm::Opcode::PushInt : vm::Opcode::Inc),
                                uint64_t(line.number));
                return 0;
            case LineOp::CallRtName:
                if (line.number <= 0) break;
                emitInstruction(uint16_t(vm::Opcode::CallRt), uint64_t(line.number - 1));
                return 0;
            default:
                if (const uint16_t opcode = kPlainOpcodes[std::size_t(line.op)]; opcode != 0) {
                    emitInstruction(opcode, 0);
                    return 0;
                }
                break;
            }
        }
        return assembleGeneratedLine(line);
    }
    // A string push whose string is handed over as is, so it may hold a double quote; the listing shows
    // it as "!pushstr" and the string in double quotes.
    int32_t assemblePushString(std::u16string_view text);
    // A declaration the compiler made, given as the operands its line would have ("$var", "!function",
    // "!declarefunction"), each one token as the text entry would read it: the same checks and result
    // as the line, without its text (the caller echoes it to the listing file).
    // namesChecked: the names are identifiers that are neither keywords nor run-time functions (the
    // lexer found them so), which the checks may take as settled.
    enum class Declaration { Var, Function, DeclareFunction };
    int32_t assembleDeclaration(Declaration kind, std::span<const std::u16string_view> operands,
                                bool namesChecked = false);
    bool inFunction() const { return m_inFunction; }
    // Makes room for that many labels of the compiler before the first.
    void expectMadeLabels(std::size_t count) {
        // The tables are made with room for kFirstMadeLabels at the least.
        m_generatedOffsets.reserve(std::max(count, kFirstMadeLabels));
        m_generatedLabels.reserve(std::max(count, kFirstMadeLabels));
    }
    // The return at the end of a function or of the main code; fromLine reads the rest of the line.
    int32_t assembleRet(bool fromLine);
    // Fills the header and resolves the label fixups (ErrUndefinedLabel, error record set).
    int32_t finishImageHeader();
    // Appends the global types, string constants, exported functions and debug records.
    int32_t writeImageTrailer();

    void emitInstruction(uint16_t opcode, uint64_t operand) {
        // Opcode and operand little-endian, as the host stores them.
        static_assert(std::endian::native == std::endian::little);
        // Put together as the two pieces the write copies (8 bytes and 2), so each is read back whole.
        const uint64_t low = uint64_t(opcode) | operand << 16;
        const uint16_t high = uint16_t(operand >> 48);
        uint8_t bytes[kInstructionSize];
        std::memcpy(bytes, &low, 8);
        std::memcpy(bytes + 8, &high, 2);
        m_state.code.write(bytes, sizeof bytes);
        m_lastOpcode = opcode;
    }
    void writeDebugRecord(int32_t kind, std::u16string_view name, int32_t type, int32_t value);
    int32_t codeSize() const { return int32_t(m_state.code.size() - kHeaderSize); }
    int32_t currentFunctionNumber() const { return m_currentFunctionNumber; }

    // Tables that the statement compiler reads.
    const VariableMap& globals() const { return m_globals; }
    const VariableMap& locals() const { return m_locals; }
    // A variable of these tables, with their present state, for a generated line that names it.
    VariableHint variableHint(const VariableEntry& entry, bool local) const {
        return VariableHint{uint32_t(m_globals.size()), uint32_t(m_locals.size()), uint32_t(m_functionCounter),
                            entry.slotOffset, entry.type, uint8_t(local ? 1 : 2), m_inFunction};
    }
    // The label map for reading; the labels the compiler made by id are not in it.
    LabelMap& labels() { return m_labels; }
    // The label map for code that adds to it by names that need not be lower case (import files): from
    // here on the labels the compiler makes live in it by name, as the text entry keeps them, so such a
    // name meets them as it would there.
    LabelMap& labelsByName() {
        nameGeneratedLabels();
        return m_labels;
    }
    LabelEntry* currentFunction() const { return m_currentFunction; }
    // A copy of the string constants' texts in index order.
    std::vector<std::u16string> stringConstants() const;
    uint32_t varStackSize() const { return m_varStackSize; }
    // The place of a label's first use before its definition (an empty place when it has none).
    LabelReference firstReference(const LabelEntry& entry) const {
        return entry.firstReference < 0 ? LabelReference{} : m_firstReferences[std::size_t(entry.firstReference)];
    }
    int32_t exportedCount() const { return m_exportedCount; }
    CompileState& state() { return m_state; }

private:
    using Handler = int32_t (ScriptAssembler::*)(int32_t);
    struct Mnemonic {
        std::u16string_view name;
        Handler handler;
        int32_t argument;
    };
    static const Mnemonic kMnemonics[];

    // Tokens.
    std::u16string nextToken() { return m_tokens.next(); }
    // The next token in place, valid while the line is assembled.
    std::u16string_view nextTokenView() { return m_tokens.nextView(); }
    int32_t tokenizeOperands();
    int32_t requireEnd();

    // Instruction forms.
    int32_t assembleNoOperand(int32_t opcode);
    int32_t assembleOptionalCount(int32_t opcode);
    int32_t assembleIncDecCount(int32_t opcode);
    int32_t assembleNop(int32_t);
    int32_t assembleNumericOperand(int32_t opcode, std::u16string_view defaultText);
    int32_t assembleBranch(int32_t opcode);
    int32_t assembleCallJump(int32_t opcode);
    int32_t assembleCallRuntime(int32_t);
    int32_t assembleLabel(std::u16string_view token);
    int32_t assembleCopyIdxToVar(int32_t);
    int32_t assembleCopyVarToIdx(int32_t);
    int32_t assembleCType(int32_t);
    int32_t assembleDByte(int32_t);
    int32_t assembleIncVar(int32_t decrement);
    int32_t assemblePop(int32_t);
    int32_t assemblePopVar(int32_t reference);
    int32_t assemblePushLine(int32_t);
    int32_t assemblePush(std::u16string_view preset);
    int32_t assemblePushCur(int32_t);
    int32_t assemblePushInt(int32_t);
    int32_t assemblePushReal(int32_t);
    int32_t assemblePushStr(int32_t);
    int32_t assemblePushVar(int32_t reference);
    int32_t assembleRetLine(int32_t);

    // Declarations and directives.
    int32_t assembleVar(int32_t);
    // The declarations over the operands in m_operands.
    int32_t declareVariables();
    int32_t defineFunction();
    int32_t declareFunction();
    int32_t assembleEquate(int32_t);
    int32_t assembleIncludeSourceFile(int32_t);
    int32_t assembleIncludePath(int32_t);
    int32_t assembleLinkPath(int32_t);
    int32_t assembleVarStackSize(int32_t);
    int32_t assembleClientSignature(int32_t);
    int32_t assembleFunction(int32_t);
    int32_t assembleDeclareFunction(int32_t);
    int32_t assembleEndFunction(int32_t);
    int32_t endFunction();
    int32_t linkObjectFile(int32_t exportFlag);
    int32_t readQuotedFolder(std::u16string& folder);
    int32_t findFile(std::u16string_view name, std::u16string_view searchPath, std::u16string& found);

    // Operands.
    int32_t lookupEquate(std::u16string& operand);
    int32_t lookupVariable(std::u16string_view name, const VariableEntry*& entry, bool& local);
    // The hint's variable when the tables are still as they were at its lookup.
    bool takeHint(const VariableHint& hint, VariableEntry& entry, bool& local) const {
        if (hint.scope == 0 || hint.inFunction != m_inFunction || hint.function != uint32_t(m_functionCounter) ||
            hint.globals != m_globals.size() || hint.locals != m_locals.size())
            return false;
        entry = VariableEntry{hint.slotOffset, hint.type};
        local = hint.scope == 1;
        return true;
    }
    // The rest of assembleGenerated.
    int32_t assembleGeneratedLine(const GeneratedLine& line);
    // The instruction of a line without operand, by LineOp; 0 for the other lines (and Ret and EndFunction,
    // which have steps of their own).
    static const uint16_t kPlainOpcodes[];
    int32_t variableName(std::u16string_view operand, std::u16string_view& name, bool& bracketed);
    // "!pushvar" or "!popvar" of a variable found.
    void emitVariableInstruction(bool push, const VariableEntry& entry, bool local) {
        using vm::Opcode;
        Opcode opcode;
        if (!push)
            opcode = local ? Opcode::PopLocal : Opcode::PopGlobal;
        else if ((entry.type & 0xFF) >= 1 && (entry.type & 0xFF) <= 8)
            opcode = local ? Opcode::PushLocalNum : Opcode::PushGlobalNum;
        else
            opcode = local ? Opcode::PushLocal : Opcode::PushGlobal;
        emitInstruction(uint16_t(opcode), uint64_t(int64_t(entry.slotOffset)));
    }
    int32_t emitPushVar(std::u16string_view operand, bool forceReference, const VariableHint& hint = {});
    int32_t emitPopVar(std::u16string_view operand, bool forceReference, const VariableHint& hint = {});
    // The address forms take the name after their "@" or "?".
    int32_t emitVarAddress(std::u16string_view name);
    int32_t emitLabelAddress(std::u16string_view name);
    // The same for an entry of the label map already found.
    int32_t emitLabelAddress(LabelEntry& entry);
    // checkName false: the name is one the statement compiler made, an identifier by construction.
    int32_t branchToLabel(int32_t opcode, std::u16string_view name, bool checkName = true);
    int32_t defineLabel(std::u16string_view name, bool checkName = true);
    // Branches to and definitions of labels the compiler made, by id.
    int32_t branchToGenerated(int32_t opcode, const GeneratedLabel& label);
    int32_t defineGenerated(const GeneratedLabel& label);
    int32_t& generatedOffset(int32_t id);
    // Moves the made labels into the label map by name; later ones go there too.
    void nameGeneratedLabels();
    int32_t callRuntimeOperand(std::u16string_view operand);
    int32_t emitStringConstant(std::u16string_view quoted);
    int32_t emitStringText(std::u16string_view text);
    // The pointer form takes the name after its "*".
    int32_t emitPointerAccess(std::u16string_view name, std::u16string_view offsetText, bool store);
    int32_t emitNumber(std::u16string_view text);
    LabelEntry* labelForUse(std::u16string_view name, int32_t& result, bool checkName = true);
    void recordFirstReference(LabelEntry& entry);
    void addFixup(LabelEntry& entry, std::size_t operandPosition, int32_t base);
    void noteResolvedReference(std::size_t operandPosition, int32_t target, int32_t base);

    // Locals of the current function, created at its entry.
    int32_t writeLocalsBlock();

    // Linking.
    int32_t linkImage(const std::vector<uint8_t>& object, int32_t exportFlag);

    CompileState& m_state;
    TextPool m_texts;  // where labels keep the file and line of their first use
    ListingTokenizer m_tokens;
    std::u16string m_echo;  // a generated line's text for the listing file
    std::vector<std::u16string_view> m_operands;  // in place in the line being assembled
    std::unordered_map<std::u16string, std::u16string> m_equates;
    LabelEntry* m_currentFunction = nullptr;
    bool m_inFunction = false;
    int32_t m_globalCount = 0;
    VariableMap m_globals;
    int32_t m_localCount = 0;
    VariableMap m_locals;
    int32_t m_exportedCount = 0;
    LabelMap m_labels;
    // Names of defined functions in definition order: exported functions are written in it.
    std::vector<std::u16string_view> m_definitionOrder;
    std::vector<LabelFixup> m_fixups;
    std::vector<LabelReference> m_firstReferences;
    // Code offsets of the labels the compiler made, by id (-1 while undefined), with their names' parts.
    CachedVector<int32_t> m_generatedOffsets;
    CachedVector<GeneratedLabel> m_generatedLabels;
    // Branches to made labels not yet defined; each is patched when its label is.
    std::vector<LabelFixup> m_pendingGenerated;
    // Set while a declaration whose names the compiler has checked is assembled.
    bool m_namesChecked = false;
    bool m_generatedByName = false;
    std::u16string m_labelName;
    StringConstants m_strings;
    uint32_t m_varStackSize = kDefaultVarStackSize;
    std::u16string m_includePath;
    std::u16string m_includedFiles;
    std::u16string m_linkPath;
    std::u16string m_linkedFiles;
    int32_t m_functionCounter = 0;
    int32_t m_currentFunctionNumber = 0;
    int32_t m_fileIndexCounter = 1;
    int32_t m_lastOpcode = -1;

    // The current function's locals block: the types of its locals in declaration order, where
    // its body begins, and the references resolved inside it that the block's branch may move.
    struct ResolvedReference {
        std::size_t operandPosition;
        int32_t target;
        int32_t base;  // 0 for an address, the end of the branch instruction otherwise
    };
    std::vector<uint16_t> m_localTypes;
    int32_t m_bodyStart = 0;
    std::vector<ResolvedReference> m_resolvedInFunction;
    // Labels defined inside the current function, and the first of its label fixups: only these
    // can lie behind its body start.
    std::vector<LabelEntry*> m_labelsInFunction;
    std::vector<int32_t> m_generatedInFunction;
    std::size_t m_firstFixupInFunction = 0;
};

}  // namespace orvitex::assembler
