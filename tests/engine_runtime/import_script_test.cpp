// DLL imports from script source: a script declares functions of the test library, writes an import file
// and calls them; another script imports the file and calls them too.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "compilation_fixture.h"
#include "core/engine_string.h"
#include "core/value.h"
#include "orvitex.h"

namespace orvitex::test {
namespace {

// The library path is built from two names fixed at build time, and is also used to check the
// library is unloaded afterwards.
const std::string kLibraryPath = std::string(KORVANE_TEST_LIBRARY_DIR) + "/" + KORVANE_TEST_LIBRARY_NAME;

// Each field defaults to zero, so a run that stops after compiling reports zero for call and
// result.
struct Outcome {
    std::int32_t compile = 0;
    std::int32_t errorLine = 0;
    std::int32_t call = 0;
    std::int32_t result = 0;
};

// Compiles the source in a new context and calls Main with the argument, then destroys the context.
Outcome compileAndCall(const std::string& source, const char16_t* argument) {
    Outcome run;
    ExecutionContext* context = Orvitex_NewExecutionContext();
    // Only compile is set here, so the caller's ASSERT on compile reports the failure.
    if (context == nullptr) return {ErrOutOfMemory};
    const ExecutionContextMethods* m = context->methods;
    run.compile = m->CompileString(context, utf8ToUtf16(source).c_str(), 0);
    // The error line is read whether or not compilation succeeded; the duplicate-import case
    // expects 2 from it.
    run.errorLine = m->GetErrorLine(context);
    if (run.compile == 0) {
        ValueRecord arguments[1] = {};
        ValueRecord result = {};
        Orvitex_VarSetString(&arguments[0], argument, 0);
        // Main gets one string argument, and its result is read back as an integer.
        run.call = m->CallFunction(context, u"Main", arguments, 1, &result);
        run.result = Orvitex_VarGetInteger(&result);
        // Both records are cleared before Destroy, so no string outlives its call.
        Orvitex_VarClear(&arguments[0], 0);
        Orvitex_VarClear(&result, 0);
    }
    m->Destroy(context);
    return run;
}

class ImportScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        (void)___Orvitex_Init();
        (void)Orvitex_AddStandardRuntime(1);
    }
    std::string path(const char* name) const { return (m_folder.path() / name).string(); }

    TempFolder m_folder;
};

TEST_F(ImportScriptTest, DeclaredAndImportedFunctionsAreCalled) {
    const std::string declaring =
        "Define #base = 1000\n"
        "DyLibImportC \"" + kLibraryPath + "\"\n"
        "TwoIntegers(a As Integer, b As Integer) As Integer\n"
        "Length(s As String) As Integer Alias \"Utf16Length\"\n"
        "EndDyLibImport\n"
        "CreateImportFile \"" + path("defs.bin") + "\"\n"
        "Function Export Main(arg As String) As Integer\n"
        "Return TwoIntegers(#base, Length(arg))\n"
        "EndFunction\n";
    // With #base 1000 and Length("abc") = 3, the library is expected to return 1000003.
    const Outcome first = compileAndCall(declaring, u"abc");
    ASSERT_EQ(first.compile, 0) << "line " << first.errorLine;
    EXPECT_EQ(first.call, 0);
    EXPECT_EQ(first.result, 1000003);
    ASSERT_TRUE(std::filesystem::exists(path("defs.bin")));

    const std::string importing =
        "Import \"" + path("defs.bin") + "\"\n"
        "Function Export Main(arg As String) As Integer\n"
        "Return TwoIntegers(#base + 1, Length(arg) * 2)\n"
        "EndFunction\n";
    // #base comes from the file as 1000, so the arguments are 1001 and Length("abcd") × 2 = 8,
    // expected as 1001008.
    const Outcome second = compileAndCall(importing, u"abcd");
    ASSERT_EQ(second.compile, 0) << "line " << second.errorLine;
    EXPECT_EQ(second.call, 0);
    EXPECT_EQ(second.result, 1001008);

    const Outcome twice = compileAndCall("Import \"" + path("defs.bin") + "\"\nImport \"" + path("defs.bin") + "\"\n",
                                     u"");
    EXPECT_EQ(twice.compile, ErrAlreadyDefined);
    EXPECT_EQ(twice.errorLine, 2);

    // Every context that called into the library has closed it again.
    void* handle = dlopen(kLibraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(handle, nullptr);
    if (handle) dlclose(handle);
}

TEST_F(ImportScriptTest, NoImportFileWithoutASuccessfulCompilation) {
    const std::string block = "DyLibImport \"lib.so\"\nF() As Integer\n";
    const std::string failing = "CreateImportFile \"" + path("failed.bin") + "\"\n" + block +
                                "EndDyLibImport\nReturn x +\n";
    const std::string open = "CreateImportFile \"" + path("open.bin") + "\"\n" + block;
    // "failing" has a syntax error after a closed block, and "open" never closes its block;
    // neither may leave a file, so CreateImportFile writes only after a whole successful
    // compilation.
    EXPECT_NE(compileAndCall(failing, u"").compile, 0);
    EXPECT_NE(compileAndCall(open, u"").compile, 0);
    EXPECT_FALSE(std::filesystem::exists(path("failed.bin")));
    EXPECT_FALSE(std::filesystem::exists(path("open.bin")));
}

}  // namespace
}  // namespace orvitex::test
