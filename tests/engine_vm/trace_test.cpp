// Trace callbacks: stop at every line, resume, and end with the globals of an uninterrupted run.
#include "vm_test_support.h"

namespace orvitex::vm::testing {
namespace {

// One call of the trace callback: the line, the high half of the position, and the instruction
// pointer it was given.
struct Stop {
    int32_t line, positionHigh;
    const void* ip;
};
// The callback has no argument of the test's own, so its calls are collected in file-level state
// that the fixture clears.
std::vector<Stop> g_stops;
// Returned by every callback call: 1 stops the run so Execute returns 1, and 0 lets it continue.
int32_t g_stopValue = 1;

// Every stop in these tests is a line stop, so reason is expected to be 1 each time.
int32_t recordStop(ExecutionContext*, int32_t reason, int32_t line, int32_t positionHigh, const void* ip) {
    EXPECT_EQ(reason, 1);
    g_stops.push_back({line, positionHigh, ip});
    return g_stopValue;
}

// Five lines of main code and a function with two lines, each line one !nop then its work.
std::vector<uint8_t> tracedImage() {
    // With debug info on, each Nop carries makeDebugPosition(line, low half, file index), and that
    // position reaches the callback.
    ImageBuilder b;
    b.withDebugInfo().debugFile("main.ovs");
    const int32_t total = b.global(VtInteger), text = b.global(VtString);
    b.op(Opcode::Nop, makeDebugPosition(1, 0, 1)).pushInt(3).op(Opcode::PopGlobal, total);
    b.op(Opcode::Nop, makeDebugPosition(2, 0, 1)).pushStr("a").op(Opcode::PopGlobal, text);
    b.op(Opcode::Nop, makeDebugPosition(3, 0, 1)).op(Opcode::PushGlobalNum, total).call("twice").op(Opcode::PushEax).op(Opcode::PopGlobal, total);
    b.op(Opcode::Nop, makeDebugPosition(4, 0, 1)).op(Opcode::PushGlobal, text).pushStr("b").op(Opcode::Con).op(Opcode::PopGlobal, text);
    b.op(Opcode::Nop, makeDebugPosition(5, 0, 1)).op(Opcode::IncGlobal, makeIncVarOperand(total, 1)).ret();
    b.function("twice", {VtInteger}).op(Opcode::Nop, makeDebugPosition(7, 1, 1));
    // Local 0 is the single integer parameter; adding it to itself and leaving the sum in eax
    // doubles it.
    b.op(Opcode::Nop, makeDebugPosition(8, 1, 1)).op(Opcode::PushLocalNum, 0).op(Opcode::PushLocalNum, 0).op(Opcode::IntAdd).op(Opcode::PopEax);
    b.functionReturn(VtInteger);
    return b.build();
}

// The callback's state is shared by all tests, so it is reset before each one.
class Trace : public ::testing::TestWithParam<Interpreter> {
protected:
    void SetUp() override {
        g_stops.clear();
        g_stopValue = 1;
    }
};

// One run with no callback gives the reference globals; a second run, stopped at each line and
// resumed, must end with the same globals and empty stacks.
TEST_P(Trace, StopAtEveryLineResumeAndMatchUninterruptedRun) {
    ContextHandle plain(GetParam());
    ASSERT_EQ(plain.load(tracedImage()), 0);
    ASSERT_EQ(plain.run(), 0);

    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(tracedImage()), 0);
    ASSERT_EQ(c.m().SetTraceCallback(c.raw(), recordStop), 0);
    EXPECT_EQ(c.m().GetTraceCallback(c.raw()), recordStop);
    // Mode 0 starts a run and mode 1 resumes one; 1 as a result means the callback stopped the
    // run.
    int32_t rc = c.m().Execute(c.raw(), 0, nullptr, 0, nullptr);
    std::vector<int32_t> lines;
    while (rc == 1) {
        lines.push_back(c.m().GetDebugPosition(c.raw()));
        EXPECT_EQ(c.m().GetStatus(c.raw()), 1);
        EXPECT_EQ(c.m().Execute(c.raw(), 1, nullptr, 0, nullptr), 1);  // a stopped context does not run
        // The stopped status must be cleared before Execute resumes; without this it keeps
        // returning 1.
        EXPECT_EQ(c.m().ClearStatus(c.raw()), 0);
        rc = c.m().Execute(c.raw(), 1, nullptr, 0, nullptr);
    }
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(lines, (std::vector<int32_t>{1, 2, 3, 7, 8, 4, 5}));
    EXPECT_EQ(fromRecord(c->globals[0]), fromRecord(plain->globals[0]));
    EXPECT_EQ(fromRecord(c->globals[1]), fromRecord(plain->globals[1]));
    EXPECT_EQ(fromRecord(c->globals[0]), I(7));
    EXPECT_EQ(fromRecord(c->globals[1]), S(u"ab"));
    EXPECT_EQ(c->valueCount, 0);
    EXPECT_EQ(c->returnCount, 0);
}

// With the callback never stopping, each of the seven Nops calls it exactly once, in run order.
TEST_P(Trace, CallbackArgumentsDescribeThePosition) {
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(tracedImage()), 0);
    ASSERT_EQ(c.m().SetTraceCallback(c.raw(), recordStop), 0);
    g_stopValue = 0;  // never stop
    ASSERT_EQ(c.run(), 0);
    ASSERT_EQ(g_stops.size(), 7u);
    EXPECT_EQ(g_stops[3].line, 7);
    EXPECT_EQ(g_stops[3].positionHigh, 1 + 65536 * 1);
    EXPECT_EQ(g_stops[0].positionHigh, 65536);
    // ip addresses the instruction after the first !nop.
    EXPECT_EQ(g_stops[0].ip, static_cast<const void*>(c->codeBase + kInstructionSize));
}

