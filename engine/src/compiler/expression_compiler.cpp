// The expression compiler: six precedence levels that fold constants, track the class of every pushed
// value on the type stack, and emit the integer forms of instructions when both operands are integers.
#include <limits>
#include <utility>

#include "compiler/constant_format.h"
#include "compiler/statement_compiler.h"
#include "core/value.h"

namespace orvitex {

namespace {

ValueRecord integerRecord(std::int32_t v) {
    ValueRecord r{};
    setRecordType(&r, VtInteger);
    setRecordInt(&r, v);
    return r;
}

bool isZero(const ValueRecord& r) {
    switch (recordType(&r)) {
    case VtCurrency: return recordInt64(&r) == 0;
    case VtFloat: return recordFloat(&r) == 0.0f;
    case VtDouble: return recordDouble(&r) == 0.0;
    default: return recordInt(&r) == 0;
    }
}

bool isIntegerOne(const ValueRecord& r) { return recordType(&r) == VtInteger && recordInt(&r) == 1; }

bool fitsInt32(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Comparison operators as the tokens spell them, with their folding operation and mnemonic stem.
enum class Comparison { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

std::int32_t compareOperation(Comparison c) {
    switch (c) {
    case Comparison::Equal: return OpEqual;
    case Comparison::NotEqual: return OpNotEqual;
    case Comparison::Less: return OpLess;
    case Comparison::LessEqual: return OpLessEqual;
    case Comparison::Greater: return OpGreater;
    case Comparison::GreaterEqual: return OpGreaterEqual;
    }
    return OpEqual;
}

LineOp compareLine(Comparison c, bool integer) {
    switch (c) {
    case Comparison::Equal: return integer ? LineOp::IntEqu : LineOp::Equ;
    case Comparison::NotEqual: return integer ? LineOp::IntNeq : LineOp::Neq;
    case Comparison::Less: return integer ? LineOp::IntLt : LineOp::Lt;
    case Comparison::LessEqual: return integer ? LineOp::IntLte : LineOp::Lte;
    case Comparison::Greater: return integer ? LineOp::IntGt : LineOp::Gt;
    case Comparison::GreaterEqual: return integer ? LineOp::IntGte : LineOp::Gte;
    }
    return LineOp::Equ;
}

// The operator that keeps the result when the operands swap sides.
Comparison mirrored(Comparison c) {
    switch (c) {
    case Comparison::Less: return Comparison::Greater;
    case Comparison::Greater: return Comparison::Less;
    case Comparison::LessEqual: return Comparison::GreaterEqual;
    case Comparison::GreaterEqual: return Comparison::LessEqual;
    default: return c;
    }
}

bool isOrdering(Comparison c) { return c != Comparison::Equal && c != Comparison::NotEqual; }

}  // namespace

// ---- type stack --------------------------------------------------------------------------------------------

std::int32_t StatementCompiler::pushClass(std::int32_t typeClass) {
    return m_typeStack->fixedStackPush(typeClass) != 0 ? 0 : ErrOutOfMemory;
}

std::int32_t StatementCompiler::popClass() { return m_typeStack->fixedStackPop(); }

std::int32_t StatementCompiler::emitPushConstant(const ValueRecord& constant, bool narrow) {
    const std::int32_t typeClass = formatPushConstant(constant, narrow, m_constantLine);
    if (typeClass == kClassNone) return kClassNone;
    const std::int32_t rc = emitListingLine(m_constantLine.view());
    return rc != 0 ? rc : typeClass;
}

std::int32_t StatementCompiler::pushConstantOperand(const ValueRecord& constant) {
    const std::int32_t typeClass = emitPushConstant(constant, true);
    if (typeClass < 0) return typeClass;
    return pushClass(typeClass);
}

// ---- entry points ------------------------------------------------------------------------------------------

std::int32_t StatementCompiler::compileExpression(std::int32_t* outClass, std::int32_t wantedType,
                                                  std::u16string_view endWord) {
    clearTypeStack();
    // Only a line with "#" constants has any to replace.
    std::int32_t rc = m_lineConstants ? constantExpressionType(endWord, nullptr) : 0;
    if (rc != 0) return rc;
    Operand result;
    rc = compileSubExpression(result, wantedType);
    if (rc != 0) return rc;
    if (endWord.empty()) {
        if (m_current != m_tokenCount) return ErrSyntax;
    } else {
        const LexToken* t = current();
        if (t == nullptr || !t->isKeyword(endWord)) return ErrSyntax;
    }
    std::int32_t typeClass;
    if (typeStackDepth() == 0) {
        typeClass = emitPushConstant(result.constant, true);
        if (typeClass < 0) return typeClass;
    } else if (typeStackDepth() == 1) {
        typeClass = popClass();
    } else {
        return ErrSyntax;
    }
    if (outClass) *outClass = typeClass;
    return 0;
}

namespace {

// A token that continues an expression at one of the levels: or, xor, and, a comparison, + - * /.
bool isBinaryOperator(const LexToken& t) {
    if (t.kind == TokenKind::Operator) {
        switch (t.text[0]) {
        case u'=': case u'<': case u'>': case u'+': case u'-': case u'*': case u'/': return true;
        default: return false;
        }
    }
    return t.kind == TokenKind::Keyword && (t.text == u"or" || t.text == u"xor" || t.text == u"and");
}

}  // namespace

// The operand first: most expressions are one operand, which needs none of the levels' loops; with an
// operator after it the levels take it over as their first operand.
std::int32_t StatementCompiler::compileSubExpression(Operand& out, std::int32_t wantedType) {
    const std::int32_t start = typeStackDepth();
    Operand first;
    std::int32_t rc = compilePrimary(first, wantedType);
    if (rc != 0) return rc;
    const LexToken* t = current();
    if (t != nullptr && isBinaryOperator(*t)) return compileOrXor(out, wantedType, &first, start);
    return finishLoneOperand(first, out);
}

// What the levels make of one operand: the product level turns an integer constant into a whole
// integer and any other constant into itself times one over one; the sum level applies the sign to a
// constant and adds it to zero, or emits the negation of code; the lower levels pass it on.
std::int32_t StatementCompiler::finishLoneOperand(Operand& operand, Operand& out) {
    std::int32_t rc;
    if (!operand.isConstant()) {
        out = Operand{};
        return operand.negate ? emitLine(LineOp::Neg) : 0;
    }
    ValueRecord value;
    if (isIntegerKind(recordType(&operand.constant))) {
        value = integerRecord(recordInt(&operand.constant));
    } else {
        value = integerRecord(1);
        ValueRecord divisor = integerRecord(1);
        if ((rc = valueArithmetic(&value, &operand.constant, OpMul)) != 0) return rc;
        if ((rc = valueArithmetic(&value, &divisor, OpDiv)) != 0) return rc;
    }
    if (operand.negate && (rc = valueNegate(&value)) != 0) return rc;
    ValueRecord sum = integerRecord(0);
    if ((rc = valueArithmetic(&sum, &value, OpAdd)) != 0) return rc;
    out = Operand{};
    out.constant = sum;
    return 0;
}

std::int32_t StatementCompiler::constantExpressionType(std::u16string_view endWord, std::int32_t* outType) {
    bool text = false;
    std::int32_t widest = 0;
    for (std::int32_t k = m_current; k < m_tokenCount; ++k) {
        LexToken& t = m_tokens[static_cast<std::size_t>(k)];
        if (!endWord.empty() && t.isKeyword(endWord)) break;
        if (t.kind == TokenKind::Constant) {
            std::u16string key(u"#");
            key += t.text;
            const CompileConstant* c = findConstant(key);
            if (c == nullptr) return ErrUnknownConstant;
            if (c->type != VtEmpty) {
                t.kind = TokenKind::Number;
                t.number = ValueRecord{};
                setRecordType(&t.number, c->type);
                setRecordInt64(&t.number, c->value);
            } else {
                t.kind = TokenKind::String;
                t.text = keepLineText(c->text);
            }
        }
        if (outType == nullptr) continue;
        switch (t.kind) {
        case TokenKind::String: text = true; break;
        case TokenKind::Number: widest = std::max<std::int32_t>(widest, recordType(&t.number)); break;
        case TokenKind::Operator: break;
        default: return ErrConstantExpression;
        }
    }
    if (outType) *outType = text ? VtString : (widest == VtCurrency ? VtDouble : widest);
    return 0;
}

std::u16string StatementCompiler::joinStringLiterals() {
    std::u16string text(token(m_current).text);
    while (m_current + 2 < m_tokenCount && token(m_current + 1).isOperator(u'+') &&
           token(m_current + 2).kind == TokenKind::String) {
        m_current += 2;
        text += token(m_current).text;
    }
    return text;
}

std::int32_t StatementCompiler::compileConstantString(std::u16string& text) {
    if (m_tokenCount < 2) return ErrSyntax;
    m_current = 1;
    beginCapture();
    std::int32_t rc = compileExpression(nullptr, VtString, u"");
    const std::int32_t flushed = endCapture();
    if (rc == 0) rc = flushed;
    if (rc != 0) return rc;
    if (m_capturedCount != 1 || !m_captured.front().hasLiteral()) return ErrSyntax;
    text = m_captured.front().literal;
    return 0;
}

// ---- level 1: or, xor --------------------------------------------------------------------------------------

std::int32_t StatementCompiler::compileOrXor(Operand& out, std::int32_t wantedType, Operand* first,
                                             std::int32_t firstStart) {
    const std::int32_t start = first ? firstStart : typeStackDepth();
    bool pending = false;
    ValueRecord constant{};
    std::int32_t waiting = 0;  // OpOr or OpXor
    for (;;) {
        Operand o;
        std::int32_t rc = compileAnd(o, wantedType, std::exchange(first, nullptr), firstStart);
        if (rc != 0) return rc;
        if (o.isConstant()) {
            if (typeStackDepth() > start) {
                if ((rc = pushConstantOperand(o.constant)) != 0) return rc;
            } else if (pending) {
                if ((rc = valueLogic(&constant, &o.constant, waiting)) != 0) return rc;
                waiting = 0;
            } else {
                pending = true;
                constant = o.constant;
            }
        } else if (pending) {
            if ((rc = pushConstantOperand(constant)) != 0) return rc;
            pending = false;
        }
        if (waiting != 0) {
            popClass();
            popClass();
            if ((rc = emitLine(waiting == OpOr ? LineOp::Or : LineOp::Xor)) != 0) return rc;
            if ((rc = pushClass(kClassInteger)) != 0) return rc;
            waiting = 0;
        }
        const LexToken* t = current();
        if (t != nullptr && (t->isKeyword(u"or") || t->isKeyword(u"xor"))) {
            waiting = t->text == u"or" ? OpOr : OpXor;
            ++m_current;
            continue;
        }
        break;
    }
    out = Operand{};
    if (typeStackDepth() == start) {
        out.constant = constant;
        return 0;
    }
    return typeStackDepth() == start + 1 ? 0 : ErrSyntax;
}

// ---- level 2: and ------------------------------------------------------------------------------------------

std::int32_t StatementCompiler::compileAnd(Operand& out, std::int32_t wantedType, Operand* first,
                                           std::int32_t firstStart) {
    const std::int32_t start = first ? firstStart : typeStackDepth();
    bool pending = false;
    ValueRecord constant{};
    for (;;) {
        Operand o;
        std::int32_t rc = compileComparison(o, wantedType, std::exchange(first, nullptr), firstStart);
        if (rc != 0) return rc;
        if (o.isConstant()) {
            if (pending) {
                if ((rc = valueLogic(&constant, &o.constant, OpAnd)) != 0) return rc;
            } else {
                pending = true;
                constant = o.constant;
            }
        } else if (typeStackDepth() == start + 2) {
            popClass();
            popClass();
            if ((rc = emitLine(LineOp::And)) != 0) return rc;
            if ((rc = pushClass(kClassInteger)) != 0) return rc;
        }
        const LexToken* t = current();
        if (t != nullptr && t->isKeyword(u"and")) {
            ++m_current;
            continue;
        }
        break;
    }
    out = Operand{};
    if (typeStackDepth() == start) {
        out.constant = constant;
        return 0;
    }
    if (typeStackDepth() != start + 1) return ErrSyntax;
    if (pending) {
        std::int32_t rc = pushConstantOperand(constant);
        if (rc != 0) return rc;
        popClass();
        popClass();
        if ((rc = emitLine(LineOp::And)) != 0) return rc;
        return pushClass(kClassInteger);
    }
    return 0;
}

// ---- level 3: comparisons ----------------------------------------------------------------------------------

std::int32_t StatementCompiler::compileComparison(Operand& out, std::int32_t wantedType, Operand* first,
                                                  std::int32_t firstStart) {
    const std::int32_t start = first ? firstStart : typeStackDepth();
    bool pending = false;
    ValueRecord constant{};
    bool waiting = false;
    Comparison op = Comparison::Equal;
    for (;;) {
        Operand o;
        std::int32_t rc = compileAdditive(o, wantedType, std::exchange(first, nullptr), firstStart);
        if (rc != 0) return rc;
        if (o.isConstant()) {
            if (typeStackDepth() > start) {
                if ((rc = pushConstantOperand(o.constant)) != 0) return rc;
            } else if (pending) {
                if ((rc = valueCompare(&constant, &o.constant, compareOperation(op))) != 0) return rc;
                // The comparison writes only the low four bytes: the truth value is a whole integer.
                constant = integerRecord(recordInt(&constant));
                waiting = false;
            } else {
                pending = true;
                constant = o.constant;
            }
        } else if (pending) {
            if ((rc = pushConstantOperand(constant)) != 0) return rc;
            pending = false;
            op = mirrored(op);
        }
        if (waiting) {
            const std::int32_t right = popClass();
            const std::int32_t left = popClass();
            const bool integer = left == kClassInteger && right == kClassInteger;
            if (!integer && !sameKind(left, right)) return ErrTypeMismatch;
            if (!integer && isOrdering(op) && left == kClassNone) return ErrInvalidValueType;
            if ((rc = emitLine(compareLine(op, integer))) != 0) return rc;
            if ((rc = pushClass(kClassInteger)) != 0) return rc;
            waiting = false;
        }
        const LexToken* t = current();
        if (t == nullptr) break;
        if (t->isOperator(u'=')) {
            op = Comparison::Equal;
            ++m_current;
        } else if (t->isOperator(u'<') || t->isOperator(u'>')) {
            const bool less = t->isOperator(u'<');
            if (m_current + 1 >= m_tokenCount) return ErrSyntax;
            const LexToken& next = token(m_current + 1);
            if (less && next.isOperator(u'>')) {
                op = Comparison::NotEqual;
                m_current += 2;
            } else if (next.isOperator(u'=')) {
                op = less ? Comparison::LessEqual : Comparison::GreaterEqual;
                m_current += 2;
            } else {
                op = less ? Comparison::Less : Comparison::Greater;
                ++m_current;
            }
        } else {
            break;
        }
        waiting = true;
    }
    out = Operand{};
    if (typeStackDepth() == start) {
        out.constant = constant;
        return 0;
    }
    return typeStackDepth() == start + 1 ? 0 : ErrSyntax;
}

// ---- level 4: + and - ----------------------------------------------------------------------------------

std::int32_t StatementCompiler::compileAdditive(Operand& out, std::int32_t wantedType, Operand* first,
                                                std::int32_t firstStart) {
    const std::int32_t start = first ? firstStart : typeStackDepth();
    ValueRecord accumulator = integerRecord(0);
    char16_t waiting = 0;
    for (;;) {
        Operand o;
        std::int32_t rc = compileMultiplicative(o, wantedType, std::exchange(first, nullptr), firstStart);
        if (rc != 0) return rc;
        if (waiting != 0 && o.negate) {
            waiting = waiting == u'+' ? u'-' : u'+';
            o.negate = false;
        }
        if (o.isConstant()) {
            if (waiting == u'-' || o.negate) {
                if ((rc = valueNegate(&o.constant)) != 0) return rc;
            }
            if ((rc = valueArithmetic(&accumulator, &o.constant, OpAdd)) != 0) return rc;
        } else if (waiting != 0) {
            const std::int32_t right = popClass();
            const std::int32_t left = popClass();
            LineOp line;
            std::int32_t result;
            if (left == kClassInteger && right == kClassInteger) {
                line = waiting == u'+' ? LineOp::IntAdd : LineOp::IntSub;
                result = kClassInteger;
            } else if (isNumericClass(left) && isNumericClass(right)) {
                line = waiting == u'+' ? LineOp::Add : LineOp::Sub;
                result = widerClass(left, right);
            } else if (waiting == u'+' && left == kClassString && right == kClassString) {
                line = LineOp::Con;
                result = kClassString;
            } else {
                return ErrTypeMismatch;
            }
            if ((rc = emitLine(line)) != 0) return rc;
            if ((rc = pushClass(result)) != 0) return rc;
        } else if (o.negate) {
            if ((rc = emitLine(LineOp::Neg)) != 0) return rc;
        }
        waiting = 0;
        const LexToken* t = current();
        if (t == nullptr || !(t->isOperator(u'+') || t->isOperator(u'-'))) break;
        // Without code yet the sign stays for the next operand, which takes it as a unary sign.
        if (typeStackDepth() > start) {
            waiting = t->text[0];
            ++m_current;
        }
    }
    out = Operand{};
    if (typeStackDepth() == start) {
        out.constant = accumulator;
        return 0;
    }
    if (typeStackDepth() != start + 1) return ErrSyntax;
    if (isZero(accumulator)) return 0;

    const std::int32_t codeClass = topClass();
    const std::int32_t accType = recordType(&accumulator);
    std::int64_t increment = 0;
    bool useInc = false;
    if (codeClass == kClassInteger && isIntegerKind(accType)) {
        increment = recordInt(&accumulator);
        useInc = true;
    } else if (codeClass == kClassCurrency && isIntegerKind(accType)) {
        increment = static_cast<std::int64_t>(recordInt(&accumulator)) * kCurrencyScale;
        useInc = true;
    } else if (codeClass == kClassCurrency && accType == VtCurrency) {
        increment = recordInt64(&accumulator);
        useInc = true;
    }
    if (useInc && fitsInt32(increment)) return emitLine(LineOp::Inc, increment);
    if (!isNumericClass(codeClass)) return ErrTypeMismatch;
    const std::int32_t pushed = emitPushConstant(accumulator, true);
    if (pushed < 0) return pushed;
    popClass();
    std::int32_t rc = emitLine(LineOp::Add);
    if (rc != 0) return rc;
    return pushClass(widerClass(codeClass, pushed));
}

// ---- level 5: * and / ----------------------------------------------------------------------------------

std::int32_t StatementCompiler::compileMultiplicative(Operand& out, std::int32_t wantedType, Operand* given,
                                                      std::int32_t givenStart) {
    const std::int32_t start = given ? givenStart : typeStackDepth();
    ValueRecord multiplier = integerRecord(1);
    ValueRecord divisor = integerRecord(1);
    bool negate = false;
    char16_t waiting = 0;
    bool slashSeen = false;
    for (bool first = true;; first = false) {
        Operand o;
        std::int32_t rc = 0;
        if (given != nullptr)
            o = *std::exchange(given, nullptr);
        else
            rc = compilePrimary(o, wantedType);
        if (rc != 0) return rc;
        // An integer constant on its own: times and over the integer 1 leave it an integer of its value.
        if (first && o.isConstant() && isIntegerKind(recordType(&o.constant)) && typeStackDepth() == start) {
            const LexToken* t = current();
            if (t == nullptr || !(t->isOperator(u'*') || t->isOperator(u'/'))) {
                out = Operand{};
                out.constant = integerRecord(recordInt(&o.constant));
                out.negate = o.negate;
                return 0;
            }
        }
        negate = negate != o.negate;
        if (o.isConstant()) {
            if (waiting == u'/') {
                if (isZero(o.constant)) return ErrDivisionByZero;
                if ((rc = valueArithmetic(&divisor, &o.constant, OpMul)) != 0) return rc;
            } else {
                if ((rc = valueArithmetic(&multiplier, &o.constant, OpMul)) != 0) return rc;
            }
        } else if (typeStackDepth() == start + 2) {
            const std::int32_t right = popClass();
            const std::int32_t left = popClass();
            LineOp line;
            std::int32_t result;
            if (left == kClassInteger && right == kClassInteger) {
                line = waiting == u'/' ? LineOp::IntDiv : LineOp::IntMul;
                result = kClassInteger;
            } else if (isNumericClass(left) && isNumericClass(right)) {
                line = waiting == u'/' ? LineOp::Div : LineOp::Mul;
                result = widerClass(left, right);
            } else {
                return ErrTypeMismatch;
            }
            if ((rc = emitLine(line)) != 0) return rc;
            if ((rc = pushClass(result)) != 0) return rc;
        } else if (waiting == u'/') {
            // The constants before the first code value are the dividend.
            const std::int32_t pushed = emitPushConstant(multiplier, false);
            if (pushed < 0) return pushed;
            const std::int32_t code = popClass();
            LineOp line;
            std::int32_t result;
            if (code == kClassInteger && pushed == kClassInteger) {
                line = LineOp::IntDivR;
                result = kClassInteger;
            } else if (isNumericClass(code)) {
                line = LineOp::DivR;
                result = widerClass(code, pushed);
            } else {
                return ErrTypeMismatch;
            }
            if ((rc = emitLine(line)) != 0) return rc;
            if ((rc = pushClass(result)) != 0) return rc;
            multiplier = integerRecord(1);
        }
        waiting = 0;
        const LexToken* t = current();
        if (t == nullptr || !(t->isOperator(u'*') || t->isOperator(u'/'))) break;
        waiting = t->text[0];
        ++m_current;
        if (waiting == u'/' && !slashSeen) {
            slashSeen = true;
            // The first division adapts to the wanted type, so that it does not divide as integers.
            if (typeStackDepth() == start) {
                if ((wantedType == VtCurrency || wantedType == VtFloat || wantedType == VtDouble) &&
                    recordType(&multiplier) < wantedType) {
                    if ((rc = changeType(&multiplier, wantedType)) != 0) return rc;
                }
            } else {
                const std::int32_t top = topClass();
                if (!isNumericClass(top)) return ErrTypeMismatch;
                std::int32_t type = 0;
                std::int32_t raised = top;
                if (wantedType == VtDouble && top < kClassDouble) {
                    type = VtDouble;
                    raised = kClassDouble;
                } else if (wantedType == VtFloat && top < kClassFloat) {
                    type = VtFloat;
                    raised = kClassFloat;
                } else if (wantedType == VtCurrency && top < kClassCurrency) {
                    type = VtCurrency;
                    raised = kClassCurrency;
                }
                if (type != 0) {
                    if ((rc = emitLine(LineOp::CType, type)) != 0) return rc;
                    popClass();
                    if ((rc = pushClass(raised)) != 0) return rc;
                }
            }
        }
    }
    out = Operand{};
    if (typeStackDepth() == start) {
        std::int32_t rc = valueArithmetic(&multiplier, &divisor, OpDiv);
        if (rc != 0) return rc;
        out.constant = multiplier;
        out.negate = negate;
        return 0;
    }
    if (typeStackDepth() != start + 1) return ErrSyntax;
    if (!isNumericClass(topClass())) {
        if (isIntegerOne(multiplier) && isIntegerOne(divisor)) {
            out.negate = negate;
            return 0;
        }
        return ErrTypeMismatch;
    }
    std::int32_t rc;
    if (!isIntegerOne(multiplier)) {
        if (negate) {
            if ((rc = valueNegate(&multiplier)) != 0) return rc;
            negate = false;
        }
        const std::int32_t pushed = emitPushConstant(multiplier, false);
        if (pushed < 0) return pushed;
        const std::int32_t code = popClass();
        const bool integer = code == kClassInteger && pushed == kClassInteger;
        if ((rc = emitLine(integer ? LineOp::IntMul : LineOp::Mul)) != 0) return rc;
        if ((rc = pushClass(integer ? kClassInteger : widerClass(code, pushed))) != 0) return rc;
    }
    if (!isIntegerOne(divisor) && !isZero(multiplier)) {
        if (negate) {
            if ((rc = valueNegate(&divisor)) != 0) return rc;
            negate = false;
        }
        const std::int32_t pushed = emitPushConstant(divisor, true);
        if (pushed < 0) return pushed;
        const std::int32_t code = popClass();
        const bool integer = code == kClassInteger && pushed == kClassInteger;
        if ((rc = emitLine(integer ? LineOp::IntDiv : LineOp::Div)) != 0) return rc;
        if ((rc = pushClass(integer ? kClassInteger : widerClass(code, pushed))) != 0) return rc;
    }
    out.negate = negate;
    return 0;
}

}  // namespace orvitex
