// The listing sink over the compilation's listing assembler.
#include "compiler/assembler_sink.h"

#include "asm/script_assembler.h"

namespace orvitex {

namespace {

// Looks the name up in one variable map only; the flag tells the assembler which table the entry
// came from, so the hint carries local or global scope. An absent name gives no value rather than
// an empty record.
std::optional<VariableInfo> lookup(const assembler::ScriptAssembler& assembler, const assembler::VariableMap& map,
                                   std::u16string_view name, bool local) {
    const assembler::VariableEntry* entry = map.get(name);
    if (entry == nullptr) return std::nullopt;
    return VariableInfo{entry->slotOffset, entry->type, assembler.variableHint(*entry, local)};
}

}  // namespace

// A text line goes to the assembler as it is. The string push is tested first, so its string never
// goes through rendering even when generated lines are read as text. In that mode a decoded line
// is rendered into the reused m_text buffer and read back like any text line; otherwise the
// assembler takes the decoded form directly.
std::int32_t AssemblerSink::assembleLine(const assembler::GeneratedLine& line) {
    // A string push hands its string over as is: re-reading the quoted text would end it at a quote inside.
    if (line.op == LineOp::PushStr) return m_assembler.assemblePushString(line.literal);
    if (line.op == LineOp::Text) return m_assembler.assembleLine(line.text, true);
    if (m_assembler.state().generatedLinesAsText) {
        m_text.clear();
        assembler::renderLine(line, m_text);
        return m_assembler.assembleLine(m_text, true);
    }
    return m_assembler.assembleGenerated(line);
}

// Null while generated lines are read as text, so callers cannot hand lines to the assembler past
// that rendering path.
assembler::ScriptAssembler* AssemblerSink::directAssembler() {
    return m_assembler.state().generatedLinesAsText ? nullptr : &m_assembler;
}

bool AssemblerSink::inFunction() const { return m_assembler.inFunction(); }

// 0 outside a function, the same as a function with no result type.
std::int32_t AssemblerSink::currentFunctionResultType() const {
    const assembler::LabelEntry* function = m_assembler.currentFunction();
    return function != nullptr ? function->resultType : 0;
}

std::optional<VariableInfo> AssemblerSink::findLocal(std::u16string_view name) const {
    return lookup(m_assembler, m_assembler.locals(), name, true);
}

std::optional<VariableInfo> AssemblerSink::findGlobal(std::u16string_view name) const {
    return lookup(m_assembler, m_assembler.globals(), name, false);
}

// The local table is searched only inside a function, and a local hides a global of the same name.
// local is reset when the name comes from the globals, so the hint gets global scope.
bool AssemblerSink::findVariable(std::u16string_view name, bool inFunction, VariableInfo& out) const {
    // One hash of the name serves both tables.
    const std::size_t hash = assembler::NameHash{}(name);
    bool local = inFunction;
    const assembler::VariableEntry* entry = inFunction ? m_assembler.locals().get(name, hash) : nullptr;
    if (entry == nullptr) {
        entry = m_assembler.globals().get(name, hash);
        local = false;
    }
    if (entry == nullptr) return false;
    out = VariableInfo{entry->slotOffset, entry->type, m_assembler.variableHint(*entry, local)};
    return true;
}

// The hint of an empty entry in global scope, with its entry fields cleared, leaves only the state
// of the tables; it never fails.
bool AssemblerSink::variableTablesState(assembler::VariableHint& state) const {
    state = m_assembler.variableHint(assembler::VariableEntry{}, false);
    state.slotOffset = 0;
    state.type = 0;
    state.scope = 0;
    return true;
}

// The texts and argument types are views of the assembler's entry, valid as long as that entry.
std::optional<LabelInfo> AssemblerSink::findLabel(std::u16string_view name) const {
    assembler::LabelEntry* found = m_assembler.labels().get(name);
    if (found == nullptr) return std::nullopt;
    const assembler::LabelEntry& entry = *found;
    LabelInfo info;
    info.entry = found;
    info.dllName = entry.dllName;
    info.exportedName = entry.exportedName;
    info.convention = static_cast<std::int32_t>(entry.callConvention);
    info.codeOffset = entry.codeOffset;
    info.isFunction = entry.isFunction != 0;
    info.resultType = entry.resultType;
    info.argumentCount = entry.argumentCount;
    info.argumentTypes = entry.argumentTypes;
    return info;
}

}  // namespace orvitex
