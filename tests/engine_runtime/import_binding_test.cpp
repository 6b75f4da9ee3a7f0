// Import files between two compilations: what one writes, the other imports, and a call of an imported
// declaration compiled, assembled and run against the test library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compilation_fixture.h"
#include "core/value.h"
#include "dll/import_binding.h"
#include "dll/import_file.h"
#include "orvitex.h"

namespace orvitex::test {
namespace {

// This is the same library path as the DLL call tests use, in UTF-16 for the import functions.
const std::u16string kLibrary =
    utf8ToUtf16(std::string(KORVANE_TEST_LIBRARY_DIR) + "/" + KORVANE_TEST_LIBRARY_NAME);

// Each constant and function that readImportFile reports is kept in order, and each one is
// accepted with 0.
class CollectingSink : public dll::ImportSink {
public:
    std::int32_t defineConstant(const dll::ImportConstant& c) override {
        constants.push_back(c);
        return 0;
    }
    std::int32_t declareFunction(const dll::ImportFunction& f) override {
        functions.push_back(f);
        return 0;
    }
    std::vector<dll::ImportConstant> constants;
    std::vector<dll::ImportFunction> functions;
};

class ImportBindingTest : public ::testing::Test {
protected:
    // The standard runtime is added once per suite, so that run-time names such as "len" already
    // count as taken.
    static void SetUpTestSuite() {
        (void)___Orvitex_Init();
        (void)Orvitex_AddStandardRuntime(1);
    }
    std::u16string file(std::string_view name) const { return m_folder.file(name); }

    // A compilation that defines "#base" and declares TwoIntegers of the test library, as a script with
    // a Define line and a DyLibImportC block would.
    void defineAndDeclare(Compilation& c) {
        // #base = 1000 is the first operand of the later call, and it gives the expected 1000004.
        ASSERT_EQ(c.compiler.defineNumericConstant(u"#base", VtInteger, 1000, true), 0);
        ASSERT_EQ(c.compiler.defineStringConstant(u"#greeting", u"hi", true), 0);
        // The label is declared in lower case, and completeDllDeclaration ties it to the library,
        // the exported name TwoIntegers and convention 1.
        ASSERT_EQ(c.assembler.assembleLine(u"!declarefunction twointegers integer integer (integer)", true), 0);
        ASSERT_EQ(dll::completeDllDeclaration(c.labels(), u"twointegers", kLibrary, u"TwoIntegers", 1), 0);
    }

