// The lines the compilers generate reach the assembler decoded; with the test switch they go as text. Both
// ways must give the same image bytes, error code, line, line text and file, and the same listing file:
// for every held program under tests/, one program per compile error, and thousands of generated ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "asm/compile_driver.h"
#include "compile_paths.h"
#include "statements_support.h"

namespace orvitex::statements::testing {
namespace {

using assembler::CompileOutcome;
using assembler::GeneratedLinePath;
using assembler::GeneratedLinePathObserver;

// What the observer saw during the current compile: how many times it was called, and the
// difference text of its last call. An empty difference means the decoded and text ways agreed.
struct Observed {
    int compiles = 0;
    std::string difference;
};
// observe is handed to setGeneratedLinePath as a bare function with no context argument, so its
// findings reach the fixture through this global. compileBothWays resets it before each compile.
Observed g_observed;

// Called by the assembler in Both mode with the outcome and listing of each way. Each call
// overwrites difference, so an earlier mismatch would be lost if it were called twice;
// compileBothWays therefore requires exactly one call.
void observe(const CompileOutcome& decoded, const CompileOutcome& text, const std::string& decodedListing,
             const std::string& textListing) {
    ++g_observed.compiles;
    g_observed.difference = korvane::testing::compilePathsDifference(decoded, text, decodedListing, textListing);
}

// Fixture that puts the assembler into Both mode for each test and puts the previous mode and
// observer back afterwards, so tests outside this fixture see the setting they had.
class CompilePaths : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestRuntime();
        // Reads the current mode and, through the pointer, the current observer, so TearDown can
        // restore both.
        m_savedPath = assembler::generatedLinePath(&m_savedObserver);
        assembler::setGeneratedLinePath(GeneratedLinePath::Both, observe);
    }
    // gtest runs TearDown even after a failed test body, so the mode is restored in every case.
    void TearDown() override { assembler::setGeneratedLinePath(m_savedPath, m_savedObserver); }

    // Compiles the source as a file of the folder (its listing goes there) and checks that both ways agree.
    // Returns the compile's error code.
    int32_t compileBothWays(const std::string& source, int32_t flags, const std::string& what) {
        // Writes to the same main.orv on each call, overwriting the previous program. Compiling
        // from a file gives both outcomes a file name and a listing to compare.
        const std::filesystem::path file = m_folder.write("main.orv", source);
        // A new execution context for each compile, so no declarations or constants carry over
        // between programs.
        Context c(Orvitex_NewExecutionContext());
        // Clears the count and difference so that both checks below refer to this compile only.
        g_observed = Observed{};
        // The API takes UTF-16 paths (the u"" literals elsewhere), hence the u16 conversion. The
        // flags are passed through unchanged.
        const int32_t code = c->methods->CompileFile(c.get(), u16(file.string()).c_str(), flags);
        // Zero calls would mean the Both mode was not in effect, and the comparison never ran.
        EXPECT_EQ(g_observed.compiles, 1) << what;
        // The flags and the full source are printed so that a failing generated program can be
        // reproduced.
        EXPECT_EQ(g_observed.difference, "") << what << " (flags " << flags << ")\n" << source;
        // Returned so callers can also check which error, if any, the compile reported.
        return code;
    }

    const TempFolder& folder() const { return m_folder; }

private:
    // One temporary folder per test. It holds main.orv, its listing, and any includes or objects a
    // test writes.
    TempFolder m_folder;
    GeneratedLinePath m_savedPath = GeneratedLinePath::Decoded;
    GeneratedLinePathObserver m_savedObserver = nullptr;
};

// ---- held programs ----------------------------------------------------------------------------------------

TEST_F(CompilePaths, HeldProgramsCompileAlikeBothWays) {
    // Collects every .orv file below the tests directory, in any subfolder.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KORVANE_TESTS_DIR))
        if (entry.is_regular_file() && entry.path().extension() == ".orv") files.push_back(entry.path());
    // Guards against a wrong or empty directory: with no files found, the loop below would pass
    // without checking anything.
    ASSERT_GE(files.size(), 8u);
    // Each held program is compiled under six flag values. It must succeed (code 0) under every
    // one, as well as agree both ways.
    for (const auto& file : files)
        for (const int32_t flags : {0, 1, 2, 4, 5, 7})
            EXPECT_EQ(compileBothWays(readFile(file), flags, file.string()), 0) << file;
}

