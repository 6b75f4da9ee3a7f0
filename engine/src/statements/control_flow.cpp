// Blocks and control flow: If, For, While, Repeat, Select and Break, compiled into branches to labels
// named after the block's kind and id.
#include "compiler/constant_format.h"
#include "statements/statement_set.h"

namespace orvitex::statements {

namespace {

// The integer of a captured expression that is one "!pushint n" line.
bool capturedInteger(std::span<const CapturedLine> lines, int32_t& value) {
    if (lines.size() != 1 || !lines.front().is(LineOp::PushInt)) return false;
    const int64_t n = lines.front().number;
    if (n < INT32_MIN || n > INT32_MAX) return false;
    value = int32_t(n);
    return true;
}

// A text line of the mnemonic: "!pushcur 1.5" is one of "!pushcur".
bool isTextOf(const CapturedLine& line, std::u16string_view mnemonic) {
    return line.is(LineOp::Text) && line.text.size() > mnemonic.size() && line.text.starts_with(mnemonic) &&
           line.text[mnemonic.size()] == u' ';
}

int32_t selectValueType(int32_t typeClass) {
    switch (typeClass) {
    case kClassInteger: return VtInteger;
    case kClassCurrency: return VtCurrency;
    case kClassFloat: return VtFloat;
    case kClassDouble: return VtDouble;
    case kClassString: return VtString;
    default: return VtEmpty;
    }
}

}  // namespace

// ---- If ----------------------------------------------------------------------------------------------------

int32_t StatementSet::compileIf() {
    // A bare "If" has no condition to test.
    if (tokenCount() < 2) return ErrSyntax;
    // Only a condition of one line can be constant, and none that names a variable or calls a function:
    // the lines before the last go on as they come, and all of them for a condition that cannot be.
    bool code = false;
    // The scan stops at the first variable, run-time call or script call token. "If x > 1" sets
    // code at token 1, so the whole condition is emitted as compiled.
    for (int32_t k = 1; k < tokenCount() && !code; ++k) {
        const TokenKind kind = token(k).kind;
        code = kind == TokenKind::Variable || kind == TokenKind::RuntimeCall || kind == TokenKind::ScriptCall;
    }
    // The condition is captured before the block is pushed, so a failing condition leaves no If
    // block open.
    int32_t rc = captureExpression(1, nullptr, VtEmpty, u"", code ? 0 : 1);
    if (rc != 0) return rc;
    if ((rc = m_compiler.pushBlock(BlockKind::If)) != 0) return rc;
    // The false branch goes to top. Else defines top when the If has one, and EndIf defines it
    // otherwise.
    const assembler::GeneratedLabel label = m_compiler.innermostBlock()->top;
    const std::span<const CapturedLine> lines = m_compiler.capturedLines();
    // capturePassed of zero means no line went on ahead, so the one held line is the whole
    // condition.
    if (lines.size() == 1 && m_compiler.capturePassed() == 0) {
        // A constant condition needs no test: never true branches over the body, always true falls in.
        const CapturedLine& line = lines.front();
        // A pushed integer of 0 branches straight over the body. Any other integer emits nothing,
        // so the body is simply entered.
        if (line.is(LineOp::PushInt)) return line.number == 0 ? m_compiler.emitLine(LineOp::Bra, label) : 0;
        // A currency or real constant emits no test at all: the body is entered without a branch.
        if (isTextOf(line, u"!pushcur") || isTextOf(line, u"!pushreal")) return 0;
        // A string literal is false only when empty: "If """ becomes one branch over the body, and
        // any other literal emits nothing.
        if (line.hasLiteral()) return line.literal.empty() ? m_compiler.emitLine(LineOp::Bra, label) : 0;
    }
    // A deferred error from the capture is reported only after the constant forms have been ruled
    // out.
    if ((rc = m_compiler.deferredError()) != 0) return rc;
    // The held lines are replayed first, so the value that Bze tests is on the stack.
    if ((rc = m_compiler.emitCaptured(0, lines.size())) != 0) return rc;
    return m_compiler.emitLine(LineOp::Bze, label);
}

int32_t StatementSet::compileElse() {
    if (tokenCount() != 1) return ErrSyntax;
    BlockRecord* block = innermostOf(BlockKind::If);
    if (block == nullptr) return ErrUnmatchedBlockEnd;
    // flag records that an Else was already seen, so a second Else in the same If is refused.
    if (block->flag != 0) return ErrBlockOpen;
    block->flag = 1;
    // The true part ends by jumping over the else part to exit. Then top is defined here, so a
    // failed test lands at the first line of the else part.
    int32_t rc = m_compiler.emitLine(LineOp::Bra, block->exit);
    return rc != 0 ? rc : m_compiler.emitLine(LineOp::Label, block->top);
}

int32_t StatementSet::compileEndIf() {
    if (tokenCount() != 1) return ErrSyntax;
    BlockRecord* block = innermostOf(BlockKind::If);
    if (block == nullptr) return ErrUnmatchedBlockEnd;
    // With an Else, top was already defined there, so EndIf defines exit. Without one, it defines
    // top, where a failed test lands, and exit is never referenced.
    const int32_t rc = m_compiler.emitLine(LineOp::Label, block->flag != 0 ? block->exit : block->top);
    // The block is popped even when the label could not be emitted.
    m_compiler.popBlock();
    return rc;
}

// ---- For ---------------------------------------------------------------------------------------------------

int32_t StatementSet::compileFor() {
    const int32_t count = tokenCount();
    // The shortest loop, "For v = a To b", has six tokens.
    if (count < 6) return ErrSyntax;
    int32_t rc = m_compiler.pushBlock(BlockKind::For);
    if (rc != 0) return rc;
    const assembler::GeneratedLabel top = m_compiler.innermostBlock()->top;
    const assembler::GeneratedLabel exit = m_compiler.innermostBlock()->exit;

    int32_t stepAt = -1;
    // Finds the first Step keyword anywhere in the statement.
    for (int32_t k = 0; k < count && stepAt < 0; ++k)
        if (token(k).isKeyword(Keyword::Step)) stepAt = k;
    int32_t step = 1;
    if (stepAt >= 0) {
        if (stepAt + 1 >= count) return ErrSyntax;
        if ((rc = captureExpression(stepAt + 1, nullptr, VtInteger, u"")) != 0) return rc;
        // Step must be a compile-time integer other than zero. "Step 2" yields 2, while "Step x"
        // or "Step 0" gives ErrBadStep.
        if (!capturedInteger(m_compiler.capturedLines(), step) || step == 0) return ErrBadStep;
    }
    // The step kept in flag is what Next adds to the variable. Its sign also chooses the
    // comparison below.
    m_compiler.innermostBlock()->flag = step;

    const LexToken& variable = token(1);
    // "For *p = ..." names a pointer target, which is refused as the wrong kind.
    if (variable.isOperator(u'*') && token(2).kind == TokenKind::Variable) return ErrWrongKind;
    if (variable.kind != TokenKind::Variable) return ErrSyntax;
    if (!variable.variable) return ErrUnknownVariable;
    const int32_t type = variable.variable->type;
    // Only variable types in the numeric range VtByte through VtInteger can count.
    if (type < VtByte || type > VtInteger) return ErrWrongKind;
    if (!token(2).isOperator(u'=')) return ErrSyntax;

    int32_t toAt = -1;
    // The search for To starts at token 3, after "For v =".
    for (int32_t k = 3; k < count && toAt < 0; ++k)
        if (token(k).isKeyword(Keyword::To)) toAt = k;
    // To must have an expression after it. "For i = 1 To Step 2" fails because Step directly
    // follows To.
    if (toAt < 0 || toAt + 1 >= count || toAt + 1 == stepAt) return ErrSyntax;

    int32_t typeClass = kClassNone;
    m_compiler.setCurrentIndex(3);
    // The start value is compiled from token 3, with "to" as the word where that expression stops.
    if ((rc = m_compiler.compileExpression(&typeClass, VtInteger, u"to")) != 0) return rc;
    if (!isNumericClass(typeClass)) return ErrWrongKind;
    // Next reads the variable's name and hint back from the block to emit its increment.
    m_compiler.innermostBlock()->name = variable.text;
    m_compiler.innermostBlock()->variable = variable.variable->hint;
    // The start value is stored once, before top, so each pass back to top skips the assignment.
    if ((rc = m_compiler.emitLine(LineOp::PopVar, variable.text, variable.variable)) != 0) return rc;
    if ((rc = m_compiler.emitLine(LineOp::Label, top)) != 0) return rc;

    // The limit is compiled after top, so its code runs again on every pass before the body.
    m_compiler.setCurrentIndex(toAt + 1);
    if ((rc = m_compiler.compileExpression(&typeClass, VtInteger, stepAt >= 0 ? u"step" : u"")) != 0) return rc;
    if (!isNumericClass(typeClass)) return ErrWrongKind;
    // A limit that is not an integer class is converted to integer before the comparison.
    if (typeClass != kClassInteger && (rc = m_compiler.emitLine(LineOp::CType, VtInteger)) != 0) return rc;
    if ((rc = m_compiler.emitLine(LineOp::PushVar, variable.text, variable.variable)) != 0) return rc;
    // The step's sign picks IntLt for an upward loop and IntGt for a downward one. A nonzero
    // result leaves the loop through exit.
    if ((rc = m_compiler.emitLine(step > 0 ? LineOp::IntLt : LineOp::IntGt)) != 0) return rc;
    return m_compiler.emitLine(LineOp::Bnz, exit);
}

int32_t StatementSet::compileNext() {
    if (tokenCount() != 1) return ErrSyntax;
    BlockRecord* block = innermostOf(BlockKind::For);
    if (block == nullptr) return ErrUnmatchedBlockEnd;
    // Adds the block's step to the variable. It then jumps back to top, where the limit is tested
    // again, and defines exit after the jump.
    int32_t rc = m_compiler.emitLine(LineOp::IncVar, block->name, block->flag, block->variable);
    if (rc == 0) rc = m_compiler.emitLine(LineOp::Bra, block->top);
    if (rc == 0) rc = m_compiler.emitLine(LineOp::Label, block->exit);
    // The block is popped even if one of the lines failed.
    m_compiler.popBlock();
    return rc;
}

// ---- While and Repeat ----------------------------------------------------------------------------------

int32_t StatementSet::compileWhile() {
    if (tokenCount() < 2) return ErrSyntax;
    int32_t rc = m_compiler.pushBlock(BlockKind::While);
    if (rc != 0) return rc;
    const BlockRecord& block = *m_compiler.innermostBlock();
    const assembler::GeneratedLabel exit = block.exit;
    // top is placed before the condition, so the branch that Wend emits evaluates it again.
    if ((rc = m_compiler.emitLine(LineOp::Label, block.top)) != 0) return rc;
    m_compiler.setCurrentIndex(1);
    if ((rc = m_compiler.compileExpression(nullptr, VtEmpty, u"")) != 0) return rc;
    // A zero condition leaves the loop through exit.
    return m_compiler.emitLine(LineOp::Bze, exit);
}

int32_t StatementSet::compileWend() {
    if (tokenCount() != 1) return ErrSyntax;
    BlockRecord* block = innermostOf(BlockKind::While);
    if (block == nullptr) return ErrUnmatchedBlockEnd;
    // The jump back to top comes before exit, so both a failed condition and a Break land after
    // the loop.
    int32_t rc = m_compiler.emitLine(LineOp::Bra, block->top);
    if (rc == 0) rc = m_compiler.emitLine(LineOp::Label, block->exit);
    m_compiler.popBlock();
    return rc;
}

int32_t StatementSet::compileRepeat() {
    if (tokenCount() != 1) return ErrSyntax;
    const int32_t rc = m_compiler.pushBlock(BlockKind::Repeat);
    // top marks the first line of the body, which Until branches back to.
    return rc != 0 ? rc : m_compiler.emitLine(LineOp::Label, m_compiler.innermostBlock()->top);
}

int32_t StatementSet::compileUntil() {
    if (tokenCount() < 2) return ErrSyntax;
    BlockRecord* block = innermostOf(BlockKind::Repeat);
    if (block == nullptr) return ErrUnmatchedBlockEnd;
    const assembler::GeneratedLabel top = block->top;
    const assembler::GeneratedLabel exit = block->exit;
    m_compiler.setCurrentIndex(1);
    int32_t rc = m_compiler.compileExpression(nullptr, VtEmpty, u"");
    // A zero condition repeats the body. Any other value falls through to exit, which Break also
    // targets.
    if (rc == 0) rc = m_compiler.emitLine(LineOp::Bze, top);
    if (rc == 0) rc = m_compiler.emitLine(LineOp::Label, exit);
    // The block is popped even if the condition failed to compile.
    m_compiler.popBlock();
    return rc;
}

// ---- Select ------------------------------------------------------------------------------------------------

int32_t StatementSet::compileSelect() {
    if (tokenCount() < 2) return ErrSyntax;
    int32_t typeClass = kClassNone;
    m_compiler.setCurrentIndex(1);
    // The selected value is compiled once, before the block is pushed. It stays on the stack for
    // every Case to copy, and EndSelect pops it.
    int32_t rc = m_compiler.compileExpression(&typeClass, VtEmpty, u"");
    if (rc != 0) return rc;
    if ((rc = m_compiler.pushBlock(BlockKind::Select)) != 0) return rc;
    // The value type derived from the expression's class is what each Case value is compiled as.
    m_compiler.innermostBlock()->valueType = selectValueType(typeClass);
    return 0;
}

int32_t StatementSet::compileCase() {
    if (tokenCount() < 2) return ErrSyntax;
    BlockRecord* block = innermostOf(BlockKind::Select);
    if (block == nullptr) return ErrUnmatchedBlockEnd;
    // flag is set by Default, so a Case after Default is refused.
    if (block->flag != 0) return ErrCaseAfterDefault;
    const int32_t id = block->id;
    const int32_t n = block->caseCount;
    int32_t rc;
    // From the second Case on, the previous case's body ends with a jump to exit. The previous
    // case's failure label is defined here, so a failed test falls into this test.
    if (n > 0) {
        if ((rc = m_compiler.emitLine(LineOp::Bra, block->exit)) != 0) return rc;
        if ((rc = m_compiler.emitLine(LineOp::Label, block->top)) != 0) return rc;
    }
    block->caseCount = n + 1;
    // The label of this case's test failing: the next case's start, defined by the next Case, Default or
    // EndSelect.
    block->top = m_compiler.newLabel(assembler::LabelStem::Select, id, n + 1);
    const assembler::GeneratedLabel next = block->top;
    const int32_t valueType = block->valueType;
    // Dup keeps the selected value for later cases, while Equ compares the copy with this case's
    // value.
    if ((rc = m_compiler.emitLine(LineOp::Dup)) != 0) return rc;
    int32_t typeClass = kClassNone;
    m_compiler.setCurrentIndex(1);
    if ((rc = m_compiler.compileExpression(&typeClass, valueType, u"")) != 0) return rc;
    // The case value must be of the same kind as the selected value; otherwise the statement is a
    // type mismatch.
    if (!sameKind(typeClass, typeClassOf(valueType))) return ErrTypeMismatch;
    if ((rc = m_compiler.emitLine(LineOp::Equ)) != 0) return rc;
    return m_compiler.emitLine(LineOp::Bze, next);
}

int32_t StatementSet::compileDefault() {
    if (tokenCount() != 1) return ErrSyntax;
    BlockRecord* block = innermostOf(BlockKind::Select);
    if (block == nullptr) return ErrUnmatchedBlockEnd;
    if (block->flag != 0) return ErrCaseAfterDefault;
    block->flag = 1;
    // With no Case before it there is no failure label pending, so the default body just follows
    // the Select.
    if (block->caseCount == 0) return 0;
    // The last case's body jumps to exit, and its failure label is defined here, so an unmatched
    // value runs the default body.
    const int32_t rc = m_compiler.emitLine(LineOp::Bra, block->exit);
    return rc != 0 ? rc : m_compiler.emitLine(LineOp::Label, block->top);
}

int32_t StatementSet::compileEndSelect() {
    if (tokenCount() != 1) return ErrSyntax;
    BlockRecord* block = innermostOf(BlockKind::Select);
    if (block == nullptr) return ErrUnmatchedBlockEnd;
    const int32_t cases = block->caseCount;
    const bool withDefault = block->flag != 0;
    int32_t rc = 0;
    // Without a Default, the last case's failure label is still pending and is defined here. With
    // a Default, Default already defined it.
    if (cases > 0 && !withDefault) rc = m_compiler.emitLine(LineOp::Label, block->top);
    // exit is defined only when some body jumps to it: the second Case onward emits that jump, and
    // so does a Default after at least one Case. A single Case without Default never references
    // exit.
    if (rc == 0 && (cases > 1 || (cases == 1 && withDefault))) rc = m_compiler.emitLine(LineOp::Label, block->exit);
    // Every path, matched or not, reaches this point with the selected value still on the stack,
    // so it is popped once.
    if (rc == 0) rc = m_compiler.emitLine(LineOp::Pop, int64_t{1});
    // The block is popped even when a line failed.
    m_compiler.popBlock();
    return rc;
}

// ---- Break -------------------------------------------------------------------------------------------------

int32_t StatementSet::compileBreak() {
    int32_t wanted = 1;
    // A count such as "Break 2" leaves two nested loops. It must be a compile-time integer of at
    // least 1.
    if (tokenCount() > 1) {
        const int32_t rc = captureExpression(1, nullptr, VtInteger, u"");
        if (rc != 0) return rc;
        if (!capturedInteger(m_compiler.capturedLines(), wanted) || wanted < 1) return ErrBadBreakCount;
    }
    const std::vector<BlockRecord>& blocks = m_compiler.blocks();
    if (blocks.empty()) return ErrBreakOutside;
    int32_t loops = 0;
    int32_t selects = 0;  // Select values left on the stack between here and the loop's exit
    // Walks the blocks from the innermost outward. Only For, Repeat and While count as loops, each
    // Select is counted, and other kinds are passed over.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        switch (block->kind) {
        case BlockKind::For:
        case BlockKind::Repeat:
        case BlockKind::While: break;
        case BlockKind::Select: ++selects; continue;
        default: continue;
        }
        // Example: "Break 2" in a For inside a While. The For makes loops 1, which is below 2, so
        // the walk goes on. The While makes loops 2, so the branch goes to the While's exit.
        if (++loops < wanted) continue;
        // Each Select passed on the way still holds its value on the stack. A Break in a Select
        // inside a While therefore pops one value before jumping.
        if (selects > 0) {
            const int32_t rc = m_compiler.emitLine(LineOp::Pop, int64_t{selects});
            if (rc != 0) return rc;
        }
        return m_compiler.emitLine(LineOp::Bra, block->exit);
    }
    // With no loop at all the Break is outside any loop. With fewer loops than wanted, the count
    // is wrong.
    return loops == 0 ? ErrBreakOutside : ErrBadBreakCount;
}

}  // namespace orvitex::statements
