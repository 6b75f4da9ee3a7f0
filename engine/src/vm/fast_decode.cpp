// Decoding for the fast interpreter: each instruction's slot kind and resolved operands, then the fused
// forms over runs of instructions, found once per program.
#include <cstring>
#include <new>
#include <string>

#include "core/engine_string.h"
#include "core/registry.h"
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
void appendForm(Context& c, SlotVector& slots, std::size_t i) {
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

// Slot numbers that a later step of the decoding works on, in a block shared by all such lists.
class SlotList {
public:
    void place(uint32_t*& room, std::size_t most) {
        m_first = room;
        room += most;
    }
    void push(uint32_t i) { m_first[m_count++] = i; }
    uint32_t* begin() const { return m_first; }
    uint32_t* end() const { return m_first + m_count; }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    uint32_t& operator[](std::size_t k) { return m_first[k]; }

private:
    uint32_t* m_first = nullptr;
    std::size_t m_count = 0;
};

// Gives each PushStrCallRt slot with a non-empty constant its own copy of the text (text, and in c the
// bytes to restore), and each constant a CallRtLending slot pushes one shared copy (the standard
// functions only read it), in one arena block: engine strings must lie in the arena. Without the memory
// the slots stay plain. The slots of both kinds are listed in order.
void lendTexts(const Context& c, DecodedProgram& p, const SlotList& pushCalls, const SlotList& lending) {
    if (pushCalls.empty() && lending.empty()) return;
    std::vector<bool> shared(c.stringTexts.size());
    std::size_t total = 0;
    for (const uint32_t i : pushCalls) total += lentBytes(c.stringTexts[uint32_t(p.slots[i].a)].size());
    for (const uint32_t i : lending) {
        const Slot& s = p.slots[i];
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
        for (const uint32_t i : pushCalls) p.slots[i].kind = Kind::Slow;
        for (const uint32_t i : lending)
            if ((p.slots[i].sub & kLendsConstant) != 0) p.slots[i].kind = Kind::Slow;
        return;
    }
    p.constants.assign(c.stringTexts.size(), nullptr);
    for (std::size_t k = 0; k < shared.size(); ++k) {
        const std::u16string& text = c.stringTexts[k];
        if (!shared[k] || text.empty()) continue;  // the empty one is the null string
        p.constants[k] = placeText(at, text, false);
        at += lentBytes(text.size());
    }
    for (const uint32_t i : pushCalls) {
        Slot& s = p.slots[i];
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
// slots; the first takes the whole run. Found from the call at slot j; returns the first push's slot, or
// -1 when the call lends nothing.
int64_t lendingCall(Context& c, SlotVector& slots, std::size_t j) {
    const Slot& call = slots[j];
    if (!readsStringArgumentsOnly(call.descriptor)) return -1;
    const int32_t fixed = call.descriptor->argumentCount;
    const int32_t k = fixed >= 0 ? (call.b == 0 ? fixed : 0) : call.b;
    if (k < 1 || k > kMaxLent || std::size_t(k) > j) return -1;
    const std::size_t i = j - std::size_t(k);
    for (int32_t m = 0; m < k; ++m)
        if (!lendablePush(c, slots[i + std::size_t(m)])) return -1;
    slots[i].kind = Kind::CallRtLending;
    slots[i].b = int32_t(call.descriptor->id);
    slots[i].c = k;
    slots[i].sub = call.sub & kTextCall;
    for (int32_t m = 0; m < k; ++m)
        if (slots[i + std::size_t(m)].opcode == uint16_t(Opcode::PushStr)) slots[i].sub |= kLendsConstant;
    return int64_t(i);
}

// A Case test that goes on to its target when the value differs from its constant.
bool isEqualityCase(const Slot& s) { return s.kind == Kind::CaseBranch && s.sub == 2; }

// A string comparison with a constant and the branch on it: the last three slots of !dup, !pushstr,
// !equ .. !neq, !bze / !bnz (a Case), or of !pushvar / !pusheax, !pushstr, comparison, branch.
bool constantCompareBranch(const Context& c, const SlotVector& slots, std::size_t at) {
    if (at + 2 >= slots.size()) return false;
    const Slot& push = slots[at];
    const Slot& compare = slots[at + 1];
    const Slot& branch = slots[at + 2];
    return compare.kind == Kind::Compare && push.opcode == uint16_t(Opcode::PushStr) &&
           uint32_t(push.a) < c.stringTexts.size() && branch.kind == Kind::BranchIf;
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
    Slot* const basic = p->slots.data();
    std::size_t declareRun = count;  // the first slot of the run of declarations being read, or count
    // Slots of the kinds the later steps start from, for the room of their lists.
    std::size_t callRts = 0, compares = 0, pushLabels = 0, increments = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* at = c.codeBase + i * kInstructionSize;
        Slot& s = basic[i];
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
                ++increments;
                break;
            case Opcode::IncLocal:
                if (fastLocalOffset(s.a)) s.kind = Kind::IncLocal;
                ++increments;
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
                ++compares;
                break;
            case Opcode::PushLabel: ++pushLabels; break;
            case Opcode::CallRt: {
                const RuntimeFunctionDescriptor* d = nullptr;
                if ((d = findRuntimeFunctionWhileFrozen(s.a)) != nullptr && d->handler != nullptr) {
                    s.descriptor = d;
                    s.kind = Kind::CallRt;
                    ++callRts;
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
        // Runs of local declarations, fused: each slot declares the rest of its run in one step.
        if (s.kind == Kind::DeclareLocal) {
            if (declareRun == count) declareRun = i;
        } else if (declareRun != count) {
            if (fuse)
                for (std::size_t k = declareRun; k < i; ++k) basic[k].c = int32_t(i - k);
            declareRun = count;
        }
    }
    if (fuse)
        for (std::size_t k = declareRun; k < count; ++k) basic[k].c = int32_t(count - k);
    if (!fuse) return p;
    SlotVector& slots = p->slots;
    // The slots each later step works on, found by the steps before it: a lending call starts at most once
    // per call, a Select at most once per comparison, and so on.
    std::vector<uint32_t> marks;
    SlotList lending, selects, pushCalls, calls, loopEnds;
    std::size_t equalityCases = 0;
    try {
        marks.resize(2 * callRts + compares + pushLabels + increments);
        uint32_t* room = marks.data();
        lending.place(room, callRts);
        pushCalls.place(room, callRts);
        selects.place(room, compares);
        calls.place(room, pushLabels);
        loopEnds.place(room, increments);
        // From the end back: the calls of the standard functions with lent strings (each marks the
        // first push of its arguments, before its turn comes), and string comparisons with a constant.
        Slot* const marked = slots.data();
        for (std::size_t i = count; i-- > 0;) {
            Slot& s = marked[i];
            if (s.kind == Kind::CallRt) {
                if (const int64_t first = lendingCall(c, slots, i); first >= 0) lending.push(uint32_t(first));
                continue;
            }
            // A comparison two slots on is the rare case: asked first.
            if (i + 2 >= count || marked[i + 2].kind != Kind::Compare) continue;
            if (s.kind == Kind::CallRtLending || !constantCompareBranch(c, slots, i + 1)) continue;
            const Slot& compare = slots[i + 2];
            const Slot& branch = slots[i + 3];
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
            const std::u16string& constant = c.stringTexts[uint32_t(slots[i + 1].a)];
            s.constant = constant.data();
            s.b = int32_t(constant.size());
            s.c = branch.a;
            // A Case test may follow the push of a Select's value.
            if (isEqualityCase(s)) {
                ++equalityCases;
                if (i > 0) selects.push(uint32_t(i - 1));
            }
        }
        // Room for the chains as they are when none shares a Case with another.
        if (!selects.empty()) p->selectCases.reserve(equalityCases + selects.size());
        // A string Select on a variable or eax: the push of the value and the chain of Case tests after
        // it, each an equality test whose !bze goes forward to the next one.
        for (std::size_t k = selects.size(); k-- > 0;) {
            const std::size_t i = selects[k];
            Slot& s = slots[i];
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
            if (from == 0) {
                selects[k] = UINT32_MAX;
                continue;
            }
            const std::size_t first = p->selectCases.size();
            try {
                std::size_t j = i + 1;
                while (true) {
                    const Slot& test = slots[j];
                    const std::size_t length = std::size_t(test.b);
                    p->selectCases.push_back({packedHead(test.constant, length), test.b, test.constant, &slots[j + 4]});
                    const std::size_t next = std::size_t(test.c);
                    if (next <= j || next >= count || !isEqualityCase(slots[next])) {
                        p->selectCases.push_back({0, -1, nullptr, &slots[next]});
                        break;
                    }
                    j = next;
                }
            } catch (const std::bad_alloc&) {
                p->selectCases.resize(first);
                selects[k] = UINT32_MAX;
                continue;
            }
            s.kind = Kind::SelectText;
            s.sub = from;
            s.b = int32_t(first);  // the chain's first Case, made a pointer once all chains are in place
            s.c = int32_t(p->selectCases.size() - first - 1);
        }
        for (const uint32_t i : selects)
            if (i != UINT32_MAX) slots[i].cases = p->selectCases.data() + slots[i].b;
        // Fused pairs; the first slot takes the pair, the second keeps its own meaning.
        Slot* const paired = slots.data();
        for (std::size_t i = 0; i + 1 < count; ++i) {
            Slot& s = paired[i];
            const Slot& n = paired[i + 1];
            switch (s.kind) {
                case Kind::Slow:
                    if (s.opcode == uint16_t(Opcode::PushLabel) && n.opcode == uint16_t(Opcode::Call)) {
                        const int64_t off = s.a;
                        // The target and the return are both instructions of the code.
                        if (off >= 0 && off % int64_t(kInstructionSize) == 0 &&
                            off + int64_t(kInstructionSize) <= int64_t(c.codeSize) && (i + 3) * kInstructionSize <= c.codeSize) {
                            s.kind = Kind::CallDirect;
                            s.b = int32_t(off / int64_t(kInstructionSize));
                            s.c = int32_t((i + 2) * kInstructionSize);  // the return address's code offset
                            calls.push(uint32_t(i));
                        }
                    } else if (s.opcode == uint16_t(Opcode::PushStr) && n.kind == Kind::CallRt &&
                               uint32_t(s.a) < c.stringTexts.size()) {
                        // Only a call that takes the constant as its last argument: one that takes none leaves it.
                        const int32_t fixed = n.descriptor->argumentCount;
                        const int32_t takes = fixed >= 0 ? (n.b == 0 ? fixed : 0) : n.b;
                        if (takes >= 1) {
                            s.kind = Kind::PushStrCallRt;
                            s.b = takes;
                            pushCalls.push(uint32_t(i));
                        }
                    }
                    break;
                case Kind::PushGlobalNum:
                    if (n.kind == Kind::PushInt) {
                        s.kind = Kind::PushGlobalNumPushInt;
                        s.b = n.a;
                    } else if (n.kind == Kind::PushGlobalNum) {
                        s.kind = Kind::PushGlobalPair;
                        s.record2 = n.record;
                    }
                    break;
                case Kind::PushLocalNum:
                    if (n.kind == Kind::PushInt) {
                        s.kind = Kind::PushLocalNumPushInt;
                        s.b = n.a;
                    } else if (n.kind == Kind::PopEax) {
                        s.kind = Kind::PushLocalNumPopEax;
                    } else if (n.kind == Kind::IncTop) {
                        s.kind = Kind::PushLocalNumInc;
                        s.b = n.a;
                    } else if (n.kind == Kind::PushLocalNum) {
                        s.kind = Kind::PushLocalPair;
                        s.b = n.a;
                    }
                    break;
                case Kind::IntCompare:
                    if (n.kind == Kind::BranchIf) {
                        s.kind = Kind::IntCompareBranch;
                        s.b = n.a;
                        if (n.opcode == uint16_t(Opcode::Bnz)) s.sub |= kBranchOnTrue;
                    }
                    break;
                case Kind::EnterFrame:
                    if (n.kind == Kind::SetFrame) s.kind = Kind::EnterSetFrame;
                    break;
                case Kind::DropLocals:
                    if (n.kind == Kind::LeaveFrame) s.kind = Kind::DropLeaveFrame;
                    break;
                case Kind::IntAdd: case Kind::IntSub: case Kind::IntMul:
                    if (s.kind == Kind::IntAdd && n.kind == Kind::PopEax) {
                        s.kind = Kind::IntAddPopEax;
                    } else if (n.kind == Kind::PopLocal) {
                        s.sub = intOpOf(s.kind);
                        s.kind = Kind::IntOpPopLocal;
                        s.b = n.a;
                    } else if (n.kind == Kind::PopGlobal) {
                        s.sub = intOpOf(s.kind);
                        s.kind = Kind::IntOpPopGlobal;
                        s.record = n.record;
                    }
                    break;
                case Kind::PushInt:
                    if (n.kind == Kind::PushGlobalNum) {
                        s.kind = Kind::PushIntPushGlobalNum;
                        s.record = n.record;
                    } else if (n.kind == Kind::PushLocalNum) {
                        s.kind = Kind::PushIntPushLocalNum;
                        s.b = n.a;
                    }
                    break;
                case Kind::IncGlobal: case Kind::IncLocal:
                    if (n.kind == Kind::Bra) {
                        s.kind = s.kind == Kind::IncGlobal ? Kind::IncGlobalBra : Kind::IncLocalBra;
                        loopEnds.push(uint32_t(i));
                    }
                    break;
                case Kind::PushEax:
                    if (isIntOp(n.kind)) {
                        s.kind = Kind::EaxIntOp;
                        s.sub = intOpOf(n.kind);
                        if (i + 2 < count && paired[i + 2].kind == Kind::PopEax) s.sub |= kThenPopEax;
                    } else if (n.kind == Kind::PopLocal) {
                        s.kind = Kind::EaxToLocal;
                        s.b = n.a;
                    } else if (n.kind == Kind::PopGlobal) {
                        s.kind = Kind::EaxToGlobal;
                        s.record = n.record;
                    }
                    break;
                default: break;
            }
        }
    } catch (const std::bad_alloc&) {
        delete p;
        return nullptr;
    }
    lendTexts(c, *p, pushCalls, lending);
    // Longer runs, over the pairs just made, told apart by their third slot.
    Slot* const fused = slots.data();
    for (std::size_t i = 0; i + 2 < count; ++i) {
        Slot& s = fused[i];
        const Slot& third = fused[i + 2];
        switch (third.kind) {
            case Kind::IntCompareBranch: {
                if (i + 3 >= count) break;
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
                break;
            }
            case Kind::DeclareParam:
                if (s.kind == Kind::EnterSetFrame) {
                    // Entry of a function with parameters: all of them taken over in one step.
                    std::size_t k = 0;
                    while (i + 2 + k < count && fused[i + 2 + k].kind == Kind::DeclareParam) ++k;
                    s.kind = Kind::EnterFunction;
                    s.c = int32_t(k);
                }
                break;
            case Kind::Ret:
                if (s.kind == Kind::DropLeaveFrame) s.kind = Kind::DropLeaveRet;
                break;
            default:
                if (i + 3 < count && third.opcode == uint16_t(Opcode::Con)) appendForm(c, slots, i);
                break;
        }
    }
    // A direct call of a function with its entry: the caller's return and frame saved, the frame set
    // and the arguments taken over in one step.
    for (const uint32_t i : calls) {
        Slot& s = slots[i];
        if (s.kind == Kind::CallDirect && slots[std::size_t(s.b)].kind == Kind::EnterFunction) s.kind = Kind::CallEnter;
    }
    // The end of a loop: the increment and the branch back, with the head's comparison of the same
    // variable with a constant, as one step. The slot keeps the constant, the orders of the variable
    // against it that go on into the body (bits 0-2: less, equal, greater) and the body's slot; the
    // way out is the head's branch target.
    for (const uint32_t i : loopEnds) {
        Slot& s = slots[i];
        if (s.kind != Kind::IncLocalBra && s.kind != Kind::IncGlobalBra) continue;
        const int32_t target = slots[i + 1].a;
        const Slot& head = slots[std::size_t(target)];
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
        s.next = &slots[std::size_t(target) + 4];
    }
    return p;
}

}  // namespace orvitex::vm
