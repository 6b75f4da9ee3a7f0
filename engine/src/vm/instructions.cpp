// One instruction at a time: the reference meaning of every opcode but !ret (which the run loop owns).
#include "vm/instructions.h"

#include <cstring>

#include "core/engine_string.h"
#include "vm/opcodes.h"

namespace orvitex::vm {
namespace {

// Values each opcode needs on the value stack; -1 for opcodes that are not instructions.
struct PopsTable {
    // Indexed by opcode value up to kOpcodeLimit; executeInstruction reads it before dispatch.
    int8_t pops[kOpcodeLimit];
    // Every entry starts at -1, so any code absent from kOpcodeTable is rejected as unknown. Table
    // entries then write their pop counts, and a negative count becomes 0: for such an opcode the
    // up-front underflow check demands nothing, and its own case checks the count.
    constexpr PopsTable() : pops() {
        for (auto& p : pops) p = -1;
        for (const OpcodeInfo& info : kOpcodeTable) pops[info.code] = int8_t(info.pops < 0 ? 0 : info.pops);
    }
};
// Built at compile time by the constexpr constructor.
constexpr PopsTable kPops;

// An operand is 8 bytes: the low 32 bits hold most instructions' argument, and the high 32 bits
// carry a second one where an opcode needs it.
int32_t operandLow(const uint8_t* operand) { return int32_t(loadU32(operand)); }
int32_t operandHigh(const uint8_t* operand) { return int32_t(loadU32(operand + 4)); }

// The target is checked before ip changes, so a bad jump returns ErrJumpTarget with ip untouched.
int32_t jumpTo(Context& c, uint32_t target) {
    if (!isInstructionAddress(c, target)) return ErrJumpTarget;
    c.ip = target;
    return 0;
}

// Address idx + offset for width bytes; null when idx is 0 or the bytes leave the arena.
uint8_t* idxAddress(Context& c, int32_t offset, std::size_t width) {
    // The sum wraps in 32 bits, so a negative offset reaches below idx: idx 0x1000 with offset -4
    // gives 0x0FFC.
    if (c.idx == 0) return nullptr;
    auto* p = fromAddress32<uint8_t>(c.idx + uint32_t(offset));
    return inArena(p, width) ? p : nullptr;
}

// Width of the memory that 22-30 read and 54-62 write; a string slot holds a 4-byte pointer.
constexpr std::size_t kIdxWidth[9] = {1, 2, 2, 4, 4, 4, 8, 8, 4};
// Index `which` is the opcode's distance from the first PushIdx or PopIdx opcode. Both nine-opcode
// groups must keep this order: byte, word, character, long, integer, float, double, currency,
// string.
constexpr int16_t kIdxType[9] = {VtByte, VtWord, VtCharacter, VtLong, VtInteger, VtFloat, VtDouble, VtCurrency, VtString};

// A UTF-16 text at an arena address, zero-terminated; false when it runs out of the arena.
bool arenaTextLength(const char16_t* text, int32_t& length) {
    // Each unit is checked against the arena before it is copied out, so a text that runs off the
    // arena's end is refused without a read past it.
    int32_t n = 0;
    while (true) {
        if (!inArena(text + n, sizeof(char16_t))) return false;
        char16_t unit;
        std::memcpy(&unit, text + n, sizeof unit);
        if (unit == 0) break;
        // The length must fit an int32_t for the later allocation; reaching INT32_MAX counts as a
        // failure.
        if (++n == INT32_MAX) return false;
    }
    length = n;
    return true;
}

// Reads kIdxWidth[which] bytes at idx + offset and pushes them as a record of kIdxType[which].
// Byte and word are sign-extended and character is zero-extended: 0xFF gives -1 as a byte, and
// 0xFFFF gives 65535 as a character.
int32_t pushIdxTyped(Context& c, int which, int32_t offset) {
    uint8_t* p = idxAddress(c, offset, kIdxWidth[which]);
    if (p == nullptr) return ErrNullIndex;
    ValueRecord r{};
    switch (which) {
        case 0: setRecordInt(&r, int8_t(p[0])); break;
        case 1: setRecordInt(&r, int16_t(loadU16(p))); break;
        case 2: setRecordInt(&r, loadU16(p)); break;
        // Four- and eight-byte kinds are copied into the value bytes unchanged.
        case 3: case 4: case 5: std::memcpy(r.value, p, 4); break;
        case 6: case 7: std::memcpy(r.value, p, 8); break;
        // The slot holds a 32-bit arena address. Address 0 or an empty text yields a string record
        // with no string, which the rest of the engine reads as the empty text.
        case 8: {
            const uint32_t address = loadU32(p);
            if (address != 0) {
                const auto* text = fromAddress32<const char16_t>(address);
                int32_t length = 0;
                if (!arenaTextLength(text, length)) return ErrNullIndex;
                if (length > 0) {
                    // Checked before the copy is allocated, so a full stack costs no allocation.
                    if (stackFull(c)) return ErrStackFull;
                    EngineString s = allocSysStringCopy(text, length);
                    if (s == nullptr) return ErrOutOfMemory;
                    setRecordString(&r, s);
                }
            }
            break;
        }
    }
    setRecordType(&r, kIdxType[which]);
    const int32_t rc = pushRaw(c, r);
    // Only the string case allocated anything; if pushRaw refused the record, its copy is freed
    // here.
    if (rc != 0 && which == 8) freeSysString(recordString(&r));
    return rc;
}

// Converts the top in place to the slot's type, then writes it to idx + offset and removes it.
int32_t popIdxTyped(Context& c, int which, int32_t offset) {
    uint8_t* p = idxAddress(c, offset, kIdxWidth[which]);
    if (p == nullptr) return ErrNullIndex;
    ValueRecord* top = stackTop(c);
    const int32_t converted = changeType(top, kIdxType[which]);
    // For strings, a failed conversion returns before memory is touched. Otherwise the slot's old
    // string is freed and the top's string pointer is stored. The top is then zeroed, so removeTop
    // does not release the string the slot now holds.
    if (which == 8) {
        if (converted != 0) return converted;
        freeSysString(fromAddress32<char16_t>(loadU32(p)));
        storeU32(p, toAddress32(recordString(top)));
        std::memset(top, 0, sizeof(ValueRecord));  // the memory owns the string now
    } else {
        // Only the low width bytes are written: a word slot receives two bytes.
        std::memcpy(p, top->value, kIdxWidth[which]);
    }
    removeTop(c, 1);
    return 0;
}

// Two strings compared unit by unit; a null string is the empty text.
int compareTexts(const char16_t* a, const char16_t* b) {
    // Compares lexicographically by code unit, so a proper prefix is smaller: "ab" is less than
    // "abc".
    const std::u16string_view x = sysStringView(a), y = sysStringView(b);
    return x.compare(y);
}

// Either both operands are strings or neither is; a mix fails with ErrTypeMismatch before either
// record changes.
int32_t compare(Context& c, uint16_t opcode) {
    ValueRecord* top = stackTop(c);
    ValueRecord* lower = top - 1;
    const bool ls = recordType(lower) == VtString, ts = recordType(top) == VtString;
    if (ls != ts) return ErrTypeMismatch;
    if (ls) {
        const int cmp = compareTexts(recordString(lower), recordString(top));
        bool result = false;
        switch (opcode) {
            case OpEqual: result = cmp == 0; break;
            case OpLess: result = cmp < 0; break;
            case OpLessEqual: result = cmp <= 0; break;
            case OpGreaterEqual: result = cmp >= 0; break;
            case OpGreater: result = cmp > 0; break;
            // Every other comparison opcode means not-equal.
            default: result = cmp != 0; break;
        }
        // The lower string is released before the integer 1 or 0 replaces it. removeTop then
        // releases the top's string.
        releaseValue(lower);
        *lower = makeInteger(result ? 1 : 0);
    } else {
        // Non-string pairs go to valueCompare with the same opcode; on its error both records stay
        // on the stack.
        const int32_t rc = valueCompare(lower, top, opcode);
        if (rc != 0) return rc;
    }
    removeTop(c, 1);
    return 0;
}

// Appends the top's text to the lower string and removes the top. An empty top leaves the lower
// record as it is.
int32_t concat(Context& c) {
    ValueRecord* top = stackTop(c);
    ValueRecord* lower = top - 1;
    if (recordType(lower) != VtString || recordType(top) != VtString) return ErrTypeMismatch;
    const std::u16string_view a = sysStringView(recordString(lower)), b = sysStringView(recordString(top));
    if (!b.empty()) {
        // Lower's string belongs to its stack record, so it may grow where it stands.
        if (a.size() + b.size() > std::size_t(INT32_MAX / 2)) return ErrOutOfMemory;
        // The appended string may come back at a new address, so the record is given the returned
        // pointer.
        EngineString s = appendSysString(recordString(lower), b.data(), int32_t(b.size()));
        if (s == nullptr) return ErrOutOfMemory;
        setRecordString(lower, s);
    }
    removeTop(c, 1);
    return 0;
}

// Both operands are promoted; any result kind but VtInteger is refused.
int32_t modulo(Context& c) {
    ValueRecord* top = stackTop(c);
    ValueRecord* lower = top - 1;
    if (promoteOperands(lower, top) != VtInteger) return ErrInvalidValueType;
    const int32_t divisor = recordInt(top);
    // The zero check comes before any change, so on error both operands stay on the stack.
    if (divisor == 0) return ErrDivisionByZero;
    setRecordInt(lower, int32Remainder(recordInt(lower), divisor));
    removeTop(c, 1);
    return 0;
}

// Bnz branches on a true top and Bze on a false one: a top of 0 under Bze jumps to ip + n. The sum
// wraps, so a negative n branches backward. The target is validated before the pop, so an invalid
// taken branch leaves the condition on the stack.
int32_t branchIf(Context& c, uint16_t opcode, int32_t n) {
    ValueRecord* top = stackTop(c);
    if (recordType(top) == VtEmpty) return ErrInvalidValueType;
    const bool truth = valueIsTrue(top) != 0;
    const bool taken = (opcode == uint16_t(Opcode::Bnz)) == truth;
    const uint32_t target = c.ip + uint32_t(n);
    if (taken && !isInstructionAddress(c, target)) return ErrJumpTarget;
    removeTop(c, 1);
    if (taken) c.ip = target;
    return 0;
}

// The target of !call / !jmp from the top, which must be a number.
int32_t codeTarget(Context& c, uint32_t& target) {
    // The conversion works on a copy, so the stack record keeps its type; the caller removes it
    // afterwards. A string fails the numeric check before changeType runs.
    ValueRecord copy = *stackTop(c);
    if (!isNumericType(recordType(&copy))) return ErrJumpTarget;
    if (changeType(&copy, VtInteger) != 0) return ErrJumpTarget;
    target = uint32_t(recordInt(&copy));
    return isInstructionAddress(c, target) ? 0 : ErrJumpTarget;
}

// Fails with ErrReturnStackFull when the return stack has no room.
int32_t pushReturn(Context& c, uint32_t entry) {
    return c.returnStack.push(entry) ? 0 : ErrReturnStackFull;
}

// Stack positions below are record indexes of the stack block, worked out in integers before any
// pointer is made from them.
int32_t dropLocals(Context& c) {
    // base is the index of the first counted value, and bytes is the distance from that record up
    // to the frame. With 10-byte records, base 3 and the frame at stack + 50 give bytes 20 and k
    // 2. The frame must sit on a record boundary at or above base, and base + k must stay within
    // the stack.
    const int64_t base = (c.valueTop - c.valueStack) - c.valueCount;
    const int64_t bytes = int64_t(c.frame) - int64_t(toAddress32(c.valueStack)) - base * int64_t(sizeof(ValueRecord));
    if (bytes < 0 || bytes % int64_t(sizeof(ValueRecord)) != 0) return ErrFrame;
    const int64_t k = bytes / int64_t(sizeof(ValueRecord));
    if (base + k > int64_t(c.varStackSize)) return ErrFrame;
    // Too many counted values are removed and released. Too few raise the top over records that
    // are not cleared: with count 1 and k 2, the top moves to record 5 and the count becomes 2.
    if (k < c.valueCount) {
        removeTop(c, c.valueCount - int32_t(k));
    } else if (k > c.valueCount) {
        c.valueTop = c.valueStack + (base + k);
        c.valueCount = int32_t(k);
    }
    return 0;
}

// Does nothing when the frame is at or below the first counted value. Otherwise it claims the
// record just under the frame, moves the frame down one record and converts that record to type.
int32_t declareParam(Context& c, int32_t type) {
    const ValueRecord* base = c.valueTop - c.valueCount;
    if (c.frame <= toAddress32(base)) return 0;
    // The record is found before the frame moves, so ErrFrame leaves the frame unchanged. A later
    // conversion error leaves it already moved.
    ValueRecord* r = localRecord(c, -int32_t(sizeof(ValueRecord)));  // a whole record of the stack
    if (r == nullptr) return ErrFrame;
    c.frame -= sizeof(ValueRecord);
    return changeType(r, type);
}

}  // namespace

// A linear scan of the addresses granted to this context; the first match is returned.
ValueRecord* sharedRecord(const Context& c, uint32_t address) {
    for (const uint32_t shared : c.sharedRecords)
        if (shared == address) return fromAddress32<ValueRecord>(address);
    return nullptr;
}

// Only whole records can be moved: with 10-byte records, -20 bytes lowers the top by two. The
// count is unchanged, and every counted value must remain inside the stack block.
int32_t moveTop(Context& c, int64_t bytes) {
    if (bytes % int64_t(sizeof(ValueRecord)) != 0) return ErrFrame;
    const int64_t top = (c.valueTop - c.valueStack) + bytes / int64_t(sizeof(ValueRecord));
    if (top - c.valueCount < 0 || top > int64_t(c.varStackSize)) return ErrFrame;
    c.valueTop = c.valueStack + top;
    return 0;
}

// The target is zeroed before copyValue fills it. The top and count advance even when copyValue
// reports an error, and that code is returned.
int32_t pushCopy(Context& c, const ValueRecord& value) {
    if (stackFull(c)) return ErrStackFull;
    clearPushTarget(c);
    std::memset(c.valueTop, 0, sizeof(ValueRecord));
    const int32_t rc = copyValue(c.valueTop, &value, false);
    ++c.valueTop;
    ++c.valueCount;
    return rc;
}

// An out-of-line form of dropTop.
void removeTop(Context& c, int32_t n) { dropTop(c, n); }

// Non-string records are pushed byte for byte. A string is first deep-copied into a local record,
// and any copy failure is reported as ErrOutOfMemory.
int32_t pushValueCopy(Context& c, const ValueRecord* source) {
    if (recordType(source) != VtString) return pushRaw(c, *source);
    // Checked before copying, so the pushRaw below cannot fail for lack of room.
    if (stackFull(c)) return ErrStackFull;
    ValueRecord copy{};
    if (copyValue(&copy, source, false) != 0) return ErrOutOfMemory;
    return pushRaw(c, copy);
}

int32_t storeTop(Context& c, ValueRecord* target) {
    ValueRecord* top = stackTop(c);
    if (target == top) {  // storing the top into itself: it only leaves the count
        --c.valueTop;
        --c.valueCount;
        return 0;
    }
    // An empty target takes the top's type unconverted, while a typed target forces the top into
    // its type. A failed conversion returns with the target already released and the top still
    // counted.
    releaseValue(target, true);
    const int16_t type = recordType(target);
    if (type != VtEmpty) {
        const int32_t rc = changeType(top, type);
        if (rc != 0) return rc;
    }
    // Byte move followed by zeroing the top, so the string is owned only by the target and is
    // never released twice.
    std::memcpy(target, top, sizeof(ValueRecord));
    std::memset(top, 0, sizeof(ValueRecord));
    --c.valueTop;
    --c.valueCount;
    return 0;
}

// The position is stored even when no trace callback is set. The callback receives the line, the
// position's high 32 bits and the current ip as a pointer.
int32_t traceLine(Context& c, uint64_t position) {
    c.debugPosition = position;
    if (c.trace == nullptr) return 0;
    // function index + 65536 x file index is the position's high half (wraps for file indexes >= 32768)
    return c.trace(&c, kTraceReasonLine, int32_t(debugLine(position)), int32_t(uint32_t(position >> 32)),
                   fromAddress32<const void>(c.ip));
}

// Only the lower record is checked for a string; both operands are read as their low 32 bits. The
// top is removed before the operation, so after a division by zero the top is gone and the lower
// record is unchanged.
int32_t intBinary(Context& c, uint16_t opcode) {
    ValueRecord* top = stackTop(c);
    ValueRecord* lower = top - 1;
    if (recordType(lower) == VtString) return ErrTypeMismatch;
    const int32_t b = recordInt(top);
    const int32_t a = recordInt(lower);
    removeTop(c, 1);
    int32_t r = 0;
    switch (Opcode(opcode)) {
        // Wrapping arithmetic through unsigned values: 0x7FFFFFFF + 1 gives INT32_MIN.
        case Opcode::IntAdd: r = int32_t(uint32_t(a) + uint32_t(b)); break;
        case Opcode::IntSub: r = int32_t(uint32_t(a) - uint32_t(b)); break;
        case Opcode::IntMul: r = int32_t(uint32_t(a) * uint32_t(b)); break;
        case Opcode::IntDiv:
            if (b == 0) return ErrDivisionByZero;
            r = int32Divide(a, b);
            break;
        // The reversed form divides the top by the lower: lower 2 and top 10 give 5. Its zero
        // check is therefore on the lower record.
        case Opcode::IntDivR:
            if (a == 0) return ErrDivisionByZero;
            r = int32Divide(b, a);
            break;
        // Comparisons store 1 or 0 in the lower record.
        case Opcode::IntEqu: r = a == b; break;
        case Opcode::IntLt: r = a < b; break;
        case Opcode::IntLte: r = a <= b; break;
        case Opcode::IntGte: r = a >= b; break;
        case Opcode::IntGt: r = a > b; break;
        default: r = a != b; break;
    }
    setRecordInt(lower, r);
    return 0;
}

// The low 32 bits of the operand are the runtime function id and the high 32 bits the argument
// count. An unknown id or a null descriptor gives ErrUnknownFunction.
int32_t callRuntime(Context& c, uint64_t operand) {
    const int32_t id = int32_t(uint32_t(operand));
    const RuntimeFunctionDescriptor* d = nullptr;
    if (Orvitex_GetRuntimeFunctionFromID(id, &d) != 0 || d == nullptr) return ErrUnknownFunction;
    return callDescriptor(c, d, int32_t(uint32_t(operand >> 32)));
}

// Rejects unknown opcodes and too-shallow stacks before dispatch, so the cases below may read the
// top and the record beneath it without their own checks.
int32_t executeInstruction(Context& c, uint16_t opcode, const uint8_t* operand) {
    const int8_t need = opcode < kOpcodeLimit ? kPops.pops[opcode] : int8_t(-1);
    if (need < 0) return ErrUnknownOpcode;
    if (need > c.valueCount) return ErrStackUnderflow;
    const int32_t n = operandLow(operand);
    switch (Opcode(opcode)) {
        case Opcode::Nop: return traceLine(c, loadU64(operand));
        case Opcode::DeclareParam: return declareParam(c, n);
        // Pushes an empty record that carries only the declared type.
        case Opcode::DeclareLocal: {
            ValueRecord r{};
            setRecordType(&r, n);
            return pushRaw(c, r);
        }
        case Opcode::PushEax: return pushValueCopy(c, &c.eax);
        case Opcode::PushIdx: return pushRaw(c, makeInteger(int32_t(c.idx)));
        case Opcode::PushIdxByte: case Opcode::PushIdxWord: case Opcode::PushIdxCharacter:
        case Opcode::PushIdxLong: case Opcode::PushIdxInteger: case Opcode::PushIdxFloat:
        case Opcode::PushIdxDouble: case Opcode::PushIdxCurrency: case Opcode::PushIdxString:
            // which runs 0 to 8 over kIdxWidth and kIdxType, so the nine opcodes must be
            // consecutive in table order.
            return pushIdxTyped(c, opcode - uint16_t(Opcode::PushIdxByte), n);
        case Opcode::PushIdxVar: {
            auto* r = reinterpret_cast<ValueRecord*>(idxAddress(c, n, sizeof(ValueRecord)));
            return r == nullptr ? ErrNullIndex : pushValueCopy(c, r);
        }
        case Opcode::PushCur: {
            ValueRecord r{};
            setRecordInt64(&r, int64_t(loadU64(operand)));
            setRecordType(&r, VtCurrency);
            return pushRaw(c, r);
        }
        case Opcode::PushInt: return pushRaw(c, makeInteger(n));
        // The code base's address plus n, pushed as an integer; Call and Jmp validate it only when
        // it is used.
        case Opcode::PushLabel: return pushRaw(c, makeInteger(int32_t(toAddress32(c.codeBase) + uint32_t(n))));
        // EnterFrame saves the frame on the return stack, and LeaveFrame restores it.
        case Opcode::EnterFrame: return pushReturn(c, c.frame);
        case Opcode::PushGlobalAddr: return pushRaw(c, makeInteger(int32_t(toAddress32(c.globals) + uint32_t(n))));
        // Frame plus n, unchecked here; a later use checks it.
        case Opcode::PushLocalAddr: return pushRaw(c, makeInteger(int32_t(c.frame + uint32_t(n))));
        case Opcode::PushReal: {
            ValueRecord r{};
            std::memcpy(r.value, operand, 8);
            setRecordType(&r, VtDouble);
            return pushRaw(c, r);
        }
        case Opcode::PushStr: {
            // n indexes the image's string table. An empty text is pushed as a string record
            // without allocating.
            if (uint32_t(n) >= c.stringTexts.size()) return ErrInvalidValue;
            if (stackFull(c)) return ErrStackFull;
            const std::u16string& text = c.stringTexts[uint32_t(n)];
            ValueRecord r{};
            if (!text.empty()) {
                EngineString s = allocSysStringCopy(text.data(), int32_t(text.size()));
                if (s == nullptr) return ErrOutOfMemory;
                setRecordString(&r, s);
            }
            setRecordType(&r, VtString);
            return pushRaw(c, r);
        }
        case Opcode::PushGlobal: case Opcode::PushGlobalNum: case Opcode::PushGlobalRef:
        case Opcode::PushLocal: case Opcode::PushLocalNum: case Opcode::PushLocalRef: {
            // The global opcodes are numbered below the local ones, and each group runs plain,
            // numeric, reference.
            const bool global = opcode <= uint16_t(Opcode::PushGlobalRef);
            ValueRecord* v = global ? globalRecord(c, n) : localRecord(c, n);
            if (v == nullptr) return global ? ErrNullIndex : ErrFrame;
            const uint16_t form = global ? opcode - uint16_t(Opcode::PushGlobal) : opcode - uint16_t(Opcode::PushLocal);
            // The numeric form pushes the bytes as they are; a string there is copied, never shared.
            if (form <= 1) return pushValueCopy(c, v);
            // The reference form treats the variable's integer as an address. A non-integer
            // variable gives ErrJumpTarget; an address of 0 or one outside the arena gives
            // ErrNullIndex. The record at that address is what gets copied.
            if (!isIntegerKind(recordType(v))) return ErrJumpTarget;
            const uint32_t address = uint32_t(recordInt(v));
            if (address == 0) return ErrNullIndex;
            auto* ref = fromAddress32<ValueRecord>(address);
            if (!inArena(ref, sizeof(ValueRecord))) return ErrNullIndex;
            return pushValueCopy(c, ref);
        }
        case Opcode::Pop:
            // n of zero or below pops nothing; the count is checked here because the pop table
            // demands no values for this opcode.
            if (n <= 0) return 0;
            if (n > c.valueCount) return ErrStackUnderflow;
            removeTop(c, n);
            return 0;
        case Opcode::PopEax:
            // eax's old value is released and eax takes the top's bytes. The top is zeroed so its
            // string now belongs to eax alone.
            releaseValue(&c.eax);
            c.eax = *stackTop(c);
            std::memset(stackTop(c), 0, sizeof(ValueRecord));
            --c.valueTop;
            --c.valueCount;
            return 0;
        case Opcode::LeaveFrame:
            if (c.returnStack.count() == 0) return ErrReturnStackEmpty;
            c.frame = c.returnStack.pop();
            return 0;
        case Opcode::PopIdx: {
            ValueRecord* top = stackTop(c);
            (void)changeType(top, VtInteger);
            c.idx = uint32_t(recordInt(top));
            removeTop(c, 1);
            return 0;
        }
        case Opcode::PopIdxByte: case Opcode::PopIdxWord: case Opcode::PopIdxCharacter:
        case Opcode::PopIdxLong: case Opcode::PopIdxInteger: case Opcode::PopIdxFloat:
        case Opcode::PopIdxDouble: case Opcode::PopIdxCurrency: case Opcode::PopIdxString:
            return popIdxTyped(c, opcode - uint16_t(Opcode::PopIdxByte), n);
        case Opcode::PopIdxVar: {
            auto* r = reinterpret_cast<ValueRecord*>(idxAddress(c, n, sizeof(ValueRecord)));
            return r == nullptr ? ErrNullIndex : storeTop(c, r);
        }
        // The plain forms store into the variable. The reference forms store into the record whose
        // address the variable holds, under the same address checks as the push forms.
        case Opcode::PopGlobal: case Opcode::PopGlobalRef: case Opcode::PopLocal: case Opcode::PopLocalRef: {
            const bool global = opcode <= uint16_t(Opcode::PopGlobalRef);
            ValueRecord* v = global ? globalRecord(c, n) : localRecord(c, n);
            if (v == nullptr) return global ? ErrNullIndex : ErrFrame;
            if (opcode == uint16_t(Opcode::PopGlobal) || opcode == uint16_t(Opcode::PopLocal)) return storeTop(c, v);
            if (!isIntegerKind(recordType(v)) || recordInt(v) == 0) return ErrNullIndex;
            auto* ref = fromAddress32<ValueRecord>(uint32_t(recordInt(v)));
            if (!inArena(ref, sizeof(ValueRecord))) return ErrNullIndex;
            return storeTop(c, ref);
        }
        case Opcode::CopyIdxToGlobal: case Opcode::CopyIdxToLocal:
        case Opcode::CopyGlobalToIdx: case Opcode::CopyLocalToIdx: {
            const bool global = opcode == uint16_t(Opcode::CopyIdxToGlobal) || opcode == uint16_t(Opcode::CopyGlobalToIdx);
            ValueRecord* v = global ? globalRecord(c, n) : localRecord(c, n);
            if (v == nullptr) return global ? ErrNullIndex : ErrFrame;
            // The forms that copy idx into a variable are numbered first. They refuse a string
            // variable and write idx as its low 32 bits.
            if (opcode <= uint16_t(Opcode::CopyIdxToLocal)) {
                if (recordType(v) == VtString) return ErrTypeMismatch;
                setRecordInt(v, int32_t(c.idx));
            } else {
                c.idx = uint32_t(recordInt(v));
            }
            return 0;
        }
        // These registers move with 32-bit wraparound and no bounds check.
        case Opcode::DecIdx: c.idx -= uint32_t(n); return 0;
        case Opcode::IncIdx: c.idx += uint32_t(n); return 0;
        case Opcode::FrameDown: c.frame -= uint32_t(n); return 0;
        case Opcode::FrameUp: c.frame += uint32_t(n); return 0;
        // n is in bytes: 20 lowers the top by two 10-byte records.
        case Opcode::StackDown: case Opcode::StackDownAlt: return moveTop(c, -int64_t(n));
        case Opcode::DropLocals: return dropLocals(c);
        case Opcode::SetFrame: c.frame = toAddress32(c.valueTop); return 0;
        // Replaces a nonzero idx with the 32-bit value stored at it; an idx of 0 is left as it is.
        case Opcode::LoadIdxIndirect:
            if (c.idx != 0) {
                const auto* p = fromAddress32<const uint8_t>(c.idx);
                if (!inArena(p, 4)) return ErrNullIndex;
                c.idx = loadU32(p);
            }
            return 0;
        // On success the result lands in the lower record and the top is removed; on error both
        // stay.
        case Opcode::Add: case Opcode::Sub: case Opcode::Mul: case Opcode::Div: case Opcode::DivR: {
            ValueRecord* top = stackTop(c);
            const int32_t rc = valueArithmetic(top - 1, top, opcode);
            if (rc != 0) return rc;
            removeTop(c, 1);
            return 0;
        }
        case Opcode::IntAdd: case Opcode::IntSub: case Opcode::IntMul: case Opcode::IntDiv: case Opcode::IntDivR:
        case Opcode::IntEqu: case Opcode::IntLt: case Opcode::IntLte: case Opcode::IntGte: case Opcode::IntGt:
        case Opcode::IntNeq:
            return intBinary(c, opcode);
        case Opcode::Mod: return modulo(c);
        case Opcode::Neg: return valueNegate(stackTop(c));
        // The negation is done in unsigned arithmetic, so n of INT32_MIN does not overflow.
        case Opcode::Dec: return addToLow32(stackTop(c), int32_t(0u - uint32_t(n)));
        case Opcode::Inc: return addToLow32(stackTop(c), n);
        // The operand's low half is the slot offset and its high half the amount to add.
        case Opcode::IncGlobal: case Opcode::IncLocal: {
            const bool global = opcode == uint16_t(Opcode::IncGlobal);
            ValueRecord* v = global ? globalRecord(c, n) : localRecord(c, n);
            if (v == nullptr) return global ? ErrNullIndex : ErrFrame;
            return addToLow32(v, operandHigh(operand));
        }
        case Opcode::Equ: case Opcode::Lt: case Opcode::Lte: case Opcode::Gte: case Opcode::Gt: case Opcode::Neq:
            return compare(c, opcode);
        case Opcode::And: case Opcode::Or: case Opcode::Xor: {
            ValueRecord* top = stackTop(c);
            const int32_t rc = valueLogic(top - 1, top, opcode);
            if (rc != 0) return rc;
            removeTop(c, 1);
            return 0;
        }
        case Opcode::Con: return concat(c);
        case Opcode::Bra: return jumpTo(c, c.ip + uint32_t(n));
        case Opcode::Bnz: case Opcode::Bze: return branchIf(c, opcode, n);
        // The target is validated first and ip is saved on the return stack next; only then is the
        // address popped. If the return stack is full, the target stays on the value stack.
        case Opcode::Call: {
            uint32_t target = 0;
            if (const int32_t rc = codeTarget(c, target); rc != 0) return rc;
            if (const int32_t rc = pushReturn(c, c.ip); rc != 0) return rc;
            removeTop(c, 1);
            c.ip = target;
            return 0;
        }
        case Opcode::CallRt: return callRuntime(c, loadU64(operand));
        case Opcode::Jmp: {
            uint32_t target = 0;
            if (const int32_t rc = codeTarget(c, target); rc != 0) return rc;
            removeTop(c, 1);
            c.ip = target;
            return 0;
        }
        // Converts the top in place to type n.
        case Opcode::CType: return changeType(stackTop(c), n);
        case Opcode::Dup: return pushValueCopy(c, stackTop(c));
        // Ret, and any opcode without a case, ends in ErrUnknownOpcode here.
        case Opcode::Ret: break;  // the run loop's own
    }
    return ErrUnknownOpcode;
}

}  // namespace orvitex::vm