// ---- one program per compile error --------------------------------------------------------------------------

struct ErrorCase {
    // The code compileBothWays must return for this source under each flag value tried.
    int32_t code;
    std::string source;  // "<dir>" stands for the test's folder
};

// One small program for each error code. The test checks that the code is reported and that both
// ways agree on it, line, text, file and listing.
TEST_F(CompilePaths, EachCompileErrorIsTheSameBothWays) {
    // An absolute folder path, put straight into the IncludePath and Link sources below.
    const std::string dir = folder().path().string();
    // Included twice by the ErrAlreadyIncluded case. The second IncludeSourceFile is what fails.
    folder().write("inc.orv", "Dim included As Integer\n");
    // An object file with debug information cannot be linked.
    {
        // Made in its own scope, so this context is gone before the cases run. The
        // ErrLinkAfterCode and ErrLinkIncompatible cases link "<folder>/debug", with no extension.
        Context c(Orvitex_NewExecutionContext());
        // ASSERT, because the link cases below would fail for the wrong reason if this object file
        // were missing.
        ASSERT_EQ(c->methods->CompileString(c.get(), u"Dim q As Integer", 4), 0);
        ASSERT_EQ(c->methods->SaveObjectFile(c.get(), u16(dir + "/debug.ovx").c_str()), 0);
    }
    // Full path of the shared test library. The DyLibImportC cases use it for ErrResultType and
    // ErrTooManyParameters.
    const std::string library = std::string(KORVANE_TEST_LIBRARY_DIR) + "/" + KORVANE_TEST_LIBRARY_NAME;
    // Print and "a" make 2 tokens, and each pass adds "+" and "a": 2 + 600 × 2 = 1202 tokens. The
    // ErrTooManyTokens case holds only if the limit lies below that.
    std::string manyTokens = "Print \"a\"";
    for (int i = 0; i < 600; ++i) manyTokens += " + \"a\"";
    const ErrorCase cases[] = {
        {ErrSyntax, "Dim i As Integer\nIf i +\nEndIf"},
        {ErrAlreadyIncluded, "IncludePath \"" + dir + "\"\nIncludeSourceFile \"inc.orv\"\nIncludeSourceFile \"inc.orv\""},
        {ErrVarWithoutNames, "$var"},
        {ErrUnknownType, "Dim a As Foo"},
        {ErrWrongKind, "Dim n As Integer\nn = \"a\""},
        {ErrTypeRedeclared, "Dim a As Integer\nDim a As String"},
        {ErrUnknownVariable, "Note b"},
        {ErrInvalidIdentifier, "$var _1a integer"},
        {ErrAlreadyDefined, "Function f()\nEndFunction\nFunction f()\nEndFunction"},
        {ErrKeywordAsName, "Let To = 1"},
        {ErrUndefinedLabel, "Dim i As Integer\nGoto nowhere\ni = 1"},
        {ErrInvalidValue, "$varstacksize 0"},
        {ErrBadFunctionDeclaration, "Function f(a Integer)"},
        {ErrEndFunctionOutside, "EndFunction"},
        {ErrFunctionOpenAtEnd, "!function f\n!pushint 1\n!pop 1"},
        {ErrNestedFunction, "Function f()\nFunction g()"},
        {ErrReturnKind, "Function f() As Integer\nReturn \"a\"\nEndFunction"},
        {ErrResultType, "DyLibImportC \"" + library + "\"\nCallCount() As String\nEndDyLibImport"},
        {ErrTooManyParameters, "DyLibImportC \"" + library +
                                   "\"\nF(a As Integer, b As Integer, c As Integer, d As Integer, e As Integer, f As Integer, "
                                   "g As Integer, h As Integer, i As Integer, j As Integer, k As Integer)\nEndDyLibImport"},
        {ErrStringExpected, "Print \"open"},
        {ErrLinkAfterCode, "Function f()\nLink \"" + dir + "/debug\"\nEndFunction"},
        {ErrConstantName, "$equate #a b"},
        {ErrUnknownConstant, "Dim x As Integer\nx = #nope + 1"},
        {ErrConstantRedefined, "Define #max = 20\nDefine #max = 21"},
        {ErrConstantExpression, "Dim y As Integer\nDefine #x = y"},
        {ErrLabelTwice, "DeclareFunction f() As Integer\n.f"},
        {ErrDeclarationMismatch, "DeclareFunction f(a As String)\nFunction f(a As Integer)\nEndFunction"},
        {ErrNotPointer, "Dim n As Integer\n*n = 1"},
        {ErrTooManyTokens, manyTokens},
        {ErrFunctionInBlock, "If 1\nFunction f()"},
        {ErrUnmatchedBlockEnd, "Dim i As Integer\nWhile i < 2\nNext"},
        {ErrBlockOpen, "Dim i As Integer\nIf i\ni = 2"},
        {ErrSelectBody, "Dim x As Integer\nSelect x\nx = 1"},
        {ErrCaseAfterDefault, "Dim x As Integer\nSelect x\nDefault\nCase 1\nEndSelect"},
        {ErrBadStep, "Dim i As Integer\nFor i = 1 To 2 Step 0\nNext"},
        {ErrBreakOutside, "Dim i As Integer\ni = 1\nBreak"},
        {ErrBadBreakCount, "While 1\nBreak 2\nWend"},
        {ErrLinkIncompatible, "Link \"" + dir + "/debug\""},
        {ErrUnknownFunction, "Dim n As Integer\nn = undeclared(1)"},
        {ErrArgumentCount, "Dim s As String\ns = Left(\"a\")"},
        {ErrTypeMismatch, "Dim s As String\ns = \"a\" - \"b\""},
        {ErrDivisionByZero, "Dim x As Integer\nx = 1 / 0"},
        {ErrFileNotFound, "IncludeSourceFile \"no-such-file.orv\""},
    };
    // Each error program runs under flags 0, 1 and 5. The label "error <code>" identifies it in
    // the agreement messages.
    for (const ErrorCase& c : cases) {
        for (const int32_t flags : {0, 1, 5}) {
            EXPECT_EQ(compileBothWays(c.source, flags, "error " + std::to_string(c.code)), c.code) << c.source;
        }
    }
}

