// The production interpreter. The code is decoded once into one slot per instruction position: a
// handler address (direct threading), resolved branch targets and variable addresses. Hot
// instructions run inline with the registers in locals; everything else, and every error, goes
// through the shared instruction code with the registers stored back first, so both interpreters
// leave identical state. Dispatch is by computed goto on GCC and Clang; other compilers, and builds
// with ORVITEX_VM_SWITCH_DISPATCH defined, use a switch over the slot kinds instead.
#include "vm/fast_interpreter.h"

#include <algorithm>
#include <cstring>

#include "core/arena.h"
#include "core/engine_string.h"
#include "core/value.h"
#include "runtime/standard_functions.h"
#include "vm/fast_program.h"
#include "vm/instructions.h"
#include "vm/opcodes.h"

// The loop's helpers must be inlined: one left out of line takes the address of the registers it uses,
// which then live in memory for the whole loop.
#if defined(__GNUC__)
#define ORVITEX_INLINE __attribute__((always_inline))
#else
#define ORVITEX_INLINE
#endif
// A record address made from the stack block is never null: said, a handler's null test of a local
// folds into the range test that made it.
#if defined(__GNUC__)
#define ORVITEX_NOT_NULL(p) \
    if ((p) == nullptr) __builtin_unreachable()
#else
#define ORVITEX_NOT_NULL(p) (void)(p)
#endif

