// DyLibImport blocks, their declaration lines, CreateImportFile and Import, each over a lexed line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compilation_fixture.h"
#include "dll/import_file.h"
#include "dll/import_statements.h"
#include "orvitex.h"

namespace orvitex::test {
namespace {

using namespace dll;

// Which statement a line is, as the statement dispatch would choose it.
enum class Statement { DyLibImport, DyLibImportC, Declaration, End, CreateImportFile, Import };

// The fixture lexes one line in a Compilation and calls the compile function the dispatcher would
// pick for it, so each statement can be checked alone.
class ImportStatementsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        (void)___Orvitex_Init();
        (void)Orvitex_AddStandardRuntime(1);
    }

    std::int32_t run(Compilation& c, Statement statement, std::u16string_view line) {
        // A lexer error returns before any statement code runs.
        if (std::int32_t rc = c.compiler.lexLine(line); rc != 0) return rc;
        switch (statement) {
            // The two block forms differ only in the second argument, which becomes the convention
            // of the block's declarations: 0 here, 1 for DyLibImportC.
            case Statement::DyLibImport: return compileDyLibImport(c.compiler, 0);
            case Statement::DyLibImportC: return compileDyLibImport(c.compiler, 1);
            case Statement::Declaration: return compileDllDeclaration(c.compiler, c.labels());
            case Statement::End: return compileEndDyLibImport(c.compiler);
            // false only records the path; one test passes true directly, after the other
            // statements, to write the file.
            case Statement::CreateImportFile: return compileCreateImportFile(c.compiler, c.labels(), false);
            case Statement::Import: return compileImport(c.compiler, c.labels());
        }
        // This is reached only for a value outside the enum.
        return -1;
    }
    std::int32_t run(Statement statement, std::u16string_view line) { return run(m_compilation, statement, line); }
    // Wraps a temp path in double quotes, so it lexes as a string literal.
    std::u16string quoted(std::string_view name) const { return u"\"" + m_folder.file(name) + u"\""; }

    Compilation m_compilation;
    TempFolder m_folder;
};

TEST_F(ImportStatementsTest, DeclarationsBecomeDllFunctionsOfTheirBlock) {
    ASSERT_EQ(run(Statement::DyLibImport, u"DyLibImport \"user32.dll\""), 0);
    ASSERT_EQ(run(Statement::Declaration, u"MessageBoxW(hwnd As Integer, text As String, caption As String, "
                                          u"flags As Integer) As Integer"),
              0);
    ASSERT_EQ(run(Statement::Declaration, u"Tick() As Empty Alias \"GetTickCount\""), 0);
    ASSERT_EQ(run(Statement::End, u"EndDyLibImport"), 0);
    // No block is open after EndDyLibImport, so the import block was popped.
    EXPECT_EQ(m_compilation.compiler.innermostBlock(), nullptr);
    ASSERT_EQ(m_compilation.compiler.pushBlock(BlockKind::If), 0);  // a block may open inside others
    // The library name may be a string expression; the concatenation gives one name whose case is
    // kept.
    ASSERT_EQ(run(Statement::DyLibImportC, u"DyLibImportC \"KERNEL32\" + \".DLL\""), 0);
    // With no As clause, the result type is VtEmpty.
    ASSERT_EQ(run(Statement::Declaration, u"Sleep(ms As Long)"), 0);
    ASSERT_EQ(run(Statement::End, u"EndDyLibImport"), 0);

    struct Expected {
        const char16_t* name;
        const char16_t* dllName;
        const char16_t* exportedName;
        std::uint32_t convention;
        std::int32_t resultType;
        std::vector<std::uint16_t> argumentTypes;
    };
    // Each label is found under its lowercased name, while the library and exported names keep
    // their case; an Alias sets the exported name.
    const Expected expected[] = {
        {u"messageboxw", u"user32.dll", u"MessageBoxW", 0, VtInteger, {VtInteger, VtString, VtString, VtInteger}},
        {u"tick", u"user32.dll", u"GetTickCount", 0, VtEmpty, {}},
        {u"sleep", u"KERNEL32.DLL", u"Sleep", 1, VtEmpty, {VtLong}},  // the library name keeps its case
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(utf16ToUtf8(e.name));
        const auto it = m_compilation.labels().find(e.name);
        ASSERT_NE(it, m_compilation.labels().end());
        const assembler::LabelEntry& entry = it->second;
        EXPECT_EQ(entry.dllName, e.dllName);
        EXPECT_EQ(entry.exportedName, e.exportedName);
        EXPECT_EQ(entry.callConvention, e.convention);
        // A declared function has imported 0, unlike one read from a file (1), and codeOffset -1
        // because it has no code in the script.
        EXPECT_EQ(entry.imported, 0);
        EXPECT_EQ(entry.codeOffset, -1);
        EXPECT_EQ(entry.isFunction, 1);
        EXPECT_EQ(entry.resultType, e.resultType);
        EXPECT_EQ(entry.argumentTypes, e.argumentTypes);
    }
}

