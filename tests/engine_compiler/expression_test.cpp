// The expression compiler: listings of expressions over declared variables, folding, classes and errors.
#include <gtest/gtest.h>

#include <cstring>

#include "compiler_fixture.h"
#include "core/global_constants.h"
#include "core/value.h"

namespace orvitex::test {
namespace {

using Lines = std::vector<std::string>;

struct ExpressionCase {
    const char* expression;
    std::int32_t wanted;
    // Compared with the compile result first. The remaining fields are checked only when this is
    // 0.
    std::int32_t result;  // 0 or the error
    // Every line the sink should receive, in order.
    Lines lines;
    // The type class that compileExpression reports through its out-parameter.
    std::int32_t typeClass;
};

class ExpressionTest : public CompilerTest {
protected:
    // Declares variables of each value type, pointer variables, script functions and two library
    // functions with the sink, so the compiler can look up their types. The names u and w are not
    // declared, yet cases below compile them as variable pushes.
    void SetUp() override {
        CompilerTest::SetUp();
        sink.declareGlobal("a", VtInteger);
        sink.declareGlobal("b", VtInteger);
        sink.declareGlobal("c", VtInteger);
        sink.declareGlobal("by", VtByte);
        sink.declareGlobal("cu", VtCurrency);
        sink.declareGlobal("d", VtDouble);
        sink.declareGlobal("fl", VtFloat);
        sink.declareGlobal("s", VtString);
        sink.declareGlobal("t", VtString);
        sink.declareGlobal("p", VtIntegerPtr);
        sink.declareGlobal("dp", VtDoublePtr);
        sink.declareGlobal("sp", VtStringPtr);
        sink.declareFunction("twice", VtInteger, {VtInteger});
        sink.declareFunction("greet", VtString, {VtString});
        sink.declareFunction("peek", VtInteger, {VtIntegerPtr});
        sink.declareFunction("nothing", VtEmpty, {});
        // The library calls below push the library name and the entry name as strings ahead of the
        // arguments.
        sink.declareDll("msgbox", "user32.dll", "MessageBoxW", 0, {VtInteger, VtString, VtString, VtInteger});
        sink.declareDll("cfun", "libm.so", "cfun", 1, {VtDouble, VtIntegerPtr});
    }

    // Compiles the expression as a whole line; the lines reach the sink.
    std::int32_t compile(const std::string& expression, std::int32_t wanted, std::int32_t* typeClass) {
        // Clears the sink so that each case's lines alone are compared.
        sink.lines.clear();
        const std::int32_t rc = lex(expression);
        if (rc != 0) return rc;
        // Starts at the first token, so the whole line is one expression with no end word.
        compiler->setCurrentIndex(0);
        const std::int32_t result = compiler->compileExpression(typeClass, wanted, u"");
        // The statement that compiles an expression flushes a pending negation at its end.
        return result != 0 ? result : compiler->emitListingLine(u"");
    }