namespace orvitex::vm {

namespace {

constexpr uint64_t kHigh32 = 0xFFFFFFFF00000000ull;

bool isIntKind(int16_t t) { return uint16_t(t - VtByte) <= uint16_t(VtInteger - VtByte); }

// Records are read and written as one 8-byte value and one 2-byte type, always with the same widths,
// so a load never straddles two smaller stores.
int16_t typeOf(const ValueRecord* r) { return recordType(r); }
uint64_t valueOf(const ValueRecord* r) {
    uint64_t v;
    std::memcpy(&v, r->value, 8);
    return v;
}
void setValue(ValueRecord* r, uint64_t v) { std::memcpy(r->value, &v, 8); }
void setLow32(ValueRecord* r, uint64_t old, int32_t v) { setValue(r, (old & kHigh32) | uint32_t(v)); }
void emptyRecord(ValueRecord* r) {
    setValue(r, 0);
    setRecordType(r, VtEmpty);
}
// A value leaving the stack: a string released, anything else cleared.
void dropRecord(ValueRecord* r) {
    if (typeOf(r) == VtString) {
        releaseValue(r);
    } else {
        emptyRecord(r);
    }
}
// A push target made a copy of a string record (its text duplicated, as the shared code copies it);
// false when memory runs out, the target then untouched.
bool copyText(ValueRecord* to, const ValueRecord* from) {
    ValueRecord copy{};
    if (copyValue(&copy, from, false) != 0) return false;
    std::memcpy(to, &copy, sizeof copy);
    return true;
}

// Fuzz builds count a handler's work by the text it made (instructions.h); a text function computed in
// place counts the same.
inline void chargeTextResult([[maybe_unused]] const Context& c) {
#if defined(ORVITEX_STEP_BUDGET)
    if (recordType(&c.eax) == VtString) stepBudget -= sysStringLength(recordString(&c.eax)) / 16;
#endif
}

inline bool compareTrue(uint8_t mask, int32_t x, int32_t y) {
    const int order = (x > y) - (x < y) + 1;  // 0 less, 1 equal, 2 greater
    return (mask >> order) & 1;
}

// The order of a text against a constant of n units, unit by unit. For = and <> (masks 2 and 5) only
// equality matters: texts of other lengths differ, and equal ones compare as bytes.
inline int textOrder(std::u16string_view text, const char16_t* constant, int32_t n, uint8_t mask) {
    if (mask == 2 || mask == 5) {
        if (text.size() != std::size_t(n)) return 1;
        for (int32_t k = 0; k < n; ++k)
            if (text[std::size_t(k)] != constant[k]) return 1;
        return 0;
    }
    return text.compare(std::u16string_view(constant, std::size_t(n)));
}

}  // namespace

int32_t runFast(Context& c) {
#if defined(__GNUC__) && !defined(ORVITEX_VM_SWITCH_DISPATCH)
    static const void* const kHandlers[] = {
#define ORVITEX_LABEL(k) &&op_##k,
        ORVITEX_FAST_KINDS(ORVITEX_LABEL)
#undef ORVITEX_LABEL
    };
#define ORVITEX_NEXT() goto* pc->handler
#else
#define ORVITEX_NEXT() goto dispatch
#endif
#if defined(ORVITEX_STEP_BUDGET)
#define DISPATCH()                              \
    do {                                        \
        if (--stepBudget < 0) goto budgetSpent; \
        ORVITEX_NEXT();                         \
    } while (0)
#else
#define DISPATCH() ORVITEX_NEXT()
#endif

    const bool fuse = c.trace == nullptr;
    if (c.decoded == nullptr || c.decoded->fused != fuse) {
        invalidateDecoded(c);
        c.decoded = decode(c, fuse);
        if (c.decoded == nullptr) return runReference(c);  // no memory for the decoded form
#if defined(__GNUC__) && !defined(ORVITEX_VM_SWITCH_DISPATCH)
        for (Slot& s : c.decoded->slots) s.handler = kHandlers[int(s.kind)];
#endif
    }
    Slot* const slots = c.decoded->slots.data();
    const uint32_t codeAddress = toAddress32(c.codeBase);
    uint8_t* const stackLo = reinterpret_cast<uint8_t*>(c.valueStack);
    const uint32_t stackAddress = toAddress32(c.valueStack);
    const uint64_t stackBytes = uint64_t(c.varStackSize) * sizeof(ValueRecord);
    // The frame register is its byte offset from the stack block when it lies on the block's record grid,
    // from its start to its end. Any other frame is kept in c.frame and the register holds frameOff, the
    // record past the end: a local of a fast slot (offset below the window) then lies in the guard, whose
    // empty strings send it to the slow path, which decides.
    const int64_t frameOff = int64_t(stackBytes) + int64_t(sizeof(ValueRecord));

    // Registers in locals: the slot, the value top, the stack base, the push limit (the end of the stack
    // block: room is limit - sp, never a pointer past it) and the frame.
    Slot* pc;
    ValueRecord* sp;
    ValueRecord* base;
    ValueRecord* limit;
    int64_t frameRel;
    int32_t status = 0;
    FixedStack& returns = c.returnStack.stack();  // the return stack, its address kept in a register
    // The return address of the latest direct call and its slot: a return to it needs no lookup.
    uint32_t lastReturn = 0;
    Slot* lastReturnSlot = nullptr;

    // The block lies in the 32-bit address space, so an address below it gives a rel past its end.
    auto setFrame = [&](uint32_t address) ORVITEX_INLINE {
        const uint32_t rel = address - stackAddress;
        if (rel <= stackBytes && rel % uint32_t(sizeof(ValueRecord)) == 0) {
            frameRel = rel;
        } else {
            frameRel = frameOff;
            c.frame = address;
        }
    };
    auto frameAddress = [&]() ORVITEX_INLINE { return frameRel == frameOff ? c.frame : stackAddress + uint32_t(frameRel); };
    // The frame a call saved last and its register value: a return that restores it needs no test.
    uint32_t savedAddress = stackAddress;
    int64_t savedRel = 0;
    auto saveFrame = [&]() ORVITEX_INLINE {
        if (frameRel != frameOff) {
            savedAddress = stackAddress + uint32_t(frameRel);
            savedRel = frameRel;
        }
        return int32_t(frameAddress());
    };
    auto restoreFrame = [&](uint32_t address) ORVITEX_INLINE {
        if (address == savedAddress) {
            frameRel = savedRel;
        } else {
            setFrame(address);
        }
    };
    // The frame's offset from the stack block as the register holds it, for a pointer in the block.
    auto relativeTo = [&](const ValueRecord* p) ORVITEX_INLINE { return int64_t(reinterpret_cast<const uint8_t*>(p) - stackLo); };
    auto load = [&]() ORVITEX_INLINE {
        sp = c.valueTop;
        base = sp - c.valueCount;
        limit = stackEnd(c);
        if (frameRel == frameOff || c.frame != stackAddress + uint32_t(frameRel)) setFrame(c.frame);
    };
    auto store = [&]() ORVITEX_INLINE {
        c.valueTop = sp;
        c.valueCount = int32_t(sp - base);
        if (frameRel != frameOff) c.frame = stackAddress + uint32_t(frameRel);
    };
    auto index = [&]() ORVITEX_INLINE { return std::size_t(pc - slots); };
    // The record at frame + offset of a fast slot (fastLocalOffset): a record of the value stack or of
    // the guard after it (context.h), which holds an empty string. No test: a handler refuses the guard's
    // type as it refuses any string.
    auto localAt = [&](int32_t offset) ORVITEX_INLINE {
        auto* r = reinterpret_cast<ValueRecord*>(stackLo + (frameRel + offset));
        ORVITEX_NOT_NULL(r);
        return r;
    };
    // A whole record of the value stack at frame + offset, any offset of whole records, or null.
    auto localChecked = [&](int32_t offset) ORVITEX_INLINE -> ValueRecord* {
        const uint64_t rel = uint64_t(frameRel + offset);
        if (rel >= stackBytes) return nullptr;
        auto* r = reinterpret_cast<ValueRecord*>(stackLo + rel);
        ORVITEX_NOT_NULL(r);
        return r;
    };
    // The record of a fast slot's local that must lie below the top's n highest values (the caller made
    // sure there are n), or null: the record is in the block or its guard, so the test is the handler's own.
    auto localBelow = [&](int32_t offset, int64_t n) ORVITEX_INLINE -> ValueRecord* {
        ValueRecord* r = localAt(offset);
        return r < sp - n ? r : nullptr;
    };
    // Slot of a code address, or null when it is not an instruction of the code.
    auto slotOf = [&](uint32_t address) ORVITEX_INLINE -> Slot* {
        const uint32_t off = address - codeAddress;
        if (address < codeAddress || off % kInstructionSize != 0 || uint64_t(off) + kInstructionSize > c.codeSize)
            return nullptr;
        return slots + off / kInstructionSize;
    };

    // The variable or eax a lending push reads, or null (a constant, or a local not below the top).
    auto lentSource = [&](const Slot& push) ORVITEX_INLINE -> const ValueRecord* {
        switch (Opcode(push.opcode)) {
            case Opcode::PushEax: return &c.eax;
            case Opcode::PushLocal: case Opcode::PushLocalNum: return localBelow(push.a, 0);
            case Opcode::PushGlobal: case Opcode::PushGlobalNum: return push.record;
            default: return nullptr;
        }
    };
    // The text a lending push would push (a text the engine did not make reads as the empty one); false
    // when it pushes no string.
    auto lentText = [&](const Slot& push, std::u16string_view& text) ORVITEX_INLINE {
        if (push.opcode == uint16_t(Opcode::PushStr)) {
            text = c.stringTexts[uint32_t(push.a)];
            return true;
        }
        const ValueRecord* r = lentSource(push);
        if (r == nullptr || typeOf(r) != VtString) return false;
        text = sysStringView(recordEngineString(r));
        return true;
    };
    // The integer a lending push would push; false when it pushes no VtInteger.
    auto lentInteger = [&](const Slot& push, int32_t& value) ORVITEX_INLINE {
        if (push.opcode == uint16_t(Opcode::PushInt)) {
            value = push.a;
            return true;
        }
        const ValueRecord* r = lentSource(push);
        if (r == nullptr || typeOf(r) != VtInteger) return false;
        value = recordInt(r);
        return true;
    };

    {
        // Slots cover the 10-byte grid; code off it (after raw data bytes) runs on the reference loop.
        const uint32_t off = c.ip - codeAddress;
        if (c.ip < codeAddress || off % kInstructionSize != 0 || off / kInstructionSize >= c.decoded->slots.size())
            return runReference(c);
        pc = slots + off / kInstructionSize;
    }
    frameRel = frameOff;
    load();

#if !defined(__GNUC__) || defined(ORVITEX_VM_SWITCH_DISPATCH)
dispatch:
    switch (pc->kind) {
#define ORVITEX_CASE(k) case Kind::k: goto op_##k;
        ORVITEX_FAST_KINDS(ORVITEX_CASE)
#undef ORVITEX_CASE
    }
#endif

op_Slow: {
    // The shared instruction code with the registers stored back; errors of fast paths land here too.
    const std::size_t i = index();
    const uint8_t* at = c.codeBase + i * kInstructionSize;
    store();
    c.ip = codeAddress + uint32_t((i + 1) * kInstructionSize);
    c.currentOpcode = pc->opcode;
    c.operandAddress = at + kOperandOffset;
    if (pc->opcode == uint16_t(Opcode::Ret)) {
        // A return the inline path could not take (an invalid entry): the reference rule decides.
        if (returns.fixedStackCount() == 0) {
            status = ErrReturnStackEmpty;
            goto leave;
        }
        if (uint32_t(pc->a) != kNoResultConversion) (void)changeType(&c.eax, pc->a);
        const uint32_t entry = uint32_t(returns.fixedStackPop());
        if (entry == 0) goto leave;
        if (!isInstructionAddress(c, entry)) {
            status = ErrJumpTarget;
            goto leave;
        }
        c.ip = entry;
    } else {
        status = executeInstruction(c, pc->opcode, at + kOperandOffset);
    }
    load();
    if (status != 0) goto leave;
    if ((c.ip - codeAddress) % kInstructionSize != 0) {
        status = runReference(c);  // a target off the grid: the rest of the run has no slots
        goto leave;
    }
    pc = slots + (c.ip - codeAddress) / kInstructionSize;
    DISPATCH();
}

op_End: {
    // Reached only by falling through: the slot before it was the last instruction carried out.
    store();
    if (index() > 0) {
        c.currentOpcode = pc[-1].opcode;
        c.operandAddress = c.codeBase + (index() - 1) * kInstructionSize + kOperandOffset;
    }
    c.ip = codeAddress + uint32_t(index() * kInstructionSize);
    status = ErrResumePastEnd;
    goto leave;
}

op_Nop: {
    if (c.trace != nullptr) goto op_Slow;
    c.debugPosition = uint64_t(uint32_t(pc->a)) | (uint64_t(uint32_t(pc->b)) << 32);
    ++pc;
    DISPATCH();
}

op_PushInt: {
    if (sp >= limit || typeOf(sp) == VtString) goto op_Slow;
    setValue(sp, uint32_t(pc->a));
    setRecordType(sp, VtInteger);
    ++sp;
    ++pc;
    DISPATCH();
}

op_PushGlobalNum: {
    if (sp >= limit || typeOf(sp) == VtString) goto op_Slow;
    if (typeOf(pc->record) == VtString) {
        if (!copyText(sp, pc->record)) goto op_Slow;
    } else {
        std::memcpy(sp, pc->record, sizeof(ValueRecord));
    }
    ++sp;
    ++pc;
    DISPATCH();
}

op_PushLocalNum: {
    ValueRecord* v = localAt(pc->a);
    if (sp >= limit || typeOf(sp) == VtString) goto op_Slow;
    const uint64_t value = valueOf(v);
    const int16_t type = typeOf(v);
    if (type == VtString) {
        // Not the guard after the stack (a local of the window past its end): the shared code decides.
        if (localBelow(pc->a, 0) == nullptr || !copyText(sp, v)) goto op_Slow;
    } else {
        setValue(sp, value);
        setRecordType(sp, type);
    }
    ++sp;
    ++pc;
    DISPATCH();
}

op_Pop: {
    // !pop n: strings released, the rest cleared.
    const int32_t n = pc->a;
    if (n > sp - base) goto op_Slow;
    for (int32_t j = 0; j < n; ++j) dropRecord(--sp);
    ++pc;
    DISPATCH();
}

op_PushGlobalNumPushInt: {
    if (limit - sp < 2 || typeOf(sp) == VtString || typeOf(sp + 1) == VtString || typeOf(pc->record) == VtString)
        goto op_PushGlobalNum;
    std::memcpy(sp, pc->record, sizeof(ValueRecord));
    setValue(sp + 1, uint32_t(pc->b));
    setRecordType(sp + 1, VtInteger);
    sp += 2;
    pc += 2;
    DISPATCH();
}

op_PushLocalNumPushInt: {
    ValueRecord* v = localAt(pc->a);
    if (limit - sp < 2 || typeOf(v) == VtString || typeOf(sp) == VtString || typeOf(sp + 1) == VtString)
        goto op_PushLocalNum;
    setValue(sp, valueOf(v));
    setRecordType(sp, typeOf(v));
    setValue(sp + 1, uint32_t(pc->b));
    setRecordType(sp + 1, VtInteger);
    sp += 2;
    pc += 2;
    DISPATCH();
}

op_PopGlobal: {
    // Same numeric type on both sides, or two strings: the record's bytes move as they are (the
    // variable's own text released first).
    ValueRecord* v = pc->record;
    if (sp == base) goto op_Slow;
    const int16_t t = typeOf(v);
    if (t != typeOf(sp - 1) || ((t < VtByte || t > VtDouble) && t != VtString)) goto op_Slow;
    if (t == VtString) releaseValue(v, true);
    --sp;
    std::memcpy(v, sp, sizeof(ValueRecord));
    emptyRecord(sp);
    ++pc;
    DISPATCH();
}

op_PopLocal: {
    ValueRecord* v = localAt(pc->a);
    if (sp == base || v == sp - 1) goto op_Slow;
    const int16_t t = typeOf(v);
    if (t != typeOf(sp - 1) || ((t < VtByte || t > VtDouble) && t != VtString)) goto op_Slow;
    if (t == VtString) {
        if (localBelow(pc->a, 1) == nullptr) goto op_Slow;  // the guard, or a record at the top
        releaseValue(v, true);
    }
    --sp;
    std::memcpy(v, sp, sizeof(ValueRecord));
    emptyRecord(sp);
    ++pc;
    DISPATCH();
}

op_IncGlobal: {
    ValueRecord* v = pc->record;
    if (!isIntKind(typeOf(v))) goto op_Slow;
    const uint64_t old = valueOf(v);
    setLow32(v, old, int32_t(uint32_t(old) + uint32_t(pc->b)));
    ++pc;
    DISPATCH();
}

op_IncGlobalBra: {
    ValueRecord* v = pc->record;
    if (!isIntKind(typeOf(v))) goto op_Slow;
    const uint64_t old = valueOf(v);
    setLow32(v, old, int32_t(uint32_t(old) + uint32_t(pc->b)));
    pc = slots + pc[1].a;
    DISPATCH();
}

op_IncLocal: {
    ValueRecord* v = localAt(pc->a);
    if (!isIntKind(typeOf(v))) goto op_Slow;
    const uint64_t old = valueOf(v);
    setLow32(v, old, int32_t(uint32_t(old) + uint32_t(pc->b)));
    ++pc;
    DISPATCH();
}

op_IncLocalBra: {
    ValueRecord* v = localAt(pc->a);
    if (!isIntKind(typeOf(v))) goto op_Slow;
    const uint64_t old = valueOf(v);
    setLow32(v, old, int32_t(uint32_t(old) + uint32_t(pc->b)));
    pc = slots + pc[1].a;
    DISPATCH();
}

#define ORVITEX_INT_OP(kind, expr, bothIntegers)                                                   \
    op_##kind: {                                                                                   \
        if (sp - base < 2) goto op_Slow;                                                           \
        ValueRecord* top = sp - 1;                                                                 \
        ValueRecord* lower = sp - 2;                                                               \
        const int16_t lt = typeOf(lower), tt = typeOf(top);                                        \
        if (bothIntegers ? !(isIntKind(lt) && isIntKind(tt)) : (lt == VtString || tt == VtString)) \
            goto op_Slow;                                                                          \
        const uint64_t lv = valueOf(lower);                                                        \
        const uint32_t x = uint32_t(lv), y = uint32_t(valueOf(top));                               \
        setLow32(lower, lv, int32_t(expr));                                                        \
        emptyRecord(top);                                                                          \
        --sp;                                                                                      \
        ++pc;                                                                                      \
        DISPATCH();                                                                                \
    }
    ORVITEX_INT_OP(IntAdd, x + y, false)
    ORVITEX_INT_OP(IntSub, x - y, false)
    ORVITEX_INT_OP(IntMul, x * y, false)
    ORVITEX_INT_OP(Add, x + y, true)
    ORVITEX_INT_OP(Sub, x - y, true)
    ORVITEX_INT_OP(Mul, x * y, true)
#undef ORVITEX_INT_OP

op_IntAddPopEax: {
    // !int_add then !popeax: the sum goes to eax, both values leave.
    if (sp - base < 2) goto op_IntAdd;
    ValueRecord* top = sp - 1;
    ValueRecord* lower = sp - 2;
    if (typeOf(lower) == VtString || typeOf(top) == VtString || typeOf(&c.eax) == VtString) goto op_IntAdd;
    const uint64_t lv = valueOf(lower);
    setLow32(&c.eax, lv, int32_t(uint32_t(lv) + uint32_t(valueOf(top))));
    setRecordType(&c.eax, typeOf(lower));
    emptyRecord(top);
    emptyRecord(lower);
    sp -= 2;
    pc += 2;
    DISPATCH();
}

op_IntCompare: {
    if (sp - base < 2) goto op_Slow;
    ValueRecord* top = sp - 1;
    ValueRecord* lower = sp - 2;
    if (typeOf(lower) == VtString || typeOf(top) == VtString) goto op_Slow;
    const uint64_t lv = valueOf(lower);
    setLow32(lower, lv, compareTrue(pc->sub, int32_t(lv), int32_t(valueOf(top))));
    emptyRecord(top);
    --sp;
    ++pc;
    DISPATCH();
}

op_IntCompareBranch: {
    // The compare leaves an integer-kind lower, which the branch tests and removes.
    if (sp - base < 2) goto op_Slow;
    ValueRecord* top = sp - 1;
    ValueRecord* lower = sp - 2;
    if (!isIntKind(typeOf(lower)) || typeOf(top) == VtString) goto op_Slow;
    const bool truth = compareTrue(pc->sub, int32_t(valueOf(lower)), int32_t(valueOf(top)));
    emptyRecord(top);
    emptyRecord(lower);
    sp -= 2;
    pc = (truth == ((pc->sub & kBranchOnTrue) != 0)) ? slots + pc->b : pc + 2;
    DISPATCH();
}

op_Compare: {
    if (sp - base < 2) goto op_Slow;
    ValueRecord* top = sp - 1;
    ValueRecord* lower = sp - 2;
    if (typeOf(lower) == VtString && typeOf(top) == VtString) {
        // Two texts unit by unit (a null string is the empty text); both are released.
        const int order = sysStringView(recordString(lower)).compare(sysStringView(recordString(top)));
        releaseValue(lower);
        releaseValue(top);
        setValue(lower, uint32_t(compareTrue(pc->sub, order, 0)));
        setRecordType(lower, VtInteger);
        --sp;
        ++pc;
        DISPATCH();
    }
    if (!isIntKind(typeOf(lower)) || !isIntKind(typeOf(top))) goto op_Slow;
    const uint64_t lv = valueOf(lower);
    setLow32(lower, lv, compareTrue(pc->sub, int32_t(lv), int32_t(valueOf(top))));
    setRecordType(lower, VtInteger);
    emptyRecord(top);
    --sp;
    ++pc;
    DISPATCH();
}

op_Bra: {
    pc = slots + pc->a;
    DISPATCH();
}

op_BranchIf: {
    if (sp == base) goto op_Slow;
    ValueRecord* top = sp - 1;
    if (!isIntKind(typeOf(top))) goto op_Slow;
    const bool truth = recordInt(top) != 0;
    emptyRecord(top);
    --sp;
    pc = (truth == (pc->opcode == uint16_t(Opcode::Bnz))) ? slots + pc->a : pc + 1;
    DISPATCH();
}

op_PushEax: {
    if (sp >= limit || typeOf(sp) == VtString) goto op_Slow;
    if (typeOf(&c.eax) == VtString) {
        if (!copyText(sp, &c.eax)) goto op_Slow;
    } else {
        setValue(sp, valueOf(&c.eax));
        setRecordType(sp, typeOf(&c.eax));
    }
    ++sp;
    ++pc;
    DISPATCH();
}

op_PopEax: {
    if (sp == base) goto op_Slow;
    if (typeOf(&c.eax) == VtString) releaseValue(&c.eax);
    --sp;
    setValue(&c.eax, valueOf(sp));
    setRecordType(&c.eax, typeOf(sp));
    emptyRecord(sp);
    ++pc;
    DISPATCH();
}

op_EnterFrame: {
    if (!returns.fixedStackPush(saveFrame())) goto op_Slow;
    ++pc;
    DISPATCH();
}

op_SetFrame: {
    frameRel = relativeTo(sp);
    ++pc;
    DISPATCH();
}

op_DeclareParam: {
    if (frameRel <= relativeTo(base)) {
        ++pc;
        DISPATCH();
    }
    ValueRecord* r = localChecked(-int32_t(sizeof(ValueRecord)));
    if (r == nullptr || typeOf(r) != pc->a) goto op_Slow;
    frameRel -= int64_t(sizeof(ValueRecord));
    ++pc;
    DISPATCH();
}

op_DropLocals: {
    // The common case: the frame lies on a record at or below the top; values above it go.
    if (frameRel < relativeTo(base) || frameRel > relativeTo(sp)) goto op_Slow;
    ValueRecord* f = reinterpret_cast<ValueRecord*>(stackLo + frameRel);
    for (ValueRecord* r = f; r < sp; ++r) dropRecord(r);
    sp = f;
    ++pc;
    DISPATCH();
}

op_LeaveFrame: {
    if (returns.fixedStackCount() == 0) goto op_Slow;
    restoreFrame(uint32_t(returns.fixedStackPop()));
    ++pc;
    DISPATCH();
}

op_Ret: {
    if (returns.fixedStackCount() == 0) goto op_Slow;
    const uint32_t entry = uint32_t(returns.fixedStackPeek(kPeekTop));
    Slot* next = entry == 0 ? nullptr : entry == lastReturn ? lastReturnSlot : slotOf(entry);
    if (entry != 0 && next == nullptr) goto op_Slow;
    (void)returns.fixedStackPop();  // right after the checks, so the compiler folds its empty test into them
    if (uint32_t(pc->a) != kNoResultConversion && typeOf(&c.eax) != int16_t(pc->a)) (void)changeType(&c.eax, pc->a);
    if (entry == 0) {
        store();
        c.currentOpcode = pc->opcode;
        c.operandAddress = c.codeBase + index() * kInstructionSize + kOperandOffset;
        c.ip = codeAddress + uint32_t((index() + 1) * kInstructionSize);
        return 0;
    }
    pc = next;
    DISPATCH();
}

op_CallDirect: {
    // !pushint ?f then !call: the address never needs to exist as a value.
    if (sp >= limit || typeOf(sp) == VtString || !returns.fixedStackPush(int32_t(codeAddress + uint32_t(pc->c))))
        goto op_Slow;
    emptyRecord(sp);
    lastReturn = codeAddress + uint32_t(pc->c);
    lastReturnSlot = pc + 2;
    pc = slots + pc->b;
    DISPATCH();
}

op_CallEnter: {
    // A direct call and the entry of its function (EnterFunction at the target): the return address and
    // the caller's frame saved, the frame set below the arguments, each already of its parameter's type.
    // Anything else: the call alone.
    Slot* const entry = slots + pc->b;
    const int32_t k = entry->c;
    if (sp >= limit || typeOf(sp) == VtString || sp - base < k) goto op_CallDirect;
    switch (k) {
        default:
            for (int32_t j = 3; j < k; ++j)
                if (typeOf(sp - 1 - j) != entry[2 + j].a) goto op_CallDirect;
            [[fallthrough]];
        case 3: if (typeOf(sp - 3) != entry[4].a) goto op_CallDirect; [[fallthrough]];
        case 2: if (typeOf(sp - 2) != entry[3].a) goto op_CallDirect; [[fallthrough]];
        case 1: if (typeOf(sp - 1) != entry[2].a) goto op_CallDirect; [[fallthrough]];
        case 0: break;
    }
    const uint32_t back = codeAddress + uint32_t(pc->c);
    if (!returns.fixedStackPushPair(int32_t(back), saveFrame())) goto op_CallDirect;
    emptyRecord(sp);
    lastReturn = back;
    lastReturnSlot = pc + 2;
    frameRel = relativeTo(sp - k);
    pc = entry + 2 + k;
    DISPATCH();
}

op_DeclareLocal: {
    // !declare of a local: an empty record of its type pushed, for each of the run's c declarations.
    const int32_t k = pc->c;
    if (limit - sp < k) goto op_Slow;
    for (int32_t j = 0; j < k; ++j)
        if (typeOf(sp + j) == VtString) goto op_Slow;
    for (int32_t j = 0; j < k; ++j) {
        setValue(sp + j, 0);
        setRecordType(sp + j, pc[j].a);
    }
    sp += k;
    pc += k;
    DISPATCH();
}

op_EnterSetFrame: {
    if (!returns.fixedStackPush(saveFrame())) goto op_Slow;
    frameRel = relativeTo(sp);
    pc += 2;
    DISPATCH();
}

op_DropLeaveFrame: {
    if (returns.fixedStackCount() == 0 || frameRel < relativeTo(base) || frameRel > relativeTo(sp)) goto op_Slow;
    ValueRecord* f = reinterpret_cast<ValueRecord*>(stackLo + frameRel);
    restoreFrame(uint32_t(returns.fixedStackPop()));  // before the stores below, as in op_Ret
    for (ValueRecord* r = f; r < sp; ++r) dropRecord(r);
    sp = f;
    pc += 2;
    DISPATCH();
}

op_PushLocalNumPopEax: {
    // !pushvar of a numeric local then !popeax: the value goes straight to eax.
    ValueRecord* v = localAt(pc->a);
    if (sp >= limit || typeOf(&c.eax) == VtString || typeOf(v) == VtString || typeOf(sp) == VtString)
        goto op_PushLocalNum;
    setValue(&c.eax, valueOf(v));
    setRecordType(&c.eax, typeOf(v));
    emptyRecord(sp);  // the record the push and pop used
    pc += 2;
    DISPATCH();
}

op_IncTop: {
    // !inc / !dec on an integer kind (the amount is negated for !dec when decoded).
    if (sp == base || !isIntKind(typeOf(sp - 1))) goto op_Slow;
    const uint64_t old = valueOf(sp - 1);
    setLow32(sp - 1, old, int32_t(uint32_t(old) + uint32_t(pc->a)));
    ++pc;
    DISPATCH();
}

op_PushLocalNumInc: {
    ValueRecord* v = localAt(pc->a);
    if (sp >= limit || !isIntKind(typeOf(v)) || typeOf(sp) == VtString) goto op_PushLocalNum;
    const uint64_t value = valueOf(v);
    setValue(sp, (value & kHigh32) | uint32_t(uint32_t(value) + uint32_t(pc->b)));
    setRecordType(sp, typeOf(v));
    ++sp;
    pc += 2;
    DISPATCH();
}

op_PushIntPushGlobalNum: {
    if (limit - sp < 2 || typeOf(sp) == VtString || typeOf(sp + 1) == VtString || typeOf(pc->record) == VtString)
        goto op_PushInt;
    setValue(sp, uint32_t(pc->a));
    setRecordType(sp, VtInteger);
    setValue(sp + 1, valueOf(pc->record));
    setRecordType(sp + 1, typeOf(pc->record));
    sp += 2;
    pc += 2;
    DISPATCH();
}

op_PushIntPushLocalNum: {
    ValueRecord* v = localAt(pc->b);
    if (limit - sp < 2 || typeOf(sp) == VtString || typeOf(sp + 1) == VtString) goto op_PushInt;
    const uint64_t value = valueOf(v);
    const int16_t type = typeOf(v);
    if (type == VtString) goto op_PushInt;
    setValue(sp, uint32_t(pc->a));
    setRecordType(sp, VtInteger);
    setValue(sp + 1, value);
    setRecordType(sp + 1, type);
    sp += 2;
    pc += 2;
    DISPATCH();
}

