// The expression compiler: precedence climbing over five operator levels above the operands; each level
// folds constants, the type stack tracks the class of every pushed value, and the integer forms of
// instructions are emitted when both operands are integers.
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
    if (isIntegerKind(recordType(&constant))) {
        const std::int32_t rc = emitLine(LineOp::PushInt, std::int64_t(recordInt(&constant)));
        return rc != 0 ? rc : kClassInteger;
    }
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

// Binding priority of a token that continues an expression, lowest first: 1 or and xor, 2 and, 3 the
// comparisons, 4 + and -, 5 * and /; 0 for any other token. Every level is left-associative, so an
// operator binds its left and its right operand alike.
constexpr std::int32_t kNoOperator = 0;
constexpr std::int32_t kLevelOrXor = 1;
constexpr std::int32_t kLevelAnd = 2;
constexpr std::int32_t kLevelComparison = 3;
constexpr std::int32_t kLevelSum = 4;
constexpr std::int32_t kLevelProduct = 5;

struct OperatorPriorities {
    std::uint8_t of[128] = {};
    constexpr OperatorPriorities() {
        of[u'='] = of[u'<'] = of[u'>'] = kLevelComparison;
        of[u'+'] = of[u'-'] = kLevelSum;
        of[u'*'] = of[u'/'] = kLevelProduct;
    }
};
constexpr OperatorPriorities kPriorities;

std::int32_t priorityOf(const LexToken& t) {
    if (t.kind == TokenKind::Operator) return t.text[0] < 128 ? kPriorities.of[t.text[0]] : kNoOperator;
    if (t.kind != TokenKind::Keyword) return kNoOperator;
    if (t.keyword == Keyword::Or || t.keyword == Keyword::XOr) return kLevelOrXor;
    return t.keyword == Keyword::And ? kLevelAnd : kNoOperator;
}

}  // namespace

// Precedence climbing with one state per level: each operand is compiled once and handed to the level of
// the operator after it; the levels above that one end there, each passing its result down as the next
// level's operand. A level that saw none of its operators passes its one operand on as it is, but for the
// sum and product levels' treatment of a sign and of a constant. After an operator of a level, the levels
// above it start again from the type stack's depth at that point.
std::int32_t StatementCompiler::compileSubExpression(Operand& out, std::int32_t wantedType) {
    LevelRun runs[kLevelProduct + 1];
    std::uint32_t open = 0;  // bit k: level k is open
    const std::int32_t depth = typeStackDepth();
    for (std::int32_t k = kLevelOrXor; k <= kLevelProduct; ++k) {
        runs[k].start = depth;
        runs[k].open = false;
    }
    // The operand is worked on where the result goes: a copy at the end would read back a record just
    // written in parts.
    Operand& o = out;
    for (;;) {
        o = Operand{};
        std::int32_t rc = compilePrimary(o, wantedType);
        if (rc != 0) return rc;
        const LexToken* t = current();
        const std::int32_t level = t != nullptr ? priorityOf(*t) : kNoOperator;
        // The levels above the operator's end with this operand. Below the sum level, one that is not open
        // passes it on unchanged, so the walk stops where no open level is left.
        for (std::int32_t k = kLevelProduct; k > level; --k) {
            LevelRun& run = runs[k];
            if (run.open) {
                if ((rc = acceptOperand(k, run, o)) != 0 || (rc = finishLevel(k, run, o)) != 0) return rc;
                run.open = false;
                open &= ~(1u << k);
            } else if (k == kLevelProduct) {
                // Code of one value passes as it is.
                const bool oneCodeValue = !o.isConstant() && typeStackDepth() == run.start + 1;
                if (!oneCodeValue && (rc = passThroughProduct(run, o)) != 0) return rc;
            } else if (k == kLevelSum) {
                if ((rc = passThroughSum(run, o)) != 0) return rc;
            } else if ((open & ((2u << k) - 1)) == 0) {
                break;
            }
        }
        if (level == kNoOperator) return 0;
        LevelRun& run = runs[level];
        if (!run.open) {
            openLevel(level, run);
            open |= 1u << level;
        }
        if ((rc = acceptOperand(level, run, o)) != 0 || (rc = takeOperator(level, run, wantedType)) != 0) return rc;
        const std::int32_t now = typeStackDepth();
        for (std::int32_t k = level + 1; k <= kLevelProduct; ++k) runs[k].start = now;
    }
}