TEST_F(ImportStatementsTest, DeclarationLinesThatBreakTheGrammar) {
    ASSERT_EQ(run(Statement::DyLibImport, u"DyLibImport \"lib.so\""), 0);
    ASSERT_EQ(run(Statement::Declaration, u"Taken(a As Integer)"), 0);
    std::u16string ten = u"Ten(", eleven = u"Eleven(";
    // p0 to p9 go into Ten and p0 to p10 into Eleven, giving exactly ten and eleven parameters.
    for (int k = 0; k < 11; ++k) {
        const std::u16string group = u"p" + utf8ToUtf16(std::to_string(k)) + u" As Integer";
        if (k < 10) ten += (k ? u", " : u"") + group;
        eleven += (k ? u", " : u"") + group;
    }
    ten += u")";
    eleven += u")";
    struct Case {
        std::u16string line;
        std::int32_t rc;
    };
    // Each parameter needs "name As type". String and Double, or a quoted type, are refused as
    // results with ErrResultType. Len clashes with a name already registered by the standard
    // runtime, and While is a keyword.
    const std::vector<Case> cases = {
        {u"F()", 0},
        {ten, 0},
        {eleven, ErrTooManyParameters},
        {u"F(", ErrBadFunctionDeclaration},
        {u"F x y", ErrBadFunctionDeclaration},
        {u"F(a)", ErrBadFunctionDeclaration},
        {u"F(a As)", ErrBadFunctionDeclaration},
        {u"F(a Integer)", ErrBadFunctionDeclaration},
        {u"F(a As Integer,)", ErrBadFunctionDeclaration},
        {u"F(a As Integer b As Integer)", ErrBadFunctionDeclaration},
        {u"F(a As Integer", ErrBadFunctionDeclaration},
        {u"F() As String", ErrResultType},
        {u"F() As Double", ErrResultType},
        {u"F() As \"integer\"", ErrResultType},
        {u"F() As", ErrBadFunctionDeclaration},
        {u"F() Alias", ErrBadFunctionDeclaration},
        {u"F() Alias x", ErrBadFunctionDeclaration},
        {u"F() Alias \"\"", ErrBadFunctionDeclaration},
        {u"F() Alias \"a\" \"b\"", ErrBadFunctionDeclaration},
        {u"F() As Integer extra", ErrBadFunctionDeclaration},
        {u"F(a As Nothing)", ErrUnknownType},
        {u"Taken(a As Integer)", ErrAlreadyDefined},
        {u"Len(a As String) As Integer", ErrAlreadyDefined},
        {u"While() As Integer", ErrKeywordAsName},
        {u"EndDyLibImport now", ErrSyntax},  // the block's end, with something after it
        {u"\"EndDyLibImport\"", ErrBadFunctionDeclaration},  // a string literal is no end word
    };
    // A fresh Compilation for every case keeps Taken defined exactly once and stops earlier cases
    // from leaving state behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.line));
        Compilation fresh;
        ASSERT_EQ(run(fresh, Statement::DyLibImport, u"DyLibImport \"lib.so\""), 0);
        ASSERT_EQ(run(fresh, Statement::Declaration, u"Taken(a As Integer)"), 0);
        EXPECT_EQ(run(fresh, Statement::Declaration, c.line), c.rc);
    }
}

