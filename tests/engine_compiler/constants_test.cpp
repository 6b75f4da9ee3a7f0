// The constants map of a compilation: host constants, built-in constants and redefinition rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "compiler_fixture.h"
#include "core/global_constants.h"

namespace orvitex::test {
namespace {

// Adds only a teardown to the shared compiler fixture. Host constants live in a table outside any
// compiler, so a test that sets them must not leave them behind for later tests.
class ConstantsTest : public CompilerTest {
protected:
    // Runs after every test in this suite, whether it passed or failed, and empties the host
    // table.
    void TearDown() override { clearGlobalConstants(); }
};

// The host constants are set before the compiler is built because the compiler copies them when it
// is constructed. They are then found under lower-case keys, although they were set as #Port and
// #Host.
TEST_F(ConstantsTest, HostConstantsComeFirstAndBuiltinsReplaceThem) {
    ASSERT_EQ(setGlobalConstant(u"#Port", GlobalConstant{2302, VtInteger, u""}), 0);
    // A text constant: the value and type are 0 and only the text is filled in.
    ASSERT_EQ(setGlobalConstant(u"#Host", GlobalConstant{0, 0, u"10.0.0.1"}), 0);
    // This collides with a built-in name. The checks below expect the built-in value 1, not this
    // 7.
    ASSERT_EQ(setGlobalConstant(u"#true", GlobalConstant{7, VtInteger, u""}), 0);
    StatementCompiler compiler(sink);

    const CompileConstant* port = compiler.findConstant(u"#port");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->type, VtInteger);
    EXPECT_EQ(port->value, 2302);
    // Constants taken from the host table are not marked as exported.
    EXPECT_FALSE(port->exported);
    ASSERT_NE(compiler.findConstant(u"#host"), nullptr);
    EXPECT_EQ(compiler.findConstant(u"#host")->text, u"10.0.0.1");
    EXPECT_EQ(compiler.findConstant(u"#true")->value, 1);

    // A compilation keeps the values it started with.
    ASSERT_EQ(setGlobalConstant(u"#Port", GlobalConstant{1, VtInteger, u""}), 0);
    // The host table now holds 1, but this compiler still answers with its own copy, 2302.
    EXPECT_EQ(compiler.findConstant(u"#port")->value, 2302);
}

// Uses the fixture's compiler with an empty host table, so only the built-in constants are
// present.
TEST_F(ConstantsTest, BuiltinValues) {
    const struct {
        const char16_t* key;
        std::int32_t value;
    } numbers[] = {{u"#byte", 1},    {u"#word", 2},    {u"#character", 3}, {u"#long", 4},
                   {u"#integer", 5}, {u"#currency", 6}, {u"#float", 7},    {u"#double", 8},
                   {u"#string", 9},  {u"#variant", 10}, {u"#true", 1},     {u"#false", 0}};
    for (const auto& n : numbers) {
        // Names the failing key in the output, since every key shares one loop.
        SCOPED_TRACE(utf16ToUtf8(n.key));
        const CompileConstant* c = compiler->findConstant(n.key);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->type, VtInteger);
        EXPECT_EQ(c->value, n.value);
    }
    // The two path constants exist, but they start untyped and with empty text.
    for (const char16_t* key : {u"#includepath", u"#linkpath"}) {
        ASSERT_NE(compiler->findConstant(key), nullptr);
        EXPECT_EQ(compiler->findConstant(key)->type, VtEmpty);
        EXPECT_TRUE(compiler->findConstant(key)->text.empty());
    }
    // The folder of the file holding the engine: these tests link it into their own program.
    const std::string home = std::filesystem::canonical("/proc/self/exe").parent_path().generic_string() + "/";
    // The expected text is the canonical folder of the running program, found through
    // /proc/self/exe, with a trailing slash.
    ASSERT_NE(compiler->findConstant(u"#orvitex_home"), nullptr);
    EXPECT_EQ(utf16ToUtf8(compiler->findConstant(u"#orvitex_home")->text), home);
}

// Defines one exported number and one exported text, then tries to redefine them. A redefinition
// is accepted only when both the kind and the value match exactly.
TEST_F(ConstantsTest, RedefinitionNeedsTheSameKindAndValue) {
    ASSERT_EQ(compiler->defineNumericConstant(u"#max", VtInteger, 20, true), 0);
    ASSERT_EQ(compiler->defineStringConstant(u"#name", u"abc", true), 0);
    struct Case {
        const char* name;
        std::int32_t result;
        std::int32_t (*define)(StatementCompiler&);
    } cases[] = {
        {"same number", 0, [](StatementCompiler& c) { return c.defineNumericConstant(u"#max", VtInteger, 20, false); }},
        {"other number", ErrConstantRedefined,
         [](StatementCompiler& c) { return c.defineNumericConstant(u"#max", VtInteger, 21, true); }},
        {"same bytes, other type", ErrConstantRedefined,
         [](StatementCompiler& c) { return c.defineNumericConstant(u"#max", VtCurrency, 20, true); }},
        {"text over number", ErrConstantRedefined,
         [](StatementCompiler& c) { return c.defineStringConstant(u"#max", u"20", true); }},
        {"same text", 0, [](StatementCompiler& c) { return c.defineStringConstant(u"#name", u"abc", false); }},
        {"other case of text", ErrConstantRedefined,
         [](StatementCompiler& c) { return c.defineStringConstant(u"#name", u"ABC", true); }},
        {"number over text", ErrConstantRedefined,
         [](StatementCompiler& c) { return c.defineNumericConstant(u"#name", VtInteger, 0, true); }},
        {"built-in again", 0, [](StatementCompiler& c) { return c.defineNumericConstant(u"#true", VtInteger, 1, true); }},
        {"built-in changed", ErrConstantRedefined,
         [](StatementCompiler& c) { return c.defineNumericConstant(u"#true", VtInteger, -1, true); }},
    };
    // All cases run in order against one compiler, so an accepted case must leave the state
    // unchanged for the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.define(*compiler), c.result);
    }
    // An accepted redefinition changes nothing, not even the export flag.
    EXPECT_EQ(compiler->findConstant(u"#max")->value, 20);
    // The accepted "same number" case passed false for export, yet the flag keeps the true it had
    // from the first definition.
    EXPECT_TRUE(compiler->findConstant(u"#max")->exported);
    EXPECT_TRUE(compiler->findConstant(u"#name")->exported);
    // Built-ins are not exported, and the accepted redefinition that passed true did not set the
    // flag.
    EXPECT_FALSE(compiler->findConstant(u"#true")->exported);
}

}  // namespace
}  // namespace orvitex::test
