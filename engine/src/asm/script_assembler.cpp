// The listing assembler: line dispatch, instruction forms and their operands.
#include "asm/script_assembler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "asm/asm_errors.h"
#include "asm/core_bridge.h"
#include "asm/listing_file.h"
#include "vm/image_format.h"
#include "vm/opcodes.h"

namespace orvitex::assembler {

using vm::Opcode;

namespace {

// Turns an Opcode into the int32_t that the mnemonic table's argument and m_lastOpcode hold.
constexpr int32_t op(Opcode code) { return int32_t(code); }

// Sign-extends into the 64-bit operand: -1 becomes 0xFFFFFFFFFFFFFFFF and 5 stays 5.
uint64_t signExtend(int32_t value) { return uint64_t(int64_t(value)); }

// Needs a double quote at both ends and at least two characters, so a lone "\"" is rejected.
bool isQuoted(std::u16string_view text) { return text.size() >= 2 && text.front() == u'"' && text.back() == u'"'; }

// Mnemonics are short: a plain multiplicative hash is enough and far cheaper than the general one.
struct MnemonicHash {
    // Starts from the length and folds each character in with multiplier 131; the value only
    // places a mnemonic in kIndex.
    std::size_t operator()(std::u16string_view text) const noexcept {
        std::size_t h = text.size();
        for (char16_t c : text) h = h * 131 + c;
        return h;
    }
};

// Index instructions by pointee type code 1-9, for reading and for storing through a pointer.
constexpr int32_t kPushThroughPointer[10] = {0, 22, 23, 24, 25, 26, 29, 27, 28, 30};
// Indexed by the pointee code (type >> 8) that isPointerType allows, 1 to 9; entry 0 is never
// read. For example, floatptr is 1797 = 7 << 8 | 5, so it reads with entry 7 of the push table
// (27) and stores with entry 7 of the pop table (59).
constexpr int32_t kPopThroughPointer[10] = {0, 54, 55, 56, 57, 58, 61, 59, 60, 62};

}  // namespace

// The names are in lower case because tokens are folded before lookup unless the line keeps its
// case. Several names share a handler and differ only by the argument, such as $linkandexport
// passing 1 as exportFlag or !decvar passing 1 as decrement.
const ScriptAssembler::Mnemonic ScriptAssembler::kMnemonics[] = {
    {u"$var", &ScriptAssembler::assembleVar, 0},
    {u"$equate", &ScriptAssembler::assembleEquate, 0},
    {u"$includesourcefile", &ScriptAssembler::assembleIncludeSourceFile, 0},
    {u"$includepath", &ScriptAssembler::assembleIncludePath, 0},
    {u"$link", &ScriptAssembler::linkObjectFile, 0},
    {u"$linkanddonotexport", &ScriptAssembler::linkObjectFile, 0},
    {u"$linkandexport", &ScriptAssembler::linkObjectFile, 1},
    {u"$linkpath", &ScriptAssembler::assembleLinkPath, 0},
    {u"$varstacksize", &ScriptAssembler::assembleVarStackSize, 0},
    {u"$clientsignature", &ScriptAssembler::assembleClientSignature, 0},
    {u"!nop", &ScriptAssembler::assembleNop, 0},
    {u"!pusheax", &ScriptAssembler::assembleNoOperand, op(Opcode::PushEax)},
    {u"!pushidx", &ScriptAssembler::assembleNoOperand, op(Opcode::PushIdx)},
    {u"!pushidxbyte", &ScriptAssembler::assembleOptionalCount, op(Opcode::PushIdxByte)},
    {u"!pushidxword", &ScriptAssembler::assembleOptionalCount, op(Opcode::PushIdxWord)},
    {u"!pushidxcharacter", &ScriptAssembler::assembleOptionalCount, op(Opcode::PushIdxCharacter)},
    {u"!pushidxlong", &ScriptAssembler::assembleOptionalCount, op(Opcode::PushIdxLong)},
    {u"!pushidxinteger", &ScriptAssembler::assembleOptionalCount, op(Opcode::PushIdxInteger)},
    {u"!pushidxfloat", &ScriptAssembler::assembleOptionalCount, op(Opcode::PushIdxFloat)},
    {u"!pushidxdouble", &ScriptAssembler::assembleOptionalCount, op(Opcode::PushIdxDouble)},
    {u"!pushidxcurrency", &ScriptAssembler::assembleOptionalCount, op(Opcode::PushIdxCurrency)},
    {u"!pushidxstring", &ScriptAssembler::assembleOptionalCount, op(Opcode::PushIdxString)},
    {u"!pushidxvar", &ScriptAssembler::assembleOptionalCount, op(Opcode::PushIdxVar)},
    {u"!pushcur", &ScriptAssembler::assemblePushCur, 0},
    {u"!pushint", &ScriptAssembler::assemblePushInt, 0},
    {u"!pushreal", &ScriptAssembler::assemblePushReal, 0},
    {u"!pushstr", &ScriptAssembler::assemblePushStr, 0},
    {u"!pushvar", &ScriptAssembler::assemblePushVar, 0},
    {u"!push[var]", &ScriptAssembler::assemblePushVar, 1},
    {u"!push", &ScriptAssembler::assemblePushLine, 0},
    {u"!pop", &ScriptAssembler::assemblePop, 0},
    {u"!popeax", &ScriptAssembler::assembleNoOperand, op(Opcode::PopEax)},
    {u"!popidx", &ScriptAssembler::assembleNoOperand, op(Opcode::PopIdx)},
    {u"!popidxbyte", &ScriptAssembler::assembleOptionalCount, op(Opcode::PopIdxByte)},
    {u"!popidxword", &ScriptAssembler::assembleOptionalCount, op(Opcode::PopIdxWord)},
    {u"!popidxcharacter", &ScriptAssembler::assembleOptionalCount, op(Opcode::PopIdxCharacter)},
    {u"!popidxlong", &ScriptAssembler::assembleOptionalCount, op(Opcode::PopIdxLong)},
    {u"!popidxinteger", &ScriptAssembler::assembleOptionalCount, op(Opcode::PopIdxInteger)},
    {u"!popidxfloat", &ScriptAssembler::assembleOptionalCount, op(Opcode::PopIdxFloat)},
    {u"!popidxdouble", &ScriptAssembler::assembleOptionalCount, op(Opcode::PopIdxDouble)},
    {u"!popidxcurrency", &ScriptAssembler::assembleOptionalCount, op(Opcode::PopIdxCurrency)},
    {u"!popidxstring", &ScriptAssembler::assembleOptionalCount, op(Opcode::PopIdxString)},
    {u"!popidxvar", &ScriptAssembler::assembleOptionalCount, op(Opcode::PopIdxVar)},
    {u"!popvar", &ScriptAssembler::assemblePopVar, 0},
    {u"!pop[var]", &ScriptAssembler::assemblePopVar, 1},
    {u"!copyidxtovar", &ScriptAssembler::assembleCopyIdxToVar, 0},
    {u"!copyvartoidx", &ScriptAssembler::assembleCopyVarToIdx, 0},
    {u"!decidx", &ScriptAssembler::assembleIncDecCount, op(Opcode::DecIdx)},
    {u"![idx]idx", &ScriptAssembler::assembleNoOperand, op(Opcode::LoadIdxIndirect)},
    {u"!incidx", &ScriptAssembler::assembleIncDecCount, op(Opcode::IncIdx)},
    {u"!add", &ScriptAssembler::assembleNoOperand, op(Opcode::Add)},
    {u"!sub", &ScriptAssembler::assembleNoOperand, op(Opcode::Sub)},
    {u"!mul", &ScriptAssembler::assembleNoOperand, op(Opcode::Mul)},
    {u"!div", &ScriptAssembler::assembleNoOperand, op(Opcode::Div)},
    {u"!divr", &ScriptAssembler::assembleNoOperand, op(Opcode::DivR)},
    {u"!int_add", &ScriptAssembler::assembleNoOperand, op(Opcode::IntAdd)},
    {u"!int_sub", &ScriptAssembler::assembleNoOperand, op(Opcode::IntSub)},
    {u"!int_mul", &ScriptAssembler::assembleNoOperand, op(Opcode::IntMul)},
    {u"!int_div", &ScriptAssembler::assembleNoOperand, op(Opcode::IntDiv)},
    {u"!int_divr", &ScriptAssembler::assembleNoOperand, op(Opcode::IntDivR)},
    {u"!mod", &ScriptAssembler::assembleNoOperand, op(Opcode::Mod)},
    {u"!neg", &ScriptAssembler::assembleNoOperand, op(Opcode::Neg)},
    {u"!dec", &ScriptAssembler::assembleIncDecCount, op(Opcode::Dec)},
    {u"!inc", &ScriptAssembler::assembleIncDecCount, op(Opcode::Inc)},
    {u"!incvar", &ScriptAssembler::assembleIncVar, 0},
    {u"!decvar", &ScriptAssembler::assembleIncVar, 1},
    {u"!equ", &ScriptAssembler::assembleNoOperand, op(Opcode::Equ)},
    {u"!lt", &ScriptAssembler::assembleNoOperand, op(Opcode::Lt)},
    {u"!lte", &ScriptAssembler::assembleNoOperand, op(Opcode::Lte)},
    {u"!gte", &ScriptAssembler::assembleNoOperand, op(Opcode::Gte)},
    {u"!gt", &ScriptAssembler::assembleNoOperand, op(Opcode::Gt)},
    {u"!neq", &ScriptAssembler::assembleNoOperand, op(Opcode::Neq)},
    {u"!int_equ", &ScriptAssembler::assembleNoOperand, op(Opcode::IntEqu)},
    {u"!int_lt", &ScriptAssembler::assembleNoOperand, op(Opcode::IntLt)},
    {u"!int_lte", &ScriptAssembler::assembleNoOperand, op(Opcode::IntLte)},
    {u"!int_gte", &ScriptAssembler::assembleNoOperand, op(Opcode::IntGte)},
    {u"!int_gt", &ScriptAssembler::assembleNoOperand, op(Opcode::IntGt)},
    {u"!int_neq", &ScriptAssembler::assembleNoOperand, op(Opcode::IntNeq)},
    {u"!and", &ScriptAssembler::assembleNoOperand, op(Opcode::And)},
    {u"!or", &ScriptAssembler::assembleNoOperand, op(Opcode::Or)},
    {u"!xor", &ScriptAssembler::assembleNoOperand, op(Opcode::Xor)},
    {u"!con", &ScriptAssembler::assembleNoOperand, op(Opcode::Con)},
    {u"!bra", &ScriptAssembler::assembleBranch, op(Opcode::Bra)},
    {u"!bnz", &ScriptAssembler::assembleBranch, op(Opcode::Bnz)},
    {u"!bze", &ScriptAssembler::assembleBranch, op(Opcode::Bze)},
    {u"!call", &ScriptAssembler::assembleCallJump, op(Opcode::Call)},
    {u"!callrt", &ScriptAssembler::assembleCallRuntime, 0},
    {u"!jmp", &ScriptAssembler::assembleCallJump, op(Opcode::Jmp)},
    {u"!ctype", &ScriptAssembler::assembleCType, 0},
    {u"!dup", &ScriptAssembler::assembleNoOperand, op(Opcode::Dup)},
    {u"!dbyte", &ScriptAssembler::assembleDByte, 0},
    {u"!ret", &ScriptAssembler::assembleRetLine, 0},
    {u"!function", &ScriptAssembler::assembleFunction, 0},
    {u"!declarefunction", &ScriptAssembler::assembleDeclareFunction, 0},
    {u"!endfunction", &ScriptAssembler::assembleEndFunction, 0},
};

// m_includedFiles starts with the main file between newlines, so that name is already listed
// there.
ScriptAssembler::ScriptAssembler(CompileState& state) : m_state(state) {
    const SourceRecord* main = state.includeList.empty() ? nullptr : state.includeList.front().get();
    std::u16string mainName = main ? main->fileName : std::u16string();
    m_includedFiles = u"\n" + mainName + u"\n";
    if (state.debugInfo()) writeDebugRecord(1, mainName, 0, 0);
}

// Each line is echoed to the listing before it is read, indented by the include depth. A line with
// no token, or only a comment, emits nothing and returns kOk.
int32_t ScriptAssembler::assembleLine(std::u16string_view line, bool keepCase) {
    if (m_state.listing) m_state.listing->echo(line, m_state.includeList.size());
    m_tokens.reset(line, keepCase);
    std::u16string_view first = nextTokenView();
    if (first.empty()) return kOk;
    // Open addressing over a power-of-two table, a few times larger than the list of mnemonics.
    constexpr std::size_t kSlots = 512;
    // A function-local static, built on the first call (the language makes its initialization
    // happen once). If a name appeared twice in kMnemonics, the first entry would keep the slot.
    static const std::array<const Mnemonic*, kSlots> kIndex = [] {
        std::array<const Mnemonic*, kSlots> index{};
        for (const Mnemonic& m : kMnemonics) {
            // Probes linearly from the hash's slot, wrapping at 512, until it finds an empty slot
            // or the same name.
            std::size_t slot = MnemonicHash{}(m.name) % kSlots;
            while (index[slot] != nullptr && index[slot]->name != m.name) slot = (slot + 1) % kSlots;
            if (index[slot] == nullptr) index[slot] = &m;
        }
        return index;
    }();
    // The lookup walks the same probe sequence; a token that is not a mnemonic stops at an empty
    // slot.
    std::size_t slot = MnemonicHash{}(first) % kSlots;
    while (kIndex[slot] != nullptr && kIndex[slot]->name != first) slot = (slot + 1) % kSlots;
    const Mnemonic* found = kIndex[slot];
    // Any token that is not a mnemonic is handed to assembleLabel, which accepts only a ".name"
    // label definition.
    if (found == nullptr) return assembleLabel(first);
    // Calls the handler through its member pointer with the table's argument: an opcode, a flag,
    // or 0.
    return (this->*found->handler)(found->argument);
}

namespace {

// The instruction of a generated line without operand (Ret and EndFunction have their own steps).
constexpr int32_t plainOpcode(LineOp which) {
    // Maps each operand-free LineOp to its instruction; Con reaches its opcode through the
    // default.
    switch (which) {
    case LineOp::PushEax: return op(Opcode::PushEax);
    case LineOp::PopEax: return op(Opcode::PopEax);
    case LineOp::PushIdx: return op(Opcode::PushIdx);
    case LineOp::LoadIdxIndirect: return op(Opcode::LoadIdxIndirect);
    case LineOp::Dup: return op(Opcode::Dup);
    case LineOp::Neg: return op(Opcode::Neg);
    case LineOp::Add: return op(Opcode::Add);
    case LineOp::Sub: return op(Opcode::Sub);
    case LineOp::Mul: return op(Opcode::Mul);
    case LineOp::Div: return op(Opcode::Div);
    case LineOp::DivR: return op(Opcode::DivR);
    case LineOp::IntAdd: return op(Opcode::IntAdd);
    case LineOp::IntSub: return op(Opcode::IntSub);
    case LineOp::IntMul: return op(Opcode::IntMul);
    case LineOp::IntDiv: return op(Opcode::IntDiv);
    case LineOp::IntDivR: return op(Opcode::IntDivR);
    case LineOp::Equ: return op(Opcode::Equ);
    case LineOp::Lt: return op(Opcode::Lt);
    case LineOp::Lte: return op(Opcode::Lte);
    case LineOp::Gte: return op(Opcode::Gte);
    case LineOp::Gt: return op(Opcode::Gt);
    case LineOp::Neq: return op(Opcode::Neq);
    case LineOp::IntEqu: return op(Opcode::IntEqu);
    case LineOp::IntLt: return op(Opcode::IntLt);
    case LineOp::IntLte: return op(Opcode::IntLte);
    case LineOp::IntGte: return op(Opcode::IntGte);
    case LineOp::IntGt: return op(Opcode::IntGt);
    case LineOp::IntNeq: return op(Opcode::IntNeq);
    case LineOp::And: return op(Opcode::And);
    case LineOp::Or: return op(Opcode::Or);
    case LineOp::Xor: return op(Opcode::Xor);
    default: return op(Opcode::Con);
    }
}

// A name the text entry would read back as exactly one token, unchanged.
bool isOneToken(std::u16string_view name) {
    // The four characters that end or quote a token, as bits of one word: all lie below 64.
    constexpr uint64_t kBreaks = (uint64_t(1) << u' ') | (uint64_t(1) << u'\t') | (uint64_t(1) << u';') | (uint64_t(1) << u'"');
    // An empty name is rejected because the text reader would read it as the end of the tokens.
    if (name.empty()) return false;
    for (char16_t c : name)
        if (c < 64 && (kBreaks >> c) & 1) return false;
    return true;
}

// Branches and label definitions carry generated or checked identifiers, so their names need no
// token check.
bool isLabelOp(LineOp which) {
    return which == LineOp::Bra || which == LineOp::Bnz || which == LineOp::Bze || which == LineOp::Label;
}

// True when the number fits the 32-bit integer that the text form would parse.
bool fitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

// One entry per ORVITEX_LINE_OPS item, in list order: the opcode for a Plain form, and 0 for every
// other form and for Ret and EndFunction, which take their own steps.
const uint16_t ScriptAssembler::kPlainOpcodes[] = {
#define ORVITEX_LINE_OP(lineOp, form, head)                                                                     \
    (LineForm::form == LineForm::Plain && LineOp::lineOp != LineOp::Ret && LineOp::lineOp != LineOp::EndFunction \
         ? uint16_t(plainOpcode(LineOp::lineOp))                                                               \
         : uint16_t(0)),
    ORVITEX_LINE_OPS(ORVITEX_LINE_OP)
#undef ORVITEX_LINE_OP
};

// A line built by the compiler is emitted directly when its fields allow. Otherwise it is rendered
// as text and read again through assembleLine, with its case kept.
int32_t ScriptAssembler::assembleGeneratedLine(const GeneratedLine& line) {
    // Made labels need no check of their text either.
    if (!m_state.listing) {
        switch (line.op) {
        case LineOp::Bra:
        case LineOp::Bnz:
        case LineOp::Bze:
            if (line.label.id < 0) break;
            return branchToGenerated(line.op == LineOp::Bra ? op(Opcode::Bra) : line.op == LineOp::Bnz ? op(Opcode::Bnz) : op(Opcode::Bze),
                                     line.label);
        case LineOp::Label:
            if (line.label.id < 0) break;
            return defineGenerated(line.label);
        case LineOp::Ret: return assembleRet(false);
        case LineOp::EndFunction: return endFunction();
        default: break;
        }
    }
    const LineForm form = lineForm(line.op);
    const std::u16string_view name = line.text;
    // Labels and branch targets are identifiers (see below), one token each by construction.
    const bool plainName = (form != LineForm::Name && form != LineForm::NameNumber) || isLabelOp(line.op) || isOneToken(name);
    // CallRtNumber is exempt because it is emitted below as an unsigned 64-bit operand, not as a
    // 32-bit integer.
    const bool plainNumber = (form != LineForm::Number && form != LineForm::NameNumber) || fitsInt32(line.number) ||
                             line.op == LineOp::CallRtNumber;
    // A Type form is emitted directly only for plain type codes 1 to 9.
    const bool plainType = form != LineForm::Type || (line.number >= 1 && line.number <= 9);
    // The text route applies the same checks and errors as a line typed by hand.
    if (form == LineForm::Text || !plainName || !plainNumber || !plainType) {
        m_echo.clear();
        renderLine(line, m_echo);
        return assembleLine(m_echo, true);
    }
    // A literal string goes to assemblePushString, which writes its own listing echo.
    if (form == LineForm::Literal) return assemblePushString(line.literal);
    // On the direct route with a listing, the echo is written here, since assembleLine, which
    // would write it, is not called.
    if (m_state.listing) {
        m_echo.clear();
        renderLine(line, m_echo);
        m_state.listing->echo(m_echo, m_state.includeList.size());
    }
    const int32_t n = int32_t(line.number);
    const VariableEntry* entry = nullptr;
    bool local = false;
    switch (line.op) {
    case LineOp::Ret: return assembleRet(false);
    case LineOp::EndFunction: return endFunction();
    case LineOp::PushVar: return emitPushVar(name, false, line.variable);
    case LineOp::PopVar: return emitPopVar(name, false, line.variable);
    case LineOp::CopyVarToIdx:
        if (int32_t r = lookupVariable(name, entry, local)) return r;
        // The variable is looked up by name in the locals of an open function first, then in the
        // globals.
        emitInstruction(uint16_t(local ? op(Opcode::CopyLocalToIdx) : op(Opcode::CopyGlobalToIdx)), signExtend(entry->slotOffset));
        return kOk;
    case LineOp::PushThrough: return emitPointerAccess(name, {}, false);
    case LineOp::PopThrough: return emitPointerAccess(name, {}, true);
    case LineOp::PushAddress: return emitVarAddress(name);
    case LineOp::PushLabel: return emitLabelAddress(name);
    // Block labels are a stem and numbers, user labels a checked name and "_l": identifiers all.
    case LineOp::Bra:
        return line.label.id >= 0 ? branchToGenerated(op(Opcode::Bra), line.label) : branchToLabel(op(Opcode::Bra), name, false);
    case LineOp::Bnz:
        return line.label.id >= 0 ? branchToGenerated(op(Opcode::Bnz), line.label) : branchToLabel(op(Opcode::Bnz), name, false);
    case LineOp::Bze:
        return line.label.id >= 0 ? branchToGenerated(op(Opcode::Bze), line.label) : branchToLabel(op(Opcode::Bze), name, false);
    case LineOp::Call:
        // A callee entry given with the line is used directly, which saves looking up its name.
        if (int32_t r = line.callee != nullptr ? emitLabelAddress(*line.callee) : emitLabelAddress(name)) return r;
        if (m_lastOpcode == op(Opcode::PushStr)) return kErrWrongKind;
        emitInstruction(uint16_t(op(Opcode::Call)), 0);
        return kOk;
    case LineOp::Label: return line.label.id >= 0 ? defineGenerated(line.label) : defineLabel(name, false);
    case LineOp::CallRtName:
        // A positive number is the run-time id plus one, so 1 emits id 0; zero or less means the
        // name is looked up instead.
        if (line.number <= 0) return callRuntimeOperand(name);
        emitInstruction(uint16_t(op(Opcode::CallRt)), uint64_t(line.number - 1));
        return kOk;
    case LineOp::PushInt: emitInstruction(uint16_t(op(Opcode::PushInt)), signExtend(n)); return kOk;
    case LineOp::Pop: emitInstruction(uint16_t(op(Opcode::Pop)), signExtend(n)); return kOk;
    case LineOp::Inc: emitInstruction(uint16_t(op(Opcode::Inc)), signExtend(n)); return kOk;
    case LineOp::CallRtNumber:
        // The text entry reads a negative count as a name, which no run-time function has.
        if (line.number < 0) return kErrUnknownFunction;
        emitInstruction(uint16_t(op(Opcode::CallRt)), uint64_t(line.number));
        return kOk;
    case LineOp::CType: emitInstruction(uint16_t(op(Opcode::CType)), uint64_t(n)); return kOk;
    case LineOp::IncVar: {
        VariableEntry hinted;
        if (takeHint(line.variable, hinted, local))
            entry = &hinted;
        else if (int32_t r = lookupVariable(name, entry, local))
            return r;
        // Packs the slot offset into the low 32 bits and the count into the high 32: slot 20 with
        // count -1 gives 0xFFFFFFFF00000014.
        const uint64_t operand = uint64_t(uint32_t(entry->slotOffset)) | (uint64_t(uint32_t(n)) << 32);
        emitInstruction(uint16_t(local ? op(Opcode::IncLocal) : op(Opcode::IncGlobal)), operand);
        return kOk;
    }
    default:
        emitInstruction(uint16_t(plainOpcode(line.op)), 0);
        return kOk;
    }
}

// Gathers the rest of the line's tokens as views, which stay valid only until the tokenizer is
// reset for the next line.
int32_t ScriptAssembler::tokenizeOperands() {
    m_operands.clear();
    for (std::u16string_view token = nextTokenView(); !token.empty(); token = nextTokenView()) m_operands.push_back(token);
    return int32_t(m_operands.size());
}

// Fails with kErrSyntax when any token is left on the line; a trailing comment does not count.
int32_t ScriptAssembler::requireEnd() { return nextTokenView().empty() ? kOk : kErrSyntax; }


int32_t ScriptAssembler::assembleNoOperand(int32_t opcode) {
    if (int32_t r = requireEnd()) return r;
    emitInstruction(uint16_t(opcode), 0);
    return kOk;
}

// Defaults: the indexed push and pop forms take 0 when no count is given, !inc and !dec and their
// idx forms take 1, and !nop, with an empty default, requires its operand.
int32_t ScriptAssembler::assembleOptionalCount(int32_t opcode) { return assembleNumericOperand(opcode, u"0"); }
int32_t ScriptAssembler::assembleIncDecCount(int32_t opcode) { return assembleNumericOperand(opcode, u"1"); }
int32_t ScriptAssembler::assembleNop(int32_t) { return assembleNumericOperand(op(Opcode::Nop), u""); }

// The operand is taken from the line or from defaultText. Only a missing operand gives kErrSyntax;
// one that is not a 32-bit integer gives kErrWrongKind.
int32_t ScriptAssembler::assembleNumericOperand(int32_t opcode, std::u16string_view defaultText) {
    std::u16string_view operand = nextTokenView();
    if (!operand.empty()) {
        if (int32_t r = requireEnd()) return r;
    } else {
        operand = defaultText;
    }
    if (operand.empty()) return kErrSyntax;
    int32_t value = 0;
    if (!parseInt32(operand, value)) return kErrWrongKind;
    emitInstruction(uint16_t(opcode), signExtend(value));
    return kOk;
}

// ---- variables ----

int32_t ScriptAssembler::lookupVariable(std::u16string_view name, const VariableEntry*& entry, bool& local) {
    // Locals are searched only inside a function, where they hide globals of the same name.
    if (m_inFunction) {
        if (const VariableEntry* found = m_locals.get(name)) {
            entry = found;
            local = true;
            return kOk;
        }
    }
    const VariableEntry* found = m_globals.get(name);
    if (found == nullptr) return kErrUnknownVariable;
    entry = found;
    local = false;
    return kOk;
}


// "[ x ]" gives the name "x" with bracketed set, blanks and tabs trimmed; "[]" or "[  ]" gives
// kErrSyntax. A lone "[" is not bracketed and stands as the name.
int32_t ScriptAssembler::variableName(std::u16string_view operand, std::u16string_view& name, bool& bracketed) {
    bracketed = operand.size() >= 2 && operand.front() == u'[' && operand.back() == u']';
    if (!bracketed) {
        name = operand;
        return name.empty() ? kErrSyntax : kOk;
    }
    std::u16string_view inner = operand.substr(1, operand.size() - 2);
    while (!inner.empty() && (inner.front() == u' ' || inner.front() == u'\t')) inner.remove_prefix(1);
    while (!inner.empty() && (inner.back() == u' ' || inner.back() == u'\t')) inner.remove_suffix(1);
    name = inner;
    return name.empty() ? kErrSyntax : kOk;
}


int32_t ScriptAssembler::emitPushVar(std::u16string_view operand, bool forceReference, const VariableHint& hint) {
    std::u16string_view name;
    bool bracketed = false;
    if (int32_t r = variableName(operand, name, bracketed)) return r;
    const VariableEntry* entry = nullptr;
    bool local = false;
    VariableEntry hinted;
    // A hint from the compiler is used only for a plain name; a bracketed name is always looked
    // up.
    if (!bracketed && takeHint(hint, hinted, local)) entry = &hinted;
    else if (int32_t r = lookupVariable(name, entry, local)) return r;
    int32_t opcode;
    // Bracketed or forced operands use the reference forms. A type whose low byte is 1 to 8 uses
    // the numeric form, and any other low byte, 9 included, uses the plain form.
    if (bracketed || forceReference)
        opcode = local ? op(Opcode::PushLocalRef) : op(Opcode::PushGlobalRef);
    else if ((entry->type & 0xFF) >= 1 && (entry->type & 0xFF) <= 8)
        opcode = local ? op(Opcode::PushLocalNum) : op(Opcode::PushGlobalNum);
    else
        opcode = local ? op(Opcode::PushLocal) : op(Opcode::PushGlobal);
    emitInstruction(uint16_t(opcode), signExtend(entry->slotOffset));
    return kOk;
}

int32_t ScriptAssembler::emitPopVar(std::u16string_view operand, bool forceReference, const VariableHint& hint) {
    std::u16string_view name;
    bool bracketed = false;
    if (int32_t r = variableName(operand, name, bracketed)) return r;
    const VariableEntry* entry = nullptr;
    bool local = false;
    VariableEntry hinted;
    if (!bracketed && takeHint(hint, hinted, local)) entry = &hinted;
    else if (int32_t r = lookupVariable(name, entry, local)) return r;
    int32_t opcode;
    if (bracketed || forceReference)
        opcode = local ? op(Opcode::PopLocalRef) : op(Opcode::PopGlobalRef);
    else
        opcode = local ? op(Opcode::PopLocal) : op(Opcode::PopGlobal);
    emitInstruction(uint16_t(opcode), signExtend(entry->slotOffset));
    return kOk;
}

int32_t ScriptAssembler::emitVarAddress(std::u16string_view name) {
    if (name.empty()) return kErrSyntax;
    const VariableEntry* entry = nullptr;
    bool local = false;
    if (int32_t r = lookupVariable(name, entry, local)) return r;
    emitInstruction(uint16_t(local ? op(Opcode::PushLocalAddr) : op(Opcode::PushGlobalAddr)), signExtend(entry->slotOffset));
    return kOk;
}

// Emits two instructions: one copies the pointer variable into idx, and the second reads or stores
// through it at the offset. The offset is parsed first, so a bad offset reports kErrWrongKind
// before any name error.
int32_t ScriptAssembler::emitPointerAccess(std::u16string_view name, std::u16string_view offsetText, bool store) {
    int32_t offset = 0;
    if (!offsetText.empty() && !parseInt32(offsetText, offset)) return kErrWrongKind;
    if (name.empty()) return kErrSyntax;
    const VariableEntry* entry = nullptr;
    bool local = false;
    if (int32_t r = lookupVariable(name, entry, local)) return r;
    // Only types that isPointerType accepts pass, so the pointee code below indexes the tables
    // within 1 to 9.
    if (!isPointerType(entry->type)) return kErrNotPointer;
    emitInstruction(uint16_t(local ? op(Opcode::CopyLocalToIdx) : op(Opcode::CopyGlobalToIdx)), signExtend(entry->slotOffset));
    int32_t pointee = entry->type >> 8;
    emitInstruction(uint16_t(store ? kPopThroughPointer[pointee] : kPushThroughPointer[pointee]), signExtend(offset));
    return kOk;
}

int32_t ScriptAssembler::assemblePushVar(int32_t reference) {
    std::u16string_view operand = nextTokenView();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    // For !push[var], argument 1 forces the reference form even without brackets.
    return emitPushVar(operand, reference != 0);
}

int32_t ScriptAssembler::assemblePopVar(int32_t reference) {
    std::u16string_view operand = nextTokenView();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    // For !pop[var], argument 1 forces the reference form even without brackets.
    return emitPopVar(operand, reference != 0);
}

int32_t ScriptAssembler::assembleCopyIdxToVar(int32_t) {
    std::u16string_view operand = nextTokenView();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    const VariableEntry* entry = nullptr;
    bool local = false;
    if (int32_t r = lookupVariable(operand, entry, local)) return r;
    emitInstruction(uint16_t(local ? op(Opcode::CopyIdxToLocal) : op(Opcode::CopyIdxToGlobal)), signExtend(entry->slotOffset));
    return kOk;
}

int32_t ScriptAssembler::assembleCopyVarToIdx(int32_t) {
    std::u16string_view operand = nextTokenView();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    const VariableEntry* entry = nullptr;
    bool local = false;
    if (int32_t r = lookupVariable(operand, entry, local)) return r;
    emitInstruction(uint16_t(local ? op(Opcode::CopyLocalToIdx) : op(Opcode::CopyGlobalToIdx)), signExtend(entry->slotOffset));
    return kOk;
}

// Takes a variable and an optional count, 1 by default. The variable is looked up before the count
// is parsed, so an unknown name is reported before a bad count.
int32_t ScriptAssembler::assembleIncVar(int32_t decrement) {
    std::u16string_view name = nextTokenView();
    if (name.empty()) return kErrSyntax;
    std::u16string_view countText = nextTokenView();
    if (!countText.empty()) {
        if (int32_t r = requireEnd()) return r;
    }
    const VariableEntry* entry = nullptr;
    bool local = false;
    if (int32_t r = lookupVariable(name, entry, local)) return r;
    int32_t count = 1;
    if (!countText.empty() && !parseInt32(countText, count)) return kErrWrongKind;
    // Negates through unsigned arithmetic: 3 becomes 0xFFFFFFFD, which is -3, and INT32_MIN wraps
    // to itself without signed overflow.
    if (decrement) count = int32_t(0u - uint32_t(count));
    uint64_t operand = uint64_t(uint32_t(entry->slotOffset)) | (uint64_t(uint32_t(count)) << 32);
    emitInstruction(uint16_t(local ? op(Opcode::IncLocal) : op(Opcode::IncGlobal)), operand);
    return kOk;
}

// ---- pushes ----

int32_t ScriptAssembler::lookupEquate(std::u16string& operand) {
    // Only an operand starting with "#" is replaced; its text is then read like a typed operand.
    // An unknown one clears the operand and returns kErrUnknownConstant.
    if (operand.empty() || operand.front() != u'#') return kOk;
    auto found = m_equates.find(operand);
    if (found == m_equates.end()) {
        operand.clear();
        return kErrUnknownConstant;
    }
    operand = found->second;
    return kOk;
}

int32_t ScriptAssembler::emitStringConstant(std::u16string_view quoted) {
    // The caller has checked both quotes, so the text between them is stored.
    return emitStringText(quoted.substr(1, quoted.size() - 2));
}

// Constants are shared by equal texts (case-sensitive).
int32_t ScriptAssembler::emitStringText(std::u16string_view text) {
    // Looked up before adding, so equal texts share one index; add returns a negative index when
    // it fails.
    int32_t index = m_strings.find(text);
    if (index < 0 && (index = m_strings.add(text)) < 0) return kErrOutOfMemory;
    emitInstruction(uint16_t(op(Opcode::PushStr)), uint64_t(index));
    return kOk;
}

// Echoes the string as a rendered PushStr line, since a literal from the compiler bypasses
// assembleLine.
int32_t ScriptAssembler::assemblePushString(std::u16string_view text) {
    if (m_state.listing) {
        m_echo.clear();
        renderLine(GeneratedLine{LineOp::PushStr, {}, 0, text}, m_echo);
        m_state.listing->echo(m_echo, m_state.includeList.size());
    }
    return emitStringText(text);
}

// Copies the constants in index order, the same order as the PushStr operands.
std::vector<std::u16string> ScriptAssembler::stringConstants() const {
    std::vector<std::u16string> texts;
    texts.reserve(std::size_t(m_strings.count()));
    for (int32_t i = 0; i < m_strings.count(); ++i) texts.emplace_back(m_strings.text(i));
    return texts;
}

// An integer, or a real: more than four significant decimals make a double, fewer a currency.
int32_t ScriptAssembler::emitNumber(std::u16string_view text) {
    int32_t integer = 0;
    if (parseInt32(text, integer)) {
        emitInstruction(uint16_t(op(Opcode::PushInt)), signExtend(integer));
        return kOk;
    }
    double real = 0;
    uint64_t scale = 0;
    if (!parseReal(text, real, scale)) return kErrWrongKind;
    if (scale > 10000)
        emitInstruction(uint16_t(op(Opcode::PushReal)), std::bit_cast<uint64_t>(real));
    else
        emitInstruction(uint16_t(op(Opcode::PushCur)), uint64_t(textToCurrency(text)));
    return kOk;
}

int32_t ScriptAssembler::assemblePushLine(int32_t) { return assemblePush(u""); }

// A preset operand, from !call or !jmp, skips the equate lookup and has no offset. The operand
// forms are tried in order: "*name" with an optional offset, a quoted string, "@variable",
// "?label", a number, and finally a variable.
int32_t ScriptAssembler::assemblePush(std::u16string_view preset) {
    std::u16string operand;
    std::u16string offset;
    bool fromLine = preset.empty();
    if (fromLine) {
        operand = nextToken();
        if (operand.empty()) return kErrSyntax;
        offset = nextToken();
        // The equate is replaced before the prefix tests, so a constant's text can itself be a "@"
        // or "?" form or a string.
        if (int32_t r = lookupEquate(operand)) return r;
    } else {
        operand.assign(preset);
    }
    if (!operand.empty() && operand.front() == u'*') return emitPointerAccess(std::u16string_view(operand).substr(1), offset, false);
    // Only the "*" form takes a second token; any other form with one is a syntax error.
    if (!offset.empty()) return kErrSyntax;
    if (operand.front() == u'"') {
        if (!isQuoted(operand)) return kErrStringExpected;
        return emitStringConstant(operand);
    }
    if (operand.front() == u'@') return emitVarAddress(std::u16string_view(operand).substr(1));
    if (operand.front() == u'?') return emitLabelAddress(std::u16string_view(operand).substr(1));
    int32_t integer = 0;
    double real = 0;
    uint64_t scale = 0;
    // Both parsers are tried here only as a test; emitNumber parses again to choose the
    // instruction.
    if (parseInt32(operand, integer) || parseReal(operand, real, scale)) return emitNumber(operand);
    return emitPushVar(operand, false);
}

int32_t ScriptAssembler::assemblePushInt(int32_t) {
    std::u16string operand = nextToken();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    if (int32_t r = lookupEquate(operand)) return r;
    // Besides integers, !pushint accepts "@" variable addresses and "?" label addresses.
    if (operand.front() == u'@') return emitVarAddress(std::u16string_view(operand).substr(1));
    if (operand.front() == u'?') return emitLabelAddress(std::u16string_view(operand).substr(1));
    int32_t value = 0;
    if (!parseInt32(operand, value)) return kErrWrongKind;
    emitInstruction(uint16_t(op(Opcode::PushInt)), signExtend(value));
    return kOk;
}

int32_t ScriptAssembler::assemblePushCur(int32_t) {
    std::u16string operand = nextToken();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    if (int32_t r = lookupEquate(operand)) return r;
    double real = 0;
    uint64_t scale = 0;
    // parseReal only checks the text; the value pushed is textToCurrency of that same text.
    if (!parseReal(operand, real, scale)) return kErrWrongKind;
    emitInstruction(uint16_t(op(Opcode::PushCur)), uint64_t(textToCurrency(operand)));
    return kOk;
}

int32_t ScriptAssembler::assemblePushReal(int32_t) {
    std::u16string operand = nextToken();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    if (int32_t r = lookupEquate(operand)) return r;
    double real = 0;
    uint64_t scale = 0;
    if (!parseReal(operand, real, scale)) return kErrWrongKind;
    emitInstruction(uint16_t(op(Opcode::PushReal)), std::bit_cast<uint64_t>(real));
    return kOk;
}

int32_t ScriptAssembler::assemblePushStr(int32_t) {
    std::u16string operand = nextToken();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    if (int32_t r = lookupEquate(operand)) return r;
    if (!isQuoted(operand)) return kErrStringExpected;
    return emitStringConstant(operand);
}

// ---- pops ----

int32_t ScriptAssembler::assemblePop(int32_t) {
    // "*name" with an optional offset stores through a pointer, an integer pops that many values,
    // and any other operand pops into a variable.
    std::u16string operand = nextToken();
    if (operand.empty()) return kErrSyntax;
    std::u16string second = nextToken();
    if (operand.front() == u'*') return emitPointerAccess(std::u16string_view(operand).substr(1), second, true);
    if (!second.empty()) return kErrSyntax;
    int32_t count = 0;
    if (parseInt32(operand, count)) {
        emitInstruction(uint16_t(op(Opcode::Pop)), signExtend(count));
        return kOk;
    }
    return emitPopVar(operand, false);
}

// ---- calls and branches ----

int32_t ScriptAssembler::assembleCallJump(int32_t opcode) {
    // Without an operand only the instruction is emitted. With one, the operand is pushed through
    // assemblePush and a pushed string is refused with kErrWrongKind.
    std::u16string operand = nextToken();
    if (!operand.empty()) {
        if (int32_t r = requireEnd()) return r;
        if (int32_t r = assemblePush(operand)) return r;
        if (m_lastOpcode == op(Opcode::PushStr)) return kErrWrongKind;
    }
    emitInstruction(uint16_t(opcode), 0);
    return kOk;
}

int32_t ScriptAssembler::assembleCallRuntime(int32_t) {
    std::u16string_view operand = nextTokenView();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    return callRuntimeOperand(operand);
}

// A number is taken as the run-time id as it stands, all 64 bits; any other operand must name a
// run-time function.
int32_t ScriptAssembler::callRuntimeOperand(std::u16string_view operand) {
    uint64_t raw = 0;
    if (parseUInt64(operand, raw)) {
        emitInstruction(uint16_t(op(Opcode::CallRt)), raw);
        return kOk;
    }
    uint32_t id = 0;
    if (!findRuntimeFunction(operand, id)) return kErrUnknownFunction;
    emitInstruction(uint16_t(op(Opcode::CallRt)), uint64_t(id));
    return kOk;
}

int32_t ScriptAssembler::assembleCType(int32_t) {
    std::u16string_view operand = nextTokenView();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    // Only the nine plain names are accepted, so a pointer type name gives kErrUnknownType.
    int32_t type = plainTypeCodeFromName(operand);
    if (type < 0) return kErrUnknownType;
    emitInstruction(uint16_t(op(Opcode::CType)), uint64_t(type));
    return kOk;
}

// Writes one raw byte per operand, the low 8 bits of each value: 300 gives 44 and -1 gives 255.
int32_t ScriptAssembler::assembleDByte(int32_t) {
    if (tokenizeOperands() == 0) return kErrSyntax;
    for (std::u16string_view operand : m_operands) {
        int32_t value = 0;
        if (!parseInt32(operand, value)) return kErrWrongKind;
        m_state.code.writeU8(uint8_t(value));
    }
    m_lastOpcode = 0;
    return kOk;
}

int32_t ScriptAssembler::assembleRetLine(int32_t) { return assembleRet(true); }

// ---- labels ----

void ScriptAssembler::recordFirstReference(LabelEntry& entry) {
    // Records only the first use of a label that is not yet defined. The texts are copied into
    // m_texts, so the views outlive the source line.
    if (entry.hasFirstReference || entry.codeOffset != -1) return;
    const SourceRecord* source = m_state.currentSource();
    entry.hasFirstReference = true;
    entry.firstReference = int32_t(m_firstReferences.size());
    m_firstReferences.push_back(LabelReference{source ? m_texts.keep(source->fileName) : std::u16string_view(),
                                               m_texts.keep(m_state.lineText), source ? source->lineNumber : 0});
}

void ScriptAssembler::addFixup(LabelEntry& entry, std::size_t operandPosition, int32_t base) {
    recordFirstReference(entry);
    // Keeps a pointer to the entry, which NameTable holds at a stable address as it grows.
    m_fixups.push_back({&entry, operandPosition, base});
}

void ScriptAssembler::noteResolvedReference(std::size_t operandPosition, int32_t target, int32_t base) {
    // Inside a function, references that were already resolved are remembered too; outside one
    // nothing is recorded.
    if (m_inFunction) m_resolvedInFunction.push_back({operandPosition, target, base});
}

// The entry of a "?" operand's name: existing, or new and undefined. Null with the result set.
LabelEntry* ScriptAssembler::labelForUse(std::u16string_view name, int32_t& result, bool checkName) {
    // An existing label is returned whatever its name; only a new name is checked as an identifier
    // when checkName is set.
    result = kOk;
    if (name.empty()) {
        result = kErrSyntax;
        return nullptr;
    }
    if (LabelEntry* found = m_labels.get(name)) return found;
    if (checkName && !isIdentifier(name)) {
        result = kErrInvalidIdentifier;
        return nullptr;
    }
    return &m_labels.addNew(name);
}

int32_t ScriptAssembler::emitLabelAddress(std::u16string_view name) {
    int32_t result = kOk;
    if (name.empty()) return kErrSyntax;
    auto existing = m_labels.find(name);
    // A DLL function's name is refused as a code address before labelForUse could create an entry.
    if (existing != m_labels.end() && !existing->second.dllName.empty()) return kErrJumpTarget;
    LabelEntry* entry = labelForUse(name, result);
    if (!entry) return result;
    return emitLabelAddress(*entry);
}

int32_t ScriptAssembler::emitLabelAddress(LabelEntry& entry) {
    if (!entry.dllName.empty()) return kErrJumpTarget;
    // The operand follows the two-byte opcode, so this is where its value gets patched later.
    std::size_t operandPosition = m_state.code.position() + 2;
    // A defined label emits its offset at once; an undefined one emits 0 and a fixup that fills it
    // in when the label is defined.
    if (entry.codeOffset != -1) {
        emitInstruction(uint16_t(op(Opcode::PushLabel)), signExtend(entry.codeOffset));
        noteResolvedReference(operandPosition, entry.codeOffset, 0);
        return kOk;
    }
    emitInstruction(uint16_t(op(Opcode::PushLabel)), 0);
    addFixup(entry, operandPosition, 0);
    return kOk;
}

int32_t ScriptAssembler::assembleBranch(int32_t opcode) {
    std::u16string_view operand = nextTokenView();
    if (operand.empty()) return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    int32_t relative = 0;
    if (parseInt32(operand, relative)) {
        emitInstruction(uint16_t(opcode), signExtend(relative));
        return kOk;
    }
    // An operand that is not a number must be "?label"; anything else gives kErrInvalidValue.
    if (operand.front() != u'?') return kErrInvalidValue;
    return branchToLabel(opcode, operand.substr(1));
}

int32_t ScriptAssembler::branchToLabel(int32_t opcode, std::u16string_view name, bool checkName) {
    int32_t result = kOk;
    LabelEntry* entry = labelForUse(name, result, checkName);
    if (!entry) return result;
    std::size_t operandPosition = m_state.code.position() + 2;
    // A branch operand is relative to the end of the branch: a label at 40 reached from a branch
    // at 100 gets 40 - (100 + kInstructionSize).
    int32_t end = codeSize() + int32_t(kInstructionSize);
    if (entry->codeOffset != -1) {
        emitInstruction(uint16_t(opcode), signExtend(entry->codeOffset - end));
        noteResolvedReference(operandPosition, entry->codeOffset, end);
        return kOk;
    }
    emitInstruction(uint16_t(opcode), 0);
    addFixup(*entry, operandPosition, end);
    return kOk;
}

int32_t ScriptAssembler::assembleLabel(std::u16string_view token) {
    // Any unknown token not starting with "." is a syntax error; the label definition must stand
    // alone on the line.
    if (token.front() != u'.') return kErrSyntax;
    if (int32_t r = requireEnd()) return r;
    return defineLabel(token.substr(1));
}

// Defining an already defined name gives kErrAlreadyDefined, and a function entry still undefined
// gives kErrLabelTwice. Otherwise the label takes the current code size, and labels inside a
// function are listed for its end.
int32_t ScriptAssembler::defineLabel(std::u16string_view name, bool checkName) {
    if (name.empty()) return kErrSyntax;
    LabelEntry* entry = m_labels.get(name);
    if (entry != nullptr) {
        if (entry->codeOffset != -1) return kErrAlreadyDefined;
        if (entry->isFunction) return kErrLabelTwice;
    } else {
        if (checkName && !isIdentifier(name)) return kErrInvalidIdentifier;
        entry = &m_labels.addNew(name);
    }
    entry->codeOffset = codeSize();
    if (m_inFunction) m_labelsInFunction.push_back(entry);
    // Code after a label can be reached by a branch, so a return before it does not end the code.
    m_lastOpcode = -1;
    return kOk;
}

// ---- labels the compiler made ----

int32_t& ScriptAssembler::generatedOffset(int32_t id) {
    // Grows both arrays together and fills the new offsets with -1, meaning undefined. For
    // example, size 300 with capacity 1000 grows to 556, while size 0 with capacity 0 takes the
    // largest of id + 1 and kFirstMadeLabels.
    if (std::size_t(id) >= m_generatedOffsets.size()) [[unlikely]] {
        // Within the room made, a step of 256 entries; beyond it, twice the size.
        const std::size_t room = m_generatedOffsets.capacity();
        const std::size_t step = m_generatedOffsets.size() + 256 <= room ? m_generatedOffsets.size() + 256
                                                                       : m_generatedOffsets.size() * 2;
        const std::size_t size = std::max<std::size_t>({std::size_t(id) + 1, step, kFirstMadeLabels});
        m_generatedOffsets.resize(size, -1);
        m_generatedLabels.resize(size);
    }
    return m_generatedOffsets[std::size_t(id)];
}

// A made label needs no name and no record of its first use: its block defines it before the
// compile can end.
int32_t ScriptAssembler::branchToGenerated(int32_t opcode, const GeneratedLabel& label) {
    // After nameGeneratedLabels, made labels live in m_labels under their names and take the named
    // path.
    if (m_generatedByName) {
        m_labelName.clear();
        appendLabelName(label, m_labelName);
        return branchToLabel(opcode, m_labelName, false);
    }
    // The label is stored by its id so nameGeneratedLabels can later build its name; an offset of
    // -1 means it is not defined yet.
    const int32_t offset = generatedOffset(label.id);
    m_generatedLabels[std::size_t(label.id)] = label;
    const std::size_t operandPosition = m_state.code.position() + 2;
    const int32_t end = codeSize() + int32_t(kInstructionSize);
    if (offset != -1) {
        emitInstruction(uint16_t(opcode), signExtend(offset - end));
        noteResolvedReference(operandPosition, offset, end);
        return kOk;
    }
    emitInstruction(uint16_t(opcode), 0);
    // A pending fixup has no entry, only the made label's id; defineGenerated or
    // nameGeneratedLabels resolves it.
    m_pendingGenerated.push_back({nullptr, operandPosition, end, label.id});
    return kOk;
}

int32_t ScriptAssembler::defineGenerated(const GeneratedLabel& label) {
    if (m_generatedByName) {
        m_labelName.clear();
        appendLabelName(label, m_labelName);
        return defineLabel(m_labelName, false);
    }
    int32_t& offset = generatedOffset(label.id);
    m_generatedLabels[std::size_t(label.id)] = label;
    // The label is recorded before this check, so a second definition still leaves its data in
    // place.
    if (offset != -1) return kErrAlreadyDefined;
    offset = codeSize();
    if (m_inFunction) m_generatedInFunction.push_back(label.id);
    m_lastOpcode = -1;
    // The branches waiting for it are patched now, unless the function's locals block may still move the
    // label and not the branch (one before the function's body): that one waits for the header.
    const std::size_t bodyStart = kHeaderSize + std::size_t(m_bodyStart);
    for (std::size_t k = 0; k < m_pendingGenerated.size();) {
        const LabelFixup fixup = m_pendingGenerated[k];
        if (fixup.generated != label.id) {
            ++k;
            continue;
        }
        // Removes the fixup by moving the last one into its place; k is not advanced, so the moved
        // fixup is checked next.
        m_pendingGenerated[k] = m_pendingGenerated.back();
        m_pendingGenerated.pop_back();
        if (m_inFunction && fixup.operandPosition < bodyStart)
            m_fixups.push_back(fixup);
        else if (fixup.operandPosition + 8 <= m_state.code.size())  // a stream that failed to grow is reported at the end
            vm::storeU64(m_state.code.data() + fixup.operandPosition, uint64_t(int64_t(offset) - fixup.base));
    }
    return kOk;
}

// A one-way switch: afterwards every made label that is defined or still referenced has a named
// entry in m_labels, and its fixups point to that entry.
void ScriptAssembler::nameGeneratedLabels() {
    if (m_generatedByName) return;
    m_generatedByName = true;
    std::vector<LabelEntry*> entries(m_generatedLabels.size(), nullptr);
    std::vector<bool> referenced(m_generatedLabels.size(), false);
    // Fixups with no entry were moved into m_fixups by defineGenerated, for branches placed before
    // a function's body.
    for (const LabelFixup& fixup : m_fixups)
        if (fixup.label == nullptr) referenced[std::size_t(fixup.generated)] = true;
    for (const LabelFixup& fixup : m_pendingGenerated) referenced[std::size_t(fixup.generated)] = true;
    // The branches still waiting join the others, resolved when the header is finished.
    m_fixups.insert(m_fixups.end(), m_pendingGenerated.begin(), m_pendingGenerated.end());
    m_pendingGenerated.clear();
    for (std::size_t id = 0; id < m_generatedLabels.size(); ++id) {
        const int32_t offset = m_generatedOffsets[id];
        // A label neither defined nor referenced gets no entry, so its name is never built.
        if (offset == -1 && !referenced[id]) continue;
        m_labelName.clear();
        appendLabelName(m_generatedLabels[id], m_labelName);
        // addNew assumes the name is absent, since made label names are not entered into m_labels
        // before this point.
        LabelEntry& entry = m_labels.addNew(m_labelName);
        entry.codeOffset = offset;
        entries[id] = &entry;
        // A label defined inside the open function joins m_labelsInFunction, as a label defined by
        // name there would.
        if (offset != -1 && m_inFunction &&
            std::find(m_generatedInFunction.begin(), m_generatedInFunction.end(), int32_t(id)) != m_generatedInFunction.end())
            m_labelsInFunction.push_back(&entry);
    }
    m_generatedInFunction.clear();
    // Each fixup of a made label now points to its named entry, and generated becomes -1.
    for (LabelFixup& fixup : m_fixups) {
        if (fixup.label != nullptr) continue;
        LabelEntry& entry = *entries[std::size_t(fixup.generated)];
        fixup.label = &entry;
        fixup.generated = -1;
        // Its first use stands in a block still open, so it is defined before the compile ends.
        entry.hasFirstReference = true;
    }
}

}  // namespace orvitex::assembler
