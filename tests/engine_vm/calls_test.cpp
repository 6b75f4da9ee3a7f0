// Script function calls: argument conversion, results through eax, depth restored, recursion limit.
#include "vm_test_support.h"

namespace orvitex::vm::testing {
namespace {

class Calls : public ::testing::TestWithParam<Interpreter> {};

// add(a integer, b integer) returns a + b through eax.
void addFunction(ImageBuilder& b) {
    b.function("add", {VtInteger, VtInteger})
        .op(Opcode::PushLocalNum, 0).op(Opcode::PushLocalNum, 10).op(Opcode::IntAdd).op(Opcode::PopEax)
        .functionReturn(VtInteger);
}

TEST_P(Calls, ArgumentsConvertedResultThroughEaxAndDepthRestored) {
    ImageBuilder b;
    const int32_t g = b.global(VtInteger);
    b.pushInt(2).pushReal(3.7).call("add").op(Opcode::PushEax).op(Opcode::PopGlobal, g);
    b.pushStr("10").pushInt(5).call("add").op(Opcode::PushEax).ret();
    addFunction(b);
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    ASSERT_EQ(c.run(), 0);
    EXPECT_EQ(fromRecord(c->globals[0]), I(6));           // 3.7 became the integer 4
    EXPECT_EQ(stackOf(*c), (std::vector<V>{I(15)}));       // "10" became 10; only the pushed result stays
    EXPECT_EQ(c->returnCount, 0);
    EXPECT_EQ(c->frame, 0u);
}

TEST_P(Calls, FewerArgumentsThanParametersStopAtStackBase) {
    ImageBuilder b;
    b.pushInt(7).call("add").op(Opcode::PushEax).ret();
    addFunction(b);
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    // The one argument becomes parameter 1 (declared last first); parameter 0 reads the empty record below.
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(c->returnCount, 0);
}

// countdown(n integer): recurses until n is 0.
std::vector<uint8_t> recursion(int32_t depth) {
    ImageBuilder b;
    b.varStackSize(4096).pushInt(depth).call("f").ret();
    b.function("f", {VtInteger})
        .op(Opcode::PushLocalNum, 0).pushInt(0).op(Opcode::IntEqu).branch(Opcode::Bnz, "done")
        .op(Opcode::PushLocalNum, 0).pushInt(1).op(Opcode::IntSub).call("f")
        .label("done").functionReturn(255);
    return b.build();
}

TEST_P(Calls, RecursionHoldsMaximumDepthAndFailsOnePast) {
    {
        ContextHandle c(GetParam());
        ASSERT_EQ(c.load(recursion(1022)), 0);  // 1023 nested calls: marker + 2 x 1023 entries
        EXPECT_EQ(c.run(), 0);
        EXPECT_EQ(c->returnCount, 0);
        EXPECT_EQ(c->valueCount, 0);
    }
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(recursion(1023)), 0);
    EXPECT_EQ(c.run(), ErrReturnStackFull);
    int32_t opcode = -1;
    EXPECT_EQ(c.m().GetCurrentInstruction(c.raw(), &opcode, nullptr), 0);
    EXPECT_EQ(opcode, int32_t(Opcode::EnterFrame));  // the 1024th call stops at its first instruction
    EXPECT_EQ(c->returnCount, kReturnStackSize);
}

TEST_P(Calls, CallThroughComputedAddressAndJump) {
    ImageBuilder b;
    const int32_t target = b.global(VtInteger);
    b.pushLabel("add").op(Opcode::PopGlobal, target);
    b.pushInt(1).pushInt(2).op(Opcode::PushGlobalNum, target).op(Opcode::Call).op(Opcode::PushEax).ret();
    addFunction(b);
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    ASSERT_EQ(c.run(), 0);
    EXPECT_EQ(stackOf(*c), (std::vector<V>{I(3)}));
}

TEST_P(Calls, ReturnToForgedEntryIsRefused) {
    // A frame pointer popped as a return address is no code address.
    ImageBuilder b;
    b.op(Opcode::SetFrame).op(Opcode::EnterFrame).ret();
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    EXPECT_EQ(c.run(), ErrJumpTarget);
}

INSTANTIATE_TEST_SUITE_P(Both, Calls, ::testing::Values(Interpreter::Reference, Interpreter::Fast), interpreterName);

}  // namespace
}  // namespace orvitex::vm::testing