// ---- errors of the assembler behind a statement's own ------------------------------------------------------

// Lines that a statement could still rewrite are kept until it ends; the others go to the assembler as they
// come. An assembler error on such a line (an undeclared variable, an unknown function) waits: when the
// statement fails later on its own, its error is the one reported, as when every line was kept.
TEST_F(CompilePaths, AStatementsOwnErrorComesBeforeTheAssemblersOnItsEarlierLines) {
    // For "x = y + 1 + \"a\"", y is undeclared, an assembler error on an earlier line, yet the
    // expected code is the statement's own ErrTypeMismatch. The last two cases have no error of
    // their own, so the held ErrUnknownVariable is the one reported.
    const struct {
        const char* what;
        std::string source;
        int32_t code;
    } cases[] = {
        {"assignment not naming its target", "Dim x As Integer\nx = y + 1 + \"a\"\n", ErrTypeMismatch},
        {"assignment of a text call", "Dim x As Integer\nx = Len(q) + 2 + Len(\"a\" - \"b\")\n", ErrWrongKind},
        {"assignment naming its target", "Dim c As Currency\nc = Len(q) + c * 2 + Len(q + 1)\n", ErrWrongKind},
        {"condition", "If y Or z = 1 + \"a\"\nEndIf\n", ErrWrongKind},
        {"call statement", "Note(y, 1 + \"a\")\n", ErrWrongKind},
        {"condition without error of its own", "If y\nEndIf\n", ErrUnknownVariable},
        {"call statement without error of its own", "Note(y, 1)\n", ErrUnknownVariable},
    };
    // Flags 0 and 1 only.
    for (const auto& c : cases)
        for (const int32_t flags : {0, 1})
            EXPECT_EQ(compileBothWays(c.source, flags, c.what), c.code) << c.what;
}

