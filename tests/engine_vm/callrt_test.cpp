// !callrt into registered run-time functions: argument layout, results, handler errors, re-entry, and a
// string constant pushed just before the call, which the fast interpreter lends instead of copying.
#include "core/arena.h"
#include "vm_test_support.h"

namespace orvitex::vm::testing {
namespace {

ORVITEX_DESCRIPTOR_TYPE(Descriptor1, 1);

// What the recording handler saw on its last call.
struct Seen {
    int calls = 0;
    int32_t id = 0;
    int32_t count = -1;
    bool nullArguments = false;
    std::vector<V> arguments;
    std::vector<std::ptrdiff_t> spacing;  // bytes between consecutive arguments
    int32_t traceResult = 0;
    int32_t loadResult = 0;
};
Seen g_seen;

int32_t recordingHandler(ExecutionContext*, int32_t id, int32_t count, ValueRecord* arguments, ValueRecord* result) {
    ++g_seen.calls;
    g_seen.id = id;
    g_seen.count = count;
    g_seen.nullArguments = arguments == nullptr;
    g_seen.arguments.clear();
    g_seen.spacing.clear();
    for (int32_t i = 0; i < count; ++i) {
        g_seen.arguments.push_back(fromRecord(arguments[i]));
        if (i > 0) g_seen.spacing.push_back(reinterpret_cast<uint8_t*>(&arguments[i]) - reinterpret_cast<uint8_t*>(&arguments[i - 1]));
    }
    return Orvitex_VarSetInteger(result, count, 1);
}

int32_t failingHandler(ExecutionContext*, int32_t, int32_t, ValueRecord*, ValueRecord* result) {
    Orvitex_VarSetString(result, u"a result that must not leak", 1);
    return ErrInvalidValue;
}

int32_t echoHandler(ExecutionContext*, int32_t, int32_t, ValueRecord* arguments, ValueRecord* result) {
    return Orvitex_VarCopy(result, &arguments[0], 1);
}

// Runs the calling context again from the entry of its function "inner" (a nested Execute), then
// reports what that run left in eax.
int32_t nestedHandler(ExecutionContext* c, int32_t, int32_t, ValueRecord*, ValueRecord* result) {
    ValueRecord inner{};
    int32_t entry = 0;
    if (c->methods->GetFunctionInfo(c, u"inner", &entry, nullptr, nullptr, nullptr) != 0 || entry == 0) return ErrUnknownFunction;
    const int32_t rc = c->methods->Execute(c, entry, nullptr, 0, &inner);
    g_seen.traceResult = c->methods->SetTraceCallback(c, nullptr);
    g_seen.loadResult = c->methods->LoadObjectFile(c, u"whatever");
    if (rc != 0) return 0;  // the failed nested run left its status; the outer call must stop with it
    Orvitex_VarCopy(result, &inner, 1);
    Orvitex_VarClear(&inner, 0);
    return 0;
}

// Runs the calling context again with entry 1 (from ip, the instruction after the !callrt).
int32_t resumeHandler(ExecutionContext* c, int32_t, int32_t, ValueRecord*, ValueRecord*) {
    return c->methods->Execute(c, 1, nullptr, 0, nullptr);
}

// Treats its string argument as a buffer: records the text, then writes over it with its own mark
// ('z' for the outer call, 'y' for a call nested in it). With g_scribbleNest set the outer call first
// runs the context again from the start, which reaches this same call, and records its own text after.
bool g_scribbleNest = false;
int g_scribbleDepth = 0;
std::vector<std::u16string> g_scribbled;
int32_t scribbleHandler(ExecutionContext* c, int32_t, int32_t count, ValueRecord* arguments, ValueRecord* result) {
    char16_t* text = recordString(&arguments[count - 1]);
    const int32_t n = sysStringLength(text);
    g_scribbled.emplace_back(text, std::size_t(n));
    for (int32_t k = 0; k < n; ++k) text[k] = g_scribbleDepth == 0 ? u'z' : u'y';
    if (g_scribbleNest && g_scribbleDepth == 0) {
        ++g_scribbleDepth;
        const int32_t rc = c->methods->Execute(c, 0, nullptr, 0, nullptr);
        --g_scribbleDepth;
        if (rc != 0) return rc;
        g_scribbled.emplace_back(text, std::size_t(n));
    }
    return Orvitex_VarSetInteger(result, n, 1);
}

// Converts its argument in place, as the interface allows: the string it held is released.
int32_t convertHandler(ExecutionContext*, int32_t, int32_t, ValueRecord* arguments, ValueRecord* result) {
    const int32_t rc = Orvitex_VarChangeType(&arguments[0], VtInteger);
    if (rc != 0) return rc;
    return Orvitex_VarSetInteger(result, recordInt(&arguments[0]) + 1, 1);
}

constexpr uint32_t kRecord = 5001, kFail = 5002, kEcho = 5003, kNested = 5004, kNoHandler = 5005, kToDouble = 5006,
                   kResume = 5007, kScribble = 5008, kConvert = 5009;

Descriptor1 g_record{kRecord, recordingHandler, VtInteger, -1, {0}};
Descriptor1 g_fail{kFail, failingHandler, VtInteger, -1, {0}};
Descriptor1 g_echo{kEcho, echoHandler, VtString, 1, {VtString}};
Descriptor1 g_nested{kNested, nestedHandler, VtInteger, 0, {0}};
Descriptor1 g_noHandler{kNoHandler, nullptr, VtInteger, -1, {0}};
Descriptor1 g_toDouble{kToDouble, recordingHandler, VtDouble, -1, {0}};
Descriptor1 g_resume{kResume, resumeHandler, VtInteger, 0, {0}};
Descriptor1 g_scribble{kScribble, scribbleHandler, VtInteger, -1, {0}};
Descriptor1 g_convert{kConvert, convertHandler, VtInteger, 1, {VtString}};

const RuntimeFunctionDescriptor* d(Descriptor1& x) { return reinterpret_cast<const RuntimeFunctionDescriptor*>(&x); }

class CallRuntime : public ::testing::TestWithParam<Interpreter> {
public:
    static void SetUpTestSuite() {
        ASSERT_EQ(Orvitex_AddRunTimeFunction(u"TestRecord", d(g_record)), 0);
        ASSERT_EQ(Orvitex_AddRunTimeFunction(u"TestFail", d(g_fail)), 0);
        ASSERT_EQ(Orvitex_AddRunTimeFunction(u"TestEcho", d(g_echo)), 0);
        ASSERT_EQ(Orvitex_AddRunTimeFunction(u"TestNested", d(g_nested)), 0);
        ASSERT_EQ(Orvitex_AddRunTimeFunction(u"TestNoHandler", d(g_noHandler)), 0);
        ASSERT_EQ(Orvitex_AddRunTimeFunction(u"TestToDouble", d(g_toDouble)), 0);
        ASSERT_EQ(Orvitex_AddRunTimeFunction(u"TestResume", d(g_resume)), 0);
        ASSERT_EQ(Orvitex_AddRunTimeFunction(u"TestScribble", d(g_scribble)), 0);
        ASSERT_EQ(Orvitex_AddRunTimeFunction(u"TestConvert", d(g_convert)), 0);
    }
    void SetUp() override {
        g_seen = Seen{};
        g_scribbled.clear();
        g_scribbleNest = false;
    }
};

TEST_P(CallRuntime, ArgumentsInOrderTenBytesApartAndResultConverted) {
    ImageBuilder b;
    b.pushInt(1).pushStr("two").pushReal(3.0).op(Opcode::CallRt, makeCallRtOperand(kRecord, 3));
    b.op(Opcode::CallRt, makeCallRtOperand(kToDouble, 0)).ret();
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    const int64_t blocks = arenaLiveBlocks();
    ASSERT_EQ(c.run({I(9)}), 0);
    EXPECT_EQ(g_seen.calls, 2);
    EXPECT_EQ(g_seen.count, 0);  // the last call had no arguments
    EXPECT_TRUE(g_seen.nullArguments);
    EXPECT_EQ(fromRecord(c->eax), D(0.0));  // integer 0 converted to the declared double
    EXPECT_EQ(stackOf(*c), (std::vector<V>{I(9)}));  // the three arguments are gone, the value below stays
    EXPECT_EQ(arenaLiveBlocks(), blocks);  // "two" was freed with its argument
}

TEST_P(CallRuntime, ArgumentLayoutSeenByHandler) {
    ImageBuilder b;
    b.pushInt(1).pushStr("two").pushReal(3.0).op(Opcode::CallRt, makeCallRtOperand(kRecord, 3)).ret();
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    ASSERT_EQ(c.run(), 0);
    EXPECT_EQ(g_seen.id, int32_t(kRecord));
    EXPECT_EQ(g_seen.arguments, (std::vector<V>{I(1), S(u"two"), D(3.0)}));
    EXPECT_EQ(g_seen.spacing, (std::vector<std::ptrdiff_t>{10, 10}));
    EXPECT_EQ(fromRecord(c->eax), I(3));
}

TEST_P(CallRuntime, FixedCountTakesItsOwnAndRefusesAnOperandCount) {
    ImageBuilder b;
    b.pushStr("x").op(Opcode::CallRt, makeCallRtOperand(kEcho, 0)).op(Opcode::PushEax);
    b.pushStr("y").pushStr("z").op(Opcode::CallRt, makeCallRtOperand(kEcho, 2)).ret();
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    EXPECT_EQ(c.run(), ErrArgumentCount);
    EXPECT_EQ(stackOf(*c), (std::vector<V>{S(u"x"), S(u"y"), S(u"z")}));
}

TEST_P(CallRuntime, HandlerErrorStopsRunWithoutLeak) {
    ImageBuilder b;
    b.pushInt(1).op(Opcode::CallRt, makeCallRtOperand(kFail, 1)).ret();
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    const int64_t blocks = arenaLiveBlocks();
    EXPECT_EQ(c.run(), ErrInvalidValue);
    EXPECT_EQ(arenaLiveBlocks(), blocks);  // the handler's string result was released
    EXPECT_EQ(stackOf(*c), (std::vector<V>{I(1)}));
}

TEST_P(CallRuntime, DescriptorWithoutHandlerLeavesArguments) {
    ImageBuilder b;
    b.pushInt(4).op(Opcode::PopEax).pushInt(1).pushInt(2).op(Opcode::CallRt, makeCallRtOperand(kNoHandler, 2)).ret();
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(stackOf(*c), (std::vector<V>{I(1), I(2)}));
    EXPECT_EQ(fromRecord(c->eax), I(4));
}

TEST_P(CallRuntime, UnknownIdAndMissingArguments) {
    for (uint64_t operand : {makeCallRtOperand(987654, 0), makeCallRtOperand(kRecord, 2)}) {
        ImageBuilder b;
        b.pushInt(1).op(Opcode::CallRt, operand).ret();
        ContextHandle c(GetParam());
        ASSERT_EQ(c.load(b.build()), 0);
        EXPECT_EQ(c.run(), operand == makeCallRtOperand(987654, 0) ? ErrUnknownFunction : ErrStackUnderflow);
        EXPECT_EQ(g_seen.calls, 0);
    }
}

// main: g := 1; callrt nested (runs inner: g := g + 10, eax := 5); then g := g + 100 and push eax.
std::vector<uint8_t> nestedImage(bool innerFails) {
    ImageBuilder b;
    const int32_t g = b.global(VtInteger);
    b.pushInt(1).op(Opcode::PopGlobal, g).pushInt(77);
    b.op(Opcode::CallRt, makeCallRtOperand(kNested, 0));
    b.op(Opcode::IncGlobal, makeIncVarOperand(g, 100)).op(Opcode::PushEax).ret();
    b.label("inner").op(Opcode::IncGlobal, makeIncVarOperand(g, 10)).pushInt(5).op(Opcode::PushInt, 9);
    if (innerFails) b.pushInt(0).op(Opcode::Div);
    b.op(Opcode::PopEax).op(Opcode::Pop, 1).ret(VtInteger);
    b.exportFunction("inner", "inner", VtInteger, {});
    return b.build();
}

TEST_P(CallRuntime, NestedRunContinuesOuterAtTheRightPlace) {
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(nestedImage(false)), 0);
    ASSERT_EQ(c.run(), 0);
    EXPECT_EQ(fromRecord(c->globals[0]), I(111));
    EXPECT_EQ(stackOf(*c), (std::vector<V>{I(77), I(9)}));  // the outer value, then eax (inner's 9)
    EXPECT_EQ(g_seen.traceResult, ErrBusy);  // trace callbacks cannot change while the context runs
    EXPECT_EQ(g_seen.loadResult, ErrBusy);
    EXPECT_EQ(c->runDepth, 0);
    EXPECT_EQ(c->returnCount, 0);
}

TEST_P(CallRuntime, FailedNestedRunStopsOuterCall) {
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(nestedImage(true)), 0);
    EXPECT_EQ(c.run(), ErrDivisionByZero);
    EXPECT_EQ(fromRecord(c->globals[0]), I(11));  // the outer increment never ran
}