    TempFolder m_folder;
};

TEST_F(ImportBindingTest, WrittenDefinitionsImportAndTheImportedFunctionCanBeCalled) {
    const std::u16string path = file("defs.bin");
    {
        // The writer is destroyed at the end of this block, so the reader below shares nothing
        // with it.
        Compilation writer;
        defineAndDeclare(writer);
        ASSERT_EQ(writer.assembler.assembleLine(u"!declarefunction local integer (integer)", true), 0);
        ASSERT_EQ(dll::writeDefinitions(path, writer.compiler, writer.labels()), 0);
    }
    CollectingSink written;
    ASSERT_EQ(dll::readImportFile(path, written), 0);
    // Only the script's own constants are written, not the built-in ones.
    ASSERT_EQ(written.constants.size(), 2u);  // only the script's own constants, not the built-in ones
    EXPECT_EQ(written.constants[0].key, u"#base");
    EXPECT_EQ(written.constants[0].value, 1000);
    EXPECT_EQ(written.constants[1].key, u"#greeting");
    EXPECT_EQ(written.constants[1].type, VtString);
    ASSERT_EQ(written.functions.size(), 1u);  // the script function is no DLL function
    EXPECT_EQ(written.functions[0].dllName, kLibrary);

    Compilation reader;
    ASSERT_EQ(dll::importDefinitions(path, reader.compiler, reader.labels()), 0);
    const CompileConstant* base = reader.compiler.findConstant(u"#base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->value, 1000);
    // Imported constants come back not exported, and the function label is marked imported with no
    // code offset. Neither is written again, so the next file holds only its magic bytes.
    EXPECT_FALSE(base->exported);
    const assembler::LabelEntry& entry = reader.labels().at(u"twointegers");
    EXPECT_EQ(entry.imported, 1);
    EXPECT_EQ(entry.codeOffset, -1);
    EXPECT_EQ(entry.isFunction, 1);
    EXPECT_EQ(entry.callConvention, 1u);
    EXPECT_EQ(entry.exportedName, u"TwoIntegers");
    EXPECT_EQ(entry.argumentTypes, (std::vector<std::uint16_t>{VtInteger, VtInteger}));

    // The second Import of the same file meets its function again.
    EXPECT_EQ(dll::importDefinitions(path, reader.compiler, reader.labels()), ErrAlreadyDefined);

    // What came from a file is never written again.
    const std::u16string again = file("again.bin");
    ASSERT_EQ(dll::writeDefinitions(again, reader.compiler, reader.labels()), 0);
    // The file size equals kImportFileMagicSize, so only the magic bytes were written.
    EXPECT_EQ(std::filesystem::file_size(utf16ToUtf8(again)), dll::kImportFileMagicSize);

    // twointegers(#base, 4.4) compiles to a call of CallCDYLIBFunction and runs in a context.
    ASSERT_EQ(reader.compiler.lexLine(u"twointegers(#base, 4.4)"), 0);
    ASSERT_EQ(reader.compiler.compileExpression(nullptr, 0, u""), 0);
    ASSERT_EQ(reader.compiler.emitListingLine(u""), 0);
    // The value left on the stack is popped into eax before returning, and the header and trailer
    // are completed before the bytes are loaded.
    ASSERT_EQ(reader.assembler.assembleLine(u"!popeax", true), 0);
    ASSERT_EQ(reader.assembler.assembleRet(false), 0);
    ASSERT_EQ(reader.assembler.finishImageHeader(), 0);
    ASSERT_EQ(reader.assembler.writeImageTrailer(), 0);
    const std::vector<std::uint8_t>& image = reader.state.code.bytes();

    ExecutionContext* context = Orvitex_NewExecutionContext();
    ASSERT_NE(context, nullptr);
    // The finished image is loaded straight from memory, and Execute then runs it from offset 0.
    ASSERT_EQ(context->methods->LoadObjectFromMemory(context, image.data(), std::int32_t(image.size())), 0);
    ValueRecord result{};
    EXPECT_EQ(context->methods->Execute(context, 0, nullptr, 0, &result), 0);
    EXPECT_EQ(recordType(&result), VtInteger);
    EXPECT_EQ(recordInt(&result), 1000004);  // 4.4 became the declared integer 4
    EXPECT_EQ(context->methods->Destroy(context), 0);
}

// Each case writes its own import file and imports it into a fresh compilation that already holds
// #base = 1000 and twointegers. A constant with the same value passes. Another value, a declared
// or run-time function name, or a keyword is refused.
TEST_F(ImportBindingTest, ImportRefusesNamesThatAreTaken) {
    const dll::ImportConstant otherBase[] = {{u"#base", VtInteger, 999, {}}};
    const dll::ImportConstant sameBase[] = {{u"#base", VtInteger, 1000, {}}};
    auto function = [](std::u16string name) {
        return std::vector<dll::ImportFunction>{{std::move(name), u"lib.so", u"f", 0, VtInteger, {VtInteger}}};
    };
    struct Case {
        const char* label;
        std::span<const dll::ImportConstant> constants;
        std::vector<dll::ImportFunction> functions;
        std::int32_t rc;
    };
    const std::vector<Case> cases = {
        {"constant with the same value", sameBase, function(u"fresh"), 0},
        {"constant with another value", otherBase, {}, ErrConstantRedefined},
        {"declared function", {}, function(u"twointegers"), ErrAlreadyDefined},
        {"run-time function", {}, function(u"len"), ErrAlreadyDefined},
        {"keyword", {}, function(u"while"), ErrKeywordAsName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same path serves every case, and each case writes it again before importing.
        const std::u16string path = file("case.bin");
        ASSERT_EQ(dll::writeImportFile(path, c.constants, c.functions), 0);
        Compilation compilation;
        defineAndDeclare(compilation);
        EXPECT_EQ(dll::importDefinitions(path, compilation.compiler, compilation.labels()), c.rc);
    }
}

}  // namespace
}  // namespace orvitex::test
