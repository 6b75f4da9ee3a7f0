// Promotion, arithmetic, comparison, truth, logic and negation of value records, and currency arithmetic.
#include <cstring>
#include <limits>

#include "core/engine_string.h"
#include "core/value.h"

namespace orvitex {
namespace {

// Unsigned arithmetic wraps modulo 2^32 where signed overflow would be undefined:
// wrapAdd(INT32_MAX, 1) gives INT32_MIN.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int64_t wrapAdd64(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrapSub64(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
// Keeps the low 64 bits of a 128-bit result, so a quotient beyond the int64 range wraps.
std::int64_t low64(__int128 v) { return static_cast<std::int64_t>(static_cast<unsigned __int128>(v)); }

// An unknown operation compares false. For floating values a NaN makes every operation false
// except OpNotEqual.
template <typename T>
bool compareBy(T a, T b, std::int32_t operation) {
    switch (operation) {
        case OpEqual: return a == b;
        case OpLess: return a < b;
        case OpLessEqual: return a <= b;
        case OpGreaterEqual: return a >= b;
        case OpGreater: return a > b;
        case OpNotEqual: return a != b;
        default: return false;
    }
}

// Every code other than 90-93 is taken as OpDivR, the reversed division b / a; valueArithmetic has
// already limited the code to 90-94.
long double floatingOp(long double a, long double b, std::int32_t operation) {
    switch (operation) {
        case OpAdd: return a + b;
        case OpSub: return a - b;
        case OpMul: return a * b;
        case OpDiv: return a / b;
        default: return b / a;
    }
}

}  // namespace

// Division truncates toward zero: -7 / 2 gives -3.
std::int32_t int32Divide(std::int32_t a, std::int32_t b) {
    if (b == -1) return wrapSub(0, a);  // INT_MIN / -1 wraps to INT_MIN instead of trapping
    return a / b;
}

// The sign follows the dividend (-7 % 2 is -1); a divisor of -1 gives 0, which also covers INT_MIN
// % -1.
std::int32_t int32Remainder(std::int32_t a, std::int32_t b) {
    if (b == -1) return 0;
    return a % b;
}

// Both amounts carry the 10000 scale, so their product carries it twice and one division removes
// it: 2.5 x 1.5 is 25000 x 15000 = 375000000, / 10000 = 37500, that is 3.75. The quotient
// truncates toward zero.
std::int64_t currencyMultiply(std::int64_t a, std::int64_t b) {
    return low64(static_cast<__int128>(a) * b / kCurrencyScale);
}

// The dividend is scaled once more so the quotient keeps four decimals: 1 / 3 is 10000 x 10000 /
// 30000 = 3333, that is 0.3333.
std::int64_t currencyDivide(std::int64_t a, std::int64_t b) {
    if (b == 0) return 0;
    return low64(static_cast<__int128>(a) * kCurrencyScale / b);
}

// Equal types change nothing: integer kinds report VtInteger, and currency, float and double
// report themselves. Otherwise the first of double, float and currency that is present wins and
// only the other operand is converted, so currency with double converts the currency. Two
// different integer kinds stay as they are and are read as int32.
std::int32_t promoteOperands(ValueRecord* first, ValueRecord* second) {
    const std::int32_t a = recordType(first);
    const std::int32_t b = recordType(second);
    if (a == VtString || b == VtString) return ErrTypeMismatch;
    if (a == b) {
        if (isIntegerKind(a)) return VtInteger;
        if (a == VtCurrency || a == VtFloat || a == VtDouble) return a;
        return ErrTypeMismatch;
    }
    for (std::int32_t cls : {VtDouble, VtFloat, VtCurrency}) {
        if (a == cls || b == cls) {
            // The conversion's own result is ignored: an empty operand counts as zero.
            (void)changeType(a == cls ? second : first, cls);
            return cls;
        }
    }
    if (isIntegerKind(a) && isIntegerKind(b)) return VtInteger;
    return ErrTypeMismatch;
}

std::int32_t valueArithmetic(ValueRecord* first, ValueRecord* second, std::int32_t operation) {
    if (operation < OpAdd || operation > OpDivR) return ErrInvalidArgument;
    // Kept to undo the promotion when the division fails: both operands are then unchanged.
    ValueRecord savedFirst, savedSecond;
    std::memcpy(&savedFirst, first, sizeof savedFirst);
    std::memcpy(&savedSecond, second, sizeof savedSecond);
    const std::int32_t cls = promoteOperands(first, second);
    if (cls < 0) return cls;
    auto divisionByZero = [&] {
        std::memcpy(first, &savedFirst, sizeof savedFirst);
        std::memcpy(second, &savedSecond, sizeof savedSecond);
        return static_cast<std::int32_t>(ErrDivisionByZero);
    };
    const bool divides = operation == OpDiv || operation == OpDivR;

    if (cls == VtInteger) {
        const std::int32_t x = recordInt(first), y = recordInt(second);
        std::int32_t r;
        switch (operation) {
            case OpAdd: r = wrapAdd(x, y); break;
            case OpSub: r = wrapSub(x, y); break;
            case OpMul: r = wrapMul(x, y); break;
            case OpDiv:
                if (y == 0) return divisionByZero();
                r = int32Divide(x, y);
                break;
            // OpDivR divides the second operand by the first, so the first must be non-zero.
            default:
                if (x == 0) return divisionByZero();
                r = int32Divide(y, x);
                break;
        }
        setRecordInt(first, r);  // the first operand keeps its own integer kind
        return 0;
    }
    if (cls == VtCurrency) {
        // Addition and subtraction wrap in 64 bits; multiplication and division go through the
        // 128-bit helpers.
        const std::int64_t x = recordInt64(first), y = recordInt64(second);
        std::int64_t r;
        switch (operation) {
            case OpAdd: r = wrapAdd64(x, y); break;
            case OpSub: r = wrapSub64(x, y); break;
            case OpMul: r = currencyMultiply(x, y); break;
            case OpDiv:
                if (y == 0) return divisionByZero();
                r = currencyDivide(x, y);
                break;
            default:
                if (x == 0) return divisionByZero();
                r = currencyDivide(y, x);
                break;
        }
        setRecordInt64(first, r);
        setRecordType(first, VtCurrency);
        return 0;
    }
    const bool isFloat = cls == VtFloat;
    // Both operands are computed in long double and rounded once when stored back as float or
    // double.
    const long double x = isFloat ? recordFloat(first) : recordDouble(first);
    const long double y = isFloat ? recordFloat(second) : recordDouble(second);
    // A zero divisor, including -0.0, is refused instead of yielding an infinity or NaN, and both
    // operands are restored.
    if (divides && (operation == OpDiv ? y : x) == 0) return divisionByZero();
    const long double r = floatingOp(x, y, operation);
    if (isFloat) {
        setRecordFloat(first, static_cast<float>(r));
    } else {
        setRecordDouble(first, static_cast<double>(r));
    }
    setRecordType(first, cls);
    return 0;
}

std::int32_t valueCompare(ValueRecord* first, ValueRecord* second, std::int32_t operation) {
    // A string operand is refused before anything changes, so its text is neither leaked nor read as a number.
    if (recordType(first) == VtString || recordType(second) == VtString) return ErrTypeMismatch;
    // The converted operand keeps its promoted value afterwards; only first is overwritten, with
    // the 0 or 1.
    const std::int32_t cls = promoteOperands(first, second);
    setRecordType(first, VtInteger);
    if (cls < 0) return cls;
    bool result;
    if (cls == VtInteger) {
        result = compareBy(recordInt(first), recordInt(second), operation);
    } else if (cls == VtCurrency) {
        result = compareBy(recordInt64(first), recordInt64(second), operation);
    } else if (cls == VtFloat) {
        result = compareBy(recordFloat(first), recordFloat(second), operation);
    } else {
        result = compareBy(recordDouble(first), recordDouble(second), operation);
    }
    setRecordInt(first, result ? 1 : 0);
    return 0;
}

// Float truth tests its bits, so -0.0f counts as true, while a double is compared as a number and
// -0.0 counts as false.
std::int32_t valueIsTrue(const ValueRecord* r) {
    const std::int32_t type = recordType(r);
    if (isIntegerKind(type) || type == VtFloat) return recordInt(r) != 0 ? 1 : 0;  // a float by its bits
    if (type == VtCurrency) return recordInt64(r) != 0 ? 1 : 0;
    if (type == VtDouble) return recordDouble(r) != 0.0 ? 1 : 0;
    // A null string, a zero-length one and a pointer outside the arena all count as false.
    if (type == VtString) return sysStringLength(recordEngineString(r)) > 0 ? 1 : 0;
    return 0;
}

// Empty operands are refused before anything changes. valueIsTrue gives only 0 or 1, so the
// bitwise operators act as logical ones.
std::int32_t valueLogic(ValueRecord* first, ValueRecord* second, std::int32_t operation) {
    if (recordType(first) == VtEmpty || recordType(second) == VtEmpty) return ErrInvalidValueType;
    const std::int32_t a = valueIsTrue(first), b = valueIsTrue(second);
    std::int32_t r;
    switch (operation) {
        case OpAnd: r = a & b; break;
        case OpOr: r = a | b; break;
        case OpXor: r = a ^ b; break;
        default: return ErrInvalidArgument;
    }
    // Both records are released, freeing any strings, so second is left empty and first holds the
    // integer result.
    releaseValue(first);
    releaseValue(second);
    setRecordType(first, VtInteger);
    setRecordInt(first, r);
    return 0;
}

// Integer and currency negation wrap, so the most negative value stays itself; other types,
// strings included, are refused unchanged.
std::int32_t valueNegate(ValueRecord* r) {
    const std::int32_t type = recordType(r);
    if (isIntegerKind(type)) {
        setRecordInt(r, wrapSub(0, recordInt(r)));
    } else if (type == VtCurrency) {
        setRecordInt64(r, wrapSub64(0, recordInt64(r)));
    } else if (type == VtFloat) {
        setRecordFloat(r, -recordFloat(r));
    } else if (type == VtDouble) {
        setRecordDouble(r, -recordDouble(r));
    } else {
        return ErrInvalidValueType;
    }
    return 0;
}

}  // namespace orvitex