TEST_F(ImportStatementsTest, StatementsWithoutTheirTextOrBlock) {
    struct Case {
        Statement statement;
        const char16_t* line;
        std::int32_t rc;
    };
    // A missing text, an empty string literal or a bare word all give ErrSyntax for these
    // statements.
    const Case cases[] = {
        {Statement::DyLibImport, u"DyLibImport", ErrSyntax},
        {Statement::DyLibImport, u"DyLibImport \"\"", ErrSyntax},
        {Statement::DyLibImport, u"DyLibImport lib", ErrSyntax},
        {Statement::CreateImportFile, u"CreateImportFile", ErrSyntax},
        {Statement::CreateImportFile, u"CreateImportFile \"\"", ErrSyntax},
        {Statement::Import, u"Import", ErrSyntax},
        {Statement::Import, u"Import \"\"", ErrSyntax},
        {Statement::End, u"EndDyLibImport", ErrUnmatchedBlockEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.line));
        Compilation fresh;
        EXPECT_EQ(run(fresh, c.statement, c.line), c.rc);
        // A refused statement must leave no block open.
        EXPECT_EQ(fresh.compiler.innermostBlock(), nullptr);
    }

    // The fixture's compilation is used from here on; the block stays open after the end line with
    // trailing text is refused.
    ASSERT_EQ(run(Statement::DyLibImport, u"DyLibImport \"lib.so\""), 0);
    EXPECT_EQ(run(Statement::End, u"EndDyLibImport now"), ErrSyntax);
    // With a While block on top, EndDyLibImport no longer matches the innermost block.
    ASSERT_EQ(m_compilation.compiler.pushBlock(BlockKind::While), 0);
    EXPECT_EQ(run(Statement::End, u"EndDyLibImport"), ErrUnmatchedBlockEnd);
    // Import is still compiled, and reads the file, while an import block is open.
    EXPECT_EQ(run(Statement::Import, u"Import " + quoted("missing.bin")), ErrFileNotFound);
}

// A script defining #port with one declaration and CreateImportFile, then another that imports the file.
TEST_F(ImportStatementsTest, CreateImportFileWritesTheWholeCompilationForImport) {
    const std::u16string path = m_folder.file("defs.bin");
    // Only the last recorded path counts.
    ASSERT_EQ(run(Statement::CreateImportFile, u"CreateImportFile " + quoted("first.bin")), 0);
    ASSERT_EQ(run(Statement::CreateImportFile, u"CreateImportFile " + quoted("defs.bin")), 0);  // replaces it
    ASSERT_EQ(m_compilation.compiler.defineNumericConstant(u"#port", VtInteger, 2302, true), 0);
    ASSERT_EQ(run(Statement::DyLibImport, u"DyLibImport \"Lib.so\""), 0);
    ASSERT_EQ(run(Statement::Declaration, u"Ping(port As Integer) As Integer"), 0);
    ASSERT_EQ(run(Statement::End, u"EndDyLibImport"), 0);
    // Passing true writes the file at the recorded path after all statements; first.bin was only
    // recorded, so it must not exist.
    ASSERT_EQ(compileCreateImportFile(m_compilation.compiler, m_compilation.labels(), true), 0);
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "first.bin"));

    std::ifstream in(utf16ToUtf8(path), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // The file starts with the header, the #port constant record and the tag of the next record,
    // the same bytes as the start of exampleFile.
    const std::vector<std::uint8_t> start = {'O', 'r', 'v', 'i', 't', 'e', 'x', 'B', 0x00, '#', 'p', 'o', 'r', 't',
                                             0x00, 0x05, 0x00, 0xFE, 0x08, 0, 0, 0, 0, 0, 0, 0x01};
    ASSERT_GE(bytes.size(), start.size());
    EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));

    Compilation importer;
    // Importing defines #port as a compile constant and ping as a label with imported 1.
    ASSERT_EQ(run(importer, Statement::Import, u"Import " + quoted("defs.bin")), 0);
    const CompileConstant* port = importer.compiler.findConstant(u"#port");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->value, 2302);
    const assembler::LabelEntry& ping = importer.labels().at(u"ping");
    EXPECT_EQ(ping.dllName, u"Lib.so");
    EXPECT_EQ(ping.exportedName, u"Ping");
    EXPECT_EQ(ping.imported, 1);
    // A second Import of the same file collides with names it already defined.
    EXPECT_EQ(run(importer, Statement::Import, u"Import " + quoted("defs.bin")), ErrAlreadyDefined);

    // Without a recorded path nothing is written.
    EXPECT_EQ(compileCreateImportFile(importer.compiler, importer.labels(), true), 0);
}

}  // namespace
}  // namespace orvitex::test
