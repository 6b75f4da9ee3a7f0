// Functions of another library called as statements, with and without parentheses.
#include <gtest/gtest.h>

#include "statements_support.h"

namespace orvitex::statements::testing {
namespace {

// The library path is built from two macros supplied by the build.
const std::string kLibrary = std::string(KORVANE_TEST_LIBRARY_DIR) + "/" + KORVANE_TEST_LIBRARY_NAME;

std::string importBlock() {
    return "DyLibImportC \"" + kLibrary + "\"\n"
           "CallCount() As Integer\n"
           "FloatTimesFour(f As Float) As Integer\n"
           "EndDyLibImport\n";
}

TEST(DllStatements, CallsWithoutParenthesesPushTheNamesAndConvertTheArgument) {
    int32_t code = -1;
    // The first two statements omit the parentheses and the third uses them. The expected listing
    // shows that both forms produce the same call sequence.
    const std::vector<std::string> listing = listingOf(importBlock() + "FloatTimesFour 2\nCallCount\nCallCount()\n", code);
    ASSERT_EQ(code, 0);
    // Each call first pushes the library path and then the function name as strings.
    const std::string names = "!pushstr \"" + kLibrary + "\"";
    // The cdecl call function with 3 (one argument) or 2 (none) in the high 32 bits.
    const std::vector<std::string> expected = {
        "!declarefunction callcount (integer)", "!declarefunction floattimesfour float (integer)",
        names, "!pushstr \"FloatTimesFour\"", "!pushint 2", "!ctype float", "!callrt 13958643715",
        names, "!pushstr \"CallCount\"", "!callrt 9663676419",
        names, "!pushstr \"CallCount\"", "!callrt 9663676419"};
    // The integer argument 2 is followed by a float conversion, which the declared Float parameter
    // requires. The two bare CallCount forms produce identical instructions.
    EXPECT_EQ(listing, expected);
}

TEST(DllStatements, StatementCallsReachTheLibrary) {
    Compiled compiled = compileString(importBlock() +
                                      "Function Export Main(arg As String) As Integer\n"
                                      "  FloatTimesFour 2\n"
                                      "  FloatTimesFour(3)\n"
                                      "  CallCount\n"
                                      "  Return CallCount() * 100 + FloatTimesFour(2.5)\n"
                                      "EndFunction\n");
    ASSERT_EQ(compiled.code, 0) << compiled.line << ": " << compiled.lineText;
    int32_t result = 0;
    EXPECT_EQ(callMain(compiled.context.get(), "", result), 0);
    // The expected 210 is CallCount() * 100 + FloatTimesFour(2.5). Since 2.5 * 4 = 10, this
    // requires CallCount() to return 2.
    EXPECT_EQ(result, 210);
}

TEST(DllStatements, ArgumentsOfTheWrongKindOrCount) {
    for (const char* line : {"FloatTimesFour \"x\"", "FloatTimesFour", "CallCount 1"}) {
        SCOPED_TRACE(line);
        const Compiled compiled = compileString(importBlock() + line + "\n");
        // A string argument for a Float parameter is a wrong-kind error. A missing or extra
        // argument is a syntax error.
        EXPECT_EQ(compiled.code, std::string(line) == "FloatTimesFour \"x\"" ? ErrWrongKind : ErrSyntax);
        EXPECT_EQ(compiled.line, 5);
    }
}

TEST(DllStatements, QuotedEndWordDoesNotCloseTheBlock) {
    const Compiled compiled = compileString("DyLibImportC \"" + kLibrary + "\"\n"
                                            "CallCount() As Integer\n"
                                            "\"EndDyLibImport\"\n"
                                            "EndDyLibImport\n");
    EXPECT_EQ(compiled.code, ErrBadFunctionDeclaration);
    EXPECT_EQ(compiled.line, 3);
}

}  // namespace
}  // namespace orvitex::statements::testing