// File index 0xFFFF over low half 2 reaches the callback as 0xFFFF0002. It is compared unsigned
// because as an int32 it is negative.
TEST_P(Trace, HighFileIndexReachesCallbackAsHighHalf) {
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(ImageBuilder().op(Opcode::Nop, makeDebugPosition(9, 2, 0xFFFF)).ret().build()), 0);
    ASSERT_EQ(c.m().SetTraceCallback(c.raw(), recordStop), 0);
    g_stopValue = 0;
    ASSERT_EQ(c.run(), 0);
    ASSERT_EQ(g_stops.size(), 1u);
    EXPECT_EQ(g_stops[0].line, 9);
    EXPECT_EQ(uint32_t(g_stops[0].positionHigh), 0xFFFF0002u);
}

// Resuming when there is nothing to resume is refused in two ways: before any code is loaded, and
// after a run has already ended.
TEST_P(Trace, ResumeAfterTheEndAndOnFreshContext) {
    ContextHandle c(GetParam());
    // No image is loaded yet, so resuming returns ErrNoCode.
    EXPECT_EQ(c.m().Execute(c.raw(), 1, nullptr, 0, nullptr), ErrNoCode);
    ASSERT_EQ(c.load(tracedImage()), 0);
    c.m().ClearStatus(c.raw());
    EXPECT_EQ(c.m().Execute(c.raw(), 1, nullptr, 0, nullptr), ErrResumePastEnd);
    EXPECT_EQ(c.m().GetStatus(c.raw()), 0);  // the one result not stored

    // A run stopped by an error at its last instruction leaves nothing to resume; its status stays.
    ContextHandle d(GetParam());
    // The only instruction pops three values from an empty stack, so the run fails at its last
    // instruction.
    ASSERT_EQ(d.load(ImageBuilder().op(Opcode::Pop, 3).build()), 0);
    ASSERT_EQ(d.run(), ErrStackUnderflow);
    EXPECT_EQ(d.m().Execute(d.raw(), 1, nullptr, 0, nullptr), ErrResumePastEnd);
    // The failed resume does not overwrite the underflow status left by the run.
    EXPECT_EQ(d.m().GetStatus(d.raw()), ErrStackUnderflow);
}

INSTANTIATE_TEST_SUITE_P(Both, Trace, ::testing::Values(Interpreter::Reference, Interpreter::Fast), interpreterName);

}  // namespace
}  // namespace orvitex::vm::testing