TEST_P(CallRuntime, NestedExecuteWithEntryOneIsARunOfItsOwn) {
    // The nested run goes from the outer ip to a !ret that ends it alone; the outer run then goes on.
    ImageBuilder b;
    const int32_t g = b.global(VtInteger);
    b.op(Opcode::CallRt, makeCallRtOperand(kResume, 0)).op(Opcode::IncGlobal, makeIncVarOperand(g, 1)).ret();
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(fromRecord(c->globals[0]), I(2));
    EXPECT_EQ(c->returnCount, 0);
}

// A constant pushed just before the call that takes it.
std::vector<uint8_t> constantCallImage(uint32_t id, const std::string& text, int32_t count = 1) {
    ImageBuilder b;
    b.pushInt(7).pushStr(text).op(Opcode::CallRt, makeCallRtOperand(id, count)).ret();
    return b.build();
}

TEST_P(CallRuntime, ConstantArgumentIsTheConstantOnEveryCallWhateverTheHandlerWroteIntoIt) {
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(constantCallImage(kScribble, "abc", 2)), 0);
    const int64_t blocks = arenaLiveBlocks();
    for (int run = 0; run < 3; ++run) {
        ASSERT_EQ(c.run(), 0);
        EXPECT_EQ(fromRecord(c->eax), I(3));
        EXPECT_TRUE(stackOf(*c).empty());
    }
    EXPECT_EQ(g_scribbled, (std::vector<std::u16string>{u"abc", u"abc", u"abc"}));
    // The calls left nothing behind; the fast interpreter keeps one block of lent texts with its decoded code.
    EXPECT_LE(arenaLiveBlocks(), blocks + 1);
}

