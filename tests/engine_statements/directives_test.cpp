// Statements that make no code under debug information, the include and link directives, and the import
// file written only by a compilation that succeeds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "asm/compile_driver.h"
#include "statements_support.h"
#include "vm/image_format.h"
#include "vm/opcodes.h"

namespace orvitex::statements::testing {
namespace {

// One decoded instruction of an image: its 16-bit opcode and the 64-bit operand read from its
// operand offset.
struct Instruction {
    uint16_t opcode;
    uint64_t operand;
};

// Reads the header to learn the code size, then walks the code section, which starts right after
// the header, one fixed-size instruction at a time. The loop condition stops before a trailing
// piece shorter than an instruction, so nothing past the code size is read.
std::vector<Instruction> codeOf(const std::vector<uint8_t>& image) {
    const vm::ImageHeader header = vm::readImageHeader(image.data());
    std::vector<Instruction> code;
    for (std::size_t at = 0; at + vm::kInstructionSize <= header.codeSize; at += vm::kInstructionSize) {
        const uint8_t* p = image.data() + vm::kImageHeaderSize + at;
        code.push_back({vm::loadU16(p), vm::loadU64(p + vm::kOperandOffset)});
    }
    return code;
}

TEST(DebugPositions, StatementsWithoutCodeDropTheirPositionAndLabelsDesignateTheirs) {
    registerTestRuntime();
    assembler::CompileOptions options;
    options.flags = 4;
    assembler::CompileOutcome outcome;
    ASSERT_EQ(assembler::compileSource(assembler::memorySource(u"Define #a = 1\n"
                                                               u"#b = 2\n"
                                                               u"Dim x As Integer\n"
                                                               u"IncludePath \"/tmp\"\n"
                                                               u"DeclareFunction g() As Integer\n"
                                                               u"start:\n"
                                                               u"x = #a + #b\n"
                                                               u"Goto start\n"),
                                       options, outcome),
              0);
    const std::vector<Instruction> code = codeOf(outcome.image);
    // In this test every Nop is a position instruction whose operand is a source line number.
    const auto nop = uint16_t(vm::Opcode::Nop);
    // Positions of lines 3 (Dim), 6 (the label), 7 and 8; lines 1, 2, 4 and 5 make no code.
    std::vector<uint32_t> lines;
    // Nops are collected in code order, so the expected list also checks that positions come out
    // in line order.
    for (const Instruction& i : code)
        if (i.opcode == nop) lines.push_back(uint32_t(i.operand));
    EXPECT_EQ(lines, (std::vector<uint32_t>{3, 6, 7, 8}));
    // "Goto start" branches to the label line's position instruction, the second instruction.
    ASSERT_GE(code.size(), 7u);
    ASSERT_EQ(code[6].opcode, uint16_t(vm::Opcode::Bra));
    // The expected operand is 1 * 10 - 7 * 10 = -60. It is negative, so the branch goes back
    // toward the label's position instruction at index 1.
    EXPECT_EQ(int64_t(code[6].operand), 1 * 10 - 7 * 10);
}

TEST(Directives, IncludePathFollowsIntoTheConstantAndIncludedFunctionsAreCalled) {
    TempFolder folder;
    // The included file uses CRLF line endings, so including it also checks that such files
    // compile.
    folder.write("lib/part.txt", "Function Twice(n As Integer) As Integer\r\n  Return n * 2\r\nEndFunction\r\n");
    // The include line builds its file name from #includepath. That only works if IncludePath has
    // set the constant before the next line is compiled.
    const std::string source = "IncludePath \"" + (folder.path() / "lib").string() + "\"\n"
                               "IncludeSourceFile #includepath + \"part.txt\"\n"
                               "Function Export Main(arg As String) As Integer\n"
                               "  Return Twice(21)\n"
                               "EndFunction\n";
    Compiled compiled = compileString(source);
    // On failure, the message shows the failing line number and its text.
    ASSERT_EQ(compiled.code, 0) << compiled.line << ": " << compiled.lineText;
    int32_t result = 0;
    EXPECT_EQ(callMain(compiled.context.get(), "", result), 0);
    EXPECT_EQ(result, 42);
}

TEST(Directives, IncludeFromTheEnginesFolder) {
    // Linked statically, the engine's folder is the folder of the test program.
    const std::filesystem::path home = std::filesystem::canonical("/proc/self/exe").parent_path();
    // The process id in the file name keeps test runs that happen at the same time from sharing
    // one file.
    const std::string name = "statements-home-" + std::to_string(::getpid()) + ".txt";
    const std::filesystem::path lib = home / name;
    {
        std::ofstream out(lib, std::ios::binary);
        out << "Function Half(n As Integer) As Integer\n  Return n / 2\nEndFunction\n";
    }
    Compiled compiled = compileString("IncludeSourceFile #orvitex_home + \"" + name + "\"\n"
                                      "Function Export Main(arg As String) As Integer\n"
                                      "  Return Half(84)\n"
                                      "EndFunction\n");
    // The file is removed before the assertions, because a failing ASSERT returns early and would
    // leave it behind.
    std::filesystem::remove(lib);
    ASSERT_EQ(compiled.code, 0) << compiled.line << ": " << compiled.lineText;
    int32_t result = 0;
    EXPECT_EQ(callMain(compiled.context.get(), "", result), 0);
    EXPECT_EQ(result, 42);
}

TEST(Directives, LinkedObjectFunctionsAreCalled) {
    TempFolder folder;
    // The library is compiled on its own and saved as triple.ovx. The main source then links it by
    // the bare name "triple", found through LinkPath.
    Compiled library = compileString("Function Export Triple(n As Integer) As Integer\n  Return n * 3\nEndFunction\n");
    ASSERT_EQ(library.code, 0);
    // SaveObjectFile takes a UTF-16 path, and 0 means the save succeeded.
    ASSERT_EQ(library.context->methods->SaveObjectFile(library.context.get(), u16((folder.path() / "triple.ovx").string()).c_str()),
              0);
    const std::string source = "LinkPath \"" + folder.path().string() + "\"\n"
                               "Link \"triple\"\n"
                               "Function Export Main(arg As String) As Integer\n"
                               "  Return Triple(5)\n"
                               "EndFunction\n";
    Compiled compiled = compileString(source);
    ASSERT_EQ(compiled.code, 0) << compiled.line << ": " << compiled.lineText;
    int32_t result = 0;
    EXPECT_EQ(callMain(compiled.context.get(), "", result), 0);
    EXPECT_EQ(result, 15);
}

TEST(ImportFile, WrittenOnlyWhenTheWholeCompilationSucceeds) {
    TempFolder folder;
    const std::filesystem::path file = folder.path() / "defs.obi";
    // Every case shares this head: the import file request comes first, so any later failure must
    // stop the file from being written.
    const std::string head = "CreateImportFile \"" + file.string() + "\"\nDefine #k = 5\n";
    struct Case {
        const char* name;
        const char* tail;
        int32_t code;
    };
    // The failures happen at different points. One is the undefined-label check after the last
    // line, one is the open-block check at the end, and one is an ordinary line after the Define.
    const Case cases[] = {
        {"an undefined label found at the end", "Goto nowhere\n", ErrUndefinedLabel},
        {"a block left open", "If 1\n", ErrBlockOpen},
        {"a failing line after the statement", "Dim x As Integer\nx = \"a\"\n", ErrWrongKind},
        {"success", "Dim x As Integer\nx = #k\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file before each run keeps a file left by an earlier case from passing a
        // later one.
        std::filesystem::remove(file);
        EXPECT_EQ(compileString(head + c.tail).code, c.code);
        // The file must exist exactly when the compile returned 0.
        EXPECT_EQ(std::filesystem::exists(file), c.code == 0);
    }
}

}  // namespace
}  // namespace orvitex::statements::testing
