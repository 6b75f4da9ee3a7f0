// Failing allocations at every point of loading, binding and running: a clean error, nothing leaked.
#include "vm_test_support.h"

namespace orvitex::vm::testing {
namespace {

// s := ""; five times s := s + "ab" (through a copy of s); then a function returns Len-like concat.
std::vector<uint8_t> stringProgram() {
    ImageBuilder b;
    const int32_t i = b.global(VtInteger), s = b.global(VtString);
    b.pushStr("").op(Opcode::PopGlobal, s).pushInt(0).op(Opcode::PopGlobal, i).label("top");
    b.op(Opcode::PushGlobalNum, i).pushInt(5).op(Opcode::IntLt).branch(Opcode::Bze, "end");
    b.op(Opcode::PushGlobal, s).pushStr("ab").op(Opcode::Con).op(Opcode::Dup).op(Opcode::PopGlobal, s).op(Opcode::PopEax);
    b.op(Opcode::IncGlobal, makeIncVarOperand(i, 1)).branch(Opcode::Bra, "top");
    b.label("end").op(Opcode::PushGlobal, s).op(Opcode::CType, VtInteger).ret();
    return b.build();
}

class OutOfMemory : public ::testing::TestWithParam<Interpreter> {};

TEST_P(OutOfMemory, EveryFailingAllocationEndsCleanly) {
    const std::vector<uint8_t> image = stringProgram();
    bool sawSuccess = false;
    for (int k = 1; k <= 40 && !sawSuccess; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        const int64_t baseline = arenaLiveBlocks();
        {
            ContextHandle c(GetParam());
            arenaInjectFailure(k);
            int32_t rc = c.load(image);
            if (rc == 0) rc = c.run();
            arenaInjectFailure(0);
            EXPECT_TRUE(rc == 0 || rc == ErrOutOfMemory) << rc;
            if (rc == 0) {
                sawSuccess = true;
                EXPECT_EQ(fromRecord(c->globals[1]), S(u"ababababab"));
                EXPECT_EQ(fromRecord(c->eax), S(u"ababababab"));
            } else if (c->image != nullptr) {
                // After the failure the same context runs to the end once memory is there again.
                c.m().ClearStatus(c.raw());
                c.m().Reset(c.raw(), 0);
                EXPECT_EQ(c.run(), 0);
                EXPECT_EQ(fromRecord(c->globals[1]), S(u"ababababab"));
            }
        }
        EXPECT_EQ(arenaLiveBlocks(), baseline);
    }
    EXPECT_TRUE(sawSuccess);
}

INSTANTIATE_TEST_SUITE_P(Both, OutOfMemory, ::testing::Values(Interpreter::Reference, Interpreter::Fast), interpreterName);

}  // namespace
}  // namespace orvitex::vm::testing
