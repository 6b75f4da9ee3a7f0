// The statements of the Orvitex language: the dispatch of a source line, blocks and control flow,
// functions, variables, assignments, calls, constants and directives. One object per compilation; the
// compile driver reaches it through its statement hook.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "asm/script_assembler.h"
#include "asm/statement_handler.h"
#include "compiler/assembler_sink.h"
#include "compiler/statement_compiler.h"

namespace orvitex::statements {

class StatementSet final : public assembler::StatementHandler {
public:
    explicit StatementSet(assembler::ScriptAssembler& assembler);

    int32_t compileStatement(std::u16string_view line) override;
    int32_t finish(int32_t result) override;

private:
    // Control flow.
    int32_t compileIf();
    int32_t compileElse();
    int32_t compileEndIf();
    int32_t compileFor();
    int32_t compileNext();
    int32_t compileWhile();
    int32_t compileWend();
    int32_t compileRepeat();
    int32_t compileUntil();
    int32_t compileSelect();
    int32_t compileCase();
    int32_t compileDefault();
    int32_t compileEndSelect();
    int32_t compileBreak();
    int32_t compileGoto();
    int32_t compileLabel();

    // Declarations, assignments, calls, constants and directives.
    int32_t compileFunction(bool declaration);
    int32_t compileEndFunction();
    int32_t compileReturn();
    int32_t compileDim();
    int32_t compileLet(bool direct);
    int32_t compileCallStatement();
    int32_t compileCommandStatement();
    int32_t compileDefine(bool direct);
    int32_t compileDirective(std::u16string_view prefix);

    int32_t dispatch(const LexToken& first);

    // Helpers.
    int32_t emit(std::u16string_view text) { return m_compiler.emitListingLine(text); }
    int32_t tokenCount() const { return m_compiler.tokenCount(); }
    const LexToken& token(int32_t i) const { return m_compiler.token(i); }
    // Compiles from token `from` to the end word (or the line's end) with capture; the lines stay in the
    // compiler's buffer.
    int32_t captureExpression(int32_t from, int32_t* outClass, int32_t wantedType, std::u16string_view endWord,
                              std::size_t held = std::size_t(-1));
    // The innermost block when it has that kind: null otherwise.
    BlockRecord* innermostOf(BlockKind kind);
    // Removes the debug position instruction the driver wrote before a statement that makes no code.
    void removePositionInstruction();
    bool debugInfo() const;

    // A user label or a Goto, with the function it stands in (0: the main code).
    struct LabelSite {
        int32_t function = 0;
    };
    struct GotoSite {
        std::u16string label;
        int32_t function = 0;
        int32_t line = 0;
        std::u16string lineText;
        std::u16string file;
    };
    // A Goto whose label stands in another function: ErrUndefinedLabel at the Goto's line.
    int32_t checkGotoTargets();
    // False when the end of the image will fail (an open function, an undefined label, no memory).
    bool imageWillFinish();

    assembler::ScriptAssembler& m_assembler;
    AssemblerSink m_sink;
    StatementCompiler m_compiler;
    std::unordered_map<std::u16string, LabelSite> m_labels;
    std::vector<GotoSite> m_gotos;
    // Assembles the declaration of m_operands: directly, or as the line of the head and the operands,
    // each after a blank, when the listing shows it, generated lines go as text or an operand would not
    // read back as one token.
    // namesChecked: the names came from tokens the lexer found to be identifiers of no keyword or run-time
    // function (see ScriptAssembler::assembleDeclaration).
    int32_t emitDeclaration(assembler::ScriptAssembler::Declaration kind, std::u16string_view head,
                            bool namesChecked = false);

    // The operands of a declaration being built (views of the line's tokens and of m_resultOperand) and
    // its text; their buffers serve every declaration of the compile.
    std::vector<std::u16string_view> m_operands;
    std::u16string m_resultOperand;
    std::u16string m_declaration;
};

}  // namespace orvitex::statements