    // The increment at the end of a loop, then the head's comparison of the variable with its constant
    // and the branch into the body or out. The head's pushed records end empty.
#define ORVITEX_LOOP(kind, VARIABLE)                                                                 \
    op_##kind: {                                                                                     \
        ValueRecord* v = VARIABLE;                                                                   \
        if (v == nullptr || limit - sp < 2 || !isIntKind(typeOf(v)) || typeOf(sp) == VtString ||    \
            typeOf(sp + 1) == VtString)                                                              \
            goto op_Slow;                                                                            \
        const uint64_t old = valueOf(v);                                                             \
        const int32_t now = int32_t(uint32_t(old) + uint32_t(pc->b));                                \
        setLow32(v, old, now);                                                                       \
        emptyRecord(sp);                                                                             \
        emptyRecord(sp + 1);                                                                         \
        const int order = (now > pc->c) - (now < pc->c) + 1;                                         \
        pc = ((pc->sub >> order) & 1) ? pc->next : slots + pc->next[-4].c;                           \
        DISPATCH();                                                                                  \
    }
    // A local the head reads lies below the top, as the head itself requires.
    ORVITEX_LOOP(IncLocalLoop, localBelow(pc->a, 0))
    ORVITEX_LOOP(IncGlobalLoop, pc->record)