void StatementCompiler::openLevel(std::int32_t level, LevelRun& run) {
    run.open = true;
    run.pending = false;
    run.negate = false;
    run.slashSeen = false;
    run.waiting = 0;
    run.op = 0;
    // The sum starts from 0, the product from 1 over 1.
    run.constant = level == kLevelSum ? integerRecord(0) : level == kLevelProduct ? integerRecord(1) : ValueRecord{};
    run.divisor = integerRecord(1);
}

std::int32_t StatementCompiler::acceptOperand(std::int32_t level, LevelRun& run, Operand& o) {
    switch (level) {
    case kLevelOrXor: return acceptOrXor(run, o);
    case kLevelAnd: return acceptAnd(run, o);
    case kLevelComparison: return acceptComparison(run, o);
    case kLevelSum: return acceptSum(run, o);
    default: return acceptProduct(run, o);
    }
}

std::int32_t StatementCompiler::finishLevel(std::int32_t level, LevelRun& run, Operand& out) {
    switch (level) {
    case kLevelOrXor:
    case kLevelComparison: return finishOrXorOrComparison(run, out);
    case kLevelAnd: return finishAnd(run, out);
    case kLevelSum: return finishSum(run, out);
    default: return finishProduct(run, out);
    }
}

// The operator at the current token, of the level's kind.
std::int32_t StatementCompiler::takeOperator(std::int32_t level, LevelRun& run, std::int32_t wantedType) {
    const LexToken& t = token(m_current);
    switch (level) {
    case kLevelOrXor:
        run.waiting = t.keyword == Keyword::Or ? OpOr : OpXor;
        ++m_current;
        return 0;
    case kLevelAnd:
        ++m_current;
        return 0;
    case kLevelComparison: return takeComparison(run);
    case kLevelSum:
        // Without code yet the sign stays for the next operand, which takes it as a unary sign.
        if (typeStackDepth() > run.start) {
            run.waiting = t.text[0];
            ++m_current;
        }
        return 0;
    default: return takeProductOperator(run, wantedType);
    }
}

// The product level's result for its one operand: an integer constant is a whole integer (times and
// over the integer 1), another constant itself times one over one; code passes with its sign.
std::int32_t StatementCompiler::passThroughProduct(LevelRun& run, Operand& o) {
    if (o.isConstant()) {
        if (isIntegerKind(recordType(&o.constant))) {
            o.constant = integerRecord(recordInt(&o.constant));
            return 0;
        }
    } else if (typeStackDepth() == run.start + 1) {
        return 0;
    }
    openLevel(kLevelProduct, run);
    std::int32_t rc = acceptProduct(run, o);
    if (rc == 0) rc = finishProduct(run, o);
    run.open = false;
    return rc;
}

// The sum level's result for its one operand: a constant gets its sign and is added to zero; code gets
// its negation.
std::int32_t StatementCompiler::passThroughSum(LevelRun& run, Operand& o) {
    // Zero plus an integer is that integer.
    if (!o.negate && recordType(&o.constant) == VtInteger) return 0;
    if (!o.isConstant() && typeStackDepth() == run.start + 1) {
        const bool negate = o.negate;
        o = Operand{};
        return negate ? emitLine(LineOp::Neg) : 0;
    }
    openLevel(kLevelSum, run);
    std::int32_t rc = acceptSum(run, o);
    if (rc == 0) rc = finishSum(run, o);
    run.open = false;
    return rc;
}

