// Texts the program already holds are read where they are: comparisons with constants and with each
// other, and the standard functions that only read their arguments, run with every arena allocation
// failing once the program has its strings.
#include <gtest/gtest.h>

#include "core/arena.h"
#include "orvitex.h"

namespace {

struct InjectionOff {
    ~InjectionOff() { orvitex::arenaInjectFailure(0); }
};

int32_t callInteger(ExecutionContext* c, const char16_t* name, int32_t& rc) {
    ValueRecord result{};
    rc = c->methods->CallFunction(c, name, nullptr, 0, &result);
    const int32_t value = Orvitex_VarGetInteger(&result);
    Orvitex_VarClear(&result, 0);
    return value;
}

TEST(TextInPlace, ComparisonsAndStandardFunctionsAllocateNothing) {
    ASSERT_EQ(Orvitex_AddStandardRuntime(1), 0);
    ExecutionContext* c = Orvitex_NewExecutionContext();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->methods->CompileString(c, uR"(
Dim s As String
Function Export Init() As Integer
  s = "hello world"
  Return 0
EndFunction
Function Export Main() As Integer
  Dim i, n As Integer
  Dim t As String
  For i = 1 To 3
    If s = "hello world"
      n = n + 1
    EndIf
    If s <> "bye"
      n = n + 10
    EndIf
    If t = ""
      n = n + 100
    EndIf
    If s > "hello"
      n = n + 1000
    EndIf
    n = n + Len(s) * 10000 + Len(t) + Asc(s) * 1000000
  Next
  Return n
EndFunction
)", 0), 0);
    int32_t rc = -1;
    EXPECT_EQ(callInteger(c, u"Init", rc), 0);
    ASSERT_EQ(rc, 0);
    constexpr int32_t kExpected = 3 * (1 + 10 + 100 + 1000 + 110000 + 104000000);
    EXPECT_EQ(callInteger(c, u"Main", rc), kExpected);
    ASSERT_EQ(rc, 0);
    {
        InjectionOff off;
        orvitex::arenaInjectFailure(1, true);
        EXPECT_EQ(callInteger(c, u"Main", rc), kExpected);
        EXPECT_EQ(rc, 0);
    }
    EXPECT_EQ(c->methods->Destroy(c), 0);
}

}  // namespace