#undef ORVITEX_LOOP

op_PushLocalPair: {
    // Both below the top, so the first push cannot overwrite the second value.
    ValueRecord* v = localBelow(pc->a, 0);
    ValueRecord* w = localBelow(pc->b, 0);
    if (v == nullptr || w == nullptr || limit - sp < 2 || typeOf(v) == VtString ||
        typeOf(w) == VtString || typeOf(sp) == VtString || typeOf(sp + 1) == VtString)
        goto op_PushLocalNum;
    std::memcpy(sp, v, sizeof(ValueRecord));
    std::memcpy(sp + 1, w, sizeof(ValueRecord));
    sp += 2;
    pc += 2;
    DISPATCH();
}

op_PushGlobalPair: {
    if (limit - sp < 2 || typeOf(pc->record) == VtString || typeOf(pc->record2) == VtString ||
        typeOf(sp) == VtString || typeOf(sp + 1) == VtString)
        goto op_PushGlobalNum;
    std::memcpy(sp, pc->record, sizeof(ValueRecord));
    std::memcpy(sp + 1, pc->record2, sizeof(ValueRecord));
    sp += 2;
    pc += 2;
    DISPATCH();
}

#define ORVITEX_INT_OP_STORE(kind, TARGET)                                                           \
    op_##kind: {                                                                                     \
        /* !int_add, !int_sub or !int_mul, then !popvar into a variable of lower's numeric type. */  \
        if (sp - base < 2) goto op_Slow;                                                             \
        ValueRecord* top = sp - 1;                                                                   \
        ValueRecord* lower = sp - 2;                                                                 \
        const int16_t lt = typeOf(lower);                                                            \
        ValueRecord* v = TARGET;                                                                     \
        if (v == nullptr || lt == VtString || typeOf(top) == VtString || typeOf(v) != lt ||          \
            lt < VtByte || lt > VtDouble)                                                            \
            goto op_Slow;                                                                            \
        const uint64_t lv = valueOf(lower);                                                          \
        const uint32_t x = uint32_t(lv), y = uint32_t(valueOf(top));                                 \
        const uint32_t r = pc->sub == 0 ? x + y : pc->sub == 1 ? x - y : x * y;                      \
        setValue(v, (lv & kHigh32) | r);                                                             \
        emptyRecord(top);                                                                            \
        emptyRecord(lower);                                                                          \
        sp -= 2;                                                                                     \
        pc += 2;                                                                                     \
        DISPATCH();                                                                                  \
    }
    // A local target lies below both values, so storing into it never lands on the stack records.
    ORVITEX_INT_OP_STORE(IntOpPopLocal, localBelow(pc->b, 2))
    ORVITEX_INT_OP_STORE(IntOpPopGlobal, pc->record)
