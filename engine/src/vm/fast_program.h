// The decoded form of a program for the fast interpreter: one slot per instruction position, with its
// handler kind, resolved operands and the fused forms that cover several instructions.
#pragma once

#include <cstdint>
#include <vector>

#include "asm/block_cache.h"
#include "core/arena.h"
#include "core/value.h"
#include "vm/context.h"

namespace orvitex::vm {

// Handler kinds of decoded slots. Fused kinds cover two or more instructions; the others keep their
// own slots, so a jump into the middle still works. A fused kind's fast path checks everything first
// and changes nothing before it commits; otherwise the first instruction alone runs, by its own kind's
// handler or the shared code.
#define ORVITEX_FAST_KINDS(X)                                                                       \
    X(Slow) X(End) X(Nop) X(PushInt) X(PushGlobalNum) X(PushLocalNum) X(PopGlobal) X(PopLocal)      \
    X(IncGlobal) X(IncLocal) X(IntAdd) X(IntSub) X(IntMul) X(Add) X(Sub) X(Mul) X(IntCompare)        \
    X(Compare) X(Bra) X(BranchIf) X(PushEax) X(PopEax) X(EnterFrame) X(SetFrame) X(DeclareParam)     \
    X(DropLocals) X(LeaveFrame) X(Ret) X(CallRt) X(CallDirect) X(PushGlobalNumPushInt)              \
    X(IntCompareBranch) X(IncGlobalBra) X(IncLocalBra) X(PushLocalNumPushInt) X(EnterSetFrame)      \
    X(DropLeaveFrame) X(IntAddPopEax) X(PushLocalNumPopEax) X(IncTop) X(PushLocalNumInc)              \
    X(PushIntPushGlobalNum) X(PushIntPushLocalNum) X(PushLocalPair) X(PushGlobalPair) X(IntOpPopLocal)  \
    X(IntOpPopGlobal) X(EaxToLocal) X(EaxToGlobal) X(ConstLocalBranch) X(LocalConstBranch)              \
    X(ConstGlobalBranch) X(GlobalConstBranch) X(LocalLocalBranch) X(GlobalGlobalBranch)                 \
    X(EnterFunction) X(DropLeaveRet) X(AppendLocal) X(AppendGlobal) X(IncLocalLoop) X(IncGlobalLoop)   \
    X(PushStrCallRt) X(CaseBranch) X(TextConstBranch) X(CallRtLending) X(Pop) X(DeclareLocal) X(CallEnter) X(SelectText) X(EaxIntOp)

enum class Kind : uint8_t {
#define ORVITEX_KIND(k) k,
    ORVITEX_FAST_KINDS(ORVITEX_KIND)
#undef ORVITEX_KIND
};

struct SelectCase;

struct Slot {
    const void* handler = nullptr;
    union {
        ValueRecord* record = nullptr;  // resolved global, when the slot has one
        char16_t* text;                 // PushStrCallRt: its constant's text in the lent block
    };
    union {
        const RuntimeFunctionDescriptor* descriptor = nullptr;  // !callrt: the registry is frozen meanwhile
        ValueRecord* record2;       // a second resolved global of a fused kind
        const char16_t* constant;   // a comparison's string constant (its length in b)
        Slot* next;                 // the slot a fused kind goes on to (a loop's body)
        const SelectCase* cases;    // SelectText: its chain's Cases
    };
    int32_t a = 0;                  // operand low 32 bits, or a resolved target slot
    int32_t b = 0;                  // operand high 32 bits, or a second operand of a fused pair
    int32_t c = 0;                  // a third operand of a fused kind (a branch target, a count)
    uint16_t opcode = 0;
    Kind kind = Kind::Slow;
    uint8_t sub = 0;                // comparisons: truth mask by order (bit 0 <, 1 =, 2 >); bit 3 "!bnz";
                                    // fused kinds: which operation or operand form
};

// Pushes never copy a string's pointer (the numeric forms of a string variable push a copy) and never
// overwrite a record that still owns a string (one left above the top by a stack move or a store there):
// both take the shared code, which copies and releases.
// A Case of a Select chain as SelectText scans them: its constant's length and first four units packed
// (zero past the length), the constant, and the slot the Case's body starts at. A chain's entries end
// with one of length -1 whose slot is where the chain goes when no Case matches.
struct SelectCase {
    uint64_t head = 0;
    int32_t length = 0;
    const char16_t* text = nullptr;
    Slot* body = nullptr;
};

// The first four units of a text packed into one number, zero past its end.
inline uint64_t packedHead(const char16_t* text, std::size_t length) {
    uint64_t head = 0;
    for (std::size_t k = 0; k < length && k < 4; ++k) head |= uint64_t(text[k]) << (16 * k);
    return head;
}

// The slots of a program; a context's blocks serve the next context that decodes a program of that size.
using SlotVector = assembler::CachedVector<Slot>;

struct DecodedProgram {
    ~DecodedProgram() { arenaFree(lentTexts); }
    SlotVector slots;  // one per instruction position, then the end slot
    bool fused = false;       // built with fused pairs (no trace callback at the time)
    void* lentTexts = nullptr;  // the texts PushStrCallRt and CallRtLending slots lend, one arena block
    // The string constants CallRtLending slots push as ready engine strings, in lentTexts (null for the
    // empty one and for constants no such slot pushes).
    std::vector<char16_t*> constants;
    std::vector<SelectCase> selectCases;  // the Cases of every SelectText slot's chain, in order
};

inline constexpr int32_t kNoTarget = -1;
inline constexpr uint8_t kBranchOnTrue = 8;
inline constexpr uint8_t kLent = 1;            // PushStrCallRt: its text is lent to a call in progress
// CallRtLending: a string constant among the pushes; CallRt and CallRtLending: a standard text function
// (runtime::textFunctionResult), computed without argument records when they are of its kinds.
inline constexpr uint8_t kLendsConstant = 1;
inline constexpr uint8_t kTextCall = 2;
// TextConstBranch: where the text comes from (bits 4-5 of sub).
inline constexpr uint8_t kTextLocal = 1;
inline constexpr uint8_t kTextGlobal = 2;
inline constexpr uint8_t kTextEax = 3;
// EaxIntOp: the integer operation (0 add, 1 subtract, 2 multiply) in bits 0-1, and a !popeax after it.
inline constexpr uint8_t kThenPopEax = 4;
// Operand forms of an appended piece.
inline constexpr uint8_t kPieceConstant = 1;
inline constexpr uint8_t kPieceLocal = 2;
inline constexpr uint8_t kPieceGlobal = 3;
// Most arguments a lending call takes (Mid has three).
inline constexpr int32_t kMaxLent = 4;

// Fills slots with kinds; handlers are attached by the interpreter, which owns the label addresses.
// Null when memory runs out.
DecodedProgram* decode(Context& c, bool fuse);

}  // namespace orvitex::vm
