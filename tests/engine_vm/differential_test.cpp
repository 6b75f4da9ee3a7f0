// The fast interpreter against the reference one on generated programs: every observable must match.
#include <random>
#include <sstream>

#include "core/arena.h"
#include "runtime/standard_functions.h"
#include "vm_test_support.h"

namespace orvitex::vm::testing {
namespace {

// An address held in a record, made relative to the block of its context that it points into.
int64_t relativeAddress(const Context& c, uint32_t a) {
    const auto in = [a](const void* block, std::size_t bytes) {
        const uint32_t lo = toAddress32(block);
        return block != nullptr && a >= lo && a <= lo + bytes;
    };
    if (in(c.globals, c.globalCount * sizeof(ValueRecord))) return (1ll << 40) + (a - toAddress32(c.globals));
    if (in(c.valueStack, c.varStackSize * sizeof(ValueRecord))) return (2ll << 40) + (a - toAddress32(c.valueStack));
    if (in(c.codeBase, c.codeSize)) return (3ll << 40) + (a - toAddress32(c.codeBase));
    return a;
}

// Exact comparison: type, and all 8 value bytes (strings by text; addresses relative to their block).
bool sameRecord(const Context& rc, const ValueRecord& a, const Context& fc, const ValueRecord& b) {
    if (recordType(&a) != recordType(&b)) return false;
    if (recordType(&a) == VtString) return sysStringView(recordString(&a)) == sysStringView(recordString(&b));
    if (std::memcmp(a.value + 4, b.value + 4, 4) != 0) return false;
    return relativeAddress(rc, uint32_t(recordInt(&a))) == relativeAddress(fc, uint32_t(recordInt(&b)));
}

std::string describe(const Context& c) {
    std::ostringstream out;
    out << "status " << c.status << " ip+" << (c.ip - toAddress32(c.codeBase)) << " count " << c.valueCount
        << " returns " << c.returnCount << " idx " << c.idx << " opcode " << c.currentOpcode;
    return out.str();
}

void expectSameState(const Context& r, const Context& f) {
    EXPECT_EQ(r.status, f.status);
    EXPECT_EQ(r.ip - toAddress32(r.codeBase), f.ip - toAddress32(f.codeBase));
    EXPECT_EQ(r.valueCount, f.valueCount);
    EXPECT_EQ(r.valueTop - r.valueStack, f.valueTop - f.valueStack);
    EXPECT_EQ(r.returnCount, f.returnCount);
    // Addresses compare relative to their blocks; 0 stays 0.
    const auto relIdx = [](const Context& c) { return c.idx == 0 ? int64_t(0) : int64_t(c.idx) - toAddress32(c.globals); };
    const auto relFrame = [](const Context& c) { return c.frame == 0 ? int64_t(0) : int64_t(c.frame) - toAddress32(c.valueStack); };
    EXPECT_EQ(relIdx(r), relIdx(f));
    EXPECT_EQ(relFrame(r), relFrame(f));
    EXPECT_EQ(r.currentOpcode, f.currentOpcode);
    EXPECT_EQ(r.operandAddress - r.codeBase, f.operandAddress - f.codeBase);
    EXPECT_EQ(r.debugPosition, f.debugPosition);
    EXPECT_TRUE(sameRecord(r, r.eax, f, f.eax)) << "eax";
    for (uint32_t i = 0; i < r.globalCount; ++i) EXPECT_TRUE(sameRecord(r, r.globals[i], f, f.globals[i])) << "global " << i << ::testing::PrintToString(fromRecord(r.globals[i])) << " vs " << ::testing::PrintToString(fromRecord(f.globals[i]));
    for (uint32_t i = 0; i < r.varStackSize; ++i)
        EXPECT_TRUE(sameRecord(r, r.valueStack[i], f, f.valueStack[i]))
            << "stack record " << i << ": " << ::testing::PrintToString(fromRecord(r.valueStack[i])) << " vs "
            << ::testing::PrintToString(fromRecord(f.valueStack[i]));
    for (int32_t i = 0; i < r.returnCount; ++i) {
        const uint32_t a = r.returnStack[i], b = f.returnStack[i];
        // Entries are 0, code addresses or frame pointers: compare them relative to their blocks.
        const auto rel = [](const Context& c, uint32_t e) -> int64_t {
            if (e == 0) return 0;
            if (e >= toAddress32(c.codeBase) && e < toAddress32(c.codeBase) + c.codeSize) return int64_t(e - toAddress32(c.codeBase)) + (1ll << 40);
            return int64_t(e) - int64_t(toAddress32(c.valueStack));
        };
        EXPECT_EQ(rel(r, a), rel(f, b)) << "return entry " << i;
    }
}

// A run-time function for generated programs: sums the low 32 bits of its arguments; refuses strings.
constexpr uint32_t kSumId = 6001;
int32_t sumHandler(ExecutionContext*, int32_t, int32_t count, ValueRecord* arguments, ValueRecord* result) {
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (recordType(&arguments[i]) == VtString) return ErrInvalidValueType;
        sum += recordInt(&arguments[i]);
    }
    return Orvitex_VarSetInteger(result, sum, 1);
}
ORVITEX_DESCRIPTOR_TYPE(SumDescriptor, 1);
SumDescriptor g_sum{kSumId, sumHandler, VtDouble, -1, {0}};

// Another one that takes strings as a library function given buffers does: a hash of its arguments (texts
// by their units), after which it writes 'z' over every text; with an odd count it then converts its last
// argument to an integer in place. A constant argument must therefore read the same on every call.
constexpr uint32_t kScribbleId = 6002;
int32_t scribbleHandler(ExecutionContext*, int32_t, int32_t count, ValueRecord* arguments, ValueRecord* result) {
    uint32_t hash = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (recordType(&arguments[i]) != VtString) {
            hash = hash * 31 + uint32_t(recordInt(&arguments[i]));
            continue;
        }
        char16_t* text = recordString(&arguments[i]);
        for (int32_t k = 0, n = sysStringLength(text); k < n; ++k) {
            hash = hash * 31 + text[k];
            text[k] = u'z';
        }
    }
    if (count % 2 == 1) Orvitex_VarChangeType(&arguments[count - 1], VtInteger);
    return Orvitex_VarSetInteger(result, int32_t(hash), 1);
}
SumDescriptor g_scribble{kScribbleId, scribbleHandler, VtInteger, -1, {0}};

