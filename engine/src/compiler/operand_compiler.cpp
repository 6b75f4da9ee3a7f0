// The highest precedence level: unary signs, operands, address and pointer forms, parentheses and calls.
#include <cstddef>
#include <cstring>

#include "compiler/constant_format.h"
#include "compiler/statement_compiler.h"
#include "core/engine_string.h"
#include "core/value.h"

namespace orvitex {

namespace {

// The ids of the engine's DLL-call functions, by calling convention.
constexpr std::uint32_t kCallDllStdcall = 0x40000002u;
// Chosen by compileCall when the label's convention is anything but 0; convention 0 takes the
// stdcall id.
constexpr std::uint32_t kCallDllCdecl = 0x40000003u;

// The "!callrt" operand with the argument count in the high 32 bits and the function id in the low 32.
std::int64_t callRuntimeOperand(std::int64_t count, std::uint32_t id) {
    // The count is shifted as unsigned, so a count of 3 with id 0x40000002 gives
    // 0x0000000340000002.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(count) << 32) + id);
}

// The type a DLL argument is converted to ("!ctype"), or 0 for none.
std::int32_t conversionTo(std::int32_t type) {
    // The class of the full type decides; any class other than these four gives 0, and
    // compileArguments then emits no conversion line.
    switch (typeClassOf(type)) {
    case kClassInteger: return VtInteger;
    case kClassCurrency: return VtCurrency;
    case kClassFloat: return VtFloat;
    case kClassDouble: return VtDouble;
    default: return 0;
    }
}

// The argument types of a registered descriptor (packed: read without alignment).
// A run-time function's argument types, copied out of its descriptor: in place for the usual few, on the
// heap for more.
class DescriptorTypes {
public:
    // The descriptor is packed, so both fields are read with memcpy rather than through the
    // struct. Up to 16 types are kept in m_few; more go to m_many, and m_data points at whichever
    // holds them.
    explicit DescriptorTypes(const RuntimeFunctionDescriptor* d) {
        std::int32_t count;
        std::memcpy(&count, reinterpret_cast<const char*>(d) + offsetof(RuntimeFunctionDescriptor, argumentCount),
                    sizeof count);
        // A negative count copies no types; compileArguments takes count < 0 as any number of
        // arguments, with no types read.
        const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
        if (n > std::size(m_few)) m_many.resize(n);
        m_data = n > std::size(m_few) ? m_many.data() : m_few;
        if (n > 0) {
            std::memcpy(m_data, reinterpret_cast<const char*>(d) + offsetof(RuntimeFunctionDescriptor, argumentTypes),
                        n * sizeof(std::uint16_t));
        }
    }
    // Copying is deleted because m_data may point into this object's own m_few; a copy would keep
    // pointing at the source's array.
    DescriptorTypes(const DescriptorTypes&) = delete;
    DescriptorTypes& operator=(const DescriptorTypes&) = delete;
    const std::uint16_t* data() const { return m_data; }

private:
    std::uint16_t m_few[16];
    std::vector<std::uint16_t> m_many;
    std::uint16_t* m_data = m_few;
};

// Drops the last two characters, the "_v" the lexer appends to a variable's text: "count_v" gives
// "count". Text shorter than two characters is returned unchanged.
std::u16string_view withoutVariableSuffix(std::u16string_view text) {
    return text.size() >= 2 ? text.substr(0, text.size() - 2) : text;
}

}  // namespace

// Leading signs are consumed first, each "-" toggling negate, so "- - x" ends with negate false. A
// number is not pushed: it is left in out.constant for the caller to fold or push.
std::int32_t StatementCompiler::compilePrimary(Operand& out, std::int32_t wantedType) {
    out = Operand{};
    std::int32_t signs = 0;
    for (const LexToken* t = current(); t != nullptr && (t->isOperator(u'+') || t->isOperator(u'-'));
         t = current()) {
        if (t->isOperator(u'-')) out.negate = !out.negate;
        ++signs;
        ++m_current;
    }
    const LexToken* t = current();
    if (t == nullptr) return ErrSyntax;

    std::int32_t rc = 0;
    // Each of these prefix forms consumes the prefix and its name in compilePrefixed.
    if (t->isOperator(u'*') || t->isOperator(u'@') || t->isOperator(u'?')) {
        rc = compilePrefixed();
    } else {
        switch (t->kind) {
        case TokenKind::String: {
            const std::u16string text = joinStringLiterals();
            ++m_current;
            rc = emitPushString(text);
            if (rc == 0) rc = pushClass(kClassString);
            break;
        }
        case TokenKind::Variable: {
            // A variable the tables do not hold is still pushed by its text, with class
            // kClassNone.
            const std::int32_t typeClass = t->variable ? typeClassOf(t->variable->type) : kClassNone;
            rc = emitLine(LineOp::PushVar, t->text, t->variable);
            if (rc == 0) rc = pushClass(typeClass);
            ++m_current;
            break;
        }
        case TokenKind::Number:
            out.constant = t->number;
            ++m_current;
            break;
        case TokenKind::RuntimeCall:
        case TokenKind::ScriptCall:
            rc = compileCall();
            break;
        case TokenKind::Operator: {
            // A parenthesised expression is refused where a string is wanted, and where "(" is the
            // last token of the line.
            if (!t->isOperator(u'(') || wantedType == VtString || m_current + 1 >= m_tokenCount) return ErrSyntax;
            ++m_current;
            Operand inner;
            rc = compileSubExpression(inner, wantedType);
            if (rc != 0) return rc;
            const LexToken* close = current();
            if (close == nullptr || !close->isOperator(u')')) return ErrSyntax;
            ++m_current;
            // The inner operand's sign combines with the outer one: "-(-3)" ends with negate false
            // and the constant 3.
            out.constant = inner.constant;
            out.negate = out.negate != inner.negate;
            break;
        }
        default:
            return ErrSyntax;
        }
    }
    if (rc != 0) return rc;
    // Signs before a pushed value need a numeric class on top of the class stack; a constant
    // passes whatever its sign count.
    if (signs > 0 && !out.isConstant() && !isNumericClass(topClass())) return ErrWrongKind;
    return 0;
}

// "*v", "@@v", "@v", "@f()" and "?name": rewrites the kind of the token after the prefix and pushes.
std::int32_t StatementCompiler::compilePrefixed() {
    // The next token is the name, except after "@@", where at moves past the second "@".
    const LexToken& prefix = token(m_current);
    const std::int32_t next = m_current + 1;
    const auto isVariableAt = [this](std::int32_t k) {
        return k < m_tokenCount && token(k).kind == TokenKind::Variable;
    };
    std::int32_t at = next;
    if (prefix.isOperator(u'*')) {
        if (!isVariableAt(next)) return ErrSyntax;
        token(next).kind = TokenKind::Dereference;
    } else if (prefix.isOperator(u'?')) {
        if (!isVariableAt(next)) return ErrSyntax;
        LexToken& name = token(next);
        name.kind = TokenKind::LabelAddress;
        std::u16string label(withoutVariableSuffix(name.text));
        label += u"_l";
        name.text = keepLineText(label);
    } else if (next < m_tokenCount && token(next).isOperator(u'@')) {
        at = next + 1;
        if (!isVariableAt(at)) return ErrSyntax;
        LexToken& name = token(at);
        if (!name.variable) return ErrUnknownVariable;
        const std::int32_t type = name.variable->type;
        // Strings and variants read their own characters; a string pointer, or the type with
        // VtVariant in the high byte and VtInteger in the low, reads through the pointer as well.
        if (type == VtString || type == VtVariant) {
            name.kind = TokenKind::StringChars;
        } else if (type == VtStringPtr || type == (VtVariant << 8 | VtInteger)) {
            name.kind = TokenKind::PointedChars;
        } else {
            return ErrWrongKind;
        }
    } else if (isVariableAt(next)) {
        token(next).kind = TokenKind::VariableAddress;
    } else if (next + 2 < m_tokenCount && token(next).kind == TokenKind::ScriptCall &&
               token(next + 1).isOperator(u'(') && token(next + 2).isOperator(u')')) {
        token(next).kind = TokenKind::FunctionAddress;
    } else {
        return ErrSyntax;
    }

    const LexToken& name = token(at);
    m_current = at + 1;
    std::int32_t rc = 0;
    // Every form pushes an address, of integer class, except a dereference, which takes the class
    // of the pointee type held in the high byte.
    std::int32_t typeClass = kClassInteger;
    switch (name.kind) {
    case TokenKind::LabelAddress:
        rc = emitLine(LineOp::PushLabel, name.text);
        break;
    case TokenKind::FunctionAddress:
        rc = emitLine(LineOp::PushLabel, name.text);
        m_current += 2;
        break;
    case TokenKind::VariableAddress:
        rc = emitLine(LineOp::PushAddress, name.text);
        break;
    case TokenKind::StringChars:
        rc = emitLine(LineOp::CopyVarToIdx, name.text);
        if (rc == 0) rc = emitLine(LineOp::PushIdx);
        break;
    case TokenKind::PointedChars:
        rc = emitLine(LineOp::CopyVarToIdx, name.text);
        if (rc == 0) rc = emitLine(LineOp::LoadIdxIndirect);
        if (rc == 0) rc = emitLine(LineOp::PushIdx);
        break;
    default:  // Dereference
        typeClass = name.variable ? typeClassOf(name.variable->type >> 8) : kClassNone;
        rc = emitLine(LineOp::PushThrough, name.text);
        break;
    }
    return rc != 0 ? rc : pushClass(typeClass);
}

// A call of a run-time, script or DLL function at the current token; leaves the result on the stack.
std::int32_t StatementCompiler::compileCall() {
    const LexToken& callee = token(m_current);
    const std::u16string_view name = callee.text;
    std::int32_t resultType;
    std::int32_t count;
    const std::uint16_t* types;
    const RuntimeFunctionDescriptor* runtime = nullptr;
    // The callee's token stays as it is while the arguments compile: the lexer alone sets a label.
    const LabelInfo* label = nullptr;
    std::optional<DescriptorTypes> runtimeTypes;
    if (callee.kind == TokenKind::RuntimeCall) {
        runtime = callee.runtime;
        resultType = runtime->resultType;
        count = runtime->argumentCount;
        types = runtimeTypes.emplace(runtime).data();
    } else {
        if (!callee.label || !callee.label->isFunction) return ErrUnknownFunction;
        label = callee.label;
        resultType = label->resultType;
        count = label->argumentCount;
        types = label->argumentTypes.data();
        // A label listing fewer types than its count is refused, so types[k] in compileArguments
        // stays within the list.
        if (label->argumentTypes.size() < static_cast<std::size_t>(count > 0 ? count : 0)) return ErrUnknownFunction;
    }
    const bool dll = label && label->isDll();
    std::int32_t rc;
    // A DLL call pushes the library and exported names before the arguments, which is why its
    // operand counts count + 2.
    if (dll) {
        if ((rc = emitPushString(label->dllName)) != 0) return rc;
        if ((rc = emitPushString(label->exportedName)) != 0) return rc;
    }
    // Skips the name and its "(": the lexer made this token a call only when "(" came next.
    m_current += 2;
    if (current() == nullptr) return ErrSyntax;

    std::int32_t given = 0;
    if ((rc = compileArguments(count, types, dll, given)) != 0) return rc;

    // The result's class is pushed after the arguments have popped theirs, leaving one class for
    // the value PushEax pushes.
    if ((rc = pushClass(typeClassOf(resultType))) != 0) return rc;
    if (label && !dll) {
        rc = emitCall(name, label->entry);
    } else if (dll) {
        rc = emitLine(LineOp::CallRtNumber,
                      callRuntimeOperand(count + 2, label->convention == 0 ? kCallDllStdcall : kCallDllCdecl));
    } else if (count < 0) {
        rc = emitLine(LineOp::CallRtNumber, callRuntimeOperand(given, runtime->id));
    } else {
        rc = emitCallRuntime(name, runtime->id);
    }
    if (rc != 0) return rc;
    return emitLine(LineOp::PushEax);
}

// The arguments after "(" up to and including the closing ")". given receives the number compiled.
std::int32_t StatementCompiler::compileArguments(std::int32_t count, const std::uint16_t* types, bool dll,
                                                 std::int32_t& given) {
    std::int32_t rc;
    // With no parameters, anything other than ")" counts as too many arguments.
    if (count == 0) {
        if (!current()->isOperator(u')')) return tooManyArguments();
        ++m_current;
        return 0;
    }
    if (count < 0) {
        if (current()->isOperator(u')')) {
            ++m_current;
            return 0;
        }
        for (;;) {
            Operand argument;
            if ((rc = compileSubExpression(argument, VtEmpty)) != 0) return rc;
            // compilePrimary leaves constants unpushed, so a constant argument is pushed here; its
            // class is then popped and not checked.
            if (argument.isConstant() && (rc = pushConstantOperand(argument.constant)) != 0) return rc;
            popClass();
            ++given;
            const LexToken* t = current();
            if (t != nullptr && t->isOperator(u',')) {
                ++m_current;
                continue;
            }
            if (t != nullptr && t->isOperator(u')')) {
                ++m_current;
                return 0;
            }
            return ErrSyntax;
        }
    }
    // A ")" straight after "(" when arguments are required is a wrong count, not a syntax error.
    if (current()->isOperator(u')')) return ErrArgumentCount;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t type = types[k];
        Operand argument;
        // The low byte of the parameter type is the wanted type passed down; the class check below
        // uses the full type.
        if ((rc = compileSubExpression(argument, type & 0xFF)) != 0) return rc;
        if (argument.isConstant() && (rc = pushConstantOperand(argument.constant)) != 0) return rc;
        const std::int32_t typeClass = popClass();
        const std::int32_t wanted = typeClassOf(type);
        if (!sameKind(typeClass, wanted)) return ErrWrongKind;
        // For a DLL, an argument of the same kind but a different class gets a "!ctype" line
        // converting it to the parameter's class.
        if (dll && typeClass != wanted) {
            const std::int32_t conversion = conversionTo(type);
            if (conversion != 0 && (rc = emitLine(LineOp::CType, conversion)) != 0) return rc;
        }
        ++given;
        const LexToken* t = current();
        if (t == nullptr) return ErrSyntax;
        if (k + 1 < count) {
            if (t->isOperator(u',')) {
                ++m_current;
                continue;
            }
            // A ")" before all count arguments have been given is reported as a wrong argument
            // count.
            return t->isOperator(u')') ? ErrArgumentCount : ErrSyntax;
        }
        if (t->isOperator(u')')) {
            ++m_current;
            return 0;
        }
        // A "," after the last expected argument means extras follow; tooManyArguments decides
        // whether the call still closes.
        return t->isOperator(u',') ? tooManyArguments() : ErrSyntax;
    }
    return 0;
}

// Too many arguments: the call is still well formed when its closing ")" can be found.
std::int32_t StatementCompiler::tooManyArguments() {
    // Scans forward from the current token without moving it, counting nested parentheses: in
    // "f(1, g(2), 3)" the ")" of g only closes its own "(", and the final ")" at depth 0 yields
    // ErrArgumentCount. Reaching the line's end without it yields ErrSyntax.
    std::int32_t depth = 0;
    for (std::int32_t k = m_current; k < m_tokenCount; ++k) {
        const LexToken& t = token(k);
        if (t.isOperator(u'(')) {
            ++depth;
        } else if (t.isOperator(u')')) {
            if (depth == 0) return ErrArgumentCount;
            --depth;
        }
    }
    return ErrSyntax;
}

}  // namespace orvitex
