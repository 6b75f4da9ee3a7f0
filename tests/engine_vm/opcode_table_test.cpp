// One table over every opcode: start stack, instructions, then the stack, status, eax and idx they leave.
#include <functional>
#include <optional>

#include "vm_test_support.h"

namespace orvitex::vm::testing {
namespace {

using Code = std::function<void(ImageBuilder&)>;

// One row of the table: a fresh context runs the instructions that `code` emits with `start` as
// arguments, then `stack`, `status` and, when set, `eax` and `idx` are compared with what the run
// leaves.
struct OpCase {
    const char* name;
    std::vector<V> start;  // pushed as arguments, first lowest
    Code code;             // a final !ret 255 follows
    // Values left on the stack after the run, in the same lowest-first order as `start`.
    std::vector<V> stack;
    // Expected both as the result of run and as the context's stored status; 0 means the run ended
    // normally.
    int32_t status = 0;
    // Checked only when set, so most rows leave eax unchecked.
    std::optional<V> eax = std::nullopt;
    // Compared with idx cut to 32 bits; unset means idx is not checked.
    std::optional<int32_t> idx = std::nullopt;
};

// Stores n into a new integer global and leaves idx at its record.
void idxAtGlobal(ImageBuilder& b, int32_t n, uint16_t type = VtInteger) {
    // The value goes through PopGlobal, so it is stored in the global's type before PushGlobalAddr
    // and PopIdx move the record's address into idx.
    const int32_t g = b.global(type);
    b.pushInt(n).op(Opcode::PopGlobal, g).op(Opcode::PushGlobalAddr, g).op(Opcode::PopIdx);
}
// Same as idxAtGlobal, but the global is a double, so the PushIdx and PopIdx forms see an
// eight-byte value.
void idxAtDouble(ImageBuilder& b, double d) {
    const int32_t g = b.global(VtDouble);
    b.pushReal(d).op(Opcode::PopGlobal, g).op(Opcode::PushGlobalAddr, g).op(Opcode::PopIdx);
}
// The list is captured by value so the returned Code stays valid after the caller's vector is
// gone.
Code ops(std::vector<Opcode> list) {
    return [list](ImageBuilder& b) {
        for (Opcode o : list) b.op(o);
    };
}
// Emits a single instruction; the operand defaults to 0 for opcodes that take none.
Code one(Opcode o, uint64_t operand = 0) {
    return [o, operand](ImageBuilder& b) { b.op(o, operand); };
}

// Each row is run once per interpreter on its own context. For the idx rows, 0x1234FF80 keeps low
// byte 0x80 and low word 0xFF80, which is why the byte and word reads give -128 and the character
// read gives 0xFF80. PushIdxLong with offset 1 starts one byte into 0x01020304 and reads
// 0x00010203, so the byte past the integer is zero here.
const OpCase kCases[] = {
    // pushes
    {"DeclareLocalPushesZeroOfType", {}, one(Opcode::DeclareLocal, VtDouble), {D(0.0)}},
    {"PushEaxCopiesEax", {S(u"x")}, ops({Opcode::PopEax, Opcode::PushEax, Opcode::PushEax}), {S(u"x"), S(u"x")}, 0, S(u"x")},
    {"PushIdxPushesIndexRegister", {}, [](ImageBuilder& b) { b.pushInt(77).op(Opcode::PopIdx).op(Opcode::PushIdx); }, {I(77)}, 0, {}, 77},
    {"PushIdxByteSignExtends", {}, [](ImageBuilder& b) { idxAtGlobal(b, 0x1234FF80); b.op(Opcode::PushIdxByte); }, {I(-128, VtByte)}},
    {"PushIdxWordSignExtends", {}, [](ImageBuilder& b) { idxAtGlobal(b, 0x1234FF80); b.op(Opcode::PushIdxWord); }, {I(-128, VtWord)}},
    {"PushIdxCharacterIsUnsigned", {}, [](ImageBuilder& b) { idxAtGlobal(b, 0x1234FF80); b.op(Opcode::PushIdxCharacter); }, {I(0xFF80, VtCharacter)}},
    {"PushIdxLongWithOffset", {}, [](ImageBuilder& b) { idxAtGlobal(b, 0x01020304); b.op(Opcode::PushIdxLong, 1); }, {I(0x00010203, VtLong)}},
    {"PushIdxInteger", {}, [](ImageBuilder& b) { idxAtGlobal(b, -5); b.op(Opcode::PushIdxInteger); }, {I(-5)}},
    {"PushIdxDouble", {}, [](ImageBuilder& b) { idxAtDouble(b, 2.5); b.op(Opcode::PushIdxDouble); }, {D(2.5)}},
    {"PushIdxFloatReadsFourBytes", {}, [](ImageBuilder& b) { idxAtGlobal(b, 0x3FC00000); b.op(Opcode::PushIdxFloat); }, {F(1.5f)}},
    {"PushIdxCurrencyReadsEightBytes", {}, [](ImageBuilder& b) { idxAtDouble(b, 0.0); b.pushInt(15000).op(Opcode::PopIdxLong).op(Opcode::PushIdxCurrency); }, {Cur(15000)}},
    {"PushIdxVarCopiesRecord", {}, [](ImageBuilder& b) { idxAtDouble(b, 4.0); b.op(Opcode::PushIdxVar); }, {D(4.0)}},
    {"PushIdxWithZeroIdxFails", {}, one(Opcode::PushIdxByte), {}, ErrNullIndex},
    {"PushIdxOutsideArenaFails", {}, [](ImageBuilder& b) { b.pushInt(4096).op(Opcode::PopIdx).op(Opcode::PushIdxInteger); }, {}, ErrNullIndex},
    {"PushIdxVarOutsideArenaFails", {}, [](ImageBuilder& b) { b.pushInt(4096).op(Opcode::PopIdx).op(Opcode::PushIdxVar); }, {}, ErrNullIndex},
    {"StringThroughPointerSlotRoundTrips", {}, [](ImageBuilder& b) {
         // idx addresses an integer global holding 0, so the slot starts with no text in it before
         // the first PopIdxString.
         idxAtGlobal(b, 0);
         // The text is stored through idx and then read back through idx, so the stack gets its
         // own "hi" while the slot keeps one.
         b.pushStr("hi").op(Opcode::PopIdxString).op(Opcode::PushIdxString);
         b.pushStr("").op(Opcode::PopIdxString).op(Opcode::PushIdxInteger);  // frees "hi", slot back to 0
     }, {S(u"hi"), I(0)}},
    {"PushIdxStringFailingPushFreesItsCopy", {}, [](ImageBuilder& b) {
         // A string global is used so that "hi" sits in the arena and not on the stack when
         // PushIdxString has to copy it.
         const int32_t g = b.global(VtString);
         // varStackSize(1) gives the value block room for a single record; the global takes "hi"
         // off the stack again, so the count is 0 before the move.
         b.varStackSize(1).pushStr("hi").op(Opcode::PopGlobal, g).op(Opcode::PushGlobalAddr, g).op(Opcode::PopIdx);
         // The value top moves to the end of its block with the count still 0: the count allows the
         // push, the block does not.
         b.op(Opcode::StackDown, uint64_t(int64_t(-10))).op(Opcode::PushIdxString);
     }, {}, ErrStackFull},
    {"PushStrWithTheTopAtTheBlockEndIsFull", {}, [](ImageBuilder& b) {
         // Same move as the row before, but the refused push is a constant text pushed directly
         // rather than a copy read through idx.
         b.varStackSize(1).op(Opcode::StackDown, uint64_t(int64_t(-10))).pushStr("hi");
     }, {}, ErrStackFull},
    {"PushCurrency", {}, one(Opcode::PushCur, uint64_t(-25000)), {Cur(-25000)}},
    {"PushIntNegative", {}, one(Opcode::PushInt, uint64_t(int64_t(-3))), {I(-3)}},
    {"PushRealAndString", {}, [](ImageBuilder& b) { b.pushReal(0.25).pushStr("abc"); }, {D(0.25), S(u"abc")}},
    {"PushStrUnknownConstantFails", {}, one(Opcode::PushStr, 3), {}, ErrInvalidValue},
    {"PushGlobalCopiesString", {}, [](ImageBuilder& b) {
         // Two PushGlobal copies of one stored text; the arena count checked after each row shows
         // that both were given back.
         const int32_t g = b.global(VtString);
         b.pushStr("s").op(Opcode::PopGlobal, g).op(Opcode::PushGlobal, g).op(Opcode::PushGlobal, g);
     }, {S(u"s"), S(u"s")}},
    {"PushGlobalNumericCopiesBytes", {}, [](ImageBuilder& b) {
         // 300 does not fit in a byte, yet the expected record is 300 tagged VtByte, so PopGlobal
         // and PushGlobalNum keep the 32-bit value and only change its type.
         const int32_t g = b.global(VtByte);
         b.pushInt(300).op(Opcode::PopGlobal, g).op(Opcode::PushGlobalNum, g);
     }, {I(300, VtByte)}},
    {"PushRefVarReadsThroughAddress", {}, [](ImageBuilder& b) {
         // `ref` is an integer global that holds the address of `target`, not a value of its own.
         const int32_t target = b.global(VtDouble), ref = b.global(VtInteger);
         // After this line `ref` holds the address of the double global, which PushGlobalRef
         // follows to read 9.0.
         b.pushReal(9.0).op(Opcode::PopGlobal, target).op(Opcode::PushGlobalAddr, target).op(Opcode::PopGlobal, ref);
         b.op(Opcode::PushGlobalRef, ref);
     }, {D(9.0)}},
    {"PushRefVarOfStringIsJumpTarget", {}, [](ImageBuilder& b) { b.op(Opcode::PushGlobalRef, b.global(VtString)); }, {}, ErrJumpTarget},
    {"PushRefVarOfZeroIsNullIndex", {}, [](ImageBuilder& b) { b.op(Opcode::PushGlobalRef, b.global(VtInteger)); }, {}, ErrNullIndex},
    {"LocalOutsideValueStackFails", {}, one(Opcode::PushLocalNum, 0), {}, ErrFrame},
    // pops
    {"PopZeroDoesNothing", {I(1)}, one(Opcode::Pop, 0), {I(1)}},
    {"PopNegativeDoesNothing", {I(1)}, one(Opcode::Pop, uint64_t(int64_t(-2))), {I(1)}},
    {"PopThreeOfTwoUnderflows", {I(1), I(2)}, one(Opcode::Pop, 3), {I(1), I(2)}, ErrStackUnderflow},
    {"PopTwoOfThree", {I(1), S(u"a"), I(3)}, one(Opcode::Pop, 2), {I(1)}},
    {"PopEaxTakesTop", {I(1), D(2.0)}, one(Opcode::PopEax), {I(1)}, 0, D(2.0)},
    {"PopEaxOnEmptyStackUnderflows", {}, one(Opcode::PopEax), {}, ErrStackUnderflow},
    {"PopIdxConvertsText", {S(u"12")}, one(Opcode::PopIdx), {}, 0, {}, 12},
    {"PopIdxByteStoresOneByte", {}, [](ImageBuilder& b) {
         // Every byte starts as 0x11, so the result shows that only one byte changed.
         idxAtGlobal(b, 0x11111111);
         // PopIdxByte stores just the low byte 0xFF of 0x1FF; reading the whole integer back gives
         // 0x111111FF.
         b.pushInt(0x1FF).op(Opcode::PopIdxByte).op(Opcode::PushIdxInteger);
     }, {I(0x111111FF)}},
    {"PopIdxDoubleConvertsFirst", {}, [](ImageBuilder& b) {
         // The target is a double global holding 0.0, so PopIdxDouble has a double slot to write
         // into.
         idxAtDouble(b, 0.0);
         // The integer 3 is converted before it is written, so the eight bytes read back are the
         // double 3.0.
         b.pushInt(3).op(Opcode::PopIdxDouble).op(Opcode::PushIdxDouble);
     }, {D(3.0)}},
    {"PopIdxWithZeroIdxFails", {I(1)}, one(Opcode::PopIdxInteger), {I(1)}, ErrNullIndex},
    {"PopIdxVarStoresRecord", {}, [](ImageBuilder& b) {
         // idx points at a whole value record of type double.
         idxAtDouble(b, 1.0);
         // The record keeps its double type when an integer is stored into it, so PushIdxVar gives
         // back 7.0 rather than 7.
         b.pushInt(7).op(Opcode::PopIdxVar).op(Opcode::PushIdxVar);
     }, {D(7.0)}},
    {"PopVarConvertsToVariableType", {}, [](ImageBuilder& b) {
         // An integer global, so the real 2.5 pushed next is converted on store.
         const int32_t g = b.global(VtInteger);
         // 2.5 stored into an integer global reads back as 2.
         b.pushReal(2.5).op(Opcode::PopGlobal, g).op(Opcode::PushGlobal, g);
     }, {I(2)}},
    {"PopVarConversionFailureKeepsValue", {}, [](ImageBuilder& b) {
         // Same integer global; this time the value is one it cannot take.
         const int32_t g = b.global(VtInteger);
         // DeclareLocal pushes a zero of type VtVariant. The integer global refuses it, and the
         // row expects that value still on the stack with ErrTypeMismatch.
         b.op(Opcode::DeclareLocal, VtVariant).op(Opcode::PopGlobal, g);
     }, {V{VtVariant, 0, {}}}, ErrTypeMismatch},
    {"PopRefVarStoresThroughAddress", {}, [](ImageBuilder& b) {
         // The address of the text global is stored in the VtLong global `ref`.
         const int32_t target = b.global(VtString), ref = b.global(VtLong);
         // PushGlobalAddr pushes the address of `target` and PopGlobal stores it in `ref`.
         b.op(Opcode::PushGlobalAddr, target).op(Opcode::PopGlobal, ref);
         // PopGlobalRef follows `ref` to the text global, and the store there turns 42 into the
         // text "42".
         b.pushInt(42).op(Opcode::PopGlobalRef, ref).op(Opcode::PushGlobal, target);
     }, {S(u"42")}},
    {"PopRefVarOfStringIsNullIndex", {I(1)}, [](ImageBuilder& b) { b.op(Opcode::PopGlobalRef, b.global(VtString)); }, {I(1)}, ErrNullIndex},
    // index register
    {"CopyIdxToVarKeepsType", {}, [](ImageBuilder& b) {
         // A byte global, so the copy from idx has to take on VtByte.
         const int32_t g = b.global(VtByte);
         // CopyIdxToGlobal writes idx, 9, into the global and keeps the global's byte type, as
         // PushGlobalNum shows.
         b.pushInt(9).op(Opcode::PopIdx).op(Opcode::CopyIdxToGlobal, g).op(Opcode::PushGlobalNum, g);
     }, {I(9, VtByte)}},
    {"CopyIdxToStringVarRefused", {}, [](ImageBuilder& b) { b.op(Opcode::CopyIdxToGlobal, b.global(VtString)); }, {}, ErrTypeMismatch},
    {"CopyVarToIdx", {}, [](ImageBuilder& b) {
         // 31 is first stored in the integer global.
         const int32_t g = b.global(VtInteger);
         // CopyGlobalToIdx sets idx to 31 and pushes nothing, so the stack ends empty.
         b.pushInt(31).op(Opcode::PopGlobal, g).op(Opcode::CopyGlobalToIdx, g);
     }, {}, 0, {}, 31},
    {"IncIdxAndDecIdx", {}, [](ImageBuilder& b) { b.op(Opcode::IncIdx, 10).op(Opcode::DecIdx, 3); }, {}, 0, {}, 7},
    {"LoadIdxIndirectWithZeroIdxStaysZero", {}, one(Opcode::LoadIdxIndirect), {}, 0, {}, 0},
    {"LoadIdxIndirectOutsideArenaFails", {}, [](ImageBuilder& b) { b.op(Opcode::IncIdx, 4096).op(Opcode::LoadIdxIndirect); }, {}, ErrNullIndex},
    // arithmetic
    {"AddPromotesToDouble", {I(1), D(0.5)}, one(Opcode::Add), {D(1.5)}},
    {"AddKeepsLowerIntegerKind", {I(1, VtByte), I(2)}, one(Opcode::Add), {I(3, VtByte)}},
    {"DivTruncates", {I(-7), I(2)}, one(Opcode::Div), {I(-3)}},
    {"DivRReverses", {I(2), I(7)}, one(Opcode::DivR), {I(3)}},
    {"DivByZeroKeepsBoth", {I(1), I(0)}, one(Opcode::Div), {I(1), I(0)}, ErrDivisionByZero},
    {"AddStringAndNumberMismatch", {S(u"a"), I(1)}, one(Opcode::Add), {S(u"a"), I(1)}, ErrTypeMismatch},
    {"AddNeedsTwoValues", {I(1)}, one(Opcode::Add), {I(1)}, ErrStackUnderflow},
    {"IntAddWrapsAndKeepsType", {I(0x7FFFFFFF, VtLong), I(1)}, one(Opcode::IntAdd), {I(INT32_MIN, VtLong)}},
    {"IntSubMul", {I(5), I(3), I(4)}, ops({Opcode::IntMul, Opcode::IntSub}), {I(-7)}},
    {"IntDivByZeroRemovesDivisor", {I(1), I(0)}, one(Opcode::IntDiv), {I(1)}, ErrDivisionByZero},
    {"IntDivRSevenByTwo", {I(2), I(7)}, one(Opcode::IntDivR), {I(3)}},
    {"IntDivMinByMinusOne", {I(INT32_MIN), I(-1)}, one(Opcode::IntDiv), {I(INT32_MIN)}},
    {"IntAddOnStringRefused", {S(u"a"), I(1)}, one(Opcode::IntAdd), {S(u"a"), I(1)}, ErrTypeMismatch},
    {"ModSignOfDividend", {I(-7), I(2)}, one(Opcode::Mod), {I(-1)}},
    {"ModOfDoubleRefused", {D(7.0), I(2)}, one(Opcode::Mod), {D(7.0), D(2.0)}, ErrInvalidValueType},
    {"ModByZero", {I(7), I(0)}, one(Opcode::Mod), {I(7), I(0)}, ErrDivisionByZero},
    {"NegCurrency", {Cur(15000)}, one(Opcode::Neg), {Cur(-15000)}},
    {"NegStringRefused", {S(u"a")}, one(Opcode::Neg), {S(u"a")}, ErrInvalidValueType},
    {"DecAndIncLow32", {I(10, VtWord)}, [](ImageBuilder& b) { b.op(Opcode::Dec, 3).op(Opcode::Inc, 1); }, {I(8, VtWord)}},
    {"IncCurrencyWholeValue", {Cur(-1)}, one(Opcode::Inc, 1), {Cur(0)}},
    {"IncStringRefused", {S(u"a")}, one(Opcode::Inc, 1), {S(u"a")}, ErrTypeMismatch},
    {"IncVarAndDecVar", {}, [](ImageBuilder& b) {
         // `g` is an integer global and `c` a currency global; both start at zero.
         const int32_t g = b.global(VtInteger), c = b.global(VtCurrency);
         // makeIncVarOperand packs a global and a signed step into one operand: 0 + 5 - 2 gives 3.
         b.op(Opcode::IncGlobal, makeIncVarOperand(g, 5)).op(Opcode::IncGlobal, makeIncVarOperand(g, -2));
         // For currency the steps are whole units in both directions: 0 - 1 + 1 leaves Cur(0),
         // matching the IncCurrencyWholeValue row.
         b.op(Opcode::IncGlobal, makeIncVarOperand(c, -1)).op(Opcode::IncGlobal, makeIncVarOperand(c, 1));
         // Both results are pushed so the row's stack shows them: I(3) and Cur(0).
         b.op(Opcode::PushGlobalNum, g).op(Opcode::PushGlobalNum, c);
     }, {I(3), Cur(0)}},
    {"IncVarOnStringRefused", {}, [](ImageBuilder& b) { b.op(Opcode::IncGlobal, makeIncVarOperand(b.global(VtString), 1)); }, {}, ErrTypeMismatch},
    // comparisons and logic
    {"LtComparesCodeUnits", {S(u"B"), S(u"a")}, one(Opcode::Lt), {I(1)}},
    {"EquIsCaseSensitive", {S(u"abc"), S(u"ABC")}, one(Opcode::Equ), {I(0)}},
    {"EquOfNullAndEmptyText", {S(u""), S(u"")}, one(Opcode::Equ), {I(1)}},
    {"EquStringAndNumberMismatch", {S(u"1"), I(1)}, one(Opcode::Equ), {S(u"1"), I(1)}, ErrTypeMismatch},
    {"EquCurrencyAndInteger", {Cur(10000), I(1)}, one(Opcode::Equ), {I(1)}},
    {"IntCompareKeepsLowerType", {I(3, VtByte), I(3), I(2, VtWord), I(5)}, ops({Opcode::IntLt, Opcode::PopEax, Opcode::IntNeq}), {I(0, VtByte)}, 0, I(1, VtWord)},
    {"IntCompareTable", {I(2), I(2), I(1), I(2), I(3), I(2)}, ops({Opcode::IntGte, Opcode::PopEax, Opcode::IntLte}), {I(2), I(2), I(1)}, 0, I(1)},
    {"IntEquAndGt", {I(-1), I(0), I(4), I(4)}, ops({Opcode::IntEqu, Opcode::PopEax, Opcode::IntGt}), {I(0)}, 0, I(1)},
    {"GtLteNeqOnDoubles", {D(2.0), D(1.0), D(1.0), D(1.0), D(1.0), D(2.0)}, ops({Opcode::Neq, Opcode::PopEax, Opcode::Lte, Opcode::PopEax, Opcode::Gt}), {I(1)}, 0, I(1)},
    {"GteOnStrings", {S(u"b"), S(u"b")}, one(Opcode::Gte), {I(1)}},
    {"AndOrXor", {I(1), S(u"x"), I(0), D(1.0), I(1), I(2)}, ops({Opcode::Xor, Opcode::PopEax, Opcode::Or, Opcode::PopEax, Opcode::And}), {I(1)}, 0, I(1)},
    {"AndWithEmptyRefused", {I(1), E()}, one(Opcode::And), {I(1), E()}, ErrInvalidValueType},
    {"ConJoinsTexts", {S(u"ab"), S(u"cd")}, one(Opcode::Con), {S(u"abcd")}},
    {"ConOfTwoEmptyTexts", {S(u""), S(u"")}, one(Opcode::Con), {S(u"")}},
    {"ConOfNumberRefused", {S(u"a"), I(1)}, one(Opcode::Con), {S(u"a"), I(1)}, ErrTypeMismatch},
    // control
    {"BraSkipsForward", {}, [](ImageBuilder& b) { b.branch(Opcode::Bra, "x").pushInt(1).label("x").pushInt(2); }, {I(2)}},
    {"BraOffBoundaryIsJumpTarget", {}, one(Opcode::Bra, 3), {}, ErrJumpTarget},
    {"BraPastCodeIsJumpTarget", {}, one(Opcode::Bra, 1000), {}, ErrJumpTarget},
    {"BnzTakenOnTrue", {S(u"t")}, [](ImageBuilder& b) { b.branch(Opcode::Bnz, "x").pushInt(1).label("x").pushInt(2); }, {I(2)}},
    {"BzeFallsThroughOnTrue", {D(0.5)}, [](ImageBuilder& b) { b.branch(Opcode::Bze, "x").pushInt(1).label("x").pushInt(2); }, {I(1), I(2)}},
    {"BzeOnEmptyRefused", {E()}, one(Opcode::Bze, 0), {E()}, ErrInvalidValueType},
    {"BnzTakenPastCodeIsJumpTarget", {I(1)}, one(Opcode::Bnz, 1000), {I(1)}, ErrJumpTarget},
    {"BzeTakenPastCodeIsJumpTarget", {I(0)}, one(Opcode::Bze, 1000), {I(0)}, ErrJumpTarget},
    {"JmpToLabelAddress", {}, [](ImageBuilder& b) { b.pushLabel("x").op(Opcode::Jmp).pushInt(1).label("x").pushInt(2); }, {I(2)}},
    {"JmpOnStringIsJumpTarget", {S(u"1")}, one(Opcode::Jmp), {S(u"1")}, ErrJumpTarget},
    {"JmpToNonCodeAddressIsJumpTarget", {I(4096)}, one(Opcode::Jmp), {I(4096)}, ErrJumpTarget},
    {"CallOnStringIsJumpTarget", {S(u"x")}, one(Opcode::Call), {S(u"x")}, ErrJumpTarget},
    {"LeaveFrameOnEmptyReturnStack", {}, [](ImageBuilder& b) { b.op(Opcode::LeaveFrame).op(Opcode::LeaveFrame); }, {}, ErrReturnStackEmpty},
    {"RetConvertsEax", {I(2)}, [](ImageBuilder& b) { b.op(Opcode::PopEax).ret(VtDouble); }, {}, 0, D(2.0)},
    {"CTypeConverts", {I(7)}, one(Opcode::CType, VtString), {S(u"7")}},
    {"CTypeToPointerCodeRefused", {I(7)}, one(Opcode::CType, 261), {I(7)}, ErrInvalidValueType},
    {"DupCopiesString", {S(u"d")}, one(Opcode::Dup), {S(u"d"), S(u"d")}},
    {"UnknownOpcode", {}, [](ImageBuilder& b) { b.raw(1); }, {}, ErrUnknownOpcode},
    {"StackMovesStayInsideStack", {I(1)}, one(Opcode::StackDown, 20), {I(1)}, ErrFrame},
    {"StackDownByMostNegativeAmount", {I(1)}, one(Opcode::StackDown, 0x80000000u), {I(1)}, ErrFrame},
    {"DeclareParamWithFrameFarAboveStack", {I(1)}, [](ImageBuilder& b) { b.op(Opcode::SetFrame).op(Opcode::FrameUp, 0x40000000).op(Opcode::DeclareParam, VtInteger); }, {I(1)}, ErrFrame},
    {"DeclareParamRecordLeavingStack", {I(1)}, [](ImageBuilder& b) { b.varStackSize(1).op(Opcode::SetFrame).op(Opcode::FrameUp, 5).op(Opcode::DeclareParam, VtInteger); }, {I(1)}, ErrFrame},
    {"DeclareParamTypeOutsideInt16", {I(1)}, [](ImageBuilder& b) { b.op(Opcode::SetFrame).op(Opcode::DeclareParam, 0x10005); }, {I(1)}, ErrInvalidValueType},
    {"DropLocalsWithFrameOutsideStack", {}, one(Opcode::DropLocals), {}, ErrFrame},
};

// Parameterised on Interpreter, so every test below runs against both the reference and the fast
// interpreter.
class OpcodeTable : public ::testing::TestWithParam<Interpreter> {};

// Rows run one after another in one test, and SCOPED_TRACE names the row in each failure.
TEST_P(OpcodeTable, EveryCaseLeavesItsState) {
    for (const OpCase& k : kCases) {
        SCOPED_TRACE(k.name);
        // The live block count is taken before the builder and the context exist; the scope below
        // must give back every block it allocates.
        const int64_t blocks = arenaLiveBlocks();
        {
            // The builder and the context live inside this scope, so both are destroyed before the
            // block count is compared again.
            ImageBuilder b;
            // Every row's instructions are followed by a plain ret, so a row that does not fail
            // ends at that ret.
            k.code(b);
            b.ret();
            ContextHandle c(GetParam());
            // A row must always load; only running it may fail.
            ASSERT_EQ(c.load(b.build()), 0);
            // The start values are pushed as arguments before the first instruction runs.
            EXPECT_EQ(c.run(k.start), k.status);
            // The code returned by run must also be left in the context's status.
            EXPECT_EQ(c->status, k.status);
            // stackOf lists the values still on the value stack, lowest first, to match the row's
            // `stack`.
            EXPECT_EQ(stackOf(*c), k.stack);
            // eax is compared only for rows that name a value for it.
            if (k.eax) {
                EXPECT_EQ(fromRecord(c->eax), *k.eax);
            }
            if (k.idx) {
                // idx is cut to 32 bits before comparing, so 77 and 31 in the rows match directly.
                EXPECT_EQ(int32_t(c->idx), *k.idx);
            }
        }
        // A row that fails part way must still free everything it allocated once its context is
        // destroyed.
        EXPECT_EQ(arenaLiveBlocks(), blocks) << "the context gave back every block the case made";
    }
}

// Values each instruction takes from the value stack. Written out here rather than read from
// opcodes.def, so that a wrong count there shows; !pop, !callrt and 77 take a count from their
// operand or the frame and have cases of their own.
int valuesTaken(Opcode op) {
    // Each count is the number of values an opcode takes before it looks at them; the table test
    // below gives each opcode one value fewer and expects an underflow.
    switch (op) {
        // The pop forms each take one value, including those that write through idx or a
        // reference.
        case Opcode::PopEax: case Opcode::PopIdx:
        case Opcode::PopIdxByte: case Opcode::PopIdxWord: case Opcode::PopIdxCharacter: case Opcode::PopIdxLong:
        case Opcode::PopIdxInteger: case Opcode::PopIdxFloat: case Opcode::PopIdxDouble: case Opcode::PopIdxCurrency:
        case Opcode::PopIdxString: case Opcode::PopIdxVar:
        case Opcode::PopGlobal: case Opcode::PopGlobalRef: case Opcode::PopLocal: case Opcode::PopLocalRef:
        case Opcode::Neg: case Opcode::Dec: case Opcode::Inc:
        // The conditional branches take their condition, Call and Jmp take their target address,
        // and all of them take it from the stack.
        case Opcode::Bnz: case Opcode::Bze: case Opcode::Call: case Opcode::Jmp:
        case Opcode::CType: case Opcode::Dup:
            return 1;
        // Binary operations, comparisons and the logical and text forms take two values each.
        case Opcode::Add: case Opcode::Sub: case Opcode::Mul: case Opcode::Div: case Opcode::DivR:
        case Opcode::IntAdd: case Opcode::IntSub: case Opcode::IntMul: case Opcode::IntDiv: case Opcode::IntDivR:
        case Opcode::Mod:
        case Opcode::Equ: case Opcode::Lt: case Opcode::Lte: case Opcode::Gte: case Opcode::Gt: case Opcode::Neq:
        case Opcode::IntEqu: case Opcode::IntLt: case Opcode::IntLte: case Opcode::IntGte: case Opcode::IntGt:
        case Opcode::IntNeq:
        case Opcode::And: case Opcode::Or: case Opcode::Xor: case Opcode::Con:
            return 2;
        // These take a number of values from their operand or the frame, so the table test skips
        // them.
        case Opcode::Pop: case Opcode::DropLocals: case Opcode::CallRt:
            return kVariable;
        // Pushes, Bra, Ret and the frame and idx forms take nothing from the stack.
        default:
            return 0;
    }
}

// An operand every opcode accepts at load: a type for the typed forms, "no conversion" for !ret.
uint64_t plainOperand(OperandKind kind) {
    // Any operand kind not named here gets 0, which for a global operand names the one integer
    // global the table test declares.
    switch (kind) {
        case OperandKind::Type: return VtInteger;
        case OperandKind::RetType: return kNoResultConversion;
        default: return 0;
    }
}

// For each opcode in kOpcodeTable, the code is run with one value fewer than it takes and then
// with exactly that many values. One too few must give ErrStackUnderflow and leave the stack
// unchanged; the right count may still fail, but not with an underflow. For Add, one I(1)
// underflows and leaves [I(1)], while two values run.
TEST_P(OpcodeTable, EveryOpcodeChecksTheValuesItTakes) {
    for (const OpcodeInfo& info : kOpcodeTable) {
        const int taken = valuesTaken(Opcode(info.code));
        // Pop, DropLocals and CallRt take a variable number of values and cannot be checked with a
        // fixed count.
        if (taken == kVariable) continue;
        SCOPED_TRACE(info.name);
        // Only the boundary is tested: one value short and exactly enough.
        for (const int given : {taken - 1, taken}) {
            // Opcodes that take nothing have no short case; taken - 1 is -1 and is skipped.
            if (given < 0) continue;
            ImageBuilder b;
            // One integer global is declared so that global operands of 0 name a variable that
            // exists.
            b.global(VtInteger);
            b.op(Opcode(info.code), plainOperand(info.operand)).ret();
            ContextHandle c(GetParam());
            ASSERT_EQ(c.load(b.build()), 0);
            // Every argument is I(1), a value most opcodes accept, so with enough values any other
            // error comes from the operand or the value's meaning.
            const std::vector<V> start(std::size_t(given), I(1));
            const int32_t rc = c.run(start);
            if (given < taken) {
                // An underflow must be found before anything changes: the arguments are all still
                // on the stack afterwards.
                EXPECT_EQ(rc, ErrStackUnderflow);
                EXPECT_EQ(stackOf(*c), start);
            } else {
                // Any other result is allowed here, for example ErrJumpTarget when Call or Jmp
                // takes I(1) as an address.
                EXPECT_NE(rc, ErrStackUnderflow) << "with " << given << " values";
            }
        }
    }
}

// Code with no ret runs off its end. The run reports ErrResumePastEnd, and the current instruction
// is still the last one carried out, PushInt 2.
TEST_P(OpcodeTable, RunOffTheEndOfCode) {
    ImageBuilder b;
    // No ret follows these pushes, so execution runs past the last instruction.
    b.pushInt(1).pushInt(2);
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    EXPECT_EQ(c.run(), ErrResumePastEnd);
    EXPECT_EQ(c->status, ErrResumePastEnd);
    int32_t opcode = -1;
    uint64_t operand = 0;
    // GetCurrentInstruction fills in opcode and operand and returns 0 when it succeeds.
    EXPECT_EQ(c.m().GetCurrentInstruction(c.raw(), &opcode, &operand), 0);
    EXPECT_EQ(opcode, int32_t(Opcode::PushInt));  // the last instruction carried out
    EXPECT_EQ(operand, 2u);
}

// An endless loop of pushes stops exactly at the stack limit: with the default size, 1024 values
// fit and the next push returns ErrStackFull.
TEST_P(OpcodeTable, PushBeyondVarStackSizeIsFullAtExactlyTheLimit) {
    ImageBuilder b;
    // The loop has no exit, so the only way the run ends is the stack filling.
    b.label("loop").pushInt(1).branch(Opcode::Bra, "loop");
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    EXPECT_EQ(c.run(), ErrStackFull);
    EXPECT_EQ(c->valueCount, 1024);  // the 1025th push failed and changed nothing
}

// Two pushes of each form, the fast interpreter's fused pairs among them, twice over after a stack move
// has left `room` records between the value top and the end of the block: the pushes fill exactly
// those records, the next one is refused and nothing is left behind.
TEST_P(OpcodeTable, PushesFillTheBlockToItsEndAfterAStackMove) {
    // A named pair of pushes; the name shows up in the trace of a failing pass.
    struct PushPair {
        const char* name;
        Code code;
    };
    // Captures both opcodes and operands by value, so each Code can be called twice on different
    // builders.
    const auto pair = [](Opcode first, uint64_t a, Opcode second, uint64_t b) -> Code {
        return [=](ImageBuilder& x) { x.op(first, a).op(second, b); };
    };
    // Global operand 0 and local operand 0 read numbers, and operand 10 in the Global,Local pair
    // must name the text global, which the assertion on `text` checks before the code is built.
    const PushPair pairs[] = {
        {"Int,Int", pair(Opcode::PushInt, 1, Opcode::PushInt, 2)},
        {"GlobalNum,Int", pair(Opcode::PushGlobalNum, 0, Opcode::PushInt, 2)},
        {"Int,GlobalNum", pair(Opcode::PushInt, 1, Opcode::PushGlobalNum, 0)},
        {"GlobalNum,GlobalNum", pair(Opcode::PushGlobalNum, 0, Opcode::PushGlobalNum, 0)},
        {"LocalNum,Int", pair(Opcode::PushLocalNum, 0, Opcode::PushInt, 2)},
        {"Int,LocalNum", pair(Opcode::PushInt, 1, Opcode::PushLocalNum, 0)},
        {"LocalNum,LocalNum", pair(Opcode::PushLocalNum, 0, Opcode::PushLocalNum, 0)},
        {"Global,Local", pair(Opcode::PushGlobal, 10, Opcode::PushLocal, 0)},
        {"Eax,Eax", pair(Opcode::PushEax, 0, Opcode::PushEax, 0)},
        {"Str,Str", [](ImageBuilder& b) { b.pushStr("s").pushStr("t"); }},
        {"Real,Cur", [](ImageBuilder& b) { b.pushReal(0.5).op(Opcode::PushCur, 1); }},
        {"Idx,GlobalAddr", pair(Opcode::PushIdx, 0, Opcode::PushGlobalAddr, 0)},
    };
    // The value block is sized to four records, and the loop below tries every amount of room from
    // 1 to 4.
    constexpr uint32_t kRecords = 4;
    for (const PushPair& p : pairs) {
        // Each pair is emitted twice, giving four pushes. With room 1 only the first fits and the
        // second is refused; with room 4 all four fit and the run ends normally.
        for (uint32_t room = 1; room <= kRecords; ++room) {
            SCOPED_TRACE(std::string(p.name) + ", room " + std::to_string(room));
            ImageBuilder b;
            const int32_t number = b.global(VtInteger);
            const int32_t text = b.global(VtString);
            // The Global,Local pair pushes global 10, so it has to be this text global.
            ASSERT_EQ(text, 10);
            // The number 7 and the text "g" are parked in globals, so the stack is empty again
            // before the move.
            b.varStackSize(kRecords).pushInt(7).op(Opcode::PopGlobal, number).pushStr("g").op(Opcode::PopGlobal, text);
            // eax is given the text "e" so the Eax pairs copy a string. SetFrame comes before the
            // move so the local operands address records inside the block.
            b.pushStr("e").op(Opcode::PopEax).op(Opcode::SetFrame);
            // StackDown takes a signed byte count. Moving by -(4 - room) records moves the value
            // top that many records toward the end of the block without counting them, so exactly
            // `room` records remain: room 1 moves 3 records, room 4 does not move.
            b.op(Opcode::StackDown, uint64_t(-int64_t((kRecords - room) * sizeof(ValueRecord))));
            p.code(b);
            p.code(b);
            // Counted after the builder has done its allocations, so only blocks the context takes
            // are compared.
            const int64_t blocks = arenaLiveBlocks();
            {
                ContextHandle c(GetParam());
                ASSERT_EQ(c.load(b.ret().build()), 0);
                // Only room 4 takes all four pushes; any smaller room ends with the first refused
                // push.
                EXPECT_EQ(c.run(), room < kRecords ? ErrStackFull : 0);
                // The count grows once per accepted push and the refused push adds nothing, so it
                // equals room.
                EXPECT_EQ(c->valueCount, int32_t(room));
                // Whatever the room, the accepted pushes leave the top exactly at the end of the
                // four-record block.
                EXPECT_EQ(c->valueTop, c->valueStack + kRecords);
            }
            // A refused push of a text or string copy must free that copy, so the block count
            // returns to where it was.
            EXPECT_EQ(arenaLiveBlocks(), blocks) << "a refused push left its copy behind";
        }
    }
}

// A main run that ends at its ret leaves eax as stored, text "r", and leaves no return frames or
// nested runs open.
TEST_P(OpcodeTable, MainRunEndsAtMarkerWithEaxUnconverted) {
    ImageBuilder b;
    // ret with no argument asks for no result conversion, so eax stays text.
    b.pushStr("r").op(Opcode::PopEax).ret();
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(fromRecord(c->eax), S(u"r"));
    EXPECT_EQ(c->returnCount, 0);
    EXPECT_EQ(c->runDepth, 0);
}

// With no trace callback set, Nop still stores its debug operand. GetDebugPosition gives back only
// the line, 12, while debugPosition keeps the whole packed value.
TEST_P(OpcodeTable, NopWithoutTraceRecordsDebugPosition) {
    ImageBuilder b;
    b.op(Opcode::Nop, makeDebugPosition(12, 3, 1)).ret();
    ContextHandle c(GetParam());
    ASSERT_EQ(c.load(b.build()), 0);
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(c.m().GetDebugPosition(c.raw()), 12);
    EXPECT_EQ(c->debugPosition, makeDebugPosition(12, 3, 1));
}

// Each suite is instantiated for both interpreters, and interpreterName turns the parameter into
// the test name suffix.
INSTANTIATE_TEST_SUITE_P(Both, OpcodeTable, ::testing::Values(Interpreter::Reference, Interpreter::Fast), interpreterName);

}  // namespace
}  // namespace orvitex::vm::testing