class Generator {
public:
    explicit Generator(uint32_t seed) : m_rng(seed) {}

    std::vector<uint8_t> program() {
        ImageBuilder b;
        b.varStackSize(64);
        m_int = b.global(VtInteger);
        m_double = b.global(VtDouble);
        m_text = b.global(VtString);
        m_byte = b.global(VtByte);
        m_cur = b.global(VtCurrency);
        m_labels = 0;
        const int chunks = pick(5, 25);
        // Some programs branch over raw data bytes, which puts the rest of their code off the 10-byte grid.
        const int rawAt = pick(0, 3) == 0 ? pick(0, chunks - 1) : -1;
        for (int i = 0; i < chunks; ++i) {
            chunk(b, false);
            if (i == rawAt) rawBytes(b);
        }
        closeLabels(b);
        b.ret(pick(0, 3) == 0 ? VtDouble : 255);
        // The function: f(a integer, b double).
        b.function("f", {VtInteger, VtDouble});
        b.op(Opcode::DeclareLocal, VtInteger).op(Opcode::DeclareLocal, VtString);
        if (pick(0, 2) == 0) {
            // Values stored at the top and just above it (records 4 and 5 of the frame), then a form that
            // pushes over them.
            aboveTop(b, "above").op(Opcode::PopLocal, 50);
            if (pick(0, 1)) aboveTop(b, "top").op(Opcode::PopLocal, 40);
            chunk(b, true, overTheTop());
        }
        const int body = pick(0, 5);
        for (int i = 0; i < body; ++i) chunk(b, true);
        closeLabels(b);
        b.op(Opcode::PushLocalNum, 0).op(Opcode::PushLocalNum, 20).op(Opcode::IntAdd).op(Opcode::PopEax);
        b.functionReturn(pick(0, 1) ? VtInteger : 255);
        return b.build();
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    std::string newLabel() { return "l" + std::to_string(m_next++); }
    // Forward branches only, so every program ends; labels are placed at later chunk boundaries.
    std::string forwardLabel() {
        std::string name = newLabel();
        m_pending.push_back(name);
        return name;
    }
    void placeSomeLabels(ImageBuilder& b) {
        while (!m_pending.empty() && pick(0, 2) == 0) {
            b.label(m_pending.back());
            m_pending.pop_back();
        }
    }
    void closeLabels(ImageBuilder& b) {
        for (const std::string& l : m_pending) b.label(l);
        m_pending.clear();
    }
    int32_t anyGlobal() {
        const int32_t g[] = {m_int, m_double, m_text, m_byte, m_cur};
        return g[pick(0, 4)];
    }
    // numericOnly: for the integer forms, which would read a string's pointer bits.
    void value(ImageBuilder& b, bool numericOnly = false) {
        switch (pick(0, numericOnly ? 6 : 7)) {
            case 0: case 1: case 2: b.pushInt(pick(-3, 9)); break;
            case 3: b.pushReal(pick(-4, 8) * 0.5); break;
            case 4: b.op(Opcode::PushCur, uint64_t(int64_t(pick(-20000, 20000)))); break;
            case 5:
                if (numericOnly) b.pushInt(1);
                else b.pushStr(pick(0, 1) ? "ab" : "");
                break;
            case 6: b.op(Opcode::PushGlobalNum, pick(0, 1) ? m_int : m_byte); break;
            default: b.op(Opcode::PushGlobal, anyGlobal()); break;
        }
    }

    void rawBytes(ImageBuilder& b) {
        const std::string over = newLabel();
        std::vector<uint8_t> data(std::size_t(pick(1, 9)));
        for (uint8_t& x : data) x = uint8_t(pick(0, 255));
        b.branch(Opcode::Bra, over).bytes(data).label(over);
    }

    // forced: the case to emit; otherwise one at random.
    void chunk(ImageBuilder& b, bool inFunction, int forced = -1) {
        if (forced < 0) placeSomeLabels(b);
        static constexpr Opcode kBinary[] = {Opcode::Add, Opcode::Sub, Opcode::Mul, Opcode::Div, Opcode::DivR,
                                             Opcode::IntAdd, Opcode::IntSub, Opcode::IntMul, Opcode::IntDiv, Opcode::IntDivR,
                                             Opcode::Mod, Opcode::Equ, Opcode::Lt, Opcode::Lte, Opcode::Gte, Opcode::Gt,
                                             Opcode::Neq, Opcode::IntEqu, Opcode::IntLt, Opcode::IntLte, Opcode::IntGte,
                                             Opcode::IntGt, Opcode::IntNeq, Opcode::And, Opcode::Or, Opcode::Xor, Opcode::Con};
        static constexpr Opcode kUnary[] = {Opcode::Neg, Opcode::Dup, Opcode::PopEax, Opcode::PushEax, Opcode::Pop};
        switch (forced >= 0 ? forced : pick(0, 29)) {
            case 0: case 1: value(b); break;
            case 2: {
                const Opcode op = kBinary[pick(0, int(std::size(kBinary)) - 1)];
                const bool integerForm = uint16_t(op) >= 95 && uint16_t(op) <= 121 && (uint16_t(op) <= 99 || uint16_t(op) >= 116);
                value(b, integerForm);
                value(b, integerForm);
                b.op(op);
                break;
            }
            case 3: b.op(kUnary[pick(0, int(std::size(kUnary)) - 1)], 1); break;
            case 4: value(b); b.op(Opcode::PopGlobal, anyGlobal()); break;
            case 5: b.op(Opcode::IncGlobal, makeIncVarOperand(anyGlobal(), pick(-2, 2))); break;
            case 6: b.op(Opcode::PushGlobalNum, m_int).pushInt(pick(0, 6)).op(pick(0, 1) ? Opcode::IntLt : Opcode::IntGte)
                        .branch(pick(0, 1) ? Opcode::Bze : Opcode::Bnz, forwardLabel());
                    break;
            case 7: b.op(Opcode::IncGlobal, makeIncVarOperand(m_int, 1)).branch(Opcode::Bra, forwardLabel()); break;
            case 8: value(b); b.branch(pick(0, 1) ? Opcode::Bze : Opcode::Bnz, forwardLabel()); break;
            case 9: b.pushInt(pick(-2, 5)); value(b); b.call("f"); if (pick(0, 1)) b.op(Opcode::PushEax); break;
            case 10: value(b); b.op(Opcode::CType, uint64_t(pick(0, 10))); break;
            case 11: value(b); b.op(pick(0, 1) ? Opcode::Inc : Opcode::Dec, uint64_t(int64_t(pick(-3, 3)))); break;
            case 17: b.pushInt(pick(0, 6)).op(Opcode::PushGlobalNum, pick(0, 1) ? m_int : m_byte).op(Opcode::IntLt)
                         .branch(pick(0, 1) ? Opcode::Bnz : Opcode::Bze, forwardLabel());
                     break;
            case 12: b.op(Opcode::PushGlobalAddr, pick(0, 1) ? m_int : m_double).op(Opcode::PopIdx);  // no string pointers
                     b.op(pick(0, 1) ? Opcode::PushIdxInteger : Opcode::PushIdxVar);
                     break;
            case 13: countedLoop(b, false); break;
            case 14:
                if (inFunction) {
                    b.op(pick(0, 1) ? Opcode::PushLocalNum : Opcode::PushLocal, uint64_t(pick(0, 2) * 10));
                    if (pick(0, 2) == 0) b.op(Opcode::PopEax);
                    else if (pick(0, 1) == 0) b.op(Opcode::Inc, uint64_t(int64_t(pick(-2, 2))));
                    if (pick(0, 1)) b.pushInt(3).op(Opcode::PushLocalNum, 0).op(Opcode::IntGte);
                    if (pick(0, 1)) b.op(Opcode::PopLocal, uint64_t(pick(0, 2) * 10));
                    if (pick(0, 1)) b.op(Opcode::IncLocal, makeIncVarOperand(pick(0, 2) * 10, 1));
                } else {
                    for (int k = pick(1, 3); k > 0; --k) b.op(Opcode::DeclareLocal, uint64_t(pick(0, 10)));
                }
                break;
            case 15: {
                const int count = pick(0, 2);
                const bool scribble = pick(0, 1) != 0;
                for (int k = 0; k < count; ++k) {
                    if (scribble && k == count - 1 && pick(0, 1)) b.pushStr(pick(0, 3) ? "abc" : "");
                    else value(b, pick(0, 3) != 0);
                }
                b.op(Opcode::CallRt,
                     makeCallRtOperand(scribble ? kScribbleId : kSumId, pick(0, 4) == 0 ? count + 1 : count));
                break;
            }
            case 18: {  // a loop or If head: two pushes, an integer comparison, a branch
                static constexpr Opcode kIntCompare[] = {Opcode::IntEqu, Opcode::IntLt, Opcode::IntLte,
                                                         Opcode::IntGte, Opcode::IntGt, Opcode::IntNeq};
                const int form = pick(0, inFunction ? 3 : 1);
                if (form == 0) b.op(Opcode::PushGlobalNum, m_int).op(Opcode::PushGlobalNum, pick(0, 1) ? m_byte : m_double);
                else if (form == 1) b.pushInt(pick(-1, 4)).op(Opcode::PushGlobalNum, m_byte);
                else if (form == 2) b.op(Opcode::PushLocalNum, localSlot()).op(Opcode::PushLocalNum, localSlot());
                else if (pick(0, 1)) b.pushInt(pick(-1, 4)).op(Opcode::PushLocalNum, localSlot());
                else b.op(Opcode::PushLocalNum, localSlot()).pushInt(pick(-1, 4));
                b.op(kIntCompare[pick(0, 5)]).branch(pick(0, 1) ? Opcode::Bze : Opcode::Bnz, forwardLabel());
                break;
            }
            case 19: {  // an integer operation stored into a variable or eax, now and then on eax's value
                static constexpr Opcode kIntOp[] = {Opcode::IntAdd, Opcode::IntSub, Opcode::IntMul};
                value(b, true);  // (a string's pointer bits would differ between the two contexts)
                if (pick(0, 2) == 0) {
                    value(b, true);
                    b.op(Opcode::PopEax).op(Opcode::PushEax);
                } else {
                    value(b, true);
                }
                b.op(kIntOp[pick(0, 2)]);
                switch (pick(0, 3)) {
                    case 0: b.op(Opcode::PopEax); break;
                    case 1:
                        if (inFunction) {
                            b.op(Opcode::PopLocal, localSlot());
                            break;
                        }
                        [[fallthrough]];
                    default: b.op(Opcode::PopGlobal, anyGlobal()); break;
                }
                break;
            }
            case 20:  // eax stored into a variable
                b.op(Opcode::PushEax);
                if (inFunction && pick(0, 1)) b.op(Opcode::PopLocal, localSlot());
                else b.op(Opcode::PopGlobal, anyGlobal());
                break;
            case 21: {  // a text appended to a string variable, or a near miss of that form
                const bool local = inFunction && pick(0, 1);
                const Opcode push = local ? Opcode::PushLocal : Opcode::PushGlobal;
                const Opcode pop = local ? Opcode::PopLocal : Opcode::PopGlobal;
                const int32_t target = local ? 30 : (pick(0, 4) ? m_text : anyGlobal());
                b.op(push, uint64_t(target));
                switch (pick(0, 4)) {
                    case 0: b.pushStr(pick(0, 3) ? "xy" : ""); break;
                    case 1: b.op(Opcode::PushGlobal, m_text); break;
                    case 2: b.op(Opcode::PushGlobal, anyGlobal()); break;
                    case 3: b.op(inFunction ? Opcode::PushLocal : Opcode::PushGlobal, inFunction ? 30 : m_text); break;
                    default: b.op(push, uint64_t(target)); break;
                }
                b.op(Opcode::Con).op(pop, uint64_t(pick(0, 5) ? target : (local ? localSlot() : anyGlobal())));
                break;
            }
            case 22:
                if (inFunction && pick(0, 1)) {
                    countedLoop(b, true);
                } else {  // a text built in a loop
                    const std::string top = newLabel(), end = newLabel();
                    b.pushInt(0).op(Opcode::PopGlobal, m_int).label(top);
                    b.op(Opcode::PushGlobalNum, m_int).pushInt(pick(0, 40)).op(Opcode::IntLt).branch(Opcode::Bze, end);
                    b.op(Opcode::PushGlobal, m_text).pushStr("ab").op(Opcode::Con).op(Opcode::PopGlobal, m_text);
                    b.op(Opcode::IncGlobal, makeIncVarOperand(m_int, 1)).branch(Opcode::Bra, top).label(end);
                }
                break;
            case 23:
                if (!inFunction) {  // values stored just above the top, then a form that pushes over them
                    b.op(Opcode::SetFrame);
                    aboveTop(b, "above").op(Opcode::PopLocal, 10);
                    if (pick(0, 1)) aboveTop(b, "top").op(Opcode::PopLocal, 0);
                    chunk(b, false, overTheTop());
                    if (pick(0, 2) == 0) b.ret();  // the run may end here, so nothing later clears those records
                }
                break;
            case 24: {  // a Case: the Select value tested against a constant, then maybe dropped
                textValue(b, inFunction);
                b.op(Opcode::Dup).pushStr(someText()).op(kTextCompare[pick(0, 5)]);
                b.branch(pick(0, 1) ? Opcode::Bze : Opcode::Bnz, forwardLabel());
                if (pick(0, 1)) b.op(Opcode::Pop, 1);
                break;
            }
            case 25: {  // a variable or eax compared with a constant, and a branch or a near miss of one
                switch (pick(0, 3)) {
                    case 0: b.op(pick(0, 1) ? Opcode::PushGlobal : Opcode::PushGlobalNum, pick(0, 2) ? m_text : anyGlobal()); break;
                    case 1:
                        if (inFunction) b.op(pick(0, 1) ? Opcode::PushLocal : Opcode::PushLocalNum, pick(0, 2) ? 30 : localSlot());
                        else b.op(Opcode::PushEax);
                        break;
                    default: b.op(Opcode::PushEax); break;
                }
                b.pushStr(someText()).op(kTextCompare[pick(0, 5)]);
                if (pick(0, 4)) b.branch(pick(0, 1) ? Opcode::Bze : Opcode::Bnz, forwardLabel());
                break;
            }
            case 26: {  // a standard function's arguments pushed, then the call (some with a wrong count or kind)
                static constexpr uint32_t kStandard[] = {runtime::IdMid, runtime::IdLen, runtime::IdLcase,
                                                         runtime::IdLeft, runtime::IdTrim, runtime::IdRight,
                                                         runtime::IdUcase, runtime::IdAsc, runtime::IdVal,
                                                         runtime::IdChr};
                static constexpr int kTakes[] = {3, 1, 1, 2, 1, 2, 1, 1, 1, 1};
                const int f = pick(0, int(std::size(kStandard)) - 1);
                const int takes = pick(0, 6) ? kTakes[f] : pick(0, 3);
                for (int k = 0; k < takes; ++k) {
                    if (k == 0 && pick(0, 5)) textValue(b, inFunction);
                    else if (pick(0, 4) == 0) b.pushInt(pick(-1, 4)).pushInt(pick(0, 2)).op(Opcode::IntSub);  // made on the stack
                    else if (pick(0, 3)) b.pushInt(pick(-1, 4));
                    else value(b);
                }
                b.op(Opcode::CallRt, makeCallRtOperand(kStandard[f], pick(0, 5) ? 0 : takes));
                if (pick(0, 1)) b.op(Opcode::PushEax);
                break;
            }
            case 27: {  // texts stored, moved to and from eax, and dropped
                textValue(b, inFunction);
                switch (pick(0, 3)) {
                    case 0: b.op(Opcode::PopGlobal, pick(0, 2) ? m_text : anyGlobal()); break;
                    case 1:
                        if (inFunction) b.op(Opcode::PopLocal, pick(0, 2) ? 30 : localSlot());
                        else b.op(Opcode::PopEax);
                        break;
                    case 2: b.op(Opcode::PopEax).op(Opcode::PushEax).op(Opcode::PushEax).op(Opcode::Pop, uint64_t(pick(0, 3))); break;
                    default: textValue(b, inFunction); b.op(Opcode::Pop, uint64_t(pick(1, 3))); break;
                }
                break;
            }
            case 28: selectChain(b, inFunction); break;
            default: b.op(Opcode::Nop, makeDebugPosition(uint32_t(pick(1, 50)), 0, 1)); break;
        }
    }

    // A counted loop on the integer global (now and then the byte one) or on local 20 of f, made so it
    // ends: a start, a step of -1, 1 or 2 and a number of passes; the head compares the variable with the
    // bound in either order, by any comparison that ends the loop there, and leaves by !bze or !bnz.
    void countedLoop(ImageBuilder& b, bool local) {
        const int32_t variable = local ? 20 : (pick(0, 3) ? m_int : m_byte);
        const Opcode push = local ? Opcode::PushLocalNum : Opcode::PushGlobalNum;
        const Opcode pop = local ? Opcode::PopLocal : Opcode::PopGlobal;
        const int step = pick(0, 2) == 0 ? -1 : pick(1, 2);
        const int start = pick(0, 4);
        const int passes = pick(0, 3);
        const int end = start + step * passes;
        // Go on while variable OP bound.
        Opcode go = Opcode::IntNeq;
        int bound = end;
        switch (pick(0, 2)) {
            case 0: break;
            case 1: go = step > 0 ? Opcode::IntLt : Opcode::IntGt; break;
            default:
                go = step > 0 ? Opcode::IntLte : Opcode::IntGte;
                bound = step > 0 ? end - 1 : end + 1;
                break;
        }
        const bool boundFirst = pick(0, 1) != 0;  // bound OP' variable
        const auto swapped = [](Opcode op) {
            switch (op) {
                case Opcode::IntLt: return Opcode::IntGt;
                case Opcode::IntGt: return Opcode::IntLt;
                case Opcode::IntLte: return Opcode::IntGte;
                case Opcode::IntGte: return Opcode::IntLte;
                default: return op;
            }
        };
        const auto negated = [](Opcode op) {
            switch (op) {
                case Opcode::IntLt: return Opcode::IntGte;
                case Opcode::IntGte: return Opcode::IntLt;
                case Opcode::IntGt: return Opcode::IntLte;
                case Opcode::IntLte: return Opcode::IntGt;
                case Opcode::IntNeq: return Opcode::IntEqu;
                default: return Opcode::IntNeq;
            }
        };
        const bool leaveOnTrue = pick(0, 1) != 0;  // !bnz out on the negated test, else !bze on the test
        Opcode op = boundFirst ? swapped(go) : go;
        if (leaveOnTrue) op = negated(op);
        const std::string top = newLabel(), out = newLabel();
        b.pushInt(start).op(pop, uint64_t(variable)).label(top);
        if (boundFirst) b.pushInt(bound).op(push, uint64_t(variable));
        else b.op(push, uint64_t(variable)).pushInt(bound);
        b.op(op).branch(leaveOnTrue ? Opcode::Bnz : Opcode::Bze, out);
        value(b);
        b.op(Opcode::Pop, 1);
        b.op(local ? Opcode::IncLocal : Opcode::IncGlobal, makeIncVarOperand(variable, step));
        b.branch(Opcode::Bra, top).label(out);
    }

    // A string Select: the value pushed (a variable, eax, now and then a number), then Cases that test it
    // for equality with constants, each body ending with a branch to the end; some chains have a test of
    // another order or a !bnz among them, and end with !pop 1, another count, or none.
    void selectChain(ImageBuilder& b, bool inFunction) {
        switch (pick(0, 4)) {
            case 0: case 1: b.op(pick(0, 1) ? Opcode::PushGlobal : Opcode::PushGlobalNum, pick(0, 3) ? m_text : anyGlobal()); break;
            case 2: b.op(Opcode::PushEax); break;
            default:
                if (inFunction) b.op(Opcode::PushLocal, pick(0, 3) ? 30 : localSlot());
                else b.op(Opcode::PushGlobal, m_text);
                break;
        }
        const std::string end = newLabel();
        const int cases = pick(1, 4);
        std::string next = newLabel();
        for (int k = 0; k < cases; ++k) {
            const bool usual = pick(0, 7) != 0;
            b.op(Opcode::Dup).pushStr(someText()).op(usual ? Opcode::Equ : kTextCompare[pick(0, 5)]);
            b.branch(usual || pick(0, 1) ? Opcode::Bze : Opcode::Bnz, next);
            if (pick(0, 1)) chunk(b, inFunction);
            b.branch(Opcode::Bra, end);
            b.label(next);
            next = newLabel();
        }
        b.label(next);
        switch (pick(0, 5)) {
            case 0: break;
            case 1: b.op(Opcode::Pop, uint64_t(pick(0, 2) * 2)); break;
            default: b.op(Opcode::Pop, 1); break;
        }
        b.label(end);
    }

    // A value to store above the top: mostly a string, which a push there must release, now and then a
    // number, which the records a form uses above the top must not keep.
    ImageBuilder& aboveTop(ImageBuilder& b, const char* text) {
        return pick(0, 2) ? b.pushStr(text) : b.pushInt(pick(1, 9));
    }
    // The forms that use records above the top: heads, stores, appends, loops, Case tests, text
    // comparisons, standard calls, text moves and Select chains.
    int overTheTop() {
        static constexpr int kForms[] = {18, 19, 20, 21, 22, 24, 25, 26, 27, 28};
        return kForms[pick(0, int(std::size(kForms)) - 1)];
    }

    static constexpr Opcode kTextCompare[] = {Opcode::Equ, Opcode::Neq, Opcode::Lt, Opcode::Lte, Opcode::Gte, Opcode::Gt};
    // Texts that are equal, prefixes of each other, of other lengths or empty.
    std::string someText() {
        static const char* const kTexts[] = {"", "ab", "abc", "abd", "a", "b", "zz", "abcd", "abcdef", "abcdeg", "abab"};
        return kTexts[pick(0, int(std::size(kTexts)) - 1)];
    }
    // A string value (a constant, the text variable, eax, a local) or now and then a number in its place.
    void textValue(ImageBuilder& b, bool inFunction) {
        switch (pick(0, 5)) {
            case 0: case 1: b.pushStr(someText()); break;
            case 2: b.op(Opcode::PushGlobal, m_text); break;
            case 3: b.op(Opcode::PushEax); break;
            case 4:
                if (inFunction) b.op(Opcode::PushLocal, 30);
                else b.pushStr("abc");
                break;
            default: value(b); break;
        }
    }

    // A local of f: its integer and double parameters, its integer and its string local.
    int32_t localSlot() { return pick(0, 3) * 10; }

    std::mt19937 m_rng;
    int32_t m_int = 0, m_double = 0, m_text = 0, m_byte = 0, m_cur = 0;
    int m_labels = 0;
    int m_next = 0;
    std::vector<std::string> m_pending;
};

class Differential : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_EQ(Orvitex_AddRunTimeFunction(u"DiffSum", reinterpret_cast<const RuntimeFunctionDescriptor*>(&g_sum)), 0);
        ASSERT_EQ(Orvitex_AddRunTimeFunction(u"DiffScribble", reinterpret_cast<const RuntimeFunctionDescriptor*>(&g_scribble)), 0);
        ASSERT_EQ(Orvitex_AddStandardRuntime(1), 0);  // the functions that read lent strings
    }
};

