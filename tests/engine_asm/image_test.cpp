// Code images: exact bytes of header, code and trailer, and debug records.
#include <gtest/gtest.h>

#include <cstring>

#include "asm_test_support.h"
#include "golden_image.h"
#include "orvitex.h"
#include "vm/image_format.h"

namespace orvitex::assembler::testing {

// "!bra ?main" jumps over the function body. Only ".main" runs at start, pushing and then popping
// the string constant "ok".
const char16_t kGoldenListing[] =
    u"$var total integer\n"
    u"!bra ?main\n"
    u"!function export settotal n integer\n"
    u"!pushvar n\n"
    u"!popvar total\n"
    u"!endfunction\n"
    u".main\n"
    u"!pushstr \"ok\"\n"
    u"!pop 1\n";

std::vector<uint8_t> goldenImage() {
    Bytes b;
    // The header counts one global, one string and one export. There are 120 code bytes: twelve
    // instructions of 10 bytes each, a u16 opcode plus a u64 operand.
    b.header(-1, 1, 1, 1, 120);
    // The branch ends at 10, and 10 + 80 gives .main at 90. The function starts at 10, which is
    // the offset its export entry records.
    b.instr(150, 80)  // around the function to .main at 90
        .instr(35, 0).instr(78, 0).instr(10, 5)
        .instr(44, 0).instr(64, 0)
        .instr(77, 0).instr(52, 0).instr(156, 0)
        .instr(39, 0).instr(50, 1)
        .instr(156, 255);
    // The trailer follows the code: global types, then zero-terminated strings, then export
    // entries.
    b.u16(5);                                              // global types
    b.text("ok");                                          // string constants
    // The export entry gives the name, the code offset 10, and the same type value 5 that the
    // integer global gets.
    b.text("settotal").u32(10).u16(0).u32(1).u16(5);       // exported functions
    return b.data;
}

namespace {

TEST(CodeImage, GoldenBytes) {
    CompileOutcome outcome = compileText(kGoldenListing);
    ASSERT_EQ(outcome.errorCode, 0);
    EXPECT_EQ(outcome.image, goldenImage());
}

TEST(CodeImage, EmptySourceIsHeaderAndOneReturn) {
    CompileOutcome outcome = compileText(u"");
    ASSERT_EQ(outcome.errorCode, 0);
    Bytes b;
    // An empty source still gets the full header, with zero counts and ten code bytes for the
    // single closing instruction.
    b.header(-1, 0, 0, 0, 10).instr(156, 255);
    EXPECT_EQ(outcome.image, b.data);
}

TEST(CodeImage, DebugRecordsAndPositions) {
    CompileOutcome outcome = compileText(u"$var g integer\n!function f a long\n$var l string\n!endfunction",
                                         CompileFlagDebugInfo);
    ASSERT_EQ(outcome.errorCode, 0);
    auto pos = [](uint32_t line, uint16_t function) { return int64_t(vm::makeDebugPosition(line, function, 1)); };
    Bytes code;
    // Each source line's code is preceded by a position instruction with opcode 0. f starts at 20,
    // after two positions. The jump at 60 ends at 70, so 70 + 50 = 120. The jump at 130 ends at
    // 140, so 140 - 70 = 70, which is back right after the first jump.
    code.instr(0, pos(1, 0))
        .instr(0, pos(2, 0))
        .instr(35, 0).instr(78, 0).instr(10, 4).instr(0, pos(2, 1))  // f at 20
        .instr(150, 50)                                              // 60: to the locals at 120
        .instr(0, pos(3, 1))
        .instr(0, pos(4, 1))
        .instr(77, 0).instr(52, 0).instr(156, 0)
        .instr(11, 9).instr(150, -70)
        .instr(156, 255);
    Bytes records;
    std::vector<uint32_t> offsets;
    // A kind-1 record holds only its name. The other kinds add a type and a value. Each record's
    // start, counted from the first record, is kept for the offset table.
    auto record = [&](uint8_t kind, const char* name, uint16_t type, uint32_t value) {
        offsets.push_back(uint32_t(records.data.size()));
        records.u8(kind);
        if (kind != 1) records.u16(type).u32(value);
        records.text(name);
    };
    record(1, "", 0, 0);
    record(4, "g", 5, 0);
    record(2, "f", 0, 20);
    record(3, "a", 4, 0);
    record(3, "l", 9, 10);

    Bytes expected;
    // The header sets the debug flag to 1 and counts 5 records. After the code and the global
    // types come the records and then their offset table.
    expected.header(-1, 1, 0, 0, uint32_t(code.data.size()), 1, 5);
    expected.data.insert(expected.data.end(), code.data.begin(), code.data.end());
    expected.u16(5);
    expected.data.insert(expected.data.end(), records.data.begin(), records.data.end());
    for (uint32_t offset : offsets) expected.u32(offset);
    EXPECT_EQ(outcome.image, expected.data);
}

TEST(CodeImage, SameSourceSameBytes) {
    // The functions are defined in the order b, a, c with every one exported. Two compiles must
    // give identical bytes.
    const char16_t* source = u"!function b\n!endfunction\n!function a\n!endfunction\n!function c\n!endfunction";
    CompileOutcome first = compileText(source, CompileFlagExportAll);
    CompileOutcome second = compileText(source, CompileFlagExportAll);
    ASSERT_EQ(first.errorCode, 0);
    EXPECT_EQ(first.image, second.image);
}

}  // namespace
}  // namespace orvitex::assembler::testing
