// Decoding for the fast interpreter: each instruction's slot kind and resolved operands, then the fused
// forms over runs of instructions, found once per program.
#include <cstring>
#include <new>
#include <string>

#include "core/engine_string.h"
#include "core/standard_runtime.h"
#include "runtime/standard_functions.h"
#include "vm/fast_interpreter.h"
#include "vm/fast_program.h"
#include "vm/instructions.h"
#include "vm/opcodes.h"

namespace orvitex::vm {

void freeDecodedProgram(DecodedProgram* program) { delete program; }

namespace {

// Which orders make a comparison true: bit 0 less, bit 1 equal, bit 2 greater.
uint8_t compareMask(uint16_t opcode) {
    switch (Opcode(opcode)) {
        case Opcode::IntEqu: case Opcode::Equ: return 2;
        case Opcode::IntLt: case Opcode::Lt: return 1;
        case Opcode::IntLte: case Opcode::Lte: return 3;
        case Opcode::IntGte: case Opcode::Gte: return 6;
        case Opcode::IntGt: case Opcode::Gt: return 4;
        default: return 5;
    }
}

// Target slot of a relative branch at slot i, or kNoTarget when it is not an instruction.
int32_t branchTarget(const Context& c, std::size_t i, int32_t n) {
    const int64_t target = int64_t(i + 1) * int64_t(kInstructionSize) + n;
    if (target < 0 || target % int64_t(kInstructionSize) != 0 || target + int64_t(kInstructionSize) > int64_t(c.codeSize))
        return kNoTarget;
    return int32_t(target / int64_t(kInstructionSize));
}

// A whole record of the context's own globals table, or null: that slot then runs the shared code.
ValueRecord* fastGlobal(Context& c, int32_t slotOffset) {
    const uint32_t offset = uint32_t(slotOffset);
    if (offset % sizeof(ValueRecord) != 0 || offset / sizeof(ValueRecord) >= c.globalCount) return nullptr;
    return c.globals + offset / sizeof(ValueRecord);
}

// Local slots run fast only with an offset of whole records inside the window the stack's guard covers
// (context.h); the frame's own grid and range are checked where it changes.
bool fastLocalOffset(int32_t offset) {
    return offset >= 0 && offset < int32_t(kLocalWindowRecords * sizeof(ValueRecord)) &&
           offset % int32_t(sizeof(ValueRecord)) == 0;
}

bool isIntOp(Kind k) { return k == Kind::IntAdd || k == Kind::IntSub || k == Kind::IntMul; }
uint8_t intOpOf(Kind k) { return k == Kind::IntAdd ? 0 : k == Kind::IntSub ? 1 : 2; }

// "s = s + piece" on a string variable: push s, push the piece (a constant or a variable), !con, pop s.
// The text grows where it stands instead of being copied twice.
void appendForm(Context& c, std::vector<Slot>& slots, std::size_t i) {
    Slot& s = slots[i];
    const Slot& piece = slots[i + 1];
    if (slots[i + 2].opcode != uint16_t(Opcode::Con)) return;
    const Slot& pop = slots[i + 3];
    const bool local = s.opcode == uint16_t(Opcode::PushLocal);
    if (!(local || s.opcode == uint16_t(Opcode::PushGlobal))) return;
    if (pop.opcode != uint16_t(local ? Opcode::PopLocal : Opcode::PopGlobal) || pop.a != s.a) return;
    uint8_t form = 0;
    int32_t operand = piece.a;
    ValueRecord* pieceGlobal = nullptr;
    if (piece.opcode == uint16_t(Opcode::PushStr)) {
        form = kPieceConstant;
    } else if (piece.opcode == uint16_t(Opcode::PushLocal) && fastLocalOffset(piece.a)) {
        form = kPieceLocal;
    } else if (piece.opcode == uint16_t(Opcode::PushGlobal) && (pieceGlobal = fastGlobal(c, piece.a)) != nullptr) {
        form = kPieceGlobal;
    } else {
        return;
    }
    if (local) {
        if (!fastLocalOffset(s.a)) return;
        s.kind = Kind::AppendLocal;
    } else {
        if ((s.record = fastGlobal(c, s.a)) == nullptr) return;
        s.kind = Kind::AppendGlobal;
    }
    s.sub = form;
    s.b = operand;
    s.record2 = pieceGlobal;
}

// A lent text's place in the lent block: 8 unused bytes, the byte count, then the text and its zero
// unit twice, each copy padded with zeros to whole 8-byte words: the lent one, and the one it is
// restored from. Entries start 16-aligned, so the text's block address as an engine string is never
// 16-aligned: releasing it as a string is refused at once, as for any pointer that is no arena block.
constexpr std::size_t kLentTextOffset = 12;
static_assert((kSysStringPrefixBytes - kLentTextOffset) % kArenaAlignment != 0);
std::size_t lentCopyBytes(std::size_t units) { return (units * 2 + 2 + 7) / 8 * 8; }
std::size_t lentBytes(std::size_t units) { return (kLentTextOffset + 2 * lentCopyBytes(units) + 15) / 16 * 16; }

// Writes a lent text at `at`: the byte count, the text and its zero unit, and when restore the same
// again after it, to restore the lent one from. Returns the text.
char16_t* placeText(uint8_t* at, const std::u16string& text, bool restore) {
    const uint32_t bytes = uint32_t(text.size() * 2);
    std::memcpy(at + kLentTextOffset - 4, &bytes, 4);
    auto* placed = reinterpret_cast<char16_t*>(at + kLentTextOffset);
    std::memcpy(placed, text.data(), bytes);
    if (restore) std::memcpy(reinterpret_cast<uint8_t*>(placed) + lentCopyBytes(text.size()), text.data(), bytes);
    return placed;
}

// Gives each PushStrCallRt slot with a non-empty constant its own copy of the text (text, and in c the
// bytes to restore), and each constant a CallRtLending slot pushes one shared copy (the standard
// functions only read it), in one arena block: engine strings must lie in the arena. Without the memory
// the slots stay plain.
void lendTexts(const Context& c, DecodedProgram& p) {
    std::vector<bool> shared(c.stringTexts.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < p.slots.size(); ++i) {
        const Slot& s = p.slots[i];
        if (s.kind == Kind::PushStrCallRt) total += lentBytes(c.stringTexts[uint32_t(s.a)].size());
        if (s.kind != Kind::CallRtLending) continue;
        for (int32_t j = 0; j < s.c; ++j) {
            const Slot& push = p.slots[i + std::size_t(j)];
            if (push.opcode != uint16_t(Opcode::PushStr) || shared[uint32_t(push.a)]) continue;
            shared[uint32_t(push.a)] = true;
            total += lentBytes(c.stringTexts[uint32_t(push.a)].size());
        }
    }
    if (total == 0) return;
    p.lentTexts = arenaAllocate(total);
    auto* at = static_cast<uint8_t*>(p.lentTexts);
    if (at == nullptr) {
        for (Slot& s : p.slots)
            if (s.kind == Kind::PushStrCallRt || (s.kind == Kind::CallRtLending && (s.sub & kLendsConstant) != 0)) s.kind = Kind::Slow;
        return;
    }
    p.constants.assign(c.stringTexts.size(), nullptr);
    for (std::size_t k = 0; k < shared.size(); ++k) {
        const std::u16string& text = c.stringTexts[k];
        if (!shared[k] || text.empty()) continue;  // the empty one is the null string
        p.constants[k] = placeText(at, text, false);
        at += lentBytes(text.size());
    }
    for (Slot& s : p.slots) {
        if (s.kind != Kind::PushStrCallRt) continue;
        const std::u16string& text = c.stringTexts[uint32_t(s.a)];
        if (text.empty()) {  // the null string: nothing to lend
            s.text = nullptr;
            continue;
        }
        s.text = placeText(at, text, true);
        s.c = int32_t(lentCopyBytes(text.size()));
        at += lentBytes(text.size());
    }
}

// A push whose value a lending call can place itself: a number, a string constant, eax, or a
// variable of a fast slot (a string in it is lent, anything else copied as it is).
bool lendablePush(Context& c, Slot& s) {
    switch (Opcode(s.opcode)) {
        case Opcode::PushInt: case Opcode::PushEax: return true;
        case Opcode::PushStr: return uint32_t(s.a) < c.stringTexts.size();
        case Opcode::PushLocal: case Opcode::PushLocalNum: return fastLocalOffset(s.a);
        case Opcode::PushGlobal: case Opcode::PushGlobalNum: return (s.record = fastGlobal(c, s.a)) != nullptr;
        default: return false;
    }
}

// Pushes of all the arguments, then !callrt of one of the engine's own standard functions: the string
// arguments are lent to it (it only reads them) instead of copied and freed. The pushes keep their own
// slots; the first takes the whole run.
void lendingCall(Context& c, std::vector<Slot>& slots, std::size_t i) {
    int32_t k = 0;
    while (k < kMaxLent && i + std::size_t(k) < slots.size() && lendablePush(c, slots[i + std::size_t(k)])) ++k;
    if (k == 0 || i + std::size_t(k) >= slots.size()) return;
    const Slot& call = slots[i + std::size_t(k)];
    if (call.kind != Kind::CallRt || !readsStringArgumentsOnly(call.descriptor)) return;
    const int32_t fixed = call.descriptor->argumentCount;
    if ((fixed >= 0 ? (call.b == 0 ? fixed : 0) : call.b) != k) return;
    slots[i].kind = Kind::CallRtLending;
    slots[i].b = int32_t(call.descriptor->id);
    slots[i].c = k;
    slots[i].sub = call.sub & kTextCall;
    for (int32_t j = 0; j < k; ++j)
        if (slots[i + std::size_t(j)].opcode == uint16_t(Opcode::PushStr)) slots[i].sub |= kLendsConstant;
}

// A Case test that goes on to its target when the value differs from its constant.
bool isEqualityCase(const Slot& s) { return s.kind == Kind::CaseBranch && s.sub == 2; }

// A string comparison with a constant and the branch on it: the last three slots of !dup, !pushstr,
// !equ .. !neq, !bze / !bnz (a Case), or of !pushvar / !pusheax, !pushstr, comparison, branch.
bool constantCompareBranch(const Context& c, const std::vector<Slot>& slots, std::size_t at) {
    if (at + 2 >= slots.size()) return false;
    const Slot& push = slots[at];
    const Slot& compare = slots[at + 1];
    const Slot& branch = slots[at + 2];
    return push.opcode == uint16_t(Opcode::PushStr) && uint32_t(push.a) < c.stringTexts.size() &&
           compare.kind == Kind::Compare && branch.kind == Kind::BranchIf;
}

}  // namespace

DecodedProgram* decode(Context& c, bool fuse) {
    auto* p = new (std::nothrow) DecodedProgram();
    if (p == nullptr) return nullptr;
    const std::size_t count = c.codeSize / kInstructionSize;
    try {
        p->slots.resize(count + 1);
    } catch (const std::bad_alloc&) {
        delete p;
        return nullptr;
    }
    p->fused = fuse;
    p->slots[count].kind = Kind::End;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* at = c.codeBase + i * kInstructionSize;
        Slot& s = p->slots[i];
        s.opcode = loadU16(at);
        s.a = int32_t(loadU32(at + kOperandOffset));
        s.b = int32_t(loadU32(at + kOperandOffset + 4));
        switch (Opcode(s.opcode)) {
            case Opcode::Nop: s.kind = Kind::Nop; break;
            case Opcode::PushInt: s.kind = Kind::PushInt; break;
            // Both forms push a copy of the value (a string's text copied too).
            case Opcode::PushGlobal: case Opcode::PushGlobalNum:
                if ((s.record = fastGlobal(c, s.a)) != nullptr) s.kind = Kind::PushGlobalNum;
                break;
            case Opcode::PushLocal: case Opcode::PushLocalNum:
                if (fastLocalOffset(s.a)) s.kind = Kind::PushLocalNum;
                break;
            case Opcode::Pop: s.kind = Kind::Pop; break;
            case Opcode::PopGlobal:
                if ((s.record = fastGlobal(c, s.a)) != nullptr) s.kind = Kind::PopGlobal;
                break;
            case Opcode::PopLocal:
                if (fastLocalOffset(s.a)) s.kind = Kind::PopLocal;
                break;
            case Opcode::IncGlobal:
                if ((s.record = fastGlobal(c, s.a)) != nullptr) s.kind = Kind::IncGlobal;
                break;
            case Opcode::IncLocal:
                if (fastLocalOffset(s.a)) s.kind = Kind::IncLocal;
                break;
            case Opcode::IntAdd: s.kind = Kind::IntAdd; break;
            case Opcode::IntSub: s.kind = Kind::IntSub; break;
            case Opcode::IntMul: s.kind = Kind::IntMul; break;
            case Opcode::Add: s.kind = Kind::Add; break;
            case Opcode::Sub: s.kind = Kind::Sub; break;
            case Opcode::Mul: s.kind = Kind::Mul; break;
            case Opcode::IntEqu: case Opcode::IntLt: case Opcode::IntLte: case Opcode::IntGte: case Opcode::IntGt:
            case Opcode::IntNeq:
                s.kind = Kind::IntCompare;
                s.sub = compareMask(s.opcode);
                break;
            case Opcode::Equ: case Opcode::Lt: case Opcode::Lte: case Opcode::Gte: case Opcode::Gt: case Opcode::Neq:
                s.kind = Kind::Compare;
                s.sub = compareMask(s.opcode);
                break;
            case Opcode::CallRt: {
                const RuntimeFunctionDescriptor* d = nullptr;
                if (Orvitex_GetRuntimeFunctionFromID(s.a, &d) == 0 && d != nullptr && d->handler != nullptr) {
                    s.descriptor = d;
                    s.kind = Kind::CallRt;
                    // The count operand 0 calls a standard function with its own count.
                    if (s.b == 0 && readsStringArgumentsOnly(d) && runtime::isTextFunction(d->id)) s.sub = kTextCall;
                }
                break;
            }
            case Opcode::Bra: case Opcode::Bnz: case Opcode::Bze:
                s.a = branchTarget(c, i, s.a);
                if (s.a != kNoTarget) s.kind = s.opcode == uint16_t(Opcode::Bra) ? Kind::Bra : Kind::BranchIf;
                break;
            case Opcode::PushEax: s.kind = Kind::PushEax; break;
            case Opcode::Inc: s.kind = Kind::IncTop; break;
            case Opcode::Dec:
                s.kind = Kind::IncTop;
                s.a = int32_t(0u - uint32_t(s.a));
                break;
            case Opcode::PopEax: s.kind = Kind::PopEax; break;
            case Opcode::EnterFrame: s.kind = Kind::EnterFrame; break;
            case Opcode::SetFrame: s.kind = Kind::SetFrame; break;
            case Opcode::DeclareParam: s.kind = Kind::DeclareParam; break;
            case Opcode::DropLocals: s.kind = Kind::DropLocals; break;
            case Opcode::LeaveFrame: s.kind = Kind::LeaveFrame; break;
            case Opcode::Ret: s.kind = Kind::Ret; break;
            case Opcode::DeclareLocal:
                s.kind = Kind::DeclareLocal;
                s.c = 1;
                break;
            default: break;
        }
    }
    if (!fuse) return p;
    // Calls of the standard functions with lent strings, and string comparisons with a constant.
    for (std::size_t i = 0; i < count; ++i) {
        Slot& s = p->slots[i];
        lendingCall(c, p->slots, i);
        if (s.kind == Kind::CallRtLending || !constantCompareBranch(c, p->slots, i + 1)) continue;
        const Slot& compare = p->slots[i + 2];
        const Slot& branch = p->slots[i + 3];
        uint8_t from = 0;
        switch (Opcode(s.opcode)) {
            case Opcode::Dup: s.kind = Kind::CaseBranch; break;
            case Opcode::PushEax: from = kTextEax; break;
            case Opcode::PushLocal: case Opcode::PushLocalNum:
                if (fastLocalOffset(s.a)) from = kTextLocal;
                break;
            case Opcode::PushGlobal: case Opcode::PushGlobalNum:
                if ((s.record = fastGlobal(c, s.a)) != nullptr) from = kTextGlobal;
                break;
            default: break;
        }
        if (from != 0) s.kind = Kind::TextConstBranch;
        if (s.kind != Kind::CaseBranch && s.kind != Kind::TextConstBranch) continue;
        s.sub = uint8_t(compare.sub | (branch.opcode == uint16_t(Opcode::Bnz) ? kBranchOnTrue : 0) | (from << 4));
        const std::u16string& constant = c.stringTexts[uint32_t(p->slots[i + 1].a)];
        s.constant = constant.data();
        s.b = int32_t(constant.size());
        s.c = branch.a;
    }
    // A string Select on a variable or eax: the push of the value and the chain of Case tests after it,
    // each an equality test whose !bze goes forward to the next one.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        Slot& s = p->slots[i];
        uint8_t from = 0;
        switch (Opcode(s.opcode)) {
            case Opcode::PushEax: from = kTextEax; break;
            case Opcode::PushLocal: case Opcode::PushLocalNum:
                if (fastLocalOffset(s.a)) from = kTextLocal;
                break;
            case Opcode::PushGlobal: case Opcode::PushGlobalNum:
                if ((s.record = fastGlobal(c, s.a)) != nullptr) from = kTextGlobal;
                break;
            default: break;
        }
        if (from == 0 || !isEqualityCase(p->slots[i + 1])) continue;
        const std::size_t first = p->selectCases.size();
        try {
            std::size_t j = i + 1;
            while (true) {
                const Slot& test = p->slots[j];
                const std::size_t length = std::size_t(test.b);
                p->selectCases.push_back({packedHead(test.constant, length), test.b, test.constant, &p->slots[j + 4]});
                const std::size_t next = std::size_t(test.c);
                if (next <= j || next >= count || !isEqualityCase(p->slots[next])) {
                    p->selectCases.push_back({0, -1, nullptr, &p->slots[next]});
                    break;
                }
                j = next;
            }
        } catch (const std::bad_alloc&) {
            p->selectCases.resize(first);
            continue;
        }
        s.kind = Kind::SelectText;
        s.sub = from;
        s.b = int32_t(first);  // the chain's first Case, made a pointer once all chains are in place
        s.c = int32_t(p->selectCases.size() - first - 1);
    }
    for (Slot& s : p->slots)
        if (s.kind == Kind::SelectText) s.cases = p->selectCases.data() + s.b;
    // Fused pairs; the first slot takes the pair, the second keeps its own meaning.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        Slot& s = p->slots[i];
        const Slot& n = p->slots[i + 1];
        if (s.kind == Kind::CallRtLending || s.kind == Kind::CaseBranch || s.kind == Kind::TextConstBranch ||
            s.kind == Kind::SelectText)
            continue;
        if (s.opcode == uint16_t(Opcode::PushLabel) && n.opcode == uint16_t(Opcode::Call)) {
            const int64_t off = s.a;
            // The target and the return are both instructions of the code.
            if (off >= 0 && off % int64_t(kInstructionSize) == 0 && off + int64_t(kInstructionSize) <= int64_t(c.codeSize) &&
                (i + 3) * kInstructionSize <= c.codeSize) {
                s.kind = Kind::CallDirect;
                s.b = int32_t(off / int64_t(kInstructionSize));
                s.c = int32_t((i + 2) * kInstructionSize);  // the return address's code offset
            }
        } else if (s.kind == Kind::PushGlobalNum && n.kind == Kind::PushInt) {
            s.kind = Kind::PushGlobalNumPushInt;
            s.b = n.a;
        } else if (s.kind == Kind::PushLocalNum && n.kind == Kind::PushInt) {
            s.kind = Kind::PushLocalNumPushInt;
            s.b = n.a;
        } else if (s.kind == Kind::IntCompare && n.kind == Kind::BranchIf) {
            s.kind = Kind::IntCompareBranch;
            s.b = n.a;
            if (n.opcode == uint16_t(Opcode::Bnz)) s.sub |= kBranchOnTrue;
        } else if (s.kind == Kind::EnterFrame && n.kind == Kind::SetFrame) {
            s.kind = Kind::EnterSetFrame;
        } else if (s.kind == Kind::DropLocals && n.kind == Kind::LeaveFrame) {
            s.kind = Kind::DropLeaveFrame;
        } else if (s.kind == Kind::IntAdd && n.kind == Kind::PopEax) {
            s.kind = Kind::IntAddPopEax;
        } else if (s.kind == Kind::PushLocalNum && n.kind == Kind::PopEax) {
            s.kind = Kind::PushLocalNumPopEax;
        } else if (s.kind == Kind::PushLocalNum && n.kind == Kind::IncTop) {
            s.kind = Kind::PushLocalNumInc;
            s.b = n.a;
        } else if (s.kind == Kind::PushInt && n.kind == Kind::PushGlobalNum) {
            s.kind = Kind::PushIntPushGlobalNum;
            s.record = n.record;
        } else if (s.kind == Kind::PushInt && n.kind == Kind::PushLocalNum) {
            s.kind = Kind::PushIntPushLocalNum;
            s.b = n.a;
        } else if (s.kind == Kind::IncGlobal && n.kind == Kind::Bra) {
            s.kind = Kind::IncGlobalBra;
        } else if (s.kind == Kind::IncLocal && n.kind == Kind::Bra) {
            s.kind = Kind::IncLocalBra;
        } else if (s.kind == Kind::PushLocalNum && n.kind == Kind::PushLocalNum) {
            s.kind = Kind::PushLocalPair;
            s.b = n.a;
        } else if (s.kind == Kind::PushGlobalNum && n.kind == Kind::PushGlobalNum) {
            s.kind = Kind::PushGlobalPair;
            s.record2 = n.record;
        } else if (isIntOp(s.kind) && n.kind == Kind::PopLocal) {
            s.sub = intOpOf(s.kind);
            s.kind = Kind::IntOpPopLocal;
            s.b = n.a;
        } else if (isIntOp(s.kind) && n.kind == Kind::PopGlobal) {
            s.sub = intOpOf(s.kind);
            s.kind = Kind::IntOpPopGlobal;
            s.record = n.record;
        } else if (s.kind == Kind::PushEax && isIntOp(n.kind)) {
            s.kind = Kind::EaxIntOp;
            s.sub = intOpOf(n.kind);
            if (i + 2 < count && p->slots[i + 2].kind == Kind::PopEax) s.sub |= kThenPopEax;
        } else if (s.kind == Kind::PushEax && n.kind == Kind::PopLocal) {
            s.kind = Kind::EaxToLocal;
            s.b = n.a;
        } else if (s.kind == Kind::PushEax && n.kind == Kind::PopGlobal) {
            s.kind = Kind::EaxToGlobal;
            s.record = n.record;
        } else if (s.opcode == uint16_t(Opcode::PushStr) && n.kind == Kind::CallRt &&
                   uint32_t(s.a) < c.stringTexts.size()) {
            // Only a call that takes the constant as its last argument: one that takes none leaves it.
            const int32_t fixed = n.descriptor->argumentCount;
            const int32_t takes = fixed >= 0 ? (n.b == 0 ? fixed : 0) : n.b;
            if (takes >= 1) {
                s.kind = Kind::PushStrCallRt;
                s.b = takes;
            }
        }
    }
    lendTexts(c, *p);
    // Longer runs, over the pairs just made.
    for (std::size_t i = 0; i + 2 < count; ++i) {
        Slot& s = p->slots[i];
        const Slot& third = p->slots[i + 2];
        if (third.kind == Kind::IntCompareBranch && i + 3 < count) {
            // Two pushes, an integer comparison and a branch: a loop or If head.
            Kind head = s.kind;
            switch (s.kind) {
                case Kind::PushIntPushLocalNum: head = Kind::ConstLocalBranch; break;
                case Kind::PushLocalNumPushInt: head = Kind::LocalConstBranch; break;
                case Kind::PushIntPushGlobalNum: head = Kind::ConstGlobalBranch; break;
                case Kind::PushGlobalNumPushInt: head = Kind::GlobalConstBranch; break;
                case Kind::PushLocalPair: head = Kind::LocalLocalBranch; break;
                case Kind::PushGlobalPair: head = Kind::GlobalGlobalBranch; break;
                default: break;
            }
            if (head != s.kind) {
                s.kind = head;
                s.sub = third.sub;
                s.c = third.b;
            }
        } else if (s.kind == Kind::EnterSetFrame && p->slots[i + 2].kind == Kind::DeclareParam) {
            // Entry of a function with parameters: all of them taken over in one step.
            std::size_t k = 0;
            while (i + 2 + k < count && p->slots[i + 2 + k].kind == Kind::DeclareParam) ++k;
            s.kind = Kind::EnterFunction;
            s.c = int32_t(k);
        } else if (s.kind == Kind::DropLeaveFrame && third.kind == Kind::Ret) {
            s.kind = Kind::DropLeaveRet;
        } else if (i + 3 < count) {
            appendForm(c, p->slots, i);
        }
    }
    // Runs of local declarations: each slot declares the rest of its run in one step.
    for (std::size_t i = count; i-- > 1;) {
        Slot& s = p->slots[i - 1];
        if (s.kind == Kind::DeclareLocal && p->slots[i].kind == Kind::DeclareLocal) s.c = p->slots[i].c + 1;
    }
    // A direct call of a function with its entry: the caller's return and frame saved, the frame set
    // and the arguments taken over in one step.
    for (std::size_t i = 0; i < count; ++i) {
        Slot& s = p->slots[i];
        if (s.kind == Kind::CallDirect && p->slots[std::size_t(s.b)].kind == Kind::EnterFunction) s.kind = Kind::CallEnter;
    }
    // The end of a loop: the increment and the branch back, with the head's comparison of the same
    // variable with a constant, as one step. The slot keeps the constant, the orders of the variable
    // against it that go on into the body (bits 0-2: less, equal, greater) and the body's slot; the
    // way out is the head's branch target.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        Slot& s = p->slots[i];
        if (s.kind != Kind::IncLocalBra && s.kind != Kind::IncGlobalBra) continue;
        const int32_t target = p->slots[i + 1].a;
        const Slot& head = p->slots[std::size_t(target)];
        const bool local = s.kind == Kind::IncLocalBra;
        bool constantFirst = false;
        if (local && head.kind == Kind::ConstLocalBranch && head.b == s.a) constantFirst = true;
        else if (local && head.kind == Kind::LocalConstBranch && head.a == s.a) constantFirst = false;
        else if (!local && head.kind == Kind::ConstGlobalBranch && head.record == s.record) constantFirst = true;
        else if (!local && head.kind == Kind::GlobalConstBranch && head.record == s.record) constantFirst = false;
        else continue;
        uint8_t into = 0;
        for (int order = 0; order < 3; ++order) {
            const int headOrder = constantFirst ? 2 - order : order;
            const bool truth = ((head.sub >> headOrder) & 1) != 0;
            if (truth != ((head.sub & kBranchOnTrue) != 0)) into = uint8_t(into | (1 << order));
        }
        s.kind = local ? Kind::IncLocalLoop : Kind::IncGlobalLoop;
        s.sub = into;
        s.c = constantFirst ? head.a : head.b;
        s.next = &p->slots[std::size_t(target) + 4];
    }
    return p;
}

}  // namespace orvitex::vm