// ---- labels the compiler made, met by a linked object's names -----------------------------------------------

// Made labels are resolved by id; a linked object's exported names are taken as they stand in the file, so a
// crafted one may spell a made label's name ("If_1"), linked before or after the block that makes it, or
// while its branch still waits. Each way must end as the text entry, which keeps made labels by name, ends.
TEST_F(CompilePaths, MadeLabelsMeetLinkedNamesAsTheTextEntryMeetsThem) {
    // Same path that folder().write("made.ovx", ...) overwrites below, so the Link line names the
    // altered file.
    const std::string object = folder().path().string() + "/made.ovx";
    {
        Context c(Orvitex_NewExecutionContext());
        ASSERT_EQ(c->methods->CompileString(c.get(), u"Function Export if_1() As Integer\nReturn 7\nEndFunction", 0), 0);
        ASSERT_EQ(c->methods->SaveObjectFile(c.get(), u16(object).c_str()), 0);
    }
    std::string bytes = readFile(object);
    // Searched together with its terminating zero byte, so the match is the whole name and not the
    // start of a longer one.
    const std::size_t at = bytes.find(std::string("if_1\0", 5));
    ASSERT_NE(at, std::string::npos);
    // Changes "if_1" to "If_1" in the object file, a spelling the compiler itself would not let
    // through.
    bytes[at] = 'I';
    folder().write("made.ovx", bytes);
    const std::string link = "Link \"" + object + "\"\n";
    // In the first three cases the link meets the If block's made label wherever it stands, and
    // ErrAlreadyDefined is expected. The last case makes only While, Repeat and Select labels and
    // must compile.
    const struct {
        const char* what;
        std::string source;
        int32_t code;
    } cases[] = {
        {"linked first", link + "Dim x As Integer\nIf x\nx = 1\nEndIf\n", ErrAlreadyDefined},
        {"linked after the block", "Dim x As Integer\nIf x\nx = 1\nEndIf\n" + link, ErrAlreadyDefined},
        {"linked while its branch waits", "Dim x As Integer\nIf x\n" + link + "x = 1\nEndIf\n", ErrAlreadyDefined},
        {"other names after the link", "Dim x As Integer\nWhile x < 2\nx = x + 1\nWend\n" + link +
                                           "Repeat\nx = x - 1\nUntil x < 1\nSelect x\nCase 1\nx = 2\nDefault\nx = 3\nEndSelect\n",
         0},
    };
    // Flags 0, 1 and 2.
    for (const auto& c : cases)
        for (const int32_t flags : {0, 1, 2})
            EXPECT_EQ(compileBothWays(c.source, flags, c.what), c.code) << c.what;
}

// ---- generated programs -------------------------------------------------------------------------------------

// Random programs over the statements and expressions of the language, valid ones and (after a random
// cut, insertion or deletion) broken ones. Names of integer variables end in "i", of texts in "s", of
// currency and double values in "c" and "d".
class ProgramGenerator {
public:
    // The sequence of programs depends only on the seed, given the same standard library, so a
    // failing seed can be rerun.
    explicit ProgramGenerator(uint32_t seed) : m_rng(seed) {}

