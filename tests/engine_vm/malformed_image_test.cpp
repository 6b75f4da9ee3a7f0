// Corrupt images: every header count, size and record is checked against the data before use.
#include <functional>

#include "vm/image_validator.h"
#include "vm_test_support.h"

namespace orvitex::vm::testing {
namespace {

// A complete image: globals, two strings, one export with arguments, debug records.
std::vector<uint8_t> fullImage(ImageLayout* layoutOut = nullptr) {
    // Built so that every section is present: two globals, the strings "one" and "two", an export
    // with two arguments, and two debug records (the file and f).
    ImageBuilder b;
    b.debugFile("m.ovs");
    b.global(VtInteger);
    b.global(VtString);
    b.pushStr("one").pushStr("two").op(Opcode::Pop, 2).ret();
    b.function("f", {VtInteger, VtString}).functionReturn(VtInteger);
    b.exportFunction("f", "f", VtInteger, {VtInteger, VtString});
    b.debugRecord(2, "f", VtInteger, b.labelOffset("f"));
    std::vector<uint8_t> image = b.build();
    // Validating here fills layoutOut with the section offsets that mutations use to aim at a
    // single field. The EXPECT also confirms that the unmodified image passes.
    if (layoutOut != nullptr) {
        EXPECT_EQ(validateImage(image.data(), image.size(), *layoutOut), ImageCheck::Ok);
    }
    return image;
}

using Mutation = std::function<void(std::vector<uint8_t>&, const ImageLayout&)>;

// name labels the trace; mutate receives a copy of the image and the good image's layout.
struct Case {
    const char* name;
    Mutation mutate;
};

void setU32(std::vector<uint8_t>& v, std::size_t at, uint32_t value) { storeU32(v.data() + at, value); }

// Each mutation breaks one field. Cases that cut the image short also zero the later counts and
// the debug flag, so the cut is the only fault. The +2 skips the export name "f" and its NUL to
// reach the entry's fixed fields.
const Case kCases[] = {
    {"TruncatedHeader", [](auto& v, auto&) { v.resize(30); }},
    {"CodePastTheEnd", [](auto& v, auto&) { setU32(v, kHeaderCodeSize, uint32_t(v.size())); }},
    {"CodeSizeHuge", [](auto& v, auto&) { setU32(v, kHeaderCodeSize, 0xFFFFFFF0u); }},
    {"GlobalCountHuge", [](auto& v, auto&) { setU32(v, kHeaderGlobalCount, 0x7FFFFFFFu); }},
    {"StringWithoutTerminator", [](auto& v, auto& l) { v.resize(l.stringsOffset + 2); setU32(v, kHeaderExportCount, 0); setU32(v, kHeaderDebugFlag, 0); setU32(v, kHeaderDebugRecordCount, 0); }},
    {"StringCountBeyondData", [](auto& v, auto&) { setU32(v, kHeaderStringCount, 1000); }},
    {"TruncatedExport", [](auto& v, auto& l) { v.resize(l.exportsOffset + 4); setU32(v, kHeaderDebugFlag, 0); setU32(v, kHeaderDebugRecordCount, 0); }},
    {"ExportArgumentCountHuge", [](auto& v, auto& l) { setU32(v, l.exportsOffset + 2 + kExportArgumentCount, 0x40000000u); }},
    {"ExportEntryWithoutWholeInstruction", [](auto& v, auto& l) { setU32(v, l.exportsOffset + 2 + kExportCodeOffset, loadU32(v.data() + kHeaderCodeSize) - 9); }},
    {"ExportEntryPastCode", [](auto& v, auto& l) { setU32(v, l.exportsOffset + 2 + kExportCodeOffset, 100000); }},
    {"HugeVarStackSize", [](auto& v, auto&) { setU32(v, kHeaderVarStackSize, 0xFFFFFFFFu); }},
    {"DebugRecordCountHuge", [](auto& v, auto&) { setU32(v, kHeaderDebugRecordCount, 0x3FFFFFFFu); }},
    {"DebugOffsetOutside", [](auto& v, auto& l) { setU32(v, l.debugOffsetsOffset, 5000); }},
    {"DebugRecordOfUnknownKind", [](auto& v, auto& l) { v[l.debugRecordsOffset] = 9; }},
    {"DebugNameWithoutTerminator", [](auto& v, auto& l) { std::fill(v.begin() + long(l.debugRecordsOffset) + 1, v.begin() + long(l.debugOffsetsOffset), 'x'); }},
    {"DebugFlagNeitherZeroNorOne", [](auto& v, auto&) { setU32(v, kHeaderDebugFlag, 2); }},
    {"RecordsWithoutDebugFlag", [](auto& v, auto&) { setU32(v, kHeaderDebugFlag, 0); }},
};

TEST(MalformedImage, EachCorruptionIsRefusedWithBadMagic) {
    ImageLayout layout;
    const std::vector<uint8_t> good = fullImage(&layout);
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        // Each case starts from a fresh copy of the good image, so mutations never stack.
        std::vector<uint8_t> bad = good;
        k.mutate(bad, layout);
        // An exact-size heap copy, so ASan sees any read past the end.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bad.size()]);
        std::memcpy(exact.get(), bad.data(), bad.size());
        ImageLayout unused;
        // The validator is checked directly, as well as through the loader below.
        EXPECT_NE(validateImage(exact.get(), bad.size(), unused), ImageCheck::Ok);

        ContextHandle c;
        const int32_t rc = c.m().LoadObjectFromMemory(c.raw(), exact.get(), int32_t(bad.size()));
        // The expected code depends on size: an image no longer than the header is an invalid
        // argument, and any longer corrupt image is a bad magic.
        EXPECT_EQ(rc, bad.size() <= kImageHeaderSize ? ErrInvalidArgument : ErrBadMagic);
        // A refused load leaves no code installed, so calling the export fails with ErrNoCode
        // instead of running anything.
        EXPECT_EQ(c.m().GetCode(c.raw()), nullptr);
        EXPECT_EQ(c.m().CallFunction(c.raw(), u"f", nullptr, 0, nullptr), ErrNoCode);
    }
}

TEST(MalformedImage, ValidImageAndBoundaryCasesLoad) {
    ImageLayout layout;
    const std::vector<uint8_t> good = fullImage(&layout);
    // layout.end equal to the image size means the validator accounted for every byte, with
    // nothing trailing.
    EXPECT_EQ(layout.end, good.size());
    ContextHandle c;
    EXPECT_EQ(c.load(good), 0);
    // Two records: the debugFile entry and f.
    EXPECT_EQ(c.m().GetNumberOfDebugRecords(c.raw()), 2);

    // The largest accepted value stack, and code whose size is no multiple of 10 (data after the code).
    std::vector<uint8_t> big = ImageBuilder().varStackSize(kMaxVarStackSize).ret().bytes({1, 2, 3}).build();
    ContextHandle d;
    EXPECT_EQ(d.load(big), 0);
    EXPECT_EQ(d.run(), 0);
    // One past the maximum turns the same image into a refusal.
    storeU32(big.data() + kHeaderVarStackSize, kMaxVarStackSize + 1);
    EXPECT_EQ(d.load(big), ErrBadMagic);

    // An export off the 10-byte grid (raw bytes before it) with a whole instruction inside the code.
    std::vector<uint8_t> offGrid = good;
    // Offset 3 is off the 10-byte grid but still leaves a whole instruction before the code's end,
    // and the image loads.
    storeU32(offGrid.data() + layout.exportsOffset + 2 + kExportCodeOffset, 3);
    ContextHandle e;
    EXPECT_EQ(e.load(offGrid), 0);
}

// Trace: 20 is passed to twice, which pushes its argument twice and adds, leaving 40 in eax. The
// caller stores that in g, branches over the three data bytes to end, and increments g to 41. Both
// the function and end sit off the grid because of those bytes.
TEST(MalformedImage, CodeOffTheGridAfterRawBytesRuns) {
    for (Interpreter interpreter : {Interpreter::Reference, Interpreter::Fast}) {
        SCOPED_TRACE(interpreter == Interpreter::Fast ? "fast" : "reference");
        ImageBuilder b;
        const int32_t g = b.global(VtInteger);
        // On the grid: a call into the shifted function and a branch over the data to a shifted end.
        b.pushInt(20).call("twice").op(Opcode::PushEax).op(Opcode::PopGlobal, g).branch(Opcode::Bra, "end");
        b.bytes({7, 7, 7});
        b.function("twice", {VtInteger}).op(Opcode::PushLocalNum, 0).op(Opcode::PushLocalNum, 0).op(Opcode::IntAdd);
        b.op(Opcode::PopEax).functionReturn(VtInteger);
        b.label("end").op(Opcode::IncGlobal, makeIncVarOperand(g, 1)).ret();
        b.exportFunction("twice", "twice", VtInteger, {VtInteger});
        ContextHandle c(interpreter);
        ASSERT_EQ(c.load(b.build()), 0);
        EXPECT_EQ(c.run(), 0);
        EXPECT_EQ(fromRecord(c->globals[0]), I(41));
        // returnCount is back at zero after the call returned.
        EXPECT_EQ(c->returnCount, 0);
        // Entered off the grid: at its address and by name.
        ValueRecord argument = toRecord(I(8));
        // Execute takes an absolute 32-bit address, so the label's offset is added to the code
        // base; 8 doubled gives 16.
        EXPECT_EQ(c.m().Execute(c.raw(), int32_t(toAddress32(c->codeBase) + b.labelOffset("twice")), &argument, 1, nullptr), 0);
        EXPECT_EQ(fromRecord(c->eax), I(16));
        ValueRecord result{};
        EXPECT_EQ(c.m().CallFunction(c.raw(), u"twice", &argument, 1, &result), 0);
        EXPECT_EQ(fromRecord(result), I(16));
        // valueCount back at zero shows the argument left the value stack after the call.
        EXPECT_EQ(c->valueCount, 0);
    }
}

TEST(MalformedImage, UnknownDataInCodeFailsOnlyWhenExecuted) {
    for (Interpreter interpreter : {Interpreter::Reference, Interpreter::Fast}) {
        ImageBuilder b;
        // The branch skips the single instruction with opcode 999, so loading and running never
        // decode it.
        b.branch(Opcode::Bra, "over").raw(999, 12345).label("over").pushInt(1).ret();
        ContextHandle c(interpreter);
        ASSERT_EQ(c.load(b.build()), 0);
        EXPECT_EQ(c.run(), 0);
        // Offset 10 is that skipped instruction, directly after the branch. Entering there makes
        // either interpreter report ErrUnknownOpcode.
        ASSERT_EQ(c.m().Execute(c.raw(), int32_t(toAddress32(c->codeBase) + 10), nullptr, 0, nullptr), ErrUnknownOpcode);
    }
}

}  // namespace
}  // namespace orvitex::vm::testing
