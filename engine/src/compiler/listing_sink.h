// What the statement compiler needs of the listing assembler of its compilation: a place for the lines it
// generates and read access to the assembler's symbols. The assembler implements it in production, tests
// with a recording sink.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "compiler/compiler_types.h"

namespace orvitex::assembler {
class ScriptAssembler;
}

namespace orvitex {

class ListingSink {
public:
    virtual ~ListingSink() = default;

    // The assembler that takes decoded lines other than text lines and string pushes as this sink would,
    // called without the sink in between; null when there is none. Asked once, when the compiler is made.
    virtual assembler::ScriptAssembler* directAssembler() { return nullptr; }

    // Assembles one generated line as its text would be (keep-case). A string push's string is `literal`,
    // not the quoted text. The views stay valid only for the call. Returns 0 or the assembler's code.
    virtual std::int32_t assembleLine(const assembler::GeneratedLine& line) = 0;

    // True between "!function" and "!endfunction".
    virtual bool inFunction() const = 0;
    // Result type of the function being assembled; 0 outside a function.
    virtual std::int32_t currentFunctionResultType() const = 0;

    // Lookups by the listing name ("count_v", "main"); exact, case-sensitive.
    virtual std::optional<VariableInfo> findLocal(std::u16string_view name) const = 0;
    virtual std::optional<VariableInfo> findGlobal(std::u16string_view name) const = 0;
    virtual std::optional<LabelInfo> findLabel(std::u16string_view name) const = 0;
    // The state of the variable tables (their sizes, the function count, whether inside a function): while
    // it stays the same, a name finds the same variable, so the lexer may keep what it found. False when
    // the sink cannot tell; then every name is looked up.
    virtual bool variableTablesState(assembler::VariableHint& state) const {
        (void)state;
        return false;
    }
    // The variable a name operand names: inside a function a local first, then a global. False when
    // neither table holds it.
    virtual bool findVariable(std::u16string_view name, bool inFunction, VariableInfo& out) const {
        std::optional<VariableInfo> found = inFunction ? findLocal(name) : std::nullopt;
        if (!found) found = findGlobal(name);
        if (found) out = *found;
        return found.has_value();
    }
};

}  // namespace orvitex
