// The listing sink of a real compilation: generated lines go to the compilation's listing assembler,
// and the compiler reads the assembler's variables and labels through it.
#pragma once

#include "compiler/listing_sink.h"

namespace orvitex::assembler {
class ScriptAssembler;
}

namespace orvitex {

class AssemblerSink final : public ListingSink {
public:
    // The assembler is not owned and must outlive the sink.
    explicit AssemblerSink(assembler::ScriptAssembler& assembler) : m_assembler(assembler) {}

    // Decoded lines reach the assembler as they are, unless the compile reads generated lines as text.
    std::int32_t assembleLine(const assembler::GeneratedLine& line) override;
    assembler::ScriptAssembler* directAssembler() override;
    bool inFunction() const override;
    std::int32_t currentFunctionResultType() const override;
    std::optional<VariableInfo> findLocal(std::u16string_view name) const override;
    std::optional<VariableInfo> findGlobal(std::u16string_view name) const override;
    std::optional<LabelInfo> findLabel(std::u16string_view name) const override;
    bool findVariable(std::u16string_view name, bool inFunction, VariableInfo& out) const override;
    bool variableTablesState(assembler::VariableHint& state) const override;

private:
    assembler::ScriptAssembler& m_assembler;
    std::u16string m_text;
};

}  // namespace orvitex
