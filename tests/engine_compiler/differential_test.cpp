// Compiled expressions run on the virtual machine: folding at compile time and computing at run time
// agree, whichever operands are literals and which are variables holding the same values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "asm/compile_state.h"
#include "asm/script_assembler.h"
#include "compiler/assembler_sink.h"
#include "compiler/constant_format.h"
#include "compiler_fixture.h"
#include "core/engine_string.h"
#include "core/global_constants.h"
#include "core/value.h"

namespace orvitex::test {
namespace {

using assembler::CompileState;
using assembler::ScriptAssembler;
using assembler::SourceRecord;

// Gives the type word for a $var declaration. Every type other than integer, currency and double
// falls to "string", and text is among them.
std::u16string typeName(std::int32_t type) {
    switch (type) {
    case VtInteger: return u"integer";
    case VtCurrency: return u"currency";
    case VtDouble: return u"double";
    default: return u"string";
    }
}

// One variable that is declared and filled before the expression runs.
struct Variable {
    std::string name;   // source name; the listing name adds "_v"
    std::string value;  // a number literal, or "s:" and a text
};

// Result of one compile and run; the value is owned (a string is freed on destruction).
struct RunResult {
    // Holds 0 or the compiler's error code. When it is nonzero, the run fields stay as they were
    // initialised.
    std::int32_t compile = 0;
    // Holds the status returned by Execute. It stays 0 when nothing ran.
    std::int32_t run = 0;
    // Filled by Execute with the expression's value, and cleared by the destructor.
    ValueRecord value{};
    RunResult() = default;
    // Copying is deleted because each copy's destructor would clear the same owned value.
    RunResult(const RunResult&) = delete;
    ~RunResult() { Orvitex_VarClear(&value, 0); }