#undef ORVITEX_INT_OP_STORE

op_EaxIntOp: {
    // !pusheax, then !int_add, !int_sub or !int_mul on the value below it: the value takes the result in
    // its low 32 bits without eax being pushed; with a !popeax after them, the result goes on to eax.
    if (sp == base || sp >= limit || typeOf(sp) == VtString || typeOf(&c.eax) == VtString ||
        typeOf(sp - 1) == VtString)
        goto op_PushEax;
    ValueRecord* lower = sp - 1;
    const uint64_t lv = valueOf(lower);
    const uint32_t x = uint32_t(lv), y = uint32_t(valueOf(&c.eax));
    const uint8_t op = pc->sub & 3;
    setLow32(lower, lv, int32_t(op == 0 ? x + y : op == 1 ? x - y : x * y));
    emptyRecord(sp);  // the record the push and the operation used
    if ((pc->sub & kThenPopEax) == 0) {
        pc += 2;
        DISPATCH();
    }
    std::memcpy(&c.eax, lower, sizeof(ValueRecord));
    emptyRecord(lower);
    sp = lower;
    pc += 3;
    DISPATCH();
}

op_EaxToLocal: {
    // !pusheax then !popvar of a numeric local of eax's type.
    ValueRecord* v = localBelow(pc->b, 0);
    if (v == nullptr || sp >= limit || typeOf(sp) == VtString) goto op_PushEax;
    const int16_t t = typeOf(&c.eax);
    if (typeOf(v) != t || t < VtByte || t > VtDouble) goto op_PushEax;
    std::memcpy(v, &c.eax, sizeof(ValueRecord));
    emptyRecord(sp);  // the record the push and pop used
    pc += 2;
    DISPATCH();
}