std::int32_t StatementCompiler::constantExpressionType(std::u16string_view endWord, std::int32_t* outType) {
    bool text = false;
    std::int32_t widest = 0;
    for (std::int32_t k = m_current; k < m_tokenCount; ++k) {
        LexToken& t = m_tokens[static_cast<std::size_t>(k)];
        if (!endWord.empty() && t.isKeyword(endWord)) break;
        if (t.kind == TokenKind::Constant) {
            // The key is "#" and the name; names of up to 63 characters are put together on the stack.
            char16_t buffer[64];
            std::u16string longer;
            std::u16string_view key;
            if (t.text.size() < std::size(buffer)) {
                buffer[0] = u'#';
                std::copy(t.text.begin(), t.text.end(), buffer + 1);
                key = std::u16string_view(buffer, t.text.size() + 1);
            } else {
                longer = u"#" + std::u16string(t.text);
                key = longer;
            }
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

// Levels 1 and 3 take an operand alike: a constant is pushed when the run has code, folded into the pending
// constant by `fold` (which uses up the waiting operator), or kept as the pending constant; code has a
// pending constant pushed after it, and `swapped` then tells that the operands changed places.
template <typename Fold>
std::int32_t StatementCompiler::takePendingOperand(LevelRun& run, Operand& o, Fold fold, bool& swapped) {
    std::int32_t rc;
    swapped = false;
    if (o.isConstant()) {
        if (typeStackDepth() > run.start) return pushConstantOperand(o.constant);
        if (run.pending) {
            if ((rc = fold(o.constant)) != 0) return rc;
            run.waiting = 0;
        } else {
            run.pending = true;
            run.constant = o.constant;
        }
    } else if (run.pending) {
        if ((rc = pushConstantOperand(run.constant)) != 0) return rc;
        run.pending = false;
        swapped = true;
    }
    return 0;
}

std::int32_t StatementCompiler::acceptOrXor(LevelRun& run, Operand& o) {
    bool swapped;
    std::int32_t rc = takePendingOperand(
        run, o, [&](ValueRecord& constant) { return valueLogic(&run.constant, &constant, run.waiting); }, swapped);
    if (rc != 0) return rc;
    if (run.waiting != 0) {
        popClass();
        popClass();
        if ((rc = emitLine(run.waiting == OpOr ? LineOp::Or : LineOp::Xor)) != 0) return rc;
        if ((rc = pushClass(kClassInteger)) != 0) return rc;
        run.waiting = 0;
    }
    return 0;
}

// Levels 1 and 3 end alike: their pending constant, or one code value.
std::int32_t StatementCompiler::finishOrXorOrComparison(LevelRun& run, Operand& out) {
    out = Operand{};
    if (typeStackDepth() == run.start) {
        out.constant = run.constant;
        return 0;
    }
    return typeStackDepth() == run.start + 1 ? 0 : ErrSyntax;
}

// ---- level 2: and ------------------------------------------------------------------------------------------

std::int32_t StatementCompiler::acceptAnd(LevelRun& run, Operand& o) {
    std::int32_t rc;
    if (o.isConstant()) {
        if (run.pending) {
            if ((rc = valueLogic(&run.constant, &o.constant, OpAnd)) != 0) return rc;
        } else {
            run.pending = true;
            run.constant = o.constant;
        }
    } else if (typeStackDepth() == run.start + 2) {
        popClass();
        popClass();
        if ((rc = emitLine(LineOp::And)) != 0) return rc;
        if ((rc = pushClass(kClassInteger)) != 0) return rc;
    }
    return 0;
}

std::int32_t StatementCompiler::finishAnd(LevelRun& run, Operand& out) {
    out = Operand{};
    if (typeStackDepth() == run.start) {
        out.constant = run.constant;
        return 0;
    }
    if (typeStackDepth() != run.start + 1) return ErrSyntax;
    if (run.pending) {
        std::int32_t rc = pushConstantOperand(run.constant);
        if (rc != 0) return rc;
        popClass();
        popClass();
        if ((rc = emitLine(LineOp::And)) != 0) return rc;
        return pushClass(kClassInteger);
    }
    return 0;
}

// ---- level 3: comparisons ----------------------------------------------------------------------------------

std::int32_t StatementCompiler::acceptComparison(LevelRun& run, Operand& o) {
    Comparison op = static_cast<Comparison>(run.op);
    bool swapped;
    std::int32_t rc = takePendingOperand(
        run, o,
        [&](ValueRecord& constant) {
            const std::int32_t compared = valueCompare(&run.constant, &constant, compareOperation(op));
            // The comparison writes only the low four bytes: the truth value is a whole integer.
            if (compared == 0) run.constant = integerRecord(recordInt(&run.constant));
            return compared;
        },
        swapped);
    if (rc != 0) return rc;
    if (swapped) {
        // The pending constant came after the code: the operator that keeps the result.
        op = mirrored(op);
        run.op = static_cast<std::int32_t>(op);
    }
    if (run.waiting != 0) {
        const std::int32_t right = popClass();
        const std::int32_t left = popClass();
        const bool integer = left == kClassInteger && right == kClassInteger;
        if (!integer && !sameKind(left, right)) return ErrTypeMismatch;
        if (!integer && isOrdering(op) && left == kClassNone) return ErrInvalidValueType;
        if ((rc = emitLine(compareLine(op, integer))) != 0) return rc;
        if ((rc = pushClass(kClassInteger)) != 0) return rc;
        run.waiting = 0;
    }
    return 0;
}

// "=", "<>", "<=", "<", ">=" or ">": the last two of one character need a token after them.
std::int32_t StatementCompiler::takeComparison(LevelRun& run) {
    const LexToken& t = token(m_current);
    Comparison op;
    if (t.text[0] == u'=') {
        op = Comparison::Equal;
        ++m_current;
    } else {
        const bool less = t.text[0] == u'<';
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
    }
    run.op = static_cast<std::int32_t>(op);
    run.waiting = 1;
    return 0;
}

// ---- level 4: + and - ----------------------------------------------------------------------------------

// The run's constant is the sum of its constant operands.
std::int32_t StatementCompiler::acceptSum(LevelRun& run, Operand& o) {
    std::int32_t rc;
    char16_t waiting = static_cast<char16_t>(run.waiting);
    if (waiting != 0 && o.negate) {
        waiting = waiting == u'+' ? u'-' : u'+';
        o.negate = false;
    }
    if (o.isConstant()) {
        if (waiting == u'-' || o.negate) {
            if ((rc = valueNegate(&o.constant)) != 0) return rc;
        }
        if ((rc = valueArithmetic(&run.constant, &o.constant, OpAdd)) != 0) return rc;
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
    run.waiting = 0;
    return 0;
}

std::int32_t StatementCompiler::finishSum(LevelRun& run, Operand& out) {
    const ValueRecord& accumulator = run.constant;
    out = Operand{};
    if (typeStackDepth() == run.start) {
        out.constant = accumulator;
        return 0;
    }
    if (typeStackDepth() != run.start + 1) return ErrSyntax;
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

// The run's constant is the multiplier.
std::int32_t StatementCompiler::acceptProduct(LevelRun& run, Operand& o) {
    std::int32_t rc;
    run.negate = run.negate != o.negate;
    if (o.isConstant()) {
        if (run.waiting == u'/') {
            if (isZero(o.constant)) return ErrDivisionByZero;
            if ((rc = valueArithmetic(&run.divisor, &o.constant, OpMul)) != 0) return rc;
        } else {
            if ((rc = valueArithmetic(&run.constant, &o.constant, OpMul)) != 0) return rc;
        }
    } else if (typeStackDepth() == run.start + 2) {
        const std::int32_t right = popClass();
        const std::int32_t left = popClass();
        LineOp line;
        std::int32_t result;
        if (left == kClassInteger && right == kClassInteger) {
            line = run.waiting == u'/' ? LineOp::IntDiv : LineOp::IntMul;
            result = kClassInteger;
        } else if (isNumericClass(left) && isNumericClass(right)) {
            line = run.waiting == u'/' ? LineOp::Div : LineOp::Mul;
            result = widerClass(left, right);
        } else {
            return ErrTypeMismatch;
        }
        if ((rc = emitLine(line)) != 0) return rc;
        if ((rc = pushClass(result)) != 0) return rc;
    } else if (run.waiting == u'/') {
        // The constants before the first code value are the dividend.
        const std::int32_t pushed = emitPushConstant(run.constant, false);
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
        run.constant = integerRecord(1);
    }
    run.waiting = 0;
    return 0;
}

std::int32_t StatementCompiler::takeProductOperator(LevelRun& run, std::int32_t wantedType) {
    run.waiting = token(m_current).text[0];
    ++m_current;
    if (run.waiting != u'/' || run.slashSeen) return 0;
    run.slashSeen = true;
    std::int32_t rc;
    // The first division adapts to the wanted type, so that it does not divide as integers.
    if (typeStackDepth() == run.start) {
        if ((wantedType == VtCurrency || wantedType == VtFloat || wantedType == VtDouble) &&
            recordType(&run.constant) < wantedType) {
            if ((rc = changeType(&run.constant, wantedType)) != 0) return rc;
        }
        return 0;
    }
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
    return 0;
}

std::int32_t StatementCompiler::finishProduct(LevelRun& run, Operand& out) {
    ValueRecord& multiplier = run.constant;
    ValueRecord& divisor = run.divisor;
    bool negate = run.negate;
    out = Operand{};
    if (typeStackDepth() == run.start) {
        std::int32_t rc = valueArithmetic(&multiplier, &divisor, OpDiv);
        if (rc != 0) return rc;
        out.constant = multiplier;
        out.negate = negate;
        return 0;
    }
    if (typeStackDepth() != run.start + 1) return ErrSyntax;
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