    // Works on a copy, so converting a number to double for printing leaves the stored value and
    // its type untouched.
    std::string describe() const {
        std::ostringstream out;
        out << "compile " << compile << " run " << run << " type " << recordType(&value) << " ";
        ValueRecord copy{};
        Orvitex_VarCopy(&copy, &value, 0);
        if (recordType(&copy) == VtString) {
            out << '"' << utf16ToUtf8(sysStringView(recordString(&copy))) << '"';
        } else {
            changeType(&copy, VtDouble);
            out << recordDouble(&copy);
        }
        Orvitex_VarClear(&copy, 0);
        return out.str();
    }
};

bool sameResult(const RunResult& a, const RunResult& b) {
    // When either side failed to compile or run, the two results match only if both compile codes
    // and both run codes are equal. The values are not compared then.
    if (a.compile != 0 || b.compile != 0 || a.run != 0 || b.run != 0) {
        return a.compile == b.compile && a.run == b.run;
    }
    // Text never matches a number. Text is compared exactly. Numbers are compared as doubles made
    // from copies, so an integer 3 equals a currency 3.
    const bool aText = recordType(&a.value) == VtString;
    if (aText != (recordType(&b.value) == VtString)) return false;
    if (aText) return sysStringView(recordString(&a.value)) == sysStringView(recordString(&b.value));
    ValueRecord x{}, y{};
    Orvitex_VarCopy(&x, &a.value, 0);
    Orvitex_VarCopy(&y, &b.value, 0);
    changeType(&x, VtDouble);
    changeType(&y, VtDouble);
    return recordDouble(&x) == recordDouble(&y);
}

class DifferentialTest : public CompilerTest {
protected:
    // Declares and sets the variables, compiles the expression into eax, and runs the image.
    void compileAndRun(const std::vector<Variable>& variables, const std::string& expression, std::int32_t wanted,
                       RunResult& out) {
        // Builds a fresh assembler state on each call, so each expression gets an image of its
        // own. Seeking past kHeaderSize reserves the header space, which finishImageHeader fills
        // once the code is written.
        CompileState state;
        state.includeList.push_back(std::make_unique<SourceRecord>());
        ASSERT_TRUE(state.code.seek(assembler::kHeaderSize));
        ScriptAssembler assembler(state);
        AssemblerSink assemblerSink(assembler);
        // Unlike the fixture's recording sink, this sink hands every compiled line straight to the
        // assembler.
        StatementCompiler compiler(assemblerSink);

        for (const Variable& v : variables) {
            // The "_v" suffix gives the same name that the compiled expression pushes for the
            // source name.
            const std::u16string name = utf8ToUtf16(v.name) + u"_v";
            // A leading "s:" marks text. Any other value must parse as a literal, and the type of
            // the parsed value picks the declared type. This way the variable holds what the
            // literal would have folded to.
            const bool text = v.value.rfind("s:", 0) == 0;
            ValueRecord number{};
            if (!text) {
                ASSERT_EQ(literalToValue(&number, utf8ToUtf16(v.value).c_str()), 0) << v.value;
            }
            const std::int32_t type = text ? std::int32_t{VtString} : recordType(&number);
            // Each variable is declared, its value is pushed and then popped into it. All of this
            // runs ahead of the expression's own code.
            ASSERT_EQ(assembler.assembleLine(u"$var " + name + u" " + typeName(type), true), 0);
            if (text) {
                // The text goes through the compiler's string push, so quotes and semicolons
                // inside it reach the assembler whole.
                ASSERT_EQ(compiler.emitPushString(utf8ToUtf16(v.value.substr(2))), 0);
            } else {
                std::u16string push;
                // Turns the parsed value into a push line, which is assembled directly.
                formatPushConstant(number, false, push);
                ASSERT_EQ(assembler.assembleLine(push, true), 0) << utf16ToUtf8(push);
            }
            ASSERT_EQ(assembler.assembleLine(u"!popvar " + name, true), 0);
        }

        // Each step runs only if the one before returned 0. On a failure no image is built and the
        // run fields stay unset.
        out.compile = compiler.lexLine(utf8ToUtf16(expression));
        if (out.compile == 0) out.compile = compiler.compileExpression(nullptr, wanted, u"");
        // The empty line flushes a negation that is still deferred at the end of the expression.
        if (out.compile == 0) out.compile = compiler.emitListingLine(u"");
        if (out.compile != 0) return;
        // Pops the expression's value into eax before the return, matching what this helper is
        // described to compile into.
        ASSERT_EQ(assembler.assembleLine(u"!popeax", true), 0);
        ASSERT_EQ(assembler.assembleRet(false), 0);
        ASSERT_EQ(assembler.finishImageHeader(), 0);
        ASSERT_EQ(assembler.writeImageTrailer(), 0);
        // This reference is valid only while state lives, which covers the load just below.
        const std::vector<std::uint8_t>& image = state.code.bytes();

        ExecutionContext* context = Orvitex_NewExecutionContext();
        ASSERT_NE(context, nullptr);
        const ExecutionContextMethods* m = context->methods;
        // Loads the image from memory and runs it with no arguments. Execute writes the result
        // into out.value.
        ASSERT_EQ(m->LoadObjectFromMemory(context, image.data(), static_cast<std::int32_t>(image.size())), 0);
        out.run = m->Execute(context, 0, nullptr, 0, &out.value);
        m->Destroy(context);
    }