op_EaxToGlobal: {
    ValueRecord* v = pc->record;
    const int16_t t = typeOf(&c.eax);
    if (sp >= limit || typeOf(v) != t || t < VtByte || t > VtDouble || typeOf(sp) == VtString) goto op_PushEax;
    std::memcpy(v, &c.eax, sizeof(ValueRecord));
    emptyRecord(sp);
    pc += 2;
    DISPATCH();
}

    // Heads of loops and Ifs: two pushes, an integer comparison and a branch, as one step. The pushed
    // records end empty, as the comparison and the branch leave them.
#define ORVITEX_HEAD(kind, FIRST, LOWER, TOP)                                                         \
    op_##kind: {                                                                                     \
        ValueRecord* lowerRecord = nullptr;                                                          \
        ValueRecord* topRecord = nullptr;                                                            \
        int32_t x = 0, y = 0;                                                                        \
        int16_t lt = VtInteger, tt = VtInteger;                                                      \
        LOWER;                                                                                       \
        TOP;                                                                                         \
        (void)lowerRecord;                                                                           \
        (void)topRecord;                                                                             \
        if (limit - sp < 2 || !isIntKind(lt) || tt == VtString || typeOf(sp) == VtString ||         \
            typeOf(sp + 1) == VtString)                                                              \
            goto FIRST;                                                                              \
        emptyRecord(sp);                                                                             \
        emptyRecord(sp + 1);                                                                         \
        pc = (compareTrue(pc->sub, x, y) == ((pc->sub & kBranchOnTrue) != 0)) ? slots + pc->c : pc + 4; \
        DISPATCH();                                                                                  \
    }
