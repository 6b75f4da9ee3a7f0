// The hand-over of statement lines (source lines that are not listing lines) to the statement
// compiler, which turns each into listing lines for the assembler.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace orvitex::assembler {

class ScriptAssembler;

class StatementHandler {
public:
    virtual ~StatementHandler() = default;
    // One statement line; 0 or the first error.
    virtual int32_t compileStatement(std::u16string_view line) = 0;
    // Runs once after the last line with the result so far (blocks left open, import files) and
    // returns the compile's result; sets the error fields itself for errors of its own.
    virtual int32_t finish(int32_t result) = 0;
};

// The statement compiler of one compile; null when memory runs out.
std::unique_ptr<StatementHandler> newStatementHandler(ScriptAssembler& assembler);

}  // namespace orvitex::assembler