    // The shape with {k} replaced by operand k: the literal, or the variable vk when its bit is set.
    static std::string instantiate(const std::string& shape, const std::vector<std::string>& values, unsigned mask) {
        std::string out;
        for (std::size_t i = 0; i < shape.size(); ++i) {
            if (shape[i] == '{') {
                // Only one digit follows "{", so a shape holds at most ten operands. i skips the
                // digit and the closing brace. For example, "{1}" with mask 2 gives "v1", and with
                // mask 0 it gives the literal.
                const std::size_t k = static_cast<std::size_t>(shape[i + 1] - '0');
                const std::string& value = values[k];
                if (mask & (1u << k)) {
                    out += "v" + std::to_string(k);
                } else if (value.rfind("s:", 0) == 0) {
                    out += "\"" + value.substr(2) + "\"";
                } else {
                    out += value;
                }
                i += 2;
            } else {
                out += shape[i];
            }
        }
        return out;
    }
};

// One expression pattern, its operand values, and the wanted type for compileExpression. The
// wanted type is 0 in most cases.
struct Shape {
    const char* shape;
    std::vector<std::string> values;
    std::int32_t wanted;
};

// Values keep every intermediate result exact (dyadic doubles, currency within four decimals, integers
// far from overflow), and no integer "/" shares a term with other factors, so any order gives the same.
TEST_F(DifferentialTest, FoldedAndRunTimeResultsAgree) {
    const Shape shapes[] = {
        {"{0} + {1} * {2}", {"2", "3", "4"}, 0},
        {"{0} - {1} - {2}", {"10", "3", "-4"}, 0},
        {"{0} - ({1} - {2})", {"10", "3", "4"}, 0},
        {"-{0} * {1} + {2}", {"6", "7", "-5"}, 0},
        {"-(-{0}) - -{1}", {"6", "7"}, 0},
        {"{0} * {1} * {2} - {3}", {"2", "-3", "5", "1"}, 0},
        {"{0} / {1}", {"7", "2"}, 0},
        {"{0} / {1}", {"-7", "2"}, 0},
        {"{0} / {1}", {"7", "2"}, VtDouble},
        {"{0} / {1} + {2}", {"9", "4", "1"}, 0},
        {"{0} / ({1} + {2})", {"100", "3", "4"}, 0},
        {"({0} + {1}) / {2}", {"1", "2", "8"}, VtDouble},
        {"{0} + {1} + {2}", {"1.5", "2", "0.25"}, 0},
        {"{0} - {1} * {2}", {"1.5", "0.25", "2"}, 0},
        {"{0} * {1} * {2}", {"1.5", "0.25", "0.5"}, 0},
        {"{0} + {1} - {2}", {"0.03125", "2", "1.5"}, 0},
        {"{0} * {1} + {2}", {"1.015625", "4", "0.03125"}, 0},
        {"{0} / {1}", {"3", "0.5"}, 0},
        {"{0} < {1}", {"1", "2"}, 0},
        {"{0} >= {1}", {"1", "2"}, 0},
        {"{0} <> {1} + {2}", {"5", "2", "3"}, 0},
        {"{0} - 1 < {1}", {"1.5", "0.5"}, 0},
        {"{0} = {1} or {2} > {3}", {"1", "2", "4", "3"}, 0},
        {"{0} and {1} xor {2}", {"3", "0", "1"}, 0},
        {"{0} < {1} and {2}", {"1", "2", "5"}, 0},
        {"{0} + {1} + {2}", {"s:ab", "s:c", "s:"}, 0},
        {"{0} = {1}", {"s:x", "s:x"}, 0},
        {"{0} * 2 / 4 + {1}", {"6", "1"}, 0},
        {"{0} / 2 / 2 * 1 - {1}", {"8", "1"}, 0},
        {"{0} + 2147483647 + 1", {"5"}, 0},
    };
    for (const Shape& s : shapes) {
        // Each operand is either a literal or a variable, which gives 2^n forms. With three
        // operands, masks 1 to 7 are each compared with mask 0, the fully folded form.
        const unsigned combinations = 1u << s.values.size();
        RunResult folded;
        // The all-literal form is the reference, so it must both compile and run before anything
        // is compared with it.
        compileAndRun({}, instantiate(s.shape, s.values, 0), s.wanted, folded);
        ASSERT_EQ(folded.compile, 0) << instantiate(s.shape, s.values, 0);
        ASSERT_EQ(folded.run, 0) << instantiate(s.shape, s.values, 0);
        for (unsigned mask = 1; mask < combinations; ++mask) {
            const std::string expression = instantiate(s.shape, s.values, mask);
            SCOPED_TRACE(expression);
            std::vector<Variable> variables;
            for (std::size_t k = 0; k < s.values.size(); ++k) {
                // Only the operands whose bit is set become variables. They are named v0, v1 and
                // so on, the same names instantiate writes.
                if (mask & (1u << k)) variables.push_back({"v" + std::to_string(k), s.values[k]});
            }
            RunResult computed;
            compileAndRun(variables, expression, s.wanted, computed);
            // On a mismatch, prints both results with their statuses, types and values.
            EXPECT_TRUE(sameResult(folded, computed)) << "folded: " << folded.describe()
                                                      << "\ncomputed: " << computed.describe();
        }
    }
}

// Where constants are gathered, the compiled order differs from the written one.
TEST_F(DifferentialTest, ReorderedCasesArePinned) {
    struct Case {
        const char* expression;
        std::vector<Variable> variables;
        std::int32_t wanted;
        double result;
    } cases[] = {
        {"7 / 2 * 3", {}, 0, 10},                                     // 7 * 3 / 2
        {"a / b * c", {{"a", "7"}, {"b", "2"}, {"c", "3"}}, 0, 9},    // (7 / 2) * 3
        {"a / 2 * 3", {{"a", "7"}}, 0, 10},                           // a * 3 / 2
        {"2 * a / b", {{"a", "7"}, {"b", "2"}}, 0, 6},                // a / b * 2
        {"7 / 2", {}, VtDouble, 3.5},
        {"a / 2", {{"a", "7"}}, VtDouble, 3.5},
        {"a / 2", {{"a", "7"}}, 0, 3},
    };
    // Each result is converted to double before comparing, so an integer 10 equals the listed
    // 10.0. Line two shows how order changes results: with variables, (7 / 2) * 3 = 3 * 3 = 9,
    // while the gathered forms compute 21 / 2 = 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        RunResult run;
        compileAndRun(c.variables, c.expression, c.wanted, run);
        ASSERT_EQ(run.compile, 0);
        ASSERT_EQ(run.run, 0);
        ValueRecord value{};
        Orvitex_VarCopy(&value, &run.value, 0);
        ASSERT_EQ(changeType(&value, VtDouble), 0);
        EXPECT_EQ(recordDouble(&value), c.result);
    }
}

// Dividing by a folded zero fails during compilation. The same division through a variable
// compiles and then fails at run time with the same code.
TEST_F(DifferentialTest, RunTimeErrorsMatchCompileTimeOnes) {
    RunResult folded, computed;
    compileAndRun({}, "7 / (3 - 3)", 0, folded);
    EXPECT_EQ(folded.compile, ErrDivisionByZero);
    compileAndRun({{"a", "3"}}, "7 / (a - 3)", 0, computed);
    EXPECT_EQ(computed.compile, 0);
    EXPECT_EQ(computed.run, ErrDivisionByZero);
}

// The host constant is set before compileAndRun builds its compiler, which copies it. It is
// removed before the first assert, so an early return cannot leave it behind.
TEST_F(DifferentialTest, TextConstantsHoldingQuotesRunIntact) {
    ASSERT_EQ(setGlobalConstant(u"#HostDescription", GlobalConstant{0, 0, u"My \"best\"; server"}), 0);
    RunResult run;
    compileAndRun({{"s", "s:<"}}, "s + #HostDescription + \">\"", 0, run);
    // Removal uses the lower-case key, the same form that lookups use.
    removeGlobalConstant(u"#hostdescription");
    ASSERT_EQ(run.compile, 0);
    ASSERT_EQ(run.run, 0);
    ASSERT_EQ(recordType(&run.value), VtString);
    // The quotes and the semicolon survive from the host table through to the value at run time.
    EXPECT_EQ(sysStringView(recordString(&run.value)), u"<My \"best\"; server>");
}

}  // namespace
}  // namespace orvitex::test
