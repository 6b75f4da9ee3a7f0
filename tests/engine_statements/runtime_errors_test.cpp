// Run-time errors of compiled programs: a sticky status, the limits of recursion, a Main not exported.
#include <gtest/gtest.h>

#include "statements_support.h"

namespace orvitex::statements::testing {
namespace {

int32_t callInteger(ExecutionContext* c, const char16_t* name, int32_t& result) {
    ValueRecord out{};
    const int32_t rc = c->methods->CallFunction(c, name, nullptr, 0, &out);
    result = Orvitex_VarGetInteger(&out);
    Orvitex_VarClear(&out, 0);
    return rc;
}

TEST(RuntimeErrors, DivisionByZeroSticksUntilClearStatus) {
    Compiled compiled = compileString(
        "Function Export Main(arg As String) As Integer\n"
        "  Dim zero As Integer\n"
        "  Return 10 / zero\n"
        "EndFunction\n"
        "Function Export Seven() As Integer\n"
        "  Return 7\n"
        "EndFunction\n");
    ASSERT_EQ(compiled.code, 0);
    ExecutionContext* c = compiled.context.get();
    int32_t result = 0;
    EXPECT_EQ(callMain(c, "", result), ErrDivisionByZero);
    EXPECT_EQ(c->methods->GetStatus(c), ErrDivisionByZero);
    // Every run refuses to start while the status stands.
    EXPECT_EQ(callInteger(c, u"Seven", result), ErrDivisionByZero);
    EXPECT_EQ(c->methods->ClearStatus(c), 0);
    EXPECT_EQ(c->methods->GetStatus(c), 0);
    EXPECT_EQ(callInteger(c, u"Seven", result), 0);
    EXPECT_EQ(result, 7);
}

// The main code starts an endless recursion; depth counts the calls that were entered.
struct Recursion {
    const char* name;
    const char* source;
    int32_t status;
    int32_t depth;  // 0: only bounded
};

TEST(RuntimeErrors, EndlessRecursionStopsAtTheStackLimits) {
    const Recursion cases[] = {
        // Without parameters only the return stack grows (a return address and a saved frame per call):
        // the 1024th call finds it full.
        {"no parameters",
         "Dim depth As Integer\nFunction Deeper() As Integer\n  depth = depth + 1\n  Return Deeper()\nEndFunction\n"
         "Deeper()\n",
         ErrReturnStackFull, 1023},
        // A parameter takes a slot of the value stack at every call, and that stack fills first.
        {"one parameter",
         "Dim depth As Integer\nFunction Down(n As Integer) As Integer\n  depth = n\n  Return Down(n + 1)\nEndFunction\n"
         "Down(1)\n",
         ErrStackFull, 0},
    };
    for (const Recursion& r : cases) {
        SCOPED_TRACE(r.name);
        Compiled compiled = compileString(r.source);
        ASSERT_EQ(compiled.code, 0);
        ExecutionContext* c = compiled.context.get();
        EXPECT_EQ(c->methods->Execute(c, 0, nullptr, 0, nullptr), r.status);
        EXPECT_EQ(c->methods->GetStatus(c), r.status);
        const int32_t depth = Orvitex_VarGetInteger(c->methods->GetGlobalVariable(c, u""));
        if (r.depth != 0) {
            EXPECT_EQ(depth, r.depth);
        } else {
            EXPECT_GT(depth, 500);
            EXPECT_LT(depth, 1024);
        }
    }
}

TEST(RuntimeErrors, MainMustBeExported) {
    Compiled compiled = compileString(
        "Function Main(arg As String) As Integer\n"
        "  Return 1\n"
        "EndFunction\n");
    ASSERT_EQ(compiled.code, 0);
    int32_t result = 0;
    EXPECT_EQ(callMain(compiled.context.get(), "", result), ErrUnknownFunction);
}

}  // namespace
}  // namespace orvitex::statements::testing