TEST_P(CallRuntime, ConstantArgumentOfACallRunAgainInsideItselfIsItsOwn) {
    // The nested run reaches the same call while the outer one still reads its argument.
    g_scribbleNest = true;
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(constantCallImage(kScribble, "abc")), 0);
    ASSERT_EQ(c.run(), 0);
    EXPECT_EQ(g_scribbled, (std::vector<std::u16string>{u"abc", u"abc", u"zzz"}));
    EXPECT_EQ(stackOf(*c), (std::vector<V>{I(7)}));
    g_scribbleNest = false;
    ASSERT_EQ(c.run(), 0);  // and the next call sees the constant again
    EXPECT_EQ(g_scribbled.back(), u"abc");
}

TEST_P(CallRuntime, ConstantArgumentConvertedInPlaceOrKeptByAFailedCall) {
    const int64_t blocks = arenaLiveBlocks();
    {
        ContextHandle c(GetParam());
        ASSERT_EQ(c.load(constantCallImage(kConvert, "41", 0)), 0);
        for (int run = 0; run < 2; ++run) {
            c.m().Reset(c.raw(), 0);
            ASSERT_EQ(c.run(), 0);
            EXPECT_EQ(fromRecord(c->eax), I(42));
            EXPECT_EQ(stackOf(*c), (std::vector<V>{I(7)}));
        }
    }
    {
        // The run stops with the arguments on the stack: the constant stays there as a string of its own,
        // which outlives the code's decoded form and is released with the stack.
        ContextHandle c(GetParam());
        ASSERT_EQ(c.load(constantCallImage(kFail, "kept")), 0);
        EXPECT_EQ(c.run(), ErrInvalidValue);
        EXPECT_EQ(stackOf(*c), (std::vector<V>{I(7), S(u"kept")}));
        const char16_t* kept = recordString(&c->valueStack[1]);
        EXPECT_GT(arenaBlockSize(reinterpret_cast<const uint8_t*>(kept) - kSysStringPrefixBytes), 0u);  // a block of its own
    }
    EXPECT_EQ(arenaLiveBlocks(), blocks);
}

