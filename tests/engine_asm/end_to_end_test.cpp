// Assembled images loaded into an execution context and run.
#include <gtest/gtest.h>

#include <memory>

#include "asm_test_support.h"
#include "golden_image.h"
#include "orvitex.h"

namespace orvitex::assembler::testing {
namespace {

struct ContextDeleter {
    // Deleting goes through the context's own method table, so a unique_ptr releases a context the
    // way the library expects.
    void operator()(ExecutionContext* c) const { c->methods->Destroy(c); }
};
using Context = std::unique_ptr<ExecutionContext, ContextDeleter>;

Context loaded(const std::vector<uint8_t>& image) {
    // A fresh context loads the image from memory, with its size narrowed to int32_t. The EXPECTs
    // record a failure but still return the context.
    Context c(Orvitex_NewExecutionContext());
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(c->methods->LoadObjectFromMemory(c.get(), image.data(), int32_t(image.size())), 0);
    return c;
}

int32_t callInteger(ExecutionContext* c, const char16_t* name, std::vector<int32_t> arguments, int32_t& result) {
    // Each integer argument goes into its own ValueRecord. The result is read from out and then
    // out is cleared. result is written even when the call fails, and the call's code is returned.
    std::vector<ValueRecord> records(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) Orvitex_VarSetInteger(&records[i], arguments[i], 0);
    ValueRecord out{};
    int32_t rc = c->methods->CallFunction(c, name, records.data(), int32_t(records.size()), &out);
    result = Orvitex_VarGetInteger(&out);
    Orvitex_VarClear(&out, 0);
    return rc;
}

std::string errorText(ExecutionContext* c, int32_t (*get)(ExecutionContext*, char*)) {
    // The first call, with a null buffer, gets the length. The second fills a buffer one char
    // longer, for the terminating zero, and must report the same length. The extra char is then
    // cut off.
    int32_t length = get(c, nullptr);
    std::string text(std::size_t(length) + 1, '\0');
    EXPECT_EQ(get(c, text.data()), length);
    text.resize(std::size_t(length));
    return text;
}

TEST(EndToEnd, GoldenListingCompiledSavedLoadedAndRun) {
    TempFolder folder;
    Context compiled(Orvitex_NewExecutionContext());
    ASSERT_EQ(compiled->methods->CompileString(compiled.get(), kGoldenListing, 0), 0);
    // The saved file turns up as golden.ovx, and its bytes must equal the golden image exactly.
    ASSERT_EQ(compiled->methods->SaveObjectFile(compiled.get(), folder.u16("golden").c_str()), 0);
    std::string saved = readFile(folder.path() / "golden.ovx");
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), goldenImage());

    Context c(Orvitex_NewExecutionContext());
    // A second, separate context loads the saved file, so the run uses only what was written to
    // disk.
    ASSERT_EQ(c->methods->LoadObjectFile(c.get(), folder.u16("golden").c_str()), 0);
    int32_t ignored = 0;
    // The listing exports "settotal", and the call uses "SetTotal". Names match without regard to
    // case.
    ASSERT_EQ(callInteger(c.get(), u"SetTotal", {42}, ignored), 0);
    // An empty name passed to GetGlobalVariable gives the globals. Here the first global is total,
    // now 42.
    EXPECT_EQ(Orvitex_VarGetInteger(c->methods->GetGlobalVariable(c.get(), u"")), 42);
    ASSERT_EQ(c->methods->Execute(c.get(), 0, nullptr, 0, nullptr), 0);
}

