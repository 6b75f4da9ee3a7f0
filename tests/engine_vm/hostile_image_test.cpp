// Hand-made hostile images: a variable operand reaches only whole records of its own context's
// globals or value stack. Each case ends with its code, and nothing outside those records changes:
// another context's globals and stack, and the arena block headers of this context's tables; no
// engine memory is left behind.
#include <functional>

#include "core/arena.h"
#include "vm/image_validator.h"
#include "vm_test_support.h"

namespace orvitex::vm::testing {
namespace {

using Code = std::function<void(ImageBuilder&)>;

// Runs code at a label through a computed jump, which the loader's operand check does not follow.
void jumpTo(ImageBuilder& b, const std::string& label) { b.pushLabel(label).op(Opcode::Inc, 0).op(Opcode::Jmp); }

// What a stray write could reach: a neighbour context's tables, and the arena block headers of this
// context's tables (a block whose header was overwritten has no size).
struct Snapshot {
    std::vector<uint8_t> neighbourGlobals, neighbourStack;
    std::size_t globalsBlock = 0, stackBlock = 0;

    static std::vector<uint8_t> bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        return p == nullptr ? std::vector<uint8_t>{} : std::vector<uint8_t>(b, b + n);
    }
    static Snapshot of(const Context& neighbour, const Context& c) {
        Snapshot s;
        s.neighbourGlobals = bytes(neighbour.globals, neighbour.globalCount * sizeof(ValueRecord));
        s.neighbourStack = bytes(neighbour.valueStack, neighbour.varStackSize * sizeof(ValueRecord));
        s.globalsBlock = arenaBlockSize(c.globals);
        s.stackBlock = arenaBlockSize(c.valueStack);
        return s;
    }
    bool operator==(const Snapshot&) const = default;
};

// A context loaded next to the one under test, with globals and stack values of its own.
std::vector<uint8_t> neighbourImage() {
    ImageBuilder b;
    const int32_t g = b.global(VtInteger);
    b.global(VtString);
    b.pushInt(77).op(Opcode::PopGlobal, g).pushInt(5).pushInt(6).ret();
    return b.build();
}

// The loader's refusals: global operands that are not whole records of the image's own table.
TEST(HostileImage, GlobalOperandsOutsideTheTableAreRefusedAtLoad) {
    struct Case {
        const char* name;
        Code code;
    };
    const Case cases[] = {
        // 64 bytes: one global, !incvar on slot offset -16 (the arena header in front of the globals).
        {"IncVarMinus16", [](ImageBuilder& b) { b.global(VtInteger); b.op(Opcode::IncGlobal, makeIncVarOperand(-16, 1)); }},
        {"OneRecordPastTheTable", [](ImageBuilder& b) { b.global(VtInteger); b.op(Opcode::PushGlobalNum, 10); }},
        {"OffTheGrid", [](ImageBuilder& b) { b.global(VtInteger); b.global(VtInteger); b.op(Opcode::PopGlobal, 5); }},
        {"ImageWithoutGlobals", [](ImageBuilder& b) { b.op(Opcode::PushGlobal, 0); }},
        {"FarBeyond", [](ImageBuilder& b) { b.global(VtInteger); b.op(Opcode::CopyIdxToGlobal, 0x7FFFFFF0); }},
        {"InAnExportedFunction", [](ImageBuilder& b) {
             b.global(VtInteger);
             b.ret().function("f", {}).op(Opcode::PushGlobalRef, 10).functionReturn(255);
             b.exportFunction("f", "f", 0, {});
         }},
        {"InACalledFunction", [](ImageBuilder& b) {
             b.global(VtInteger);
             b.call("f").ret().function("f", {}).op(Opcode::PopGlobalRef, 20).functionReturn(255);
         }},
        {"AfterABranch", [](ImageBuilder& b) {
             b.global(VtInteger);
             b.pushInt(1).branch(Opcode::Bnz, "on").ret().label("on").op(Opcode::CopyGlobalToIdx, 10);
         }},
        {"OffTheInstructionGridAfterRawBytes", [](ImageBuilder& b) {
             b.global(VtInteger);
             b.branch(Opcode::Bra, "over").bytes({1, 2, 3}).label("over").op(Opcode::PushGlobalAddr, 10);
         }},
        {"InAFunctionCalledOffTheGrid", [](ImageBuilder& b) {
             b.global(VtInteger);
             b.call("f").ret().bytes({1}).function("f", {}).op(Opcode::PushGlobal, 10).functionReturn(255);
         }},
        {"InAFunctionExportedOffTheGrid", [](ImageBuilder& b) {
             b.global(VtInteger);
             b.ret().bytes({1, 2}).function("f", {}).op(Opcode::PopGlobal, 10).functionReturn(255);
             b.exportFunction("f", "f", 0, {});
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ImageBuilder b;
        k.code(b);
        const std::vector<uint8_t> image = b.ret().build();
        if (std::string_view(k.name) == "IncVarMinus16") {
            EXPECT_EQ(image.size(), 64u);
        }
        ContextHandle c;
        EXPECT_EQ(c.load(image), ErrBadMagic);
        EXPECT_EQ(c.m().GetCode(c.raw()), nullptr);
    }
    // Every opcode with a global operand is checked.
    for (const OpcodeInfo& info : kOpcodeTable) {
        if (info.operand != OperandKind::Global && info.operand != OperandKind::GlobalInc) continue;
        SCOPED_TRACE(info.name);
        ImageBuilder b;
        b.global(VtInteger);
        ContextHandle c;
        EXPECT_EQ(c.load(b.raw(info.code, 10).ret().build()), ErrBadMagic);
    }
}

TEST(HostileImage, DataThatLooksLikeABadGlobalInstructionStillLoads) {
    // Raw bytes that code branches over, or reads through a label, are not instructions.
    ImageBuilder b;
    const int32_t g = b.global(VtInteger);
    b.branch(Opcode::Bra, "code").label("table").raw(uint16_t(Opcode::IncGlobal), makeIncVarOperand(-16, 1));
    b.label("code").pushLabel("table").op(Opcode::PopIdx).op(Opcode::PushIdxWord).op(Opcode::PopGlobal, g).ret();
    ContextHandle c;
    ASSERT_EQ(c.load(b.build()), 0);
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(fromRecord(c->globals[0]), I(int32_t(Opcode::IncGlobal)));
}

struct RunCase {
    const char* name;
    std::vector<V> start;  // pushed as arguments, first lowest
    Code code;             // a final !ret 255 follows
    int32_t status;
    std::vector<V> stack;  // the value stack afterwards
};

const RunCase kRunCases[] = {
    // Global operands the loader cannot see (reached through a computed jump) fail when run.
    {"GlobalMinus16", {}, [](ImageBuilder& b) {
         b.global(VtInteger);
         jumpTo(b, "bad");
         b.label("bad").op(Opcode::IncGlobal, makeIncVarOperand(-16, 1));
     }, ErrNullIndex, {}},
    {"GlobalOneRecordPastTheTable", {I(3)}, [](ImageBuilder& b) {
         b.global(VtInteger);
         jumpTo(b, "bad");
         b.label("bad").op(Opcode::PopGlobal, 10);
     }, ErrNullIndex, {I(3)}},
    {"GlobalOffTheGrid", {}, [](ImageBuilder& b) {
         b.global(VtInteger);
         b.global(VtInteger);
         jumpTo(b, "bad");
         b.label("bad").op(Opcode::PushGlobalNum, 5);
     }, ErrNullIndex, {}},
    {"GlobalOnImageWithoutGlobals", {}, [](ImageBuilder& b) {
         jumpTo(b, "bad");
         b.label("bad").op(Opcode::CopyIdxToGlobal, 0);
     }, ErrNullIndex, {}},
    // Local operands: whole records of the value stack only.
    {"LocalOffTheGrid", {}, [](ImageBuilder& b) {
         b.pushInt(1).op(Opcode::SetFrame).pushInt(2).op(Opcode::PopLocal, uint64_t(int64_t(-5)));
     }, ErrFrame, {I(1), I(2)}},
    {"LocalIncOffTheGrid", {I(1)}, [](ImageBuilder& b) { b.op(Opcode::SetFrame).op(Opcode::IncLocal, makeIncVarOperand(-5, 1)); },
     ErrFrame, {I(1)}},
    {"LocalBelowTheStack", {I(1)}, [](ImageBuilder& b) { b.op(Opcode::SetFrame).op(Opcode::PushLocalNum, uint64_t(int64_t(-20))); },
     ErrFrame, {I(1)}},
    {"LocalAboveTheStack", {I(1)}, [](ImageBuilder& b) { b.varStackSize(4).op(Opcode::SetFrame).op(Opcode::CopyIdxToLocal, 30); },
     ErrFrame, {I(1)}},
    {"LocalLastRecordOfTheStack", {I(1)}, [](ImageBuilder& b) {
         b.varStackSize(4).op(Opcode::SetFrame).pushInt(9).op(Opcode::PopLocal, 20).op(Opcode::PushLocalNum, 20);
     }, 0, {I(1), I(9)}},
    // Frames the fast interpreter cannot hold (at the block's end, off the grid) and offsets past its
    // window: the records after the block are never reached, whole records of the block still are.
    {"LocalOfAFrameAtTheEndOfTheStack", {I(1), I(2)}, [](ImageBuilder& b) {
         b.varStackSize(2).op(Opcode::SetFrame).op(Opcode::PushLocalNum, 0);
     }, ErrFrame, {I(1), I(2)}},
    {"IncLocalOfAFrameAtTheEndOfTheStack", {I(1), I(2)}, [](ImageBuilder& b) {
         b.varStackSize(2).op(Opcode::SetFrame).op(Opcode::IncLocal, makeIncVarOperand(0, 1));
     }, ErrFrame, {I(1), I(2)}},
    {"LocalOfAFrameOffTheGrid", {I(1), I(2)}, [](ImageBuilder& b) {
         b.op(Opcode::SetFrame).op(Opcode::FrameDown, 5).op(Opcode::PushLocalNum, 0);
     }, ErrFrame, {I(1), I(2)}},
    {"LocalPastTheFastWindow", {}, [](ImageBuilder& b) {
         b.varStackSize(200).op(Opcode::SetFrame).pushInt(5).op(Opcode::PopLocal, 1990).op(Opcode::IncLocal, makeIncVarOperand(1990, 2));
         b.op(Opcode::PushLocalNum, 1990);
     }, 0, {I(7)}},
    // Stack moves by huge counts.
    {"StackDownHuge", {I(1)}, [](ImageBuilder& b) { b.op(Opcode::StackDown, 0x73000000); }, ErrFrame, {I(1)}},
    {"StackDownAltHugeNegative", {I(1)}, [](ImageBuilder& b) { b.op(Opcode::StackDownAlt, uint64_t(int64_t(-0x73000000))); },
     ErrFrame, {I(1)}},
    // Forged frames: moved off the grid, or popped from a return address.
    {"FrameMovedOffTheGrid", {I(1), I(2)}, [](ImageBuilder& b) {
         b.op(Opcode::SetFrame).op(Opcode::FrameDown, 5).op(Opcode::PushLocal, 0);
     }, ErrFrame, {I(1), I(2)}},
    {"ParameterOfAFrameOffTheGrid", {I(1), I(2)}, [](ImageBuilder& b) {
         b.op(Opcode::SetFrame).op(Opcode::FrameDown, 5).op(Opcode::DeclareParam, VtDouble);
     }, ErrFrame, {I(1), I(2)}},
    {"FrameFromAReturnAddress", {I(1)}, [](ImageBuilder& b) {
         b.call("f").label("f").op(Opcode::LeaveFrame).op(Opcode::PushLocalNum, 0);
     }, ErrFrame, {I(1)}},
    {"FrameBelowTheStackReachesItsFirstRecord", {I(7)}, [](ImageBuilder& b) {
         b.op(Opcode::SetFrame).op(Opcode::FrameDown, 20).op(Opcode::PushLocalNum, 10);
     }, 0, {I(7), I(7)}},
    {"FrameBelowTheStackOwnRecord", {I(7)}, [](ImageBuilder& b) {
         b.op(Opcode::SetFrame).op(Opcode::FrameDown, 20).op(Opcode::IncLocal, makeIncVarOperand(0, 1));
     }, ErrFrame, {I(7)}},
    // Strings: the numeric push form never shares one, and a push never overwrites one left above the top.
    {"NumericFormOfAStringGlobalPushesACopy", {}, [](ImageBuilder& b) {
         const int32_t g = b.global(VtString);
         b.pushStr("s").op(Opcode::PopGlobal, g).op(Opcode::PushGlobalNum, g);
         b.pushStr("t").op(Opcode::PopGlobal, g).pushStr("x");  // frees "s"; "x" may reuse its block
     }, 0, {S(u"s"), S(u"x")}},
    {"NumericFormOfAStringLocalPushesACopy", {S(u"s")}, [](ImageBuilder& b) {
         b.op(Opcode::SetFrame).op(Opcode::FrameDown, 10).op(Opcode::PushLocalNum, 0);
         b.pushStr("t").op(Opcode::PopLocal, 0).pushStr("x");
     }, 0, {S(u"t"), S(u"s"), S(u"x")}},
    {"PushOverAStringStoredAboveTheTop", {}, [](ImageBuilder& b) {
         b.op(Opcode::SetFrame).pushStr("a").op(Opcode::PopLocal, 10).pushInt(1).pushInt(2);
     }, 0, {I(1), I(2)}},
    {"DropLocalsWithForgedFrame", {I(1)}, [](ImageBuilder& b) {
         b.op(Opcode::SetFrame).op(Opcode::FrameDown, 15).op(Opcode::DropLocals);
     }, ErrFrame, {I(1)}},
};

class HostileRun : public ::testing::TestWithParam<Interpreter> {};

TEST_P(HostileRun, EachCaseStopsWithItsCodeAndTouchesNothingElse) {
    for (const RunCase& k : kRunCases) {
        SCOPED_TRACE(k.name);
        ContextHandle neighbour(GetParam());
        ASSERT_EQ(neighbour.load(neighbourImage()), 0);
        ASSERT_EQ(neighbour.run(), 0);
        ImageBuilder b;
        k.code(b);
        const std::vector<uint8_t> image = b.ret().build();
        const int64_t blocks = arenaLiveBlocks();
        {
            ContextHandle c(GetParam());
            ASSERT_EQ(c.load(image), 0);
            const Snapshot before = Snapshot::of(*neighbour, *c);
            EXPECT_EQ(c.run(k.start), k.status);
            EXPECT_EQ(stackOf(*c), k.stack);
            EXPECT_TRUE(Snapshot::of(*neighbour, *c) == before);
        }
        EXPECT_EQ(arenaLiveBlocks(), blocks) << "engine memory left behind";
    }
}

TEST_P(HostileRun, StackUpMethodByHugeCountsIsRefused) {
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(ImageBuilder().varStackSize(2).ret().build()), 0);
    ASSERT_EQ(c.run({I(1)}), 0);  // one value stays on the stack
    ValueRecord* const top = c->valueTop;
    for (const uint32_t bytes : {0x73000000u, 0x80000000u, 0x7FFFFFF6u, 20u, uint32_t(-20), 5u}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(c.m().VmStackUp(c.raw(), bytes), ErrFrame);
        EXPECT_EQ(c->valueTop, top);
    }
    EXPECT_EQ(c.m().VmStackUp(c.raw(), 10), 0);  // up to the end of the stack block
    EXPECT_EQ(c->valueTop, top + 1);
}

INSTANTIATE_TEST_SUITE_P(Both, HostileRun, ::testing::Values(Interpreter::Reference, Interpreter::Fast), interpreterName);

// Debug-compiled shape: globals count_v and other_v, function f(x_v) that stops on its first line.
std::vector<uint8_t> debugImage() {
    ImageBuilder b;
    b.debugFile("main.ovs");
    const int32_t count = b.global(VtInteger);
    const int32_t other = b.global(VtInteger);
    b.debugRecord(4, "count_v", VtInteger, uint32_t(count));
    b.debugRecord(4, "other_v", VtInteger, uint32_t(other));
    b.debugRecord(2, "f", 0, 0);
    b.debugRecord(3, "x_v", VtInteger, 0);
    b.op(Opcode::Nop, makeDebugPosition(1, 0, 1)).pushInt(2).op(Opcode::PopGlobal, count);
    b.pushInt(5).call("f").ret();
    b.function("f", {VtInteger}).op(Opcode::Nop, makeDebugPosition(3, 1, 1)).functionReturn(255);
    return b.build();
}

int32_t stopInF(ExecutionContext*, int32_t, int32_t line, int32_t, const void*) { return line == 3 ? 1 : 0; }

// The value field of the debug record named name, inside the loaded image.
uint8_t* debugValueField(ContextHandle& c, const char* name) {
    for (int32_t i = 0; i < c.m().GetNumberOfDebugRecords(c.raw()); ++i) {
        auto* r = static_cast<uint8_t*>(const_cast<void*>(c.m().GetDebugRecord(c.raw(), i)));
        if (r[0] != 1 && std::string_view(reinterpret_cast<const char*>(r + 7)) == name) return r + 3;
    }
    return nullptr;
}

TEST_P(HostileRun, EvaluateReachesOnlyTheRecordsOfTheContextItRunsAgainst) {
    ContextHandle third(GetParam());
    ASSERT_EQ(third.load(neighbourImage()), 0);
    ASSERT_EQ(third.run(), 0);
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(debugImage()), 0);
    ASSERT_EQ(c.m().SetTraceCallback(c.raw(), stopInF), 0);
    ASSERT_EQ(c.run(), 1);

    // Globals and the stopped function's local are shared as before.
    ASSERT_EQ(c.m().Evaluate(c.raw(), u"!incvar count_v 3\r!pushvar x_v\r!inc 1\r!popvar other_v\r!incvar x_v 1", 1), 0);
    EXPECT_EQ(fromRecord(c->globals[0]), I(5));
    EXPECT_EQ(fromRecord(c->globals[1]), I(6));
    EXPECT_EQ(fromRecord(*c.m().GetLocalVariable(c.raw(), u"x_v")), I(6));

    // Damaged debug records that aim a global and a local at a third context's global: the temporary
    // code's access is refused and the third context keeps its value.
    const Snapshot before = Snapshot::of(*third, *c);
    storeU32(debugValueField(c, "other_v"), toAddress32(third->globals) - toAddress32(c->globals));
    EXPECT_EQ(c.m().Evaluate(c.raw(), u"!incvar other_v 1", 1), ErrNullIndex);
    storeU32(debugValueField(c, "x_v"), toAddress32(third->globals) - c->frame);
    EXPECT_EQ(c.m().Evaluate(c.raw(), u"!pushint 1\r!popvar x_v", 1), ErrNullIndex);
    EXPECT_TRUE(Snapshot::of(*third, *c) == before);
    EXPECT_EQ(fromRecord(third->globals[0]), I(77));
    // The records the engine did share still work.
    EXPECT_EQ(c.m().Evaluate(c.raw(), u"!incvar count_v 1", 1), 0);
    EXPECT_EQ(fromRecord(c->globals[0]), I(6));
}

}  // namespace
}  // namespace orvitex::vm::testing