    // Builds the program in this order: global Dims and #k, optional raw lines, zero to three
    // helper functions, Main, zero to four top-level statements, then an optional break. The
    // result is joined with mixed line endings.
    std::string program() {
        std::vector<std::string> lines;
        lines.push_back("Dim gi, hi As Integer");
        lines.push_back("Dim bi As Byte");
        lines.push_back("Dim gs, hs As String");
        lines.push_back("Dim gc As Currency");
        lines.push_back("Dim gd As Double");
        lines.push_back("Dim gp As IntegerPtr");
        // #k is an even constant from 0 to 18. intLiteral uses it as one of its choices.
        lines.push_back("Define #k = " + std::to_string(pick(0, 9)) + " * 2");
        // All pools are reset here. Each call therefore starts from the globals declared just
        // above.
        m_ints = {"gi", "hi", "bi"};
        m_texts = {"gs", "hs"};
        m_numbers = {"gc", "gd"};
        m_functions.clear();
        m_placed.clear();
        m_labels = 0;
        // Only one program in five gets lines in the assembler's own "!", "$var" and "." forms.
        if (chance(20)) addRawLines(lines);
        const int functions = pick(0, 3);
        for (int f = 0; f < functions; ++f) function(lines, "f" + std::to_string(f), false);
        // Main comes after every helper function, is exported, and takes one String argument.
        function(lines, "Main", true);
        const int tail = pick(0, 4);
        // Top-level statements start with no loop open, so case 10 never writes a Break there.
        for (int i = 0; i < tail; ++i) statement(lines, 0, 0, "  ");
        // One program in four gets a random change. With flags cycling across seeds, this is the
        // main source of refused compiles that the final check counts.
        if (chance(25)) breakIt(lines);
        std::string text;
        // About 3% of lines end in "\r\n", so both line endings are compared.
        for (const std::string& line : lines) text += line + (chance(3) ? "\r\n" : "\n");
        return text;
    }

private:
    // Record of a finished helper, used by functionOf and call. With two parameters, the first is
    // an Integer and the second a String, as function() writes them.
    struct Function {
        std::string name;
        bool text;  // returns a string, else an integer
        int parameters;
    };

    // Both bounds are inclusive: pick(0, 3) gives 0, 1, 2 or 3. chance(20) is true for 20 of the
    // 100 values from 0 to 99.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool chance(int percent) { return pick(0, 99) < percent; }
    template <typename T>
    const T& oneOf(const std::vector<T>& v) { return v[std::size_t(pick(0, int(v.size()) - 1))]; }

    void addRawLines(std::vector<std::string>& lines) {
        lines.push_back("!pushint " + std::to_string(pick(-5, 5)));
        lines.push_back("!pop 1");
        lines.push_back("$var raw" + std::to_string(pick(0, 9)) + "_v integer");
        lines.push_back(".raw_label" + std::to_string(pick(0, 9)));
    }

    // Three of the six choices (3, 4 and the default) give 0 to 20. The others give a small signed
    // value, #k, or a large number.
    std::string intLiteral() {
        switch (pick(0, 5)) {
        case 0: return std::to_string(pick(-3, 3));
        case 1: return "#k";
        case 2: return std::to_string(pick(100, 100000));
        default: return std::to_string(pick(0, 20));
        }
    }

    std::string intExpr(int depth) {
        // Beyond depth 2, only the leaf choices 0 and 1 remain. Each nested call adds 1 to depth,
        // so the recursion ends.
        const int choice = depth > 2 ? pick(0, 1) : pick(0, 11);
        switch (choice) {
        case 0: return intLiteral();
        case 1: return oneOf(m_ints);
        case 2: return intExpr(depth + 1) + " + " + intExpr(depth + 1);
        case 3: return intExpr(depth + 1) + " - " + intExpr(depth + 1);
        case 4: return intExpr(depth + 1) + " * " + intExpr(depth + 1);
        // The divisor is always a literal from 1 to 7, so this form never divides by zero.
        case 5: return "(" + intExpr(depth + 1) + ") / " + std::to_string(pick(1, 7));
        case 6: return "-" + intExpr(depth + 1);
        case 7: return "Len(" + textExpr(depth + 1) + ")";
        case 8: return "(" + intExpr(depth + 1) + ")";
        case 9: return "*gp";
        case 10: {
            // With no integer helper finished yet, a variable is used instead.
            const Function* f = functionOf(false);
            return f ? call(*f, depth) : oneOf(m_ints);
        }
        default: return oneOf(m_ints) + " + " + intLiteral();
        }
    }

    std::string textExpr(int depth) {
        const int choice = depth > 2 ? pick(0, 1) : pick(0, 8);
        switch (choice) {
        // From zero to four copies of one lowercase letter, so the empty string "" occurs too.
        case 0: return "\"" + std::string(std::size_t(pick(0, 4)), char('a' + pick(0, 25))) + "\"";
        case 1: return oneOf(m_texts);
        case 2: return textExpr(depth + 1) + " + " + textExpr(depth + 1);
        case 3: return "Str(" + intExpr(depth + 1) + ")";
        case 4: return "Mid(" + textExpr(depth + 1) + ", " + intExpr(depth + 1) + ", 2)";
        case 5: return "Chr(" + std::to_string(pick(65, 90)) + ")";
        case 6: return "Ucase(" + textExpr(depth + 1) + ")";
        case 7: {
            const Function* f = functionOf(true);
            return f ? call(*f, depth) : oneOf(m_texts);
        }
        default: return "\"x\" + \"y\"";
        }
    }

