// Context operations: load and save, compile and load errors, CallFunction, Evaluate, lifecycle.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/arena.h"
#include "core/registry.h"
#include "vm_test_support.h"

namespace orvitex::vm::testing {
namespace {

namespace fs = std::filesystem;

// Builds a directory under the test framework's temp root named after the running test, deleting
// whatever an earlier run left there first, so a file from a previous run can never satisfy an
// existence or content check.
fs::path tempDir() {
    const fs::path dir = fs::path(::testing::TempDir()) /
                         ("engine_vm_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}
// Reads the whole file as raw bytes in binary mode; a file that cannot be opened yields an empty
// vector, so a byte comparison against it fails instead of throwing.
std::vector<uint8_t> readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Writes the string verbatim in binary mode, so embedded NUL bytes, as in the four-byte UTF-16
// case, reach the file.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}
// The engine's path parameters are char16_t strings, so each path goes through its narrow string
// into UTF-16.
std::u16string wide(const fs::path& p) { return utf8ToUtf16(p.string()); }

// main(text string) returns Len-like 1; num(n integer) returns n + 1; hidden is not exported.
std::vector<uint8_t> functionsImage() {
    // The entry code at address 0 only sets eax to 0 and returns; the three functions follow it,
    // and only main and num get export entries.
    ImageBuilder b;
    const int32_t g = b.global(VtString);
    b.pushInt(0).op(Opcode::PopEax).ret();
    // PushLocal is used for the string parameter, and the value is stored in global g so that
    // CallFunctionTable can check globals[0] after calling main.
    b.function("main", {VtString}).op(Opcode::PushLocal, 0).op(Opcode::PopGlobal, g).pushInt(1).op(Opcode::PopEax).functionReturn(VtInteger);
    // Pushes n, increments the top by 1 and pops it into eax, so num(4) gives 5 and num(10) gives
    // 11.
    b.function("num", {VtInteger}).op(Opcode::PushLocalNum, 0).op(Opcode::Inc, 1).op(Opcode::PopEax).functionReturn(VtInteger);
    // Has code but no export entry, so CallFunction by name answers ErrUnknownFunction for it.
    b.function("hidden", {}).functionReturn(255);
    // Each export records a name, a result type and the parameter types; CallFunction checks
    // argument count and value types against these.
    b.exportFunction("main", "main", VtInteger, {VtString});
    b.exportFunction("num", "num", VtInteger, {VtInteger});
    return b.build();
}

TEST(ContextImage, LoadSaveRoundTripIsByteIdentical) {
    const fs::path dir = tempDir();
    const std::vector<uint8_t> image = functionsImage();
    ContextHandle c;
    ASSERT_EQ(c.load(image), 0);
    EXPECT_EQ(c->hostOwned, 0);  // a memory block is copied into the arena
    ASSERT_EQ(c.m().SaveObjectFile(c.raw(), wide(dir / "saved").c_str()), 0);  // ".ovx" appended
    EXPECT_EQ(readFile(dir / "saved.ovx"), image);

    ContextHandle d;
    ASSERT_EQ(d.m().LoadObjectFile(d.raw(), wide(dir / "saved").c_str()), 0);  // found with ".ovx"
    // A name that already has an extension is used as given; again.bin is read back under exactly
    // that name.
    ASSERT_EQ(d.m().SaveObjectFile(d.raw(), wide(dir / "again.bin").c_str()), 0);
    EXPECT_EQ(readFile(dir / "again.bin"), image);
    EXPECT_NE(d.m().GetCode(d.raw()), nullptr);
}

// With no image loaded the signature reads -1; SetClientSignature rewrites the header inside the
// loaded image, which readImageHeader then sees.
TEST(ContextImage, ClientSignatureRewritesLoadedHeader) {
    ContextHandle c;
    EXPECT_EQ(c.m().GetClientSignature(c.raw()), -1);
    ASSERT_EQ(c.load(ImageBuilder().clientSignature(7).ret().build()), 0);
    EXPECT_EQ(c.m().GetClientSignature(c.raw()), 7);
    EXPECT_EQ(c.m().SetClientSignature(c.raw(), 9), 0);
    EXPECT_EQ(readImageHeader(c->image).clientSignature, 9);
}

// Each case gets a fresh context, because an error status sticks until cleared and would otherwise
// leak into the next case.
TEST(ContextImage, CompileAndLoadErrors) {
    const fs::path dir = tempDir();
    writeFile(dir / "empty.ovs", "");
    // A UTF-16 big-endian byte order mark followed by two bytes, which the compiler refuses as an
    // encoding rather than as syntax.
    writeFile(dir / "utf16be.ovs", std::string("\xFE\xFF\0!", 4));
    // Long enough to pass any size check, so the failure comes from the magic bytes.
    writeFile(dir / "other.ovx", "NotAnImage at all, but long enough to hold a header of forty-two bytes");
    // A directory where a file is expected gives ErrInvalidArgument, not ErrFileNotFound.
    fs::create_directories(dir / "folder");
    const std::vector<uint8_t> good = functionsImage();
    std::vector<uint8_t> badMagic = good;
    // Only the first magic byte differs, so everything after the magic is still a valid image.
    badMagic[0] = 'X';

    struct Case {
        const char* name;
        std::function<int32_t(ContextHandle&)> call;
        int32_t expected;
    };
    // The lambdas capture these strings by reference and pass their c_str(), so they must outlive
    // the cases table.
    const std::u16string missing = wide(dir / "missing.ovs"), empty = wide(dir / "empty.ovs"),
                         folder = wide(dir / "folder"), be = wide(dir / "utf16be.ovs"), other = wide(dir / "other.ovx"),
                         noFolder = wide(dir / "no" / "such" / "x.ovx");
    // A 42-byte memory block, header only, is refused with ErrInvalidArgument, while a
    // 42-plus-byte file with foreign bytes reaches the magic check.
    const Case cases[] = {
        {"CompileEmptyPath", [](ContextHandle& c) { return c.m().CompileFile(c.raw(), u"", 0); }, ErrInvalidArgument},
        {"CompileMissingFile", [&](ContextHandle& c) { return c.m().CompileFile(c.raw(), missing.c_str(), 0); }, ErrFileNotFound},
        {"CompileEmptyFile", [&](ContextHandle& c) { return c.m().CompileFile(c.raw(), empty.c_str(), 0); }, ErrInvalidArgument},
        {"CompileFolder", [&](ContextHandle& c) { return c.m().CompileFile(c.raw(), folder.c_str(), 0); }, ErrInvalidArgument},
        {"CompileUtf16BigEndian", [&](ContextHandle& c) { return c.m().CompileFile(c.raw(), be.c_str(), 0); }, ErrUnsupportedEncoding},
        {"CompileNullText", [](ContextHandle& c) { return c.m().CompileString(c.raw(), nullptr, 0); }, ErrInvalidArgument},
        {"LoadEmptyPath", [](ContextHandle& c) { return c.m().LoadObjectFile(c.raw(), u""); }, ErrInvalidArgument},
        {"LoadMissingFile", [&](ContextHandle& c) { return c.m().LoadObjectFile(c.raw(), missing.c_str()); }, ErrFileNotFound},
        {"LoadFolder", [&](ContextHandle& c) { return c.m().LoadObjectFile(c.raw(), folder.c_str()); }, ErrInvalidArgument},
        {"LoadOtherBytes", [&](ContextHandle& c) { return c.m().LoadObjectFile(c.raw(), other.c_str()); }, ErrBadMagic},
        {"LoadMemoryOfHeaderSize", [&](ContextHandle& c) { return c.m().LoadObjectFromMemory(c.raw(), good.data(), 42); }, ErrInvalidArgument},
        {"LoadMemoryNull", [](ContextHandle& c) { return c.m().LoadObjectFromMemory(c.raw(), nullptr, 100); }, ErrInvalidArgument},
        {"LoadMemoryOtherMagic", [&](ContextHandle& c) { return c.load(badMagic); }, ErrBadMagic},
        {"SaveWithoutImage", [&](ContextHandle& c) { return c.m().SaveObjectFile(c.raw(), other.c_str()); }, ErrNoCode},
        {"SaveEmptyPath", [](ContextHandle& c) { return c.m().SaveObjectFile(c.raw(), u""); }, ErrInvalidArgument},
        {"SaveIntoMissingFolder", [&](ContextHandle& c) { c.load(good); return c.m().SaveObjectFile(c.raw(), noFolder.c_str()); }, ErrCreateFile},
        {"ExecuteWithoutImage", [](ContextHandle& c) { return c.m().Execute(c.raw(), 0, nullptr, 0, nullptr); }, ErrNoCode},
        {"ExecuteNegativeCount", [&](ContextHandle& c) { c.load(good); return c.m().Execute(c.raw(), 0, nullptr, -1, nullptr); }, ErrInvalidArgument},
        {"ExecuteWithoutWholeInstructionInCode", [&](ContextHandle& c) {
             // The start address lies inside the code, but only 3 bytes remain before its end, too
             // few for an instruction, so Execute refuses it as a jump target.
             c.load(good);
             return c.m().Execute(c.raw(), int32_t(toAddress32(c->codeBase) + c->codeSize - 3), nullptr, 0, nullptr);
         }, ErrJumpTarget},
        {"CurrentInstructionNullOut", [](ContextHandle& c) { return c.m().GetCurrentInstruction(c.raw(), nullptr, nullptr); }, ErrInvalidArgument},
        {"EvaluateWithoutImage", [](ContextHandle& c) { return c.m().Evaluate(c.raw(), u"!pushint 1", 0); }, ErrNoCode},
        {"EvaluateEmptySource", [](ContextHandle& c) { return c.m().Evaluate(c.raw(), u"", 1); }, 0},
        {"EvaluateSharedWithoutDebugInfo", [&](ContextHandle& c) { c.load(good); return c.m().Evaluate(c.raw(), u"!pushint 1", 1); }, ErrNoDebugInfo},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ContextHandle c;
        EXPECT_EQ(k.call(c), k.expected);
    }
}

// Compiles the same listing under both interpreters, so the off-grid function entry is checked for
// each.
TEST(ContextImage, RawBytesBeforeAnExportedFunctionCompileLoadAndRun) {
    // Three data bytes put the function and everything after it off the 10-byte grid.
    const char16_t* listing =
        u"$var total integer\n!bra ?main\n!dbyte 1 2 3\n!function export settotal n integer\n!pushvar n\n"
        u"!popvar total\n!endfunction\n.main\n!pushint 5\n!popvar total\n";
    for (Interpreter interpreter : {Interpreter::Reference, Interpreter::Fast}) {
        SCOPED_TRACE(interpreter == Interpreter::Fast ? "fast" : "reference");
        ContextHandle c(interpreter);
        ASSERT_EQ(c.m().CompileString(c.raw(), listing, 0), 0);
        // The run branches over the data bytes and the function to .main, which stores 5 in total.
        ASSERT_EQ(c.m().Execute(c.raw(), 0, nullptr, 0, nullptr), 0);
        // An empty name returns the first global record, which here is total.
        EXPECT_EQ(fromRecord(*c.m().GetGlobalVariable(c.raw(), u"")), I(5));
        int32_t address = 0;
        ASSERT_EQ(c.m().GetFunctionInfo(c.raw(), u"settotal", &address, nullptr, nullptr, nullptr), 0);
        // The exported entry lies three bytes past a multiple of kInstructionSize from codeBase.
        EXPECT_NE((uint32_t(address) - toAddress32(c->codeBase)) % kInstructionSize, 0u);
        ValueRecord argument = toRecord(I(42));
        // The mixed-case name still finds settotal, and the call from an off-grid entry stores 42
        // and leaves both stacks empty.
        EXPECT_EQ(c.m().CallFunction(c.raw(), u"SetTotal", &argument, 1, nullptr), 0);
        EXPECT_EQ(fromRecord(*c.m().GetGlobalVariable(c.raw(), u"")), I(42));
        EXPECT_EQ(c->valueCount, 0);
        EXPECT_EQ(c->returnCount, 0);
    }
}

TEST(ContextImage, CompiledListingRunsAndEmptySourceSucceeds) {
    ContextHandle c;
    ASSERT_EQ(c.m().CompileString(c.raw(), u"", 0), 0);
    EXPECT_EQ(c.m().Execute(c.raw(), 0, nullptr, 0, nullptr), 0);
    // Lines end in CR LF; 5 times 4 is popped into eax and handed back through the result record
    // as 20.
    ASSERT_EQ(c.m().CompileString(c.raw(), u"!pushint 5\r\n!pushint 4\r\n!int_mul\r\n!popeax", 0), 0);
    ValueRecord result{};
    EXPECT_EQ(c.m().Execute(c.raw(), 0, nullptr, 0, &result), 0);
    EXPECT_EQ(fromRecord(result), I(20));
    EXPECT_EQ(c.m().CompileString(c.raw(), u"!pushint\r\n", 0), ErrSyntax);  // a failed compile leaves no image
    EXPECT_EQ(c.m().GetErrorCode(c.raw()), ErrSyntax);
    // The error is reported on the first line, the one holding the incomplete instruction.
    EXPECT_EQ(c.m().GetErrorLine(c.raw()), 1);
    // A null buffer returns the needed length; the buffer is one longer and prefilled with 0xFF,
    // so the comparison proves the call writes the text plus one terminating NUL and nothing
    // beyond.
    const int32_t length = c.m().GetErrorSourceLine(c.raw(), nullptr);
    std::string text(std::size_t(length) + 1, '\xFF');
    EXPECT_EQ(c.m().GetErrorSourceLine(c.raw(), text.data()), length);
    EXPECT_EQ(text, std::string("!pushint") + '\0');
    EXPECT_EQ(c.m().GetCode(c.raw()), nullptr);
    EXPECT_EQ(c.m().Execute(c.raw(), 0, nullptr, 0, nullptr), ErrNoCode);
}

// A compile takes over the old image's value stack when the sizes agree, cleared of what a run left on
// it; strings left there are released either way.
TEST(ContextImage, RecompileTakesOverTheValueStackCleared) {
    // A record counts as clear only if its type is VtEmpty and its 64-bit payload is zero, for
    // every record of the stack.
    const auto clear = [](const Context& x) {
        for (uint32_t i = 0; i < x.varStackSize; ++i)
            if (recordType(&x.valueStack[i]) != VtEmpty || recordInt64(&x.valueStack[i]) != 0) return false;
        return true;
    };
    // The guard records after the block are empty strings again, whatever a script wrote there.
    const auto guarded = [](const Context& x) {
        for (uint32_t i = 0; i < kStackGuardRecords; ++i) {
            const ValueRecord& g = x.valueStack[x.varStackSize + i];
            if (recordType(&g) != VtString || std::memcmp(g.value, "\0\0\0\0\0\0\0\0", 8) != 0) return false;
        }
        return true;
    };
    ContextHandle c;
    // Arena block count before any compile; at the end every stack and string must be back to this
    // number.
    const int64_t before = arenaLiveBlocks();
    // Leaves three values on the stack after the run, two of them strings that hold arena blocks.
    const char16_t* leavesStrings = u"!pushstr \"left\"\r\n!pushint 7\r\n!pushstr \"behind\"";
    ASSERT_EQ(c.m().CompileString(c.raw(), leavesStrings, 0), 0);
    ASSERT_EQ(c.m().Execute(c.raw(), 0, nullptr, 0, nullptr), 0);
    ASSERT_EQ(stackOf(*c), (std::vector<V>{S(u"left"), I(7), S(u"behind")}));
    // Kept to prove that a recompile with the same stack size reuses this very block.
    const ValueRecord* stack = c->valueStack;
    EXPECT_TRUE(guarded(*c));
    setRecordType(&c->valueStack[c->varStackSize], VtInteger);  // as an idx write into the arena could

    ASSERT_EQ(c.m().CompileString(c.raw(), leavesStrings, 0), 0);
    // Same source, same stack size, so the block is taken over, emptied and its strings released.
    EXPECT_EQ(c->valueStack, stack);
    EXPECT_EQ(c->valueCount, 0);
    EXPECT_TRUE(clear(*c));
    // The guard record overwritten before the recompile is an empty string again.
    EXPECT_TRUE(guarded(*c));
    ASSERT_EQ(c.m().Execute(c.raw(), 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(stackOf(*c), (std::vector<V>{S(u"left"), I(7), S(u"behind")}));

    // A stack size of 16 differs from the previous size, so this compile cannot take over the old
    // stack.
    ASSERT_EQ(c.m().CompileString(c.raw(), u"$varstacksize 16\r\n!pushstr \"small\"", 0), 0);
    EXPECT_EQ(c->varStackSize, 16u);
    EXPECT_EQ(c->valueCount, 0);
    EXPECT_TRUE(clear(*c));
    EXPECT_TRUE(guarded(*c));
    ASSERT_EQ(c.m().Execute(c.raw(), 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(stackOf(*c), std::vector<V>{S(u"small")});
    ASSERT_EQ(c.m().CompileString(c.raw(), u"!pushint\r\n", 0), ErrSyntax);  // a failed compile keeps no stack
    EXPECT_EQ(c->valueStack, nullptr);
    // Both stacks and the strings "left", "behind" and "small" have all been returned to the
    // arena.
    EXPECT_EQ(arenaLiveBlocks(), before);
}

// Strings a run leaves anywhere on the value stack, its last record too, are released by a recompile and
// by Destroy, whatever the stack's size.
TEST(ContextImage, StringsLeftAnywhereOnTheValueStackAreReleased) {
    // For size 3 the strings sit at records 0 and 2 (every third record plus the last); for 8 at
    // 0, 3, 6 and 7.
    for (const uint32_t size : {1024u, 13u, 8u, 3u}) {
        SCOPED_TRACE(size);
        const int64_t before = arenaLiveBlocks();
        // The stack filled: strings at every third record and in the last one, integers between them.
        std::u16string source = u"$varstacksize " + utf8ToUtf16(std::to_string(size)) + u"\r\n";
        for (uint32_t i = 0; i < size; ++i)
            source += i % 3 == 0 || i + 1 == size ? u"!pushstr \"s" + utf8ToUtf16(std::to_string(i)) + u"\"\r\n" : u"!pushint 1\r\n";
        {
            ContextHandle c;
            ASSERT_EQ(c.m().CompileString(c.raw(), source.c_str(), 0), 0);
            ASSERT_EQ(c.m().Execute(c.raw(), 0, nullptr, 0, nullptr), 0);
            // The stack is exactly full, so its last record holds a string as well.
            ASSERT_EQ(c->valueCount, int32_t(size));
            ASSERT_EQ(c.m().CompileString(c.raw(), source.c_str(), 0), 0);
            // The recompile emptied every record, the last one included.
            for (uint32_t i = 0; i < size; ++i) EXPECT_EQ(recordType(&c->valueStack[i]), VtEmpty) << i;
            // The second run fills the stack again; those strings are released when c leaves this
            // scope.
            ASSERT_EQ(c.m().Execute(c.raw(), 0, nullptr, 0, nullptr), 0);
        }
        EXPECT_EQ(arenaLiveBlocks(), before);
    }
}

TEST(ContextCalls, CallFunctionTable) {
    // These records hold strings from toRecord and are released at the end of the test.
    ValueRecord text = toRecord(S(u"hello")), number = toRecord(I(4)), pair[2] = {toRecord(S(u"a")), toRecord(S(u"b"))};
    ContextHandle c;
    ASSERT_EQ(c.load(functionsImage()), 0);
    ValueRecord result{};

    EXPECT_EQ(c.m().CallFunction(c.raw(), u"MAIN", &text, 1, &result), 0);  // names are matched in lower case
    EXPECT_EQ(fromRecord(result), I(1));
    // main stored its string argument in the first global.
    EXPECT_EQ(fromRecord(c->globals[0]), S(u"hello"));
    EXPECT_EQ(c.m().CallFunction(c.raw(), u"num", &number, 1, &result), 0);
    EXPECT_EQ(fromRecord(result), I(5));

    // main takes one argument, so two are refused before the call, and the status is set.
    EXPECT_EQ(c.m().CallFunction(c.raw(), u"main", pair, 2, &result), ErrArgumentCount);
    EXPECT_EQ(c.m().GetStatus(c.raw()), ErrArgumentCount);
    EXPECT_EQ(c.m().Execute(c.raw(), 0, pair, 2, nullptr), ErrArgumentCount);  // sticks until cleared
    EXPECT_EQ(c->valueCount, 0);  // and the arguments it pushed are gone again
    c.m().ClearStatus(c.raw());
    // Only after ClearStatus does a plain Execute succeed again.
    EXPECT_EQ(c.m().Execute(c.raw(), 0, nullptr, 0, nullptr), 0);

    EXPECT_EQ(c.m().CallFunction(c.raw(), u"num", &text, 1, &result), ErrInvalidValue);  // string for a number
    EXPECT_EQ(c->valueCount, 0);
    c.m().ClearStatus(c.raw());
    // An integer passed for main's string parameter is refused with ErrInvalidValue too, as is a
    // string for num's integer parameter.
    EXPECT_EQ(c.m().CallFunction(c.raw(), u"main", &number, 1, &result), ErrInvalidValue);
    c.m().ClearStatus(c.raw());
    EXPECT_EQ(c.m().CallFunction(c.raw(), u"hidden", nullptr, 0, &result), ErrUnknownFunction);
    c.m().ClearStatus(c.raw());
    // An empty function name is an argument error, not an unknown function.
    EXPECT_EQ(c.m().CallFunction(c.raw(), u"", nullptr, 0, &result), ErrInvalidArgument);
    c.m().ClearStatus(c.raw());
    // A count of 1 with a null argument array is refused.
    EXPECT_EQ(c.m().CallFunction(c.raw(), u"num", nullptr, 1, &result), ErrInvalidArgument);

    // The result record is released too, since CallFunction wrote into it.
    for (ValueRecord* r : {&text, &number, &pair[0], &pair[1], &result}) releaseValue(r);
}

TEST(ContextCalls, FunctionInfoAndList) {
    ContextHandle c;
    ASSERT_EQ(c.load(functionsImage()), 0);
    // Sentinel -7 values show whether a call wrote the outputs.
    int32_t address = -7, resultType = -7, count = -7;
    const PackedTypeCode* types = nullptr;
    // An unknown name still returns 0; only the untouched outputs show that nothing was found.
    EXPECT_EQ(c.m().GetFunctionInfo(c.raw(), u"nothing", &address, &resultType, &count, &types), 0);
    EXPECT_EQ(address, -7);  // unknown names leave the outputs alone
    // "Num" finds num, since names are matched in lower case.
    ASSERT_EQ(c.m().GetFunctionInfo(c.raw(), u"Num", &address, &resultType, &count, &types), 0);
    EXPECT_EQ(resultType, VtInteger);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(uint16_t(types[0].code), VtInteger);  // a copy: the packed field binds to no reference
    ValueRecord arg = toRecord(I(10)), result{};
    EXPECT_EQ(c.m().Execute(c.raw(), address, &arg, 1, &result), 0);  // the address is an entry
    EXPECT_EQ(fromRecord(result), I(11));
    // Same length protocol as GetErrorSourceLine: a null buffer gives the length, and the 0xFF
    // prefill shows exactly one NUL is written.
    const int32_t length = c.m().GetListOfFunctions(c.raw(), nullptr);
    std::string list(std::size_t(length) + 1, '\xFF');
    EXPECT_EQ(c.m().GetListOfFunctions(c.raw(), list.data()), length);
    // Only exported names appear, each followed by a tab; hidden is absent.
    EXPECT_EQ(list, std::string("main\tnum\t") + '\0');
}

// Debug-compiled shape: global count_v, function f(x_v) stopping on its first line.
std::vector<uint8_t> debugImage() {
    ImageBuilder b;
    b.debugFile("main.ovs");
    const int32_t count = b.global(VtInteger);
    // The three records name the global count_v at its offset, the function f and f's parameter
    // x_v.
    b.debugRecord(4, "count_v", VtInteger, uint32_t(count));
    b.debugRecord(2, "f", 0, 0);
    b.debugRecord(3, "x_v", VtInteger, 0);
    b.op(Opcode::Nop, makeDebugPosition(1, 0, 1)).pushInt(2).op(Opcode::PopGlobal, count);
    // 5 becomes f's argument x_v.
    b.pushInt(5).call("f").ret();
    b.function("f", {VtInteger}).op(Opcode::Nop, makeDebugPosition(3, 1, 1)).functionReturn(255);
    return b.build();
}

// A nonzero return stops the run; Execute then returns that 1.
int32_t stopOnce(ExecutionContext*, int32_t, int32_t line, int32_t, const void*) { return line == 3 ? 1 : 0; }

TEST(ContextEvaluate, SharesVariablesOfThePlaceWhereTheRunStopped) {
    ContextHandle c;
    ASSERT_EQ(c.load(debugImage()), 0);
    EXPECT_EQ(c.m().HasDebugInfo(c.raw()), 1);
    // Four records are reported, so index 4 is past the end and yields null.
    EXPECT_EQ(c.m().GetNumberOfDebugRecords(c.raw()), 4);
    EXPECT_EQ(c.m().GetDebugRecord(c.raw(), 4), nullptr);
    ASSERT_EQ(c.m().SetTraceCallback(c.raw(), stopOnce), 0);
    EXPECT_EQ(c.m().GetLocalVariable(c.raw(), u"x_v"), nullptr);  // outside any function
    // The run stops inside f, so f's frame and its argument stay on the value stack.
    ASSERT_EQ(c.m().Execute(c.raw(), 0, nullptr, 0, nullptr), 1);

    // Lookup ignores case, so X_V and Count_V find x_v and count_v.
    ValueRecord* local = c.m().GetLocalVariable(c.raw(), u"X_V");
    ValueRecord* global = c.m().GetGlobalVariable(c.raw(), u"Count_V");
    ASSERT_NE(local, nullptr);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(c.m().GetGlobalVariable(c.raw(), u""), &c->globals[0]);
    EXPECT_EQ(c.m().GetGlobalVariable(c.raw(), u"nothing"), nullptr);
    EXPECT_EQ(fromRecord(*local), I(5));
    EXPECT_EQ(fromRecord(*global), I(2));

    // Value stack depth at the stop, which Evaluate must leave unchanged.
    const int32_t depth = c->valueCount;
    // With sharing on, the snippet reads x_v 5 and count_v 2, stores 7 in count_v, then raises x_v
    // by 3 to 8.
    EXPECT_EQ(c.m().Evaluate(c.raw(), u"!pushvar x_v\r!pushvar count_v\r!int_add\r!popvar count_v\r!incvar x_v 3", 1), 0);
    EXPECT_EQ(fromRecord(*global), I(7));
    EXPECT_EQ(fromRecord(*local), I(8));
    EXPECT_EQ(c.m().GetStatus(c.raw()), 1);  // this context's status is untouched
    EXPECT_EQ(c->valueCount, depth);
    EXPECT_EQ(c.m().Evaluate(c.raw(), u"$var count_v integer\r!pushint 1\r!popvar count_v", 0), 0);  // its own variable
    EXPECT_EQ(fromRecord(*global), I(7));
    // A syntax error inside the evaluated text comes back as ErrSyntax from Evaluate.
    EXPECT_EQ(c.m().Evaluate(c.raw(), u"!pushint\r", 1), ErrSyntax);

    c.m().ClearStatus(c.raw());
    // After the status is cleared, Execute with 1 returns 0 and leaves no values on the stack, so
    // the frame held at the stop is gone.
    EXPECT_EQ(c.m().Execute(c.raw(), 1, nullptr, 0, nullptr), 0);
    EXPECT_EQ(c->valueCount, 0);
}

// Filled by countDestroying so the test can count the handler's calls and see which context it
// got.
int g_destroyingCalls = 0;
ExecutionContext* g_destroyingContext = nullptr;
// Registered under __DestroyingEC; it asserts the id from its descriptor and that it is called
// with no arguments and no result record.
int32_t countDestroying(ExecutionContext* c, int32_t id, int32_t count, ValueRecord* arguments, ValueRecord* result) {
    ++g_destroyingCalls;
    g_destroyingContext = c;
    EXPECT_EQ(uint32_t(id), 0x40000001u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(arguments, nullptr);
    EXPECT_EQ(result, nullptr);
    return 0;
}
// Used as a trace callback: Destroy on the running context must be refused with ErrBusy, and
// returning 0 lets the run go on.
int32_t destroyWhileRunning(ExecutionContext* c, int32_t, int32_t, int32_t, const void*) {
    EXPECT_EQ(c->methods->Destroy(c), ErrBusy);
    return 0;
}

TEST(ContextLifecycle, LiveCountAndDestroyingHandlerOnce) {
    ORVITEX_DESCRIPTOR_TYPE(Descriptor0, 0);
    // Static, so the descriptor outlives the registration that points to it.
    static Descriptor0 destroying{0x40000001u, countDestroying, 0, 0, {0}};
    // No context may be alive here, or the registration below would be refused as busy.
    ASSERT_EQ(liveContextCount(), 0);
    ASSERT_EQ(Orvitex_AddRunTimeFunction(u"__DestroyingEC", reinterpret_cast<const RuntimeFunctionDescriptor*>(&destroying)), 0);

    ExecutionContext* c = Orvitex_NewExecutionContext();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(liveContextCount(), 1);
    EXPECT_EQ(c->self, c);
    EXPECT_EQ(Orvitex_AddStandardRuntime(1), ErrBusy);  // the registry is frozen while a context lives
    // The loaded block is copied into the arena, so the temporary image vector may die at the end
    // of this statement.
    ASSERT_EQ(c->methods->LoadObjectFromMemory(c, debugImage().data(), int32_t(debugImage().size())), 0);
    ASSERT_EQ(c->methods->SetTraceCallback(c, destroyWhileRunning), 0);
    EXPECT_EQ(c->methods->Execute(c, 0, nullptr, 0, nullptr), 0);
    // The refused Destroy in the trace callback did not call the handler.
    EXPECT_EQ(g_destroyingCalls, 0);
    EXPECT_EQ(c->methods->Destroy(c), 0);
    // The real Destroy calls the handler exactly once, with the context being destroyed.
    EXPECT_EQ(g_destroyingCalls, 1);
    EXPECT_EQ(g_destroyingContext, c);
    EXPECT_EQ(liveContextCount(), 0);
    EXPECT_EQ(___Orvitex_Init(), 1);  // the engine's own handler back
}

}  // namespace
}  // namespace orvitex::vm::testing

namespace orvitex::vm::testing {
namespace {

// Checks the method table first, then calls several instruction methods directly outside any run.
TEST(ContextMethods, InstructionMethodsWorkThroughTheTable) {
    // Treats the method table as an array of pointers, one slot per sizeof(void*), and requires
    // every slot to be filled.
    const auto* slots = reinterpret_cast<void* const*>(&kContextMethods);
    for (std::size_t i = 0; i < sizeof(ExecutionContextMethods) / sizeof(void*); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(slots[i], nullptr);
    }
    ImageBuilder b;
    const int32_t g = b.global(VtInteger);
    ContextHandle c;
    ASSERT_EQ(c.load(b.ret().build()), 0);
    const ExecutionContextMethods& m = c.m();
    // The global's record as a 32-bit address, the operand form the Var methods take.
    const uint64_t global = toAddress32(&c->globals[g / 10]);
    EXPECT_EQ(m.VmPushInteger(c.raw(), 40), 0);
    EXPECT_EQ(m.VmPushInteger(c.raw(), 2), 0);
    // Set the way it would be during a run, before the add method is called directly.
    c->currentOpcode = int32_t(Opcode::IntAdd);
    // Adds 40 and 2 on the value stack, and the result 42 is then popped into the global.
    EXPECT_EQ(m.VmIntAdd(c.raw(), 0), 0);
    EXPECT_EQ(m.VmPopVar(c.raw(), global), 0);
    EXPECT_EQ(fromRecord(c->globals[0]), I(42));
    // The low 32 bits hold the global's address and the high 32 bits hold -2, so 42 becomes 40.
    EXPECT_EQ(m.VmIncVar(c.raw(), global | (uint64_t(uint32_t(-2)) << 32)), 0);
    EXPECT_EQ(m.VmPushNumericVar(c.raw(), global), 0);
    EXPECT_EQ(m.VmCopyVarToIdx(c.raw(), global), 0);
    // idx receives the global's value 40.
    EXPECT_EQ(c->idx, 40u);
    EXPECT_EQ(stackOf(*c), (std::vector<V>{I(40)}));
    // Only one value is on the stack, so popping 2 fails with ErrStackUnderflow.
    EXPECT_EQ(m.VmPop(c.raw(), 2), ErrStackUnderflow);
    EXPECT_EQ(m.VmPopEax(c.raw(), 0), 0);
    // The first pop moved 40 into eax; the second finds the stack empty, and eax keeps 40.
    EXPECT_EQ(m.VmPopEax(c.raw(), 0), ErrStackUnderflow);
    EXPECT_EQ(fromRecord(c->eax), I(40));
}

}  // namespace
}  // namespace orvitex::vm::testing
