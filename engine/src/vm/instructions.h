// The meaning of each instruction over a context's registers, shared by both interpreters and by the
// instruction methods of the context's table.
#pragma once

#include <cstdint>

#include "core/arena.h"
#include "core/engine_string.h"
#include "core/value.h"
#include "vm/context.h"

namespace orvitex::vm {

inline ValueRecord* stackTop(Context& c) { return c.valueTop - 1; }
inline ValueRecord* stackEnd(Context& c) { return c.valueStack + c.varStackSize; }
// True when the value top is at the end of the stack block. The top alone decides: the counted values
// end at the top, and a stack move may leave records below them.
inline bool stackFull(const Context& c) { return uint32_t(c.valueTop - c.valueStack) >= c.varStackSize; }

// The record a push is about to fill: a string left there above the top (by a stack move or a store into
// a local above the top) is released, so the push does not leak it.
inline void clearPushTarget(Context& c) {
    if (recordType(c.valueTop) == VtString) releaseValue(c.valueTop);
}

// Pushes the 10 bytes of value as they are (no string copy): ErrStackFull when full.
inline int32_t pushRaw(Context& c, const ValueRecord& value) {
    if (stackFull(c)) return ErrStackFull;
    clearPushTarget(c);
    std::memmove(c.valueTop, &value, sizeof(ValueRecord));  // value may be that very record
    ++c.valueTop;
    ++c.valueCount;
    return 0;
}

inline ValueRecord makeInteger(int32_t v) {
    ValueRecord r{};
    setRecordInt(&r, v);
    setRecordType(&r, VtInteger);
    return r;
}

// The shared record at address when Evaluate granted it to c, else null.
ValueRecord* sharedRecord(const Context& c, uint32_t address);

// A global's record through its slot offset: a whole record of the context's own table, or one of
// the records Evaluate shared with its temporary code; null for anything else.
inline ValueRecord* globalRecord(Context& c, int32_t slotOffset) {
    const uint32_t offset = uint32_t(slotOffset);
    if (offset % sizeof(ValueRecord) == 0 && offset / sizeof(ValueRecord) < c.globalCount)
        return c.globals + offset / sizeof(ValueRecord);
    return sharedRecord(c, toAddress32(c.globals) + offset);
}

// A local's record: frame pointer + slot offset; null unless that is a whole record of the value stack.
inline ValueRecord* localRecord(Context& c, int32_t slotOffset) {
    const uint32_t offset = c.frame + uint32_t(slotOffset) - toAddress32(c.valueStack);
    if (offset % sizeof(ValueRecord) != 0 || offset / sizeof(ValueRecord) >= c.varStackSize) return nullptr;
    return c.valueStack + offset / sizeof(ValueRecord);
}

// Adds amount to a record's low 32 bits (a currency's whole 64-bit value); refuses a string.
inline int32_t addToLow32(ValueRecord* r, int32_t amount) {
    const int16_t type = recordType(r);
    if (type == VtString) return ErrTypeMismatch;
    if (type == VtCurrency) {
        setRecordInt64(r, int64_t(uint64_t(recordInt64(r)) + uint64_t(int64_t(amount))));
    } else {
        setRecordInt(r, int32_t(uint32_t(recordInt(r)) + uint32_t(amount)));
    }
    return 0;
}

// Stores the top into a record (the "!popvar" rule): the record's value is released, the top is
// converted to its type (an untyped record takes the top's type) and moves into it.
int32_t storeTop(Context& c, ValueRecord* target);
// Pushes a copy of a record (a string duplicated).
int32_t pushValueCopy(Context& c, const ValueRecord* source);
// !callrt with its operand; callDescriptor once the descriptor is known (the registry cannot change
// while a context exists, so a decoded program may keep it).
int32_t callRuntime(Context& c, uint64_t operand);
inline int32_t callDescriptor(Context& c, const RuntimeFunctionDescriptor* d, int32_t count);
// !nop: records the debug position and calls the trace callback.
int32_t traceLine(Context& c, uint64_t position);
// Integer forms 95-99 and 116-121 on the two top records; the top is removed.
int32_t intBinary(Context& c, uint16_t opcode);

void removeTop(Context& c, int32_t n);
// The same inline: only strings own anything to release, the rest is cleared in place.
inline void dropTop(Context& c, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        --c.valueTop;
        if (recordType(c.valueTop) == VtString) {
            releaseValue(c.valueTop);
        } else {
            std::memset(static_cast<void*>(c.valueTop), 0, sizeof(ValueRecord));
        }
        --c.valueCount;
    }
}
// 76 / 82 and VmStackUp: moves the value top by bytes, whole records only; the counted values must stay
// inside the stack block (else ErrFrame, nothing moved).
int32_t moveTop(Context& c, int64_t bytes);

// Ends the loan of a string the caller owns and lent to the last argument record: a record that still
// holds it is emptied when the call consumed its arguments, or given a copy of its own when they stay
// on the stack (the run stopped). A handler that converted the record in place left a value of its own.
inline void endLoan(ValueRecord* argument, const char16_t* lent, bool argumentsStay) {
    if (recordType(argument) != VtString || recordString(argument) != lent) return;
    if (argumentsStay) {
        setRecordString(argument, allocSysStringCopy(lent, sysStringLength(lent)));
    } else {
        std::memset(static_cast<void*>(argument), 0, sizeof *argument);
    }
}

// The call proper, once d has a handler and the stack holds its count records (at least one when
// lent): lent is the text the last argument record borrows instead of owning, or null; lentEach, when
// given, has one entry per argument record: the text it borrows, or null.
inline int32_t invokeHandler(Context& c, const RuntimeFunctionDescriptor* d, int32_t count, const char16_t* lent,
                             const char16_t* const* lentEach = nullptr) {
    ValueRecord* args = count == 0 ? nullptr : c.valueTop - count;
    const int32_t keep = c.valueCount - count;
    ValueRecord result{};
    int32_t rc = d->handler(&c, int32_t(d->id), count, args, &result);
    if (rc == 0) rc = c.status;
    if (rc == 0 && recordType(&result) != d->resultType) rc = changeType(&result, d->resultType);
    if (lent != nullptr) endLoan(args + count - 1, lent, rc != 0);
    if (lentEach != nullptr) {
        for (int32_t j = 0; j < count; ++j)
            if (lentEach[j] != nullptr) endLoan(args + j, lentEach[j], rc != 0);
    }
    if (rc != 0) {
        releaseValue(&result);
        return rc;
    }
#if defined(ORVITEX_STEP_BUDGET)
    // Fuzz builds: a handler's work counts as well, by the text it made; a loop calling Space(5555555)
    // would otherwise fill gigabytes within its instruction budget.
    if (recordType(&result) == VtString) stepBudget -= sysStringLength(recordString(&result)) / 16;
#endif
    if (recordType(&c.eax) == VtString) releaseValue(&c.eax);
    c.eax = result;
    // The arguments and anything a nested run left above them.
    if (c.valueCount > keep) dropTop(c, c.valueCount - keep);
    return 0;
}

// Inline so the fast interpreter's host calls avoid a call layer.
inline int32_t callDescriptor(Context& c, const RuntimeFunctionDescriptor* d, int32_t count) {
    if (d->handler == nullptr) return 0;
    if (d->argumentCount >= 0) {
        if (count != 0) return ErrArgumentCount;
        count = d->argumentCount;
    }
    if (count < 0 || count > c.valueCount) return ErrStackUnderflow;
    return invokeHandler(c, d, count, nullptr);
}

}  // namespace orvitex::vm