#define ORVITEX_CONST(operand, value, type) value = operand
#define ORVITEX_LOCAL(operand, record, value, type, first)                                           \
    record = localBelow(operand, 0);                                                                 \
    if (record == nullptr) goto first;                                                               \
    value = int32_t(valueOf(record));                                                                \
    type = typeOf(record)
#define ORVITEX_GLOBAL(operand, record, value, type)                                                 \
    record = operand;                                                                                \
    value = int32_t(valueOf(record));                                                                \
    type = typeOf(record)
    ORVITEX_HEAD(ConstLocalBranch, op_PushInt, ORVITEX_CONST(pc->a, x, lt),
                 ORVITEX_LOCAL(pc->b, topRecord, y, tt, op_PushInt))
    ORVITEX_HEAD(LocalConstBranch, op_PushLocalNum, ORVITEX_LOCAL(pc->a, lowerRecord, x, lt, op_PushLocalNum),
                 ORVITEX_CONST(pc->b, y, tt))
    ORVITEX_HEAD(ConstGlobalBranch, op_PushInt, ORVITEX_CONST(pc->a, x, lt),
                 ORVITEX_GLOBAL(pc->record, topRecord, y, tt))
    ORVITEX_HEAD(GlobalConstBranch, op_PushGlobalNum, ORVITEX_GLOBAL(pc->record, lowerRecord, x, lt),
                 ORVITEX_CONST(pc->b, y, tt))
    ORVITEX_HEAD(LocalLocalBranch, op_PushLocalNum, ORVITEX_LOCAL(pc->a, lowerRecord, x, lt, op_PushLocalNum),
                 ORVITEX_LOCAL(pc->b, topRecord, y, tt, op_PushLocalNum))
    ORVITEX_HEAD(GlobalGlobalBranch, op_PushGlobalNum, ORVITEX_GLOBAL(pc->record, lowerRecord, x, lt),
                 ORVITEX_GLOBAL(pc->record2, topRecord, y, tt))