    void check(const ExpressionCase& c) {
        SCOPED_TRACE(c.expression);
        // Set to -1 so that a missing write shows up as a mismatch.
        std::int32_t typeClass = -1;
        ASSERT_EQ(compile(c.expression, c.wanted, &typeClass), c.result);
        if (c.result != 0) return;
        EXPECT_EQ(sink.lines, c.lines);
        EXPECT_EQ(typeClass, c.typeClass);
        // Afterwards no type stays on the type stack and no negation is pending, so nothing leaks
        // into the next statement.
        EXPECT_EQ(compiler->typeStackDepth(), 0);
        EXPECT_FALSE(compiler->negationPending());
    }
};

TEST_F(ExpressionTest, FoldingAndIntegerForms) {
    // Constants fold to one push. Integers wrap, so 2147483647 + 1 becomes -2147483648. Division
    // truncates, so 7 / 2 is 3. In 7 / 2 * 3 the factor goes first: 21 / 2 = 10. Wanting a double
    // gives 3.5, which is pushed as currency because it is exact within four decimals. 1 / 3 is
    // not exact, so it becomes a double. 6.0 / 2 comes out as integer 3. A zero divisor fails even
    // when the dividend is a variable.
    const ExpressionCase cases[] = {
        {"2 + 3 * 4", 0, 0, {"!pushint 14"}, kClassInteger},
        {"2147483647 + 1", 0, 0, {"!pushint -2147483648"}, kClassInteger},
        {"7 / 2 * 3", 0, 0, {"!pushint 10"}, kClassInteger},
        {"7 / 2", 0, 0, {"!pushint 3"}, kClassInteger},
        {"7 / 2", VtDouble, 0, {"!pushcur 3.5000"}, kClassCurrency},
        {"6.0 / 2", 0, 0, {"!pushint 3"}, kClassInteger},
        {"2.5", 0, 0, {"!pushcur 2.5000"}, kClassCurrency},
        {"1 / 3", VtDouble, 0, {"!pushreal 0.3333333333333333"}, kClassDouble},
        {"1 - 2 - 3", 0, 0, {"!pushint -4"}, kClassInteger},
        {"-(2 - 5) * -2", 0, 0, {"!pushint -6"}, kClassInteger},
        {"3 and 0", 0, 0, {"!pushint 0"}, kClassInteger},
        {"2 or 5", 0, 0, {"!pushint 1"}, kClassInteger},
        {"1 xor 1 or 0", 0, 0, {"!pushint 0"}, kClassInteger},
        {"2 < 3", 0, 0, {"!pushint 1"}, kClassInteger},
        {"2 <> 2", 0, 0, {"!pushint 0"}, kClassInteger},
        {"1.5 >= 1", 0, 0, {"!pushint 1"}, kClassInteger},
        {"#integer * 2 + #true", 0, 0, {"!pushint 11"}, kClassInteger},
        {"1 / 0", 0, ErrDivisionByZero, {}, 0},
        {"a / (2 - 2)", 0, ErrDivisionByZero, {}, 0},
        {"d / 0.0", 0, ErrDivisionByZero, {}, 0},
        {"#nosuch + 1", 0, ErrUnknownConstant, {}, 0},
    };
    for (const ExpressionCase& c : cases) check(c);
}

// Constant terms are pulled out of the code. Additive ones end in a single "!inc". Currency counts
// in units of 1/10000, so 1 becomes 10000 and -0.25 becomes -2500. In cu + 300000 the constant is
// pushed and added instead, and it scales to 3,000,000,000. 1 - a becomes a, then "!neg", then
// "!inc 1".
TEST_F(ExpressionTest, CodeWithConstantsGathered) {
    // In "a / 2 * 3" the factor is multiplied before the division. "10 / a" divides with its
    // operands reversed. A wanted double or currency converts the dividend first. A zero factor
    // drops the division. Adjacent string literals join into one. s + 0 drops the 0. A number
    // before text gives ErrWrongKind, while text before a number gives ErrTypeMismatch.
    const ExpressionCase cases[] = {
        {"a + 1 + 2", 0, 0, {"!pushvar a_v", "!inc 3"}, kClassInteger},
        {"1 - a", 0, 0, {"!pushvar a_v", "!neg", "!inc 1"}, kClassInteger},
        {"1 - 2 - a", 0, 0, {"!pushvar a_v", "!neg", "!inc -1"}, kClassInteger},
        {"-(-a)", 0, 0, {"!pushvar a_v"}, kClassInteger},
        {"a - 1 + 1", 0, 0, {"!pushvar a_v"}, kClassInteger},
        {"a + 2147483647 + 1", 0, 0, {"!pushvar a_v", "!inc -2147483648"}, kClassInteger},
        {"cu + 1", 0, 0, {"!pushvar cu_v", "!inc 10000"}, kClassCurrency},
        {"cu - 0.25", 0, 0, {"!pushvar cu_v", "!inc -2500"}, kClassCurrency},
        {"cu + 300000", 0, 0, {"!pushvar cu_v", "!pushint 300000", "!add"}, kClassCurrency},
        {"a + 1.5", 0, 0, {"!pushvar a_v", "!pushcur 1.5000", "!add"}, kClassCurrency},
        {"d + 1", 0, 0, {"!pushvar d_v", "!pushint 1", "!add"}, kClassDouble},
        {"a - b", 0, 0, {"!pushvar a_v", "!pushvar b_v", "!int_sub"}, kClassInteger},
        {"a - -b", 0, 0, {"!pushvar a_v", "!pushvar b_v", "!int_add"}, kClassInteger},
        {"by + fl", 0, 0, {"!pushvar by_v", "!pushvar fl_v", "!add"}, kClassFloat},
        {"cu - d", 0, 0, {"!pushvar cu_v", "!pushvar d_v", "!sub"}, kClassDouble},
        {"a * 2 / 4", 0, 0, {"!pushvar a_v", "!pushint 2", "!int_mul", "!pushint 4", "!int_div"}, kClassInteger},
        {"a / 2 * 3", 0, 0, {"!pushvar a_v", "!pushint 3", "!int_mul", "!pushint 2", "!int_div"}, kClassInteger},
        {"10 / a", 0, 0, {"!pushvar a_v", "!pushint 10", "!int_divr"}, kClassInteger},
        {"1.5 / a", 0, 0, {"!pushvar a_v", "!pushcur 1.5000", "!divr"}, kClassCurrency},
        {"a / 3", VtDouble, 0, {"!pushvar a_v", "!ctype double", "!pushint 3", "!div"}, kClassDouble},
        {"a / b", VtCurrency, 0, {"!pushvar a_v", "!ctype currency", "!pushvar b_v", "!div"}, kClassCurrency},
        {"a / b", VtInteger, 0, {"!pushvar a_v", "!pushvar b_v", "!int_div"}, kClassInteger},
        {"2 / a", VtDouble, 0, {"!pushvar a_v", "!pushreal 2.", "!divr"}, kClassDouble},
        {"a / 2", VtFloat, 0, {"!pushvar a_v", "!ctype float", "!pushint 2", "!div"}, kClassFloat},
        // Only the level's first "/" adapts to the wanted type.
        {"a / b / c", VtDouble, 0, {"!pushvar a_v", "!ctype double", "!pushvar b_v", "!div", "!pushvar c_v", "!div"},
         kClassDouble},
        {"10 / 2 / a", 0, 0, {"!pushvar a_v", "!pushint 10", "!int_divr", "!pushint 2", "!int_div"}, kClassInteger},
        // A sign moves onto the divisor when there is no factor; the dividend of "!int_divr" keeps its sign.
        {"-a / 2", 0, 0, {"!pushvar a_v", "!pushint -2", "!int_div"}, kClassInteger},
        {"-2 / a", 0, 0, {"!pushvar a_v", "!pushint 2", "!int_divr", "!neg"}, kClassInteger},
        // A zero factor leaves nothing to divide.
        {"a * 0 / 2", 0, 0, {"!pushvar a_v", "!pushint 0", "!int_mul"}, kClassInteger},
        {"-a * 2", 0, 0, {"!pushvar a_v", "!pushint -2", "!int_mul"}, kClassInteger},
        {"a * b * 0", 0, 0, {"!pushvar a_v", "!pushvar b_v", "!int_mul", "!pushint 0", "!int_mul"}, kClassInteger},
        {"\"a\" + \"b\" + s", 0, 0, {"!pushstr \"ab\"", "!pushvar s_v", "!con"}, kClassString},
        {"s + \"x\" + \"y\" + t", 0, 0, {"!pushvar s_v", "!pushstr \"xy\"", "!con", "!pushvar t_v", "!con"},
         kClassString},
        {"s + 0", 0, 0, {"!pushvar s_v"}, kClassString},
        {"\"x\" + 1", 0, ErrTypeMismatch, {}, 0},
        {"s - t", 0, ErrTypeMismatch, {}, 0},
        {"s + a", 0, ErrTypeMismatch, {}, 0},
        {"-\"x\"", 0, ErrWrongKind, {}, 0},
        {"1 + s", 0, ErrWrongKind, {}, 0},
        {"s * 2", 0, ErrTypeMismatch, {}, 0},
        {"s / t", VtDouble, ErrTypeMismatch, {}, 0},
    };
    for (const ExpressionCase& c : cases) check(c);
}

TEST_F(ExpressionTest, ComparisonsAndLogic) {
    // With the constant written first, the variable is pushed first and the operator is mirrored:
    // 1 < a becomes a > 1, and 2 >= a becomes a <= 2. In "1 < 2 < a", 1 < 2 folds to 1 first. "1 =
    // 1" folds to 1 before "!and". Comparisons give integer class even for currency operands. "u =
    // w" compiles, but "u < w" does not. A quoted "=" is text, not an operator.
    const ExpressionCase cases[] = {
        {"1 < a", 0, 0, {"!pushvar a_v", "!pushint 1", "!int_gt"}, kClassInteger},
        {"2 >= a", 0, 0, {"!pushvar a_v", "!pushint 2", "!int_lte"}, kClassInteger},
        {"3 <> a", 0, 0, {"!pushvar a_v", "!pushint 3", "!int_neq"}, kClassInteger},
        // A folded comparison pushed after the code mirrors the operator that follows it.
        {"1 < 2 < a", 0, 0, {"!pushvar a_v", "!pushint 1", "!int_gt"}, kClassInteger},
        {"2 > a <> 0", 0, 0, {"!pushvar a_v", "!pushint 2", "!int_lt", "!pushint 0", "!int_neq"}, kClassInteger},
        {"1 or a", 0, 0, {"!pushvar a_v", "!pushint 1", "!or"}, kClassInteger},
        {"1 or 2 xor a", 0, 0, {"!pushvar a_v", "!pushint 1", "!xor"}, kClassInteger},
        {"a <= 1.5", 0, 0, {"!pushvar a_v", "!pushcur 1.5000", "!lte"}, kClassInteger},
        {"s < t", 0, 0, {"!pushvar s_v", "!pushvar t_v", "!lt"}, kClassInteger},
        {"\"\" = s", 0, 0, {"!pushstr \"\"", "!pushvar s_v", "!equ"}, kClassInteger},
        {"u = w", 0, 0, {"!pushvar u_v", "!pushvar w_v", "!equ"}, kClassInteger},
        {"a and b or 1", 0, 0, {"!pushvar a_v", "!pushvar b_v", "!and", "!pushint 1", "!or"}, kClassInteger},
        {"1 and a", 0, 0, {"!pushvar a_v", "!pushint 1", "!and"}, kClassInteger},
        {"a xor b", 0, 0, {"!pushvar a_v", "!pushvar b_v", "!xor"}, kClassInteger},
        {"a < b and 1 = 1", 0, 0, {"!pushvar a_v", "!pushvar b_v", "!int_lt", "!pushint 1", "!and"}, kClassInteger},
        {"d", 0, 0, {"!pushvar d_v"}, kClassDouble},
        {"\"x\" = 1", 0, ErrTypeMismatch, {}, 0},
        {"a = s", 0, ErrTypeMismatch, {}, 0},
        {"u < w", 0, ErrInvalidValueType, {}, 0},
        {"a <", 0, ErrSyntax, {}, 0},
        {"a < ", 0, ErrSyntax, {}, 0},
        {"a b", 0, ErrSyntax, {}, 0},
        {"a + if", 0, ErrSyntax, {}, 0},
        {"a +", 0, ErrSyntax, {}, 0},
        {"(a", 0, ErrSyntax, {}, 0},
        {"a)", 0, ErrSyntax, {}, 0},
        {"(", 0, ErrSyntax, {}, 0},
        {"(s)", VtString, ErrSyntax, {}, 0},
        {"(s)", 0, 0, {"!pushvar s_v"}, kClassString},
        {"\":\"", 0, 0, {"!pushstr \":\""}, kClassString},
        {"a \"=\" b", 0, ErrSyntax, {}, 0},
    };
    for (const ExpressionCase& c : cases) check(c);
}

TEST_F(ExpressionTest, AddressAndPointerForms) {
    // "?" names a label, which gets an "_l" suffix. "@" gives a variable's address, or a
    // function's address when there are empty parentheses. "@@" goes through the index register
    // for strings, with one more step for a string pointer. "*" pushes what a pointer points to. A
    // pointer added to a number computes as an integer, and so does an address added to a number.
    const ExpressionCase cases[] = {
        {"?top", 0, 0, {"!pushint ?top_l"}, kClassInteger},
        {"@twice()", 0, 0, {"!pushint ?twice"}, kClassInteger},
        {"@a", 0, 0, {"!pushint @a_v"}, kClassInteger},
        {"@@s", 0, 0, {"!copyvartoidx s_v", "!pushidx"}, kClassInteger},
        {"@@sp", 0, 0, {"!copyvartoidx sp_v", "![idx]idx", "!pushidx"}, kClassInteger},
        {"*dp * 2", 0, 0, {"!push *dp_v", "!pushint 2", "!mul"}, kClassDouble},
        {"*sp + s", 0, 0, {"!push *sp_v", "!pushvar s_v", "!con"}, kClassString},
        // Pointers hold addresses: they compute as integers.
        {"p + 4", 0, 0, {"!pushvar p_v", "!inc 4"}, kClassInteger},
        {"@a + 10", 0, 0, {"!pushint @a_v", "!inc 10"}, kClassInteger},
        {"peek(@a)", 0, 0, {"!pushint @a_v", "!call ?peek", "!pusheax"}, kClassInteger},
        {"peek(p)", 0, 0, {"!pushvar p_v", "!call ?peek", "!pusheax"}, kClassInteger},
        {"@@a", 0, ErrWrongKind, {}, 0},
        {"@@p", 0, ErrWrongKind, {}, 0},
        {"@@zz", 0, ErrUnknownVariable, {}, 0},
        {"@@", 0, ErrSyntax, {}, 0},
        {"@1", 0, ErrSyntax, {}, 0},
        {"@Len(s)", 0, ErrSyntax, {}, 0},
        {"@twice(1)", 0, ErrSyntax, {}, 0},
        {"*1", 0, ErrSyntax, {}, 0},
        {"?", 0, ErrSyntax, {}, 0},
        {"?\"x\"", 0, ErrSyntax, {}, 0},
    };
    for (const ExpressionCase& c : cases) check(c);
}

TEST_F(ExpressionTest, Calls) {
    // Script functions push their arguments, then "!call", then push eax. Run-time functions use
    // "!callrt" with the arguments unconverted. Library calls push the library and entry names,
    // then convert each argument to its declared type where needed: 1.5 becomes an integer, and a
    // becomes a double. Argument counts and kinds are checked. A bare "twice" with no parentheses
    // is a variable push of class none.
    const ExpressionCase cases[] = {
        {"twice(a) + 1", 0, 0, {"!pushvar a_v", "!call ?twice", "!pusheax", "!inc 1"}, kClassInteger},
        {"-twice(2)", 0, 0, {"!pushint 2", "!call ?twice", "!pusheax", "!neg"}, kClassInteger},
        {"greet(\"a\" + s)", 0, 0, {"!pushstr \"a\"", "!pushvar s_v", "!con", "!call ?greet", "!pusheax"},
         kClassString},
        {"nothing()", 0, 0, {"!call ?nothing", "!pusheax"}, kClassNone},
        {"Left(s, 2)", 0, 0, {"!pushvar s_v", "!pushint 2", "!callrt left", "!pusheax"}, kClassString},
        {"Len(Left(s, 1 + a))", 0, 0,
         {"!pushvar s_v", "!pushvar a_v", "!inc 1", "!callrt left", "!pusheax", "!callrt len", "!pusheax"},
         kClassInteger},
        // Run-time functions get no conversions: the handler sees the expression's own type.
        {"Sqr(a)", 0, 0, {"!pushvar a_v", "!callrt sqr", "!pusheax"}, kClassDouble},
        {"Tick()", 0, 0, {"!callrt tick", "!pusheax"}, kClassInteger},
        {"Sum()", 0, 0, {"!callrt 2147487747", "!pusheax"}, kClassDouble},
        {"Sum(1, a, \"x\")", 0, 0,
         {"!pushint 1", "!pushvar a_v", "!pushstr \"x\"", "!callrt 15032389635", "!pusheax"}, kClassDouble},
        {"msgbox(0, s, \"t\", 1.5)", 0, 0,
         {"!pushstr \"user32.dll\"", "!pushstr \"MessageBoxW\"", "!pushint 0", "!pushvar s_v", "!pushstr \"t\"",
          "!pushcur 1.5000", "!ctype integer", "!callrt 26843545602", "!pusheax"},
         kClassInteger},
        {"cfun(a, d)", 0, 0,
         {"!pushstr \"libm.so\"", "!pushstr \"cfun\"", "!pushvar a_v", "!ctype double", "!pushvar d_v",
          "!ctype integer", "!callrt 18253611011", "!pusheax"},
         kClassInteger},
        {"cfun(2.5, @a)", 0, 0,
         {"!pushstr \"libm.so\"", "!pushstr \"cfun\"", "!pushcur 2.5000", "!ctype double", "!pushint @a_v",
          "!callrt 18253611011", "!pusheax"},
         kClassInteger},
        {"Left(s, 2, 3)", 0, ErrArgumentCount, {}, 0},
        {"Left(s)", 0, ErrArgumentCount, {}, 0},
        {"Left()", 0, ErrArgumentCount, {}, 0},
        {"Tick(1)", 0, ErrArgumentCount, {}, 0},
        {"Tick(Len(s), (1))", 0, ErrArgumentCount, {}, 0},
        {"Left(s", 0, ErrSyntax, {}, 0},
        {"Left(", 0, ErrSyntax, {}, 0},
        {"Left(s, 2, (3)", 0, ErrSyntax, {}, 0},
        {"Left(s; 2)", 0, ErrSyntax, {}, 0},
        {"Left(s 2)", 0, ErrSyntax, {}, 0},
        {"Sum(1", 0, ErrSyntax, {}, 0},
        {"Sum(1 2)", 0, ErrSyntax, {}, 0},
        {"Len(5)", 0, ErrWrongKind, {}, 0},
        {"Left(2, s)", 0, ErrWrongKind, {}, 0},
        {"Len((s))", 0, ErrSyntax, {}, 0},
        {"msgbox(s, s, s, 1)", 0, ErrWrongKind, {}, 0},
        {"undeclared(1)", 0, ErrUnknownFunction, {}, 0},
        {"twice", 0, 0, {"!pushvar twice_v"}, kClassNone},
    };
    for (const ExpressionCase& c : cases) check(c);
}

TEST_F(ExpressionTest, EndWordStopsTheExpression) {
    // The tokens are i, =, a, +, 1, to, 10, step, 2, at indexes 0 to 8.
    ASSERT_EQ(lex("i = a + 1 to 10 step 2"), 0);
    compiler->setCurrentIndex(2);
    std::int32_t typeClass = 0;
    ASSERT_EQ(compiler->compileExpression(&typeClass, VtInteger, u"to"), 0);
    EXPECT_EQ(sink.lines, (Lines{"!pushvar a_v", "!inc 1"}));
    // Compilation stops on the end word "to" at index 5 without consuming it. The caller resumes
    // past it.
    EXPECT_EQ(compiler->currentIndex(), 5);
    compiler->setCurrentIndex(6);
    ASSERT_EQ(compiler->compileExpression(&typeClass, VtInteger, u"step"), 0);
    EXPECT_EQ(sink.lines.back(), "!pushint 10");

    compiler->setCurrentIndex(2);
    // Starting at a again, the first stop is "to", which is neither the given end word nor a line
    // end, so both attempts fail.
    EXPECT_EQ(compiler->compileExpression(&typeClass, VtInteger, u"step"), ErrSyntax);
    compiler->setCurrentIndex(2);
    EXPECT_EQ(compiler->compileExpression(&typeClass, VtInteger, u""), ErrSyntax);
}

TEST_F(ExpressionTest, ConstantReferencesResolveBeforeCompiling) {
    ASSERT_EQ(compiler->defineStringConstant(u"#name", u"World", true), 0);
    ASSERT_EQ(compiler->defineNumericConstant(u"#max", VtInteger, 20, true), 0);
    // Constant names match without regard to case, and a space after "#" is allowed. Worked
    // values: 20 / 3 = 6, #max + a gathers into "!inc 20", and #variant + #string = 10 + 9 = 19.
    const ExpressionCase cases[] = {
        // A text constant joins with the literals around it.
        {"\"Hello \" + #Name + \"!\"", 0, 0, {"!pushstr \"Hello World!\""}, kClassString},
        {"# max / 3", 0, 0, {"!pushint 6"}, kClassInteger},
        {"#max + a", 0, 0, {"!pushvar a_v", "!inc 20"}, kClassInteger},
        {"#variant + #string", 0, 0, {"!pushint 19"}, kClassInteger},
    };
    for (const ExpressionCase& c : cases) check(c);
}

// A folded comparison or logic operation is the integer 0 or 1 in all eight value bytes, whatever its
// operands were: a constant defined from it equals one defined as that number.
TEST_F(ExpressionTest, FoldedTruthValuesAreWholeIntegers) {
    const struct {
        const char* expression;
        std::int64_t value;
    } cases[] = {
        {"2.12345 > 1", 1}, {"0.5 <= 0.25", 0}, {"1.5 = 1.5", 1}, {"2.12345 <> 2", 1},
        {"1.5 < 2 = 1", 1}, {"2.12345 and 1.5", 1}, {"0.5 xor 2.12345", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        ASSERT_EQ(lex(c.expression), 0);
        compiler->setCurrentIndex(0);
        compiler->clearTypeStack();
        // compileSubExpression leaves a folded result in the operand's constant field instead of
        // emitting code.
        Operand result;
        ASSERT_EQ(compiler->compileSubExpression(result, VtEmpty), 0);
        ASSERT_EQ(recordType(&result.constant), VtInteger);
        std::int64_t bytes = 0;
        // Reads all eight value bytes, so any stray bits left from a currency or double operand
        // would show.
        std::memcpy(&bytes, result.constant.value, sizeof bytes);
        EXPECT_EQ(bytes, c.value);
        // Gives each case its own key, #t0, #t1 and so on, built from the case's index.
        const std::u16string key = u"#t" + utf8ToUtf16(std::to_string(&c - cases));
        ASSERT_EQ(compiler->defineNumericConstant(key, VtInteger, bytes, true), 0);
        // A redefinition is accepted only with an equal value, so this proves the folded bytes
        // equal the plain number.
        EXPECT_EQ(compiler->defineNumericConstant(key, VtInteger, c.value, true), 0);
    }
}

TEST_F(ExpressionTest, ConstantExpressionTypeReportsTheWidestKind) {
    ASSERT_EQ(compiler->defineStringConstant(u"#name", u"x", true), 0);
    struct Case {
        const char* tokens;
        std::int32_t result;
        std::int32_t type;
    } cases[] = {
        {"1 + 2", 0, VtInteger},
        {"1 + 2.5", 0, VtDouble},  // currency is reported as double
        {"1 + 2.12345", 0, VtDouble},
        {"\"a\" + #name", 0, VtString},
        {"", 0, 0},
        {"( 1 ) * 3", 0, VtInteger},
        {"1 + y", ErrConstantExpression, 0},
        {"Len(\"a\")", ErrConstantExpression, 0},
        {"1 and 1", ErrConstantExpression, 0},
        {"#nosuch", ErrUnknownConstant, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tokens);
        ASSERT_EQ(lex(c.tokens), 0);
        compiler->setCurrentIndex(0);
        std::int32_t type = -1;
        // Currency is reported as double. An empty expression reports type 0. Parentheses are
        // accepted. A variable, a function call or a logic operator gives ErrConstantExpression.
        ASSERT_EQ(compiler->constantExpressionType(u"", &type), c.result);
        if (c.result == 0) {
            EXPECT_EQ(type, c.type);
        }
    }
}

TEST_F(ExpressionTest, ConstantStringsAreOneStringPush) {
    // The constant is not exported. That does not matter here, because only its text is joined.
    ASSERT_EQ(compiler->defineStringConstant(u"#dir", u"lib/", false), 0);
    struct Case {
        const char* line;
        std::int32_t result;
        const char* text;
    } cases[] = {
        {"Import \"defs.bin\"", 0, "defs.bin"},
        {"IncludeSourceFile #dir + \"x.txt\"", 0, "lib/x.txt"},
        {"Link \"a\" + \"\"", 0, "a"},
        {"Import", ErrSyntax, ""},
        {"Import 5", ErrSyntax, ""},
        {"Import s", ErrSyntax, ""},
        {"Import \"a\" + s", ErrSyntax, ""},
        {"Import (\"a\")", ErrSyntax, ""},
        {"Import #nosuch", ErrUnknownConstant, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        sink.lines.clear();
        ASSERT_EQ(lex(c.line), 0);
        std::u16string text;
        // The expression after the keyword must fold to text. A number, a variable, a text joined
        // with a variable, or parentheses all give ErrSyntax. Success or failure, the capture has
        // ended by the time the call returns.
        ASSERT_EQ(compiler->compileConstantString(text), c.result);
        if (c.result == 0) {
            EXPECT_EQ(utf16ToUtf8(text), c.text);
        }
        EXPECT_TRUE(sink.lines.empty());  // the captured line is never assembled
        EXPECT_FALSE(compiler->capturing());
    }
}

TEST_F(ExpressionTest, TextConstantsWithQuotesReachTheAssemblerWhole) {
    ASSERT_EQ(setGlobalConstant(u"#HostDescription", GlobalConstant{0, 0, u"My \"best\" server"}), 0);
    // Rebuilds the compiler so the new one copies the host constant just set.
    compiler = std::make_unique<StatementCompiler>(sink);
    // Removing it from the host table does not touch the copy in this compiler.
    removeGlobalConstant(u"#hostdescription");
    std::int32_t typeClass = 0;
    ASSERT_EQ(compile("\"[\" + #HostDescription + \"]\"", 0, &typeClass), 0);
    ASSERT_EQ(sink.literals.size(), 1u);
    EXPECT_EQ(sink.literals[0], std::optional<std::string>("[My \"best\" server]"));

    ASSERT_EQ(lex("Import #HostDescription"), 0);
    std::u16string text;
    ASSERT_EQ(compiler->compileConstantString(text), 0);
    EXPECT_EQ(text, u"My \"best\" server");
}

TEST_F(ExpressionTest, DeepNestingWithinOneLineCompiles) {
    // As deep as a line of 1024 tokens allows.
    const std::string expression = std::string(510, '(') + "a" + std::string(510, ')') + "+1";
    std::int32_t typeClass = 0;
    // 510 + 1 + 510 + 2 = 1023 tokens. The parentheses produce no code, so the listing is the same
    // as for a + 1.
    ASSERT_EQ(compile(expression, 0, &typeClass), 0);
    EXPECT_EQ(sink.lines, (Lines{"!pushvar a_v", "!inc 1"}));
}

}  // namespace
}  // namespace orvitex::test