    std::string numberExpr(int depth) {
        // Currency and double expressions. Case 1 writes a literal such as "12.345".
        switch (depth > 2 ? pick(0, 1) : pick(0, 5)) {
        case 0: return oneOf(m_numbers);
        case 1: return std::to_string(pick(0, 99)) + "." + std::to_string(pick(0, 99999));
        case 2: return numberExpr(depth + 1) + " * " + numberExpr(depth + 1);
        case 3: return numberExpr(depth + 1) + " / " + std::to_string(pick(1, 9)) + ".5";
        case 4: return intExpr(depth + 1) + " + " + numberExpr(depth + 1);
        default: return "-" + numberExpr(depth + 1);
        }
    }

    std::string condition(int depth) {
        static const char* const kCompare[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
        // Conditions stop combining one level earlier than expressions, beyond depth 1.
        switch (depth > 1 ? pick(0, 1) : pick(0, 5)) {
        case 0: return intExpr(depth + 1) + kCompare[pick(0, 5)] + intExpr(depth + 1);
        case 1: return textExpr(depth + 1) + (chance(50) ? " = " : " <> ") + textExpr(depth + 1);
        case 2: return condition(depth + 1) + " And " + condition(depth + 1);
        case 3: return condition(depth + 1) + " Or " + condition(depth + 1);
        case 4: return numberExpr(depth + 1) + kCompare[pick(0, 5)] + numberExpr(depth + 1);
        default: return intExpr(depth + 1);
        }
    }

    // Only functions whose body is already written are in m_functions, so every generated call
    // names an earlier definition. Returns null when none has this result kind.
    const Function* functionOf(bool text) {
        std::vector<const Function*> found;
        for (const Function& f : m_functions)
            if (f.text == text) found.push_back(&f);
        return found.empty() ? nullptr : found[std::size_t(pick(0, int(found.size()) - 1))];
    }

    // Passes an integer first and text after, matching the ai and as2s parameters. The argument
    // count always equals f.parameters.
    std::string call(const Function& f, int depth) {
        std::string text = f.name + "(";
        for (int k = 0; k < f.parameters; ++k) text += (k ? ", " : "") + (k == 0 ? intExpr(depth + 1) : textExpr(depth + 1));
        return text + ")";
    }

    // Labels l0, l1, … are unique within a program, because program() resets m_labels.
    std::string newLabel() { return "l" + std::to_string(m_labels++); }

    void block(std::vector<std::string>& lines, int depth, int loops, const std::string& indent) {
        const int count = depth > 2 ? pick(0, 1) : pick(0, 3);
        for (int i = 0; i < count; ++i) statement(lines, depth + 1, loops, indent + "  ");
    }

    void statement(std::vector<std::string>& lines, int depth, int loops, const std::string& indent) {
        // Beyond depth 3, only simple assignments and Print are written (choices 0 to 4), so
        // nesting stops.
        const int choice = depth > 3 ? pick(0, 4) : pick(0, 21);
        switch (choice) {
        case 0: lines.push_back(indent + oneOf(m_ints) + " = " + intExpr(0)); break;
        case 1: lines.push_back(indent + oneOf(m_texts) + " = " + textExpr(0)); break;
        case 2: lines.push_back(indent + oneOf(m_numbers) + " = " + numberExpr(0)); break;
        case 3: {
            const std::string& v = oneOf(m_ints);
            lines.push_back(indent + v + " = " + v + (chance(50) ? " + " : " - ") + std::to_string(pick(1, 9)));
            break;
        }
        case 4: lines.push_back(indent + "Print " + textExpr(0)); break;
        case 5:
            lines.push_back(indent + "If " + condition(0));
            block(lines, depth, loops, indent);
            if (chance(40)) {
                lines.push_back(indent + "Else");
                block(lines, depth, loops, indent);
            }
            lines.push_back(indent + "EndIf");
            break;
        case 6: {
            const std::string v = chance(50) ? "gi" : oneOf(m_ints);
            std::string head = indent + "For " + v + " = " + intExpr(1) + " To " + intExpr(1);
            // The step is ±1 to 3 and never 0, so For loops do not hit ErrBadStep.
            if (chance(30)) head += " Step " + std::string(chance(50) ? "-" : "") + std::to_string(pick(1, 3));
            lines.push_back(head);
            block(lines, depth, loops + 1, indent);
            lines.push_back(indent + "Next");
            break;
        }
        case 7:
            lines.push_back(indent + "While " + condition(0));
            block(lines, depth, loops + 1, indent);
            lines.push_back(indent + "Wend");
            break;
        case 8:
            lines.push_back(indent + "Repeat");
            block(lines, depth, loops + 1, indent);
            lines.push_back(indent + "Until " + condition(0));
            break;
        case 9: {
            const bool text = chance(40);
            lines.push_back(indent + "Select " + (text ? textExpr(0) : intExpr(0)));
            const int cases = pick(0, 3);
            for (int c = 0; c < cases; ++c) {
                // Case values are "a", "b", … or 0, 1, …, always distinct and of the Select's
                // kind. Only the random change can break them.
                lines.push_back(indent + "  Case " + (text ? "\"" + std::string(1, char('a' + c)) + "\"" : std::to_string(c)));
                block(lines, depth + 1, loops, indent + "  ");
            }
            if (chance(50)) {
                lines.push_back(indent + "  Default");
                block(lines, depth + 1, loops, indent + "  ");
            }
            lines.push_back(indent + "EndSelect");
            break;
        }
        case 10:
            // Break is written only inside a loop, and "Break 2" only with two loops open. If and
            // Select do not raise the loop count.
            if (loops > 0) lines.push_back(indent + "Break" + (loops > 1 && chance(40) ? " 2" : ""));
            break;
        case 11: {
            // Recorded before the label line is written, so a later ?-reference can name it.
            const std::string label = newLabel();
            m_placed.push_back(label);
            // Either a backward jump guarded by an If, or a forward Goto over a block to a label
            // placed after it.
            if (chance(50)) {
                lines.push_back(indent + label + ":");
                lines.push_back(indent + "If " + oneOf(m_ints) + " > " + std::to_string(pick(5, 50)));
                lines.push_back(indent + "  Goto " + label);
                lines.push_back(indent + "EndIf");
            } else {
                lines.push_back(indent + "Goto " + label);
                block(lines, depth, loops, indent);
                lines.push_back(indent + label + ":");
            }
            break;
        }
        case 12: lines.push_back(indent + "gp = @" + oneOf(m_ints)); break;
        case 13: lines.push_back(indent + "*gp = " + intExpr(0)); break;
        case 14: {
            const Function* f = functionOf(chance(50));
            if (f) lines.push_back(indent + call(*f, 0));
            break;
        }
        case 15: lines.push_back(indent + "Note " + intExpr(0)); break;
        case 16: lines.push_back(indent + "Note(" + intExpr(0) + ", " + textExpr(0) + ")"); break;
        // The same #c name can come up twice in one program. With a different value, that is the
        // ErrConstantRedefined case seen above.
        case 17: lines.push_back(indent + "Define #c" + std::to_string(pick(0, 99)) + " = " + std::to_string(pick(0, 9))); break;
        case 18:
            if (!m_placed.empty()) lines.push_back(indent + oneOf(m_ints) + " = Asc(" + textExpr(0) + ") + ?" + oneOf(m_placed));
            break;
        case 19: lines.push_back(indent + "Let " + oneOf(m_ints) + " = " + intExpr(0) + " / " + intExpr(0)); break;
        case 20: lines.push_back(indent + oneOf(m_texts) + " = " + oneOf(m_texts) + " + " + textExpr(1)); break;
        default: lines.push_back(indent + oneOf(m_numbers) + " = " + intExpr(0) + " / " + numberExpr(1)); break;
        }
    }

    void function(std::vector<std::string>& lines, const std::string& name, bool main) {
        // Helpers return String 40% of the time and take zero to two parameters. Main always
        // returns Integer.
        const bool text = !main && chance(40);
        const int parameters = main ? 1 : pick(0, 2);
        std::string head = "Function " + std::string(main ? "Export " : "") + name + "(";
        if (main) head += "arg As String";
        for (int k = 0; k < parameters && !main; ++k) head += (k ? ", " : "") + std::string(k == 0 ? "ai As Integer" : "as2s As String");
        head += ") As " + std::string(text ? "String" : "Integer");
        lines.push_back(head);
        // Locals and parameters are visible only inside the body, and the pools are restored after
        // EndFunction so later code cannot name them.
        const auto savedInts = m_ints;
        const auto savedTexts = m_texts;
        lines.push_back("  Dim li, mi As Integer");
        lines.push_back("  Dim ls As String");
        m_ints.push_back("li");
        m_ints.push_back("mi");
        m_texts.push_back("ls");
        if (main) m_texts.push_back("arg");
        if (parameters > 0 && !main) m_ints.push_back("ai");
        if (parameters > 1 && !main) m_texts.push_back("as2s");
        const int count = pick(1, 6);
        for (int i = 0; i < count; ++i) statement(lines, 0, 0, "  ");
        lines.push_back("  Return " + (text ? textExpr(0) : intExpr(0)));
        lines.push_back("EndFunction");
        m_ints = savedInts;
        m_texts = savedTexts;
        // Registered only after the body is written, so a function never calls itself or a later
        // helper.
        if (!main) m_functions.push_back({name, text, parameters});
    }

    // One random change to a random line: cut, deletion, a stray token, or the line's block end taken away.
    void breakIt(std::vector<std::string>& lines) {
        // Any line can be picked, Dims included. A cut to the line's full length leaves it
        // unchanged, so a broken program may still compile.
        std::string& line = lines[std::size_t(pick(0, int(lines.size()) - 1))];
        static const char* const kStray[] = {" +", " To", " 1", " \"x\"", " (", " #nope", " ,", " Else", " Dim", " *", " @"};
        switch (pick(0, 4)) {
        case 0: line.resize(std::size_t(pick(0, int(line.size())))); break;
        case 1: line.clear(); break;
        case 2: line += kStray[pick(0, int(std::size(kStray)) - 1)]; break;
        case 3: line.insert(std::size_t(pick(0, int(line.size()))), kStray[pick(0, int(std::size(kStray)) - 1)]); break;
        // Prefixes an assignment to a variable no program declares.
        default: line = "unknown = " + line; break;
        }
    }

    std::mt19937 m_rng;
    std::vector<std::string> m_ints, m_texts, m_numbers;
    std::vector<Function> m_functions;
    std::vector<std::string> m_placed;  // labels placed (or about to be)
    int m_labels = 0;
};

TEST_F(CompilePaths, GeneratedProgramsCompileAlikeBothWays) {
    // Over 3200 seeds, the flags cycle through kFlags by seed % 6: seed 1 uses flags 1, and seed 6
    // uses flags 0.
    constexpr uint32_t kPrograms = 3200;
    int compiled = 0, refused = 0;
    for (uint32_t seed = 1; seed <= kPrograms; ++seed) {
        ProgramGenerator generator(seed);
        const std::string source = generator.program();
        static constexpr int32_t kFlags[] = {0, 1, 2, 4, 5, 7};
        const int32_t flags = kFlags[seed % std::size(kFlags)];
        const int32_t rc = compileBothWays(source, flags, "seed " + std::to_string(seed));
        (rc == 0 ? compiled : refused) += 1;
        // Stops at the first failing seed rather than reporting thousands of mismatches.
        if (HasFailure()) break;
    }
    // The generator must give both kinds in numbers, or the comparison proves little.
    EXPECT_GT(compiled, int(kPrograms) / 3);
    EXPECT_GT(refused, int(kPrograms) / 10);
}

}  // namespace
}  // namespace orvitex::statements::testing