#undef ORVITEX_HEAD
#undef ORVITEX_CONST
#undef ORVITEX_LOCAL
#undef ORVITEX_GLOBAL

op_EnterFunction: {
    // The caller's frame saved, the frame set and every argument already of its parameter's type.
    const int32_t k = pc->c;
    if (returns.fixedStackCount() >= returns.fixedStackCapacity() || sp - base < k) goto op_Slow;
    for (int32_t j = 0; j < k; ++j)
        if (typeOf(sp - 1 - j) != pc[2 + j].a) goto op_Slow;
    (void)returns.fixedStackPush(saveFrame());
    frameRel = relativeTo(sp - k);
    pc += 2 + k;
    DISPATCH();
}

op_DropLeaveRet: {
    // The end of a function: locals and arguments dropped, the caller's frame back, and the return.
    const int32_t held = returns.fixedStackCount();
    if (held < 2 || frameRel < relativeTo(base) || frameRel > relativeTo(sp)) goto op_Slow;
    ValueRecord* f = reinterpret_cast<ValueRecord*>(stackLo + frameRel);
    const uint32_t savedFrame = uint32_t(returns.entries()[held - 1]);
    const uint32_t entry = uint32_t(returns.entries()[held - 2]);
    Slot* next = entry == 0 ? nullptr : entry == lastReturn ? lastReturnSlot : slotOf(entry);
    if (entry != 0 && next == nullptr) goto op_Slow;
    (void)returns.fixedStackPop();
    (void)returns.fixedStackPop();
    restoreFrame(savedFrame);
    for (ValueRecord* r = f; r < sp; ++r) dropRecord(r);
    sp = f;
    pc += 2;  // the !ret
    if (uint32_t(pc->a) != kNoResultConversion && typeOf(&c.eax) != int16_t(pc->a)) (void)changeType(&c.eax, pc->a);
    if (entry == 0) {
        store();
        c.currentOpcode = pc->opcode;
        c.operandAddress = c.codeBase + index() * kInstructionSize + kOperandOffset;
        c.ip = codeAddress + uint32_t((index() + 1) * kInstructionSize);
        return 0;
    }
    pc = next;
    DISPATCH();
}

#include "vm/fast_text_handlers.inc"

#if defined(ORVITEX_STEP_BUDGET)
budgetSpent:
    // Between two instructions: every register is in its local.
    store();
    c.ip = codeAddress + uint32_t(index() * kInstructionSize);
    status = kStepBudgetSpent;
#endif
leave:
    c.status = status;
    return status;
#undef DISPATCH
#undef ORVITEX_NEXT
}

}  // namespace orvitex::vm