TEST_F(Differential, GeneratedProgramsLeaveIdenticalState) {
    int failures = 0;
    for (uint32_t seed = 1; seed <= 3000 && failures < 5; ++seed) {
        const std::vector<uint8_t> image = Generator(seed).program();
        const int64_t blocks = arenaLiveBlocks();
        {
            ContextHandle ref(Interpreter::Reference), fast(Interpreter::Fast);
            ASSERT_EQ(ref.load(image), 0);
            ASSERT_EQ(fast.load(image), 0);
            // Twice: the second run reuses the decoded program and starts from the state the first left.
            for (int round = 0; round < 2; ++round) {
                ref.m().ClearStatus(ref.raw());
                fast.m().ClearStatus(fast.raw());
                const int32_t rr = ref.run(), fr = fast.run();
                SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + ": " + describe(*ref));
                EXPECT_EQ(rr, fr);
                expectSameState(*ref, *fast);
                if (::testing::Test::HasFailure()) ++failures;
                if (failures) break;
            }
        }
        // Neither interpreter loses a string (a push over one left above the top releases it).
        EXPECT_EQ(arenaLiveBlocks(), blocks) << "seed " << seed;
        if (::testing::Test::HasFailure() && !failures) ++failures;
    }
}

}  // namespace
}  // namespace orvitex::vm::testing
