// Statements that declare and compute: Function and DeclareFunction, EndFunction, Return, Dim, assignments,
// call statements, constant definitions and the include and link directives.
#include <charconv>
#include <cstring>
#include <limits>

#include "compiler/constant_format.h"
#include "core/registry.h"
#include "core/value.h"
#include "dll/dll_call.h"
#include "statements/statement_set.h"

namespace orvitex::statements {

namespace {

// Drops the last two characters. Text shorter than two characters is returned unchanged.
std::u16string_view withoutSuffix(std::u16string_view text) {
    return text.size() >= 2 ? text.substr(0, text.size() - 2) : text;
}

// The "!callrt" operand with an argument count in the high 32 bits and a function id in the low 32.
int64_t callRuntimeOperand(int64_t count, uint32_t id) { return int64_t((uint64_t(count) << 32) + id); }

int32_t descriptorArgumentCount(const RuntimeFunctionDescriptor* d) {
    int32_t count;
    // The field is read with memcpy at its offset, so the read places no alignment demand on the
    // descriptor's storage.
    std::memcpy(&count, reinterpret_cast<const char*>(d) + offsetof(RuntimeFunctionDescriptor, argumentCount),
                sizeof count);
    return count;
}

uint16_t descriptorArgumentType(const RuntimeFunctionDescriptor* d, int32_t k) {
    uint16_t type;
    // The k-th argument type lies k times two bytes into the array. k = 1 reads the array's bytes
    // 2 and 3.
    std::memcpy(&type,
                reinterpret_cast<const char*>(d) + offsetof(RuntimeFunctionDescriptor, argumentTypes) +
                    std::size_t(k) * sizeof type,
                sizeof type);
    return type;
}

uint32_t descriptorId(const RuntimeFunctionDescriptor* d) {
    uint32_t id;
    std::memcpy(&id, reinterpret_cast<const char*>(d) + offsetof(RuntimeFunctionDescriptor, id), sizeof id);
    return id;
}

// The type a DLL argument is converted to ("!ctype"), or 0 for none.
int32_t conversionTo(int32_t type) {
    // Strings and any other class map to 0, so no conversion line is emitted for them.
    switch (typeClassOf(type)) {
    case kClassInteger: return VtInteger;
    case kClassCurrency: return VtCurrency;
    case kClassFloat: return VtFloat;
    case kClassDouble: return VtDouble;
    default: return 0;
    }
}

// A parameter's name or type word: a word the lexer classified (the assembler judges it).
bool isWord(const LexToken& t) {
    return t.kind == TokenKind::Variable || t.kind == TokenKind::Keyword || t.kind == TokenKind::Number;
}

// A parameter's type word as the declaration names it: a variable's name without "_v".
std::u16string_view wordText(const LexToken& t) {
    const std::u16string_view text = t.text;
    return t.kind == TokenKind::Variable && text.size() >= 2 ? text.substr(0, text.size() - 2) : text;
}

// An operand that the listing assembler's tokenizer reads back as itself: no blank, ";" or double quote.
bool isOneToken(std::u16string_view text) {
    // An empty operand is not a token, so it forces the text path.
    if (text.empty()) return false;
    for (char16_t c : text)
        if (c == u' ' || c == u'\t' || c == u';' || c == u'"') return false;
    return true;
}

}  // namespace

// ---- functions ---------------------------------------------------------------------------------------------

int32_t StatementSet::emitDeclaration(assembler::ScriptAssembler::Declaration kind, std::u16string_view head,
                                      bool namesChecked) {
    const assembler::CompileState& state = m_assembler.state();
    // Assembling without text is possible only when no listing is written, generated lines are not
    // wanted as text, no capture is holding lines and no negation is pending. Otherwise the
    // declaration goes through emit as one text line.
    bool direct = state.listing == nullptr && !state.generatedLinesAsText && !m_compiler.capturing() &&
                  !m_compiler.negationPending();
    // Checked names come with operands of words alone, each one token.
    for (std::size_t k = 0; direct && !namesChecked && k < m_operands.size(); ++k) direct = isOneToken(m_operands[k]);
    if (direct) return m_assembler.assembleDeclaration(kind, m_operands, namesChecked);
    // m_declaration is reused as the buffer. The line is the head followed by each operand after a
    // blank, as in "!function f a Integer (Integer)".
    std::u16string& line = m_declaration;
    line = head;
    for (std::u16string_view operand : m_operands) {
        line += u' ';
        line += operand;
    }
    return emit(line);
}

int32_t StatementSet::compileFunction(bool declaration) {
    const int32_t count = tokenCount();
    // The shortest declaration, "Function f ( )", has four tokens.
    if (count < 4) return ErrBadFunctionDeclaration;
    removePositionInstruction();
    m_operands.clear();
    int32_t rc;
    if (!declaration) {
        // A Function opened in any block is refused. Inside another Function the error is nesting;
        // inside any other block it is misplacement.
        if (const BlockRecord* block = m_compiler.innermostBlock())
            return block->kind == BlockKind::Function ? ErrNestedFunction : ErrFunctionInBlock;
        if ((rc = m_compiler.pushBlock(BlockKind::Function)) != 0) return rc;
        // This branch to the block's top label makes code before the function jump over the body.
        // EndFunction defines that label after the body.
        rc = m_compiler.emitLine(LineOp::Bra, m_compiler.innermostBlock()->top);
        if (rc != 0) return rc;
    }

    int32_t k = 1;
    // The tokens before "(" — the name, and an Export keyword before it — become the first
    // operands.
    for (; k < count && !token(k).isOperator(u'('); ++k) m_operands.push_back(token(k).text);
    // There must be a "(" with at least one token after it. k equal to count means no "(", and k
    // equal to count - 1 means "(" comes last.
    if (k >= count - 1) return ErrBadFunctionDeclaration;
    // A name the lexer took for a script function's is an identifier, no keyword and no run-time
    // function; so is a parameter it took for a variable.
    bool namesChecked =
        token(k - 1).kind == TokenKind::ScriptCall && (k == 2 || (k == 3 && token(1).isKeyword(Keyword::Export)));
    ++k;
    // Parameters: "name As type" groups separated by ",".
    if (!token(k).isOperator(u')')) {
        for (;;) {
            if (k + 3 > count || !isWord(token(k)) || !token(k + 1).isKeyword(Keyword::As) || !isWord(token(k + 2)))
                return ErrBadFunctionDeclaration;
            // Function passes each parameter's name and then its type. DeclareFunction passes only
            // the types. "Function f(a As Integer)" gives f, a, Integer.
            if (!declaration) m_operands.push_back(token(k).text);
            // A parameter that the lexer did not take for a variable makes the names unchecked for
            // the assembler.
            namesChecked = namesChecked && token(k).kind == TokenKind::Variable;
            m_operands.push_back(wordText(token(k + 2)));
            k += 3;
            // A group must be followed by ")" or ",", so running out of tokens here is malformed.
            if (k >= count) return ErrBadFunctionDeclaration;
            if (token(k).isOperator(u')')) break;
            if (!token(k).isOperator(u',')) return ErrBadFunctionDeclaration;
            ++k;
        }
    }
    // Steps past the closing ")".
    ++k;
    // An optional result type must be exactly the last two tokens. "As Double" becomes the operand
    // "(Double)".
    if (k + 2 == count && token(k).isKeyword(Keyword::As) && isWord(token(k + 1))) {
        m_resultOperand = u"(";
        m_resultOperand += wordText(token(k + 1));
        m_resultOperand += u')';
        m_operands.push_back(m_resultOperand);
    } else if (k != count) {
        return ErrBadFunctionDeclaration;
    }
    using Declaration = assembler::ScriptAssembler::Declaration;
    // Only Function passes namesChecked. DeclareFunction is emitted without that argument.
    return declaration ? emitDeclaration(Declaration::DeclareFunction, u"!declarefunction")
                       : emitDeclaration(Declaration::Function, u"!function", namesChecked);
}

int32_t StatementSet::compileEndFunction() {
    if (tokenCount() != 1) return ErrSyntax;
    BlockRecord* block = m_compiler.innermostBlock();
    // EndFunction outside any block and EndFunction closing some other block give different
    // errors.
    if (block == nullptr) return ErrEndFunctionOutside;
    if (block->kind != BlockKind::Function) return ErrUnmatchedBlockEnd;
    const assembler::GeneratedLabel skip = block->top;
    // The function's end line comes first, then the label that the Bra emitted by Function jumps
    // to.
    int32_t rc = m_compiler.emitLine(LineOp::EndFunction);
    if (rc != 0) return rc;
    rc = m_compiler.emitLine(LineOp::Label, skip);
    m_compiler.popBlock();
    return rc;
}

int32_t StatementSet::compileReturn() {
    // A bare Return emits the return alone, with no value.
    if (tokenCount() == 1) return m_compiler.emitLine(LineOp::Ret);
    const bool inFunction = m_sink.inFunction();
    // Outside a function the value is compiled with no wanted type, and any kind is accepted.
    const int32_t resultType = inFunction ? m_sink.currentFunctionResultType() : VtEmpty;
    int32_t typeClass = kClassNone;
    m_compiler.setCurrentIndex(1);
    int32_t rc = m_compiler.compileExpression(&typeClass, resultType, u"");
    if (rc != 0) return rc;
    // The value is moved off the stack by PopEax before the kind check runs.
    if ((rc = m_compiler.emitLine(LineOp::PopEax)) != 0) return rc;
    // Inside a function whose result type is VtEmpty, returning a value is refused, as is a value
    // of another kind than the result.
    if (inFunction && (resultType == VtEmpty || !sameKind(typeClass, typeClassOf(resultType)))) return ErrReturnKind;
    return m_compiler.emitLine(LineOp::Ret);
}

// ---- Dim ---------------------------------------------------------------------------------------------------

int32_t StatementSet::compileDim() {
    const int32_t count = tokenCount();
    // The shortest form, "Dim a As Integer", has four tokens.
    if (count < 4) return ErrSyntax;
    // The last two tokens must be As and a type word that is not an operator.
    if (!token(count - 2).isKeyword(Keyword::As) || token(count - 1).kind == TokenKind::Operator) return ErrSyntax;
    m_operands.clear();
    // Names at odd positions, "," between them. A variable's name is an identifier and no keyword.
    bool variables = true;
    // In "Dim a, b As Integer", tokens 1 and 3 are names and token 2 is the ",".
    for (int32_t k = 1; k < count - 2; ++k) {
        const LexToken& t = token(k);
        const bool nameSlot = (k % 2) == 1;
        if (nameSlot) {
            if (t.kind == TokenKind::Operator || t.kind == TokenKind::String || t.kind == TokenKind::Constant)
                return ErrSyntax;
            variables = variables && t.kind == TokenKind::Variable;
            m_operands.push_back(t.text);
        } else if (!t.isOperator(u',')) {
            return ErrSyntax;
        }
    }
    // count - 3 is the last list token's position. An even position is a "," slot, as in "Dim a,
    // As Integer", where it is 2.
    if ((count - 3) % 2 == 0) return ErrSyntax;  // the list ends with ","
    m_operands.push_back(wordText(token(count - 1)));
    // The names count as checked only when every name was a variable token and the type word is
    // not a string.
    return emitDeclaration(assembler::ScriptAssembler::Declaration::Var, u"$var",
                           variables && token(count - 1).kind != TokenKind::String);
}

// ---- assignments -------------------------------------------------------------------------------------------

namespace {

// The largest n of "v = v + n" that compileLet turns into an increment without compiling the expression:
// its negation and its currency units need no care for overflow.
constexpr int32_t kLargestCountedStep = 1 << 20;

}  // namespace

int32_t StatementSet::compileLet(bool direct) {
    const int32_t count = tokenCount();
    // "Let v = 1" needs four tokens, and a direct "v = 1" needs three.
    if (count < (direct ? 3 : 4)) return ErrSyntax;
    int32_t k = direct ? 0 : 1;
    // "Let" followed by a constant name is a constant definition.
    if (!direct && token(1).kind == TokenKind::Constant) return compileDefine(false);
    const bool pointer = token(k).isOperator(u'*');
    if (pointer) ++k;
    if (k >= count) return ErrSyntax;
    const LexToken& target = token(k);
    if (target.kind == TokenKind::Keyword) return ErrKeywordAsName;
    if (target.kind != TokenKind::Variable) return ErrSyntax;
    if (!target.variable) return ErrUnknownVariable;
    const int32_t type = target.variable->type;
    // A type below 256 is not a pointer. For a pointer, type / 256 is the type stored through it.
    if (pointer && type < 256) return ErrNotPointer;
    if (k + 1 >= count || !token(k + 1).isOperator(u'=')) return ErrSyntax;
    const std::u16string_view name = target.text;
    const int32_t wanted = pointer ? type / 256 : type;
    // Only targets that are not pointers and whose type lies from VtByte through VtCurrency take
    // the capture and increment forms.
    const bool capture = !pointer && type >= VtByte && type <= VtCurrency;
    // k + 5 tokens is exactly "v = v + n" or "v = v - n".
    if (capture && count == k + 5) {
        // "v = v + n" and "v = v - n" with a whole number n: the increment the capture below would find,
        // without compiling the expression.
        const LexToken& same = token(k + 2);
        const LexToken& sign = token(k + 3);
        const LexToken& number = token(k + 4);
        if (same.kind == TokenKind::Variable && same.text == name && (sign.isOperator(u'+') || sign.isOperator(u'-')) &&
            number.kind == TokenKind::Number && recordType(&number.number) == VtInteger &&
            recordInt(&number.number) >= 0 && recordInt(&number.number) <= kLargestCountedStep) {
            const int64_t step = recordInt(&number.number);
            int64_t n = sign.isOperator(u'-') ? -step : step;
            // Adding or subtracting 0 emits nothing at all.
            if (n == 0) return 0;  // "v = v"
            // A currency target is incremented in stored units: n of 3 becomes 3 times
            // kCurrencyScale.
            if (type == VtCurrency) n *= kCurrencyScale;
            // The increment must fit int32 and not be its minimum. Otherwise the code falls
            // through to the general path.
            if (n >= std::numeric_limits<int32_t>::min() + 1 && n <= std::numeric_limits<int32_t>::max())
                return m_compiler.emitLine(LineOp::IncVar, name, n, target.variable->hint);
        }
    }

    m_compiler.setCurrentIndex(k + 2);
    // The forms below have at most three lines and push the target itself: lines before the last three go
    // on as they come, and all of them when the value does not name the target once as its one operand
    // that makes code (another variable, a call or a string pushes more).
    if (capture) {
        // Counts how often the target appears in the value, and stops at any other operand that
        // makes code.
        int32_t named = 0;
        bool other = false;
        for (int32_t j = k + 2; j < count && !other; ++j) {
            const LexToken& t = token(j);
            if (t.kind == TokenKind::Variable && t.text == name)
                ++named;
            else
                other = t.kind == TokenKind::Variable || t.kind == TokenKind::RuntimeCall ||
                        t.kind == TokenKind::ScriptCall || t.kind == TokenKind::String;
        }
        // "x = x * 2" names x once with nothing else, so the last three lines are held. "x = x +
        // y" holds none.
        m_compiler.beginCapture(named == 1 && !other ? 3 : 0);
    }
    int32_t typeClass = kClassNone;
    int32_t rc = m_compiler.compileExpression(&typeClass, wanted, u"");
    // A value of another kind than the target is ErrWrongKind, and no store is emitted for it.
    if (rc == 0 && !sameKind(typeClass, typeClassOf(wanted))) rc = ErrWrongKind;
    if (rc == 0 && pointer) rc = m_compiler.emitLine(LineOp::PopThrough, name);
    else if (rc == 0) rc = m_compiler.emitLine(LineOp::PopVar, name, target.variable);
    if (!capture) return rc;
    // endCapture runs even after an error, so the capture is always closed. Its own error is
    // reported only when compiling succeeded.
    const int32_t flushed = m_compiler.endCapture();
    if (rc != 0 || (rc = flushed) != 0) return rc;

    // "v = v + n" becomes one increment, "v = v" nothing.
    const std::span<const CapturedLine> lines = m_compiler.capturedLines();
    const auto isOwnPush = [&name](const CapturedLine& line) { return line.is(LineOp::PushVar) && line.text == name; };
    if (m_compiler.capturePassed() == 0) {
        // Three held lines — the push of v, an increment by n, and the store emitted above —
        // become one increment of v by n.
        if (lines.size() == 3 && isOwnPush(lines[0]) && lines[1].is(LineOp::Inc)) {
            const int64_t n = lines[1].number;
            if (n > std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
                return m_compiler.emitLine(LineOp::IncVar, name, n, target.variable->hint);
        }
        // Two held lines, the push of v and its store, come from "v = v", so nothing is emitted.
        if (lines.size() == 2 && isOwnPush(lines[0])) return 0;
    }
    if ((rc = m_compiler.deferredError()) != 0) return rc;
    // Every other form replays all held lines as compiled.
    return m_compiler.emitCaptured(0, lines.size());
}

// ---- call statements ---------------------------------------------------------------------------------------

int32_t StatementSet::compileCallStatement() {
    const int32_t count = tokenCount();
    const LexToken& callee = token(0);
    // The statement must end with ")" and start with a run-time or script call.
    if (count <= 2 || !token(count - 1).isOperator(u')') ||
        (callee.kind != TokenKind::RuntimeCall && callee.kind != TokenKind::ScriptCall))
        return ErrSyntax;
    const std::u16string_view name = callee.text;
    // The call and its "!pusheax" are the last two lines: the ones before go on as they come.
    int32_t rc = captureExpression(0, nullptr, VtEmpty, u"", 2);
    if (rc != 0) return rc;
    const std::span<const CapturedLine> lines = m_compiler.capturedLines();
    const std::size_t n = lines.size();
    // The last held line must be PushEax, and the one before it either a call of this same name or
    // a run-time call.
    if (n < 2 || !lines[n - 1].is(LineOp::PushEax) ||
        !((lines[n - 2].is(LineOp::Call) && lines[n - 2].text == name) || lines[n - 2].is(LineOp::CallRtName) ||
          lines[n - 2].is(LineOp::CallRtNumber)))
        return ErrSyntax;
    if ((rc = m_compiler.deferredError()) != 0) return rc;
    // Everything except the final PushEax is emitted, so a statement call leaves no result on the
    // stack.
    return m_compiler.emitCaptured(0, n - 1);
}

int32_t StatementSet::compileCommandStatement() {
    const int32_t count = tokenCount();
    // A name followed by "=" is an assignment written without Let.
    if (count > 2 && token(1).isOperator(u'=')) return compileLet(true);

    const std::u16string_view name = withoutSuffix(token(0).text);
    // Run-time functions are looked up first. A label is tried only when none matches, and it must
    // be a function.
    const RuntimeFunctionDescriptor* runtime = findRuntimeFunctionWhileFrozen(std::u16string_view(name));
    std::optional<LabelInfo> label;
    if (runtime == nullptr) {
        label = m_sink.findLabel(name);
        if (!label || !label->isFunction) return ErrSyntax;
    }
    const bool dll = label && label->isDll();
    const int32_t arguments = runtime ? descriptorArgumentCount(runtime) : label->argumentCount;
    // Convention 1 selects dll::kCallCId; any other convention selects dll::kCallStdId.
    const uint32_t dllCall = label && label->convention == 1 ? dll::kCallCId : dll::kCallStdId;
    // For a DLL, the count goes into the high 32 bits of the run-time operand and the call id into
    // the low 32.
    const auto call = [&](int64_t dllCount) -> int32_t {
        if (runtime) return m_compiler.emitCallRuntime(name, descriptorId(runtime));
        if (dll) return m_compiler.emitLine(LineOp::CallRtNumber, callRuntimeOperand(dllCount, dllCall));
        return m_compiler.emitCall(name, label->entry);
    };
    // A DLL call pushes the library name and then the exported name before its argument.
    const auto dllNames = [&]() -> int32_t {
        if (!dll) return 0;
        const int32_t rc = m_compiler.emitPushString(label->dllName);
        return rc != 0 ? rc : m_compiler.emitPushString(label->exportedName);
    };

    int32_t rc;
    switch (arguments) {
    case 0:
        if (count != 1) return ErrSyntax;
        if ((rc = dllNames()) != 0) return rc;
        // A DLL call with no argument passes a count of 2, for the two names. With one argument,
        // the count below is 3.
        return call(2);
    case 1: {
        if (count < 2) return ErrSyntax;
        if ((rc = dllNames()) != 0) return rc;
        // A label function with no recorded argument types uses type 0.
        const int32_t type = runtime ? descriptorArgumentType(runtime, 0)
                                     : (label->argumentTypes.empty() ? 0 : label->argumentTypes.front());
        int32_t typeClass = kClassNone;
        m_compiler.setCurrentIndex(1);
        if ((rc = m_compiler.compileExpression(&typeClass, type & 0xFF, u"")) != 0) return rc;
        if (!sameKind(typeClass, typeClassOf(type))) return ErrWrongKind;
        // A DLL argument whose class differs from the declared one, though of the same kind, is
        // converted to the declared class.
        if (dll && typeClass != typeClassOf(type)) {
            const int32_t conversion = conversionTo(type);
            if (conversion != 0 && (rc = m_compiler.emitLine(LineOp::CType, conversion)) != 0) return rc;
        }
        return call(3);
    }
    // A count of -1 applies only to run-time functions. A bare name is called directly, and one
    // expression is compiled and passed as a count of 1.
    case -1:
        if (!runtime) return ErrSyntax;
        if (count == 1) return m_compiler.emitCallRuntime(name, descriptorId(runtime));
        m_compiler.setCurrentIndex(1);
        if ((rc = m_compiler.compileExpression(nullptr, VtEmpty, u"")) != 0) return rc;
        return m_compiler.emitLine(LineOp::CallRtNumber, callRuntimeOperand(1, descriptorId(runtime)));
    // Other argument counts cannot be written as a command statement.
    default:
        return ErrSyntax;
    }
}

// ---- constants ---------------------------------------------------------------------------------------------

int32_t StatementSet::compileDefine(bool direct) {
    const int32_t count = tokenCount();
    if (count < (direct ? 3 : 4)) return ErrSyntax;
    const int32_t k = direct ? 0 : 1;
    if (token(k).kind != TokenKind::Constant) return ErrSyntax;
    // The constant is stored under its name prefixed with "#".
    std::u16string key(u"#");
    key += token(k).text;
    removePositionInstruction();
    if (!token(k + 1).isOperator(u'=')) return ErrSyntax;

    m_compiler.setCurrentIndex(k + 2);
    int32_t type = VtEmpty;
    // The constant's type is found first, and the value is then compiled for that type under
    // capture.
    int32_t rc = m_compiler.constantExpressionType(u"", &type);
    if (rc != 0) return rc;
    m_compiler.clearTypeStack();
    m_compiler.beginCapture();
    Operand value;
    rc = m_compiler.compileSubExpression(value, type);
    // The capture is closed even after a compile error.
    const int32_t flushed = m_compiler.endCapture();
    if (rc != 0 || (rc = flushed) != 0) return rc;
    // Tokens left after the value make no constant.
    if (m_compiler.currentIndex() != count) return ErrSyntax;

    const std::span<const CapturedLine> lines = m_compiler.capturedLines();
    // With nothing left on the type stack and a constant value, the eight value bytes are defined
    // as a numeric constant.
    if (m_compiler.typeStackDepth() == 0 && value.isConstant()) {
        int64_t bytes;
        std::memcpy(&bytes, value.constant.value, sizeof bytes);
        return m_compiler.defineNumericConstant(key, recordType(&value.constant), bytes, true);
    }
    // One type-stack entry and one held literal line make a string constant.
    if (m_compiler.typeStackDepth() == 1 && lines.size() == 1 && lines.front().hasLiteral())
        return m_compiler.defineStringConstant(key, lines.front().literal, true);
    // A value that needs code at run time makes no constant.
    return ErrSyntax;
}

// ---- directives --------------------------------------------------------------------------------------------

int32_t StatementSet::compileDirective(std::u16string_view prefix) {
    if (tokenCount() < 2) return ErrSyntax;
    std::u16string text;
    // The statement's value must be a constant string.
    int32_t rc = m_compiler.compileConstantString(text);
    if (rc != 0) return rc;
    removePositionInstruction();
    std::u16string line(prefix);
    // The text is emitted in double quotes after the prefix.
    line += u"\"" + text + u"\"";
    if ((rc = emit(line)) != 0) return rc;
    // For "$includepath ", the "#includepath" constant is also replaced, but only after the
    // directive line was emitted.
    if (prefix == u"$includepath ") {
        // The constant follows the folder as the directive left it.
        if (!text.empty() && text.back() != u'/') text += u'/';
        m_compiler.replaceStringConstant(u"#includepath", text);
    }
    return 0;
}

}  // namespace orvitex::statements