TEST_P(CallRuntime, ConstantBeforeACallThatTakesNoneOfItStays) {
    // A fixed count of 0: the constant is no argument and stays for what comes after the call.
    ImageBuilder b;
    b.pushStr("stays").op(Opcode::CallRt, makeCallRtOperand(kNested, 0)).ret();
    b.label("inner").pushInt(1).op(Opcode::PopEax).ret(VtInteger);
    b.exportFunction("inner", "inner", VtInteger, {});
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    ASSERT_EQ(c.run(), 0);
    EXPECT_EQ(stackOf(*c), (std::vector<V>{S(u"stays")}));
    // Neither does a call with more arguments than the stack holds.
    ImageBuilder tooFew;
    tooFew.pushStr("x").op(Opcode::CallRt, makeCallRtOperand(kScribble, 2)).ret();
    ContextHandle other(GetParam());
    ASSERT_EQ(other.load(tooFew.build()), 0);
    EXPECT_EQ(other.run(), ErrStackUnderflow);
    EXPECT_EQ(stackOf(*other), (std::vector<V>{S(u"x")}));
    EXPECT_TRUE(g_scribbled.empty());
}

INSTANTIATE_TEST_SUITE_P(Both, CallRuntime, ::testing::Values(Interpreter::Reference, Interpreter::Fast), interpreterName);

}  // namespace
}  // namespace orvitex::vm::testing