TEST(EndToEnd, CompileErrorsReachTheContext) {
    TempFolder folder;
    folder.write("inc/part.Orvitex", "!nop 1\n!pushint x\n");
    std::filesystem::path main =
        folder.write("main.Orvitex", "$includepath \"" + (folder.path() / "inc").string() + "\"\n"
                                     "$includesourcefile \"part\"\n");
    Context c(Orvitex_NewExecutionContext());
    EXPECT_EQ(c->methods->CompileFile(c.get(), u16(main.string()).c_str(), 0), ErrWrongKind);
    EXPECT_EQ(c->methods->GetErrorCode(c.get()), ErrWrongKind);
    EXPECT_EQ(c->methods->GetErrorLine(c.get()), 2);
    EXPECT_EQ(errorText(c.get(), c->methods->GetErrorSourceLine), "!pushint x");
    EXPECT_EQ(errorText(c.get(), c->methods->GetErrorFile), (folder.path() / "inc" / "part.Orvitex").string());
    // After a failed compile, the context has no code to run.
    EXPECT_EQ(c->methods->Execute(c.get(), 0, nullptr, 0, nullptr), ErrNoCode);

    // A listing-only text compiles and runs through the context.
    ASSERT_EQ(c->methods->CompileString(c.get(), u"$var n integer\r\n!pushint 6\r\n!popvar n\r\n", 0), 0);
    ASSERT_EQ(c->methods->Execute(c.get(), 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(Orvitex_VarGetInteger(c->methods->GetGlobalVariable(c.get(), u"")), 6);
    // "$clientsignature" ties the compiled image to its host.
    ASSERT_EQ(c->methods->CompileString(c.get(), u"$clientsignature 31", 0), 0);
    EXPECT_EQ(c->methods->GetClientSignature(c.get()), 31);
}

TEST(EndToEnd, ExportedFunctionSetsAGlobal) {
    // "!bra ?main" skips the function body, so Execute runs only the main part and sets total to
    // 5. The later call then sets it to 42.
    CompileOutcome outcome = compileText(
        u"$var total integer\n!bra ?main\n!function export settotal n integer\n!pushvar n\n!popvar total\n"
        u"!endfunction\n.main\n!pushint 5\n!popvar total\n");
    ASSERT_EQ(outcome.errorCode, 0);
    Context c = loaded(outcome.image);
    ASSERT_EQ(c->methods->Execute(c.get(), 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(Orvitex_VarGetInteger(c->methods->GetGlobalVariable(c.get(), u"")), 5);
    int32_t ignored = 0;
    ASSERT_EQ(callInteger(c.get(), u"SETTOTAL", {42}, ignored), 0);
    EXPECT_EQ(Orvitex_VarGetInteger(c->methods->GetGlobalVariable(c.get(), u"")), 42);

    // The image a context saves is the image the assembler wrote.
    TempFolder folder;
    ASSERT_EQ(c->methods->SaveObjectFile(c.get(), folder.u16("saved.ovx").c_str()), 0);
    std::string saved = readFile(folder.path() / "saved.ovx");
    // The saved file holds the same bytes as the assembler's own image.
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), outcome.image);
}

TEST(EndToEnd, LocalsDeclaredInsideBlocksNeitherMisalignNorLeak) {
    // With flag 0, "!bze" skips the assignment to a, so a keeps 0 and the result is b = 7. With
    // flag 1, a = 1 and the result is 8. summed adds 2 in each of 3000 rounds, giving 6000, with
    // "$var amount" met once per round.
    CompileOutcome outcome = compileText(
        // A local skipped by a branch: the next local still gets its own slot.
        u"!function export skipped flag integer (integer)\n"
        u"!pushvar flag\n!bze ?skip\n$var a integer\n!pushint 1\n!popvar a\n.skip\n"
        u"$var b integer\n!pushint 7\n!popvar b\n!pushvar b\n!pushvar a\n!int_add\n!popeax\n!endfunction\n"
        // A local declared inside a loop of many rounds: the value stack does not grow with them.
        u"!function export summed n integer (integer)\n$var total integer\n"
        u".loop\n!pushvar n\n!bze ?done\n$var amount integer\n!pushint 2\n!popvar amount\n"
        u"!pushvar total\n!pushvar amount\n!int_add\n!popvar total\n!decvar n\n!bra ?loop\n"
        u".done\n!pushvar total\n!popeax\n!endfunction\n");
    ASSERT_EQ(outcome.errorCode, 0);
    Context c = loaded(outcome.image);
    int32_t result = 0;
    ASSERT_EQ(callInteger(c.get(), u"skipped", {0}, result), 0);
    EXPECT_EQ(result, 7);
    ASSERT_EQ(callInteger(c.get(), u"skipped", {1}, result), 0);
    EXPECT_EQ(result, 8);
    ASSERT_EQ(callInteger(c.get(), u"summed", {3000}, result), 0);
    EXPECT_EQ(result, 6000);
}

TEST(EndToEnd, FunctionEndingInAReturnAfterALabelDoesNotRunOn) {
    // An If whose last statement returns, at the end of a function.
    CompileOutcome outcome = compileText(
        u"!function export pick flag integer (integer)\n"
        u"!pushvar flag\n!bze ?else\n!pushint 1\n!popeax\n!ret\n.else\n!endfunction\n"
        u"!function export other (integer)\n!pushint 99\n!popeax\n!endfunction\n");
    ASSERT_EQ(outcome.errorCode, 0);
    Context c = loaded(outcome.image);
    int32_t result = 0;
    // Without its epilogue the call would run on into the next function and come back with 99.
    ASSERT_EQ(callInteger(c.get(), u"pick", {0}, result), 0);
    // With flag 0, the function reaches its end without setting the return value, and 0 comes
    // back.
    EXPECT_EQ(result, 0);
    ASSERT_EQ(callInteger(c.get(), u"pick", {1}, result), 0);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(callInteger(c.get(), u"other", {}, result), 0);
    EXPECT_EQ(result, 99);
}

TEST(EndToEnd, LinkedObjectRunsInsideTheImage) {
    TempFolder folder;
    CompileOutcome object = compileText(
        u"$var calls integer\n!bra ?end\n"
        u"!function export twice v integer (integer)\n!incvar calls\n!pushvar v\n!pushvar v\n!add\n!popeax\n"
        u"!endfunction\n.end\n");
    ASSERT_EQ(object.errorCode, 0);
    // The object's image is written as lib.ovx, and $linkandexport names it without the extension.
    folder.write("lib.ovx", std::string(object.image.begin(), object.image.end()));

    CompileOutcome outcome = compileText(
        u"$var result integer\n!bra ?start\n$linkandexport \"" + folder.u16("lib") + u"\"\n"
        u".start\n!pushint 21\n!call ?twice\n!pusheax\n!popvar result\n");
    ASSERT_EQ(outcome.errorCode, 0);
    Context c = loaded(outcome.image);
    ASSERT_EQ(c->methods->Execute(c.get(), 0, nullptr, 0, nullptr), 0);
    ValueRecord* globals = c->methods->GetGlobalVariable(c.get(), u"");
    ASSERT_NE(globals, nullptr);
    EXPECT_EQ(Orvitex_VarGetInteger(&globals[0]), 42);
    // The object's global follows the image's own and counts the call.
    EXPECT_EQ(Orvitex_VarGetInteger(&globals[1]), 1);
    int32_t result = 0;
    // The linked function is exported from the combined image, so it can also be called by name
    // from the host.
    ASSERT_EQ(callInteger(c.get(), u"twice", {5}, result), 0);
    EXPECT_EQ(result, 10);
}

}  // namespace
}  // namespace orvitex::assembler::testing
