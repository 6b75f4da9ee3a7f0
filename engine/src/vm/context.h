// The execution context: one script's code image, globals and virtual-machine state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/fixed_stack.h"
#include "orvitex.h"
#include "vm/image_validator.h"

namespace orvitex::dll {
class LibraryCache;
}

namespace orvitex::vm {

// Return-stack capacity: one entry per run marker, return address and saved frame pointer.
inline constexpr int32_t kReturnStackSize = 2048;
// Reason passed to the trace callback.
inline constexpr int32_t kTraceReasonLine = 1;
// !ret operand that leaves eax unconverted.
inline constexpr uint32_t kNoResultConversion = 255;

struct DecodedProgram;

#if defined(ORVITEX_STEP_BUDGET)
// Fuzz builds only: instructions this thread may still carry out; a run that spends them stops with
// kStepBudgetSpent, so hostile code that loops forever still ends. The fuzz harness sets it per input.
inline thread_local int64_t stepBudget = INT64_MAX;
inline constexpr int32_t kStepBudgetSpent = ErrBusy;
#endif

// The return stack: a FixedStack of kReturnStackSize entries, made with the context. Entries are
// 32-bit code addresses, saved frame pointers and 0, the end-of-run marker; since Pop gives 0 on an
// empty stack too, callers test count() first.
class ReturnStack {
public:
    ReturnStack() = default;
    ReturnStack(const ReturnStack&) = delete;
    ReturnStack& operator=(const ReturnStack&) = delete;
    ~ReturnStack() {
        if (m_stack != nullptr) m_stack->fixedStackFree();
    }
    [[nodiscard]] bool make() {
        m_stack = newFixedStack(kReturnStackSize);
        return m_stack != nullptr;
    }

    int32_t count() const { return m_stack->fixedStackCount(); }
    bool push(uint32_t entry) { return m_stack->fixedStackPush(int32_t(entry)) != 0; }
    uint32_t pop() { return uint32_t(m_stack->fixedStackPop()); }
    void clear() { m_stack->fixedStackClear(); }
    // The container itself, for the fast interpreter's inline paths.
    FixedStack& stack() { return *m_stack; }
    // Entry i from the bottom, for inspection.
    uint32_t operator[](int32_t i) const { return uint32_t(m_stack->entries()[i]); }

private:
    FixedStack* m_stack = nullptr;
};

// The return stack's count, read as an int32_t (for inspection: the machine uses ReturnStack::count).
class ReturnCount {
public:
    explicit ReturnCount(const ReturnStack& stack) : m_stack(stack) {}
    ReturnCount(const ReturnCount&) = delete;
    ReturnCount& operator=(const ReturnCount&) = delete;
    operator int32_t() const { return m_stack.count(); }

private:
    const ReturnStack& m_stack;
};

// The value-stack block is followed by kStackGuardRecords records of its allocation that are never part
// of the stack: each holds an empty string, a type every fast path of a local refuses. The fast
// interpreter reaches a local at frame + offset with no bound test, as its frame lies at most one record
// past the block's end and it takes only offsets of whole records below kLocalWindowRecords records:
// such a reach ends in the block or in the guard.
inline constexpr uint32_t kLocalWindowRecords = 128;
inline constexpr uint32_t kStackGuardRecords = kLocalWindowRecords + 1;

// Which interpreter VmRun uses. Production runs Fast; tests run both and compare.
enum class Interpreter : uint8_t { Fast, Reference };

struct Context : ExecutionContext {
    // Compile results, as the compile driver leaves them.
    int32_t compileFlags = 0;
    int32_t errorCode = 0;
    int32_t errorLine = 0;
    std::string errorLineText;  // UTF-8
    std::string errorFile;      // UTF-8

    // The image (an arena block: a compile's code stream or a copy of a loaded one; host-owned never
    // happens: memory blocks are copied in).
    uint8_t* image = nullptr;
    uint32_t imageSize = 0;
    int32_t hostOwned = 0;
    ImageLayout layout;
    bool bound = false;
    int32_t clientSignature = kAnyClient;

    // Run-time tables made by binding.
    uint8_t* codeBase = nullptr;
    uint32_t codeSize = 0;
    const uint8_t* debugTable = nullptr;
    ValueRecord* globals = nullptr;
    uint32_t globalCount = 0;
    std::vector<const char*> stringTable;        // UTF-8 constants inside the image
    std::vector<std::u16string> stringTexts;     // the same constants as UTF-16
    std::vector<const uint8_t*> functionTable;   // exported-function records inside the image

    // Machine state.
    int32_t runDepth = 0;
    int32_t status = 0;
    int32_t currentOpcode = 0;
    const uint8_t* operandAddress = nullptr;
    ValueRecord eax{};
    uint32_t ip = 0;                  // code address of the next instruction
    ValueRecord* valueStack = nullptr;  // var-stack-size records in the arena
    uint32_t varStackSize = 0;
    bool stackUsed = false;           // false: no run wrote to the value stack since it was cleared
    ValueRecord* valueTop = nullptr;
    int32_t valueCount = 0;
    uint32_t frame = 0;               // address of a record in the value stack
    uint32_t idx = 0;
    ReturnStack returnStack;
    ReturnCount returnCount{returnStack};
    uint64_t debugPosition = 0;
    TraceCallback trace = nullptr;

    // Evaluate's temporary code only: the addresses of the other context's records that its patched
    // global operands may reach. Set by the engine after the compile, never from an image.
    std::vector<uint32_t> sharedRecords;

    // Fast interpreter: the pre-decoded form of the code, rebuilt after any change to it.
    DecodedProgram* decoded = nullptr;
    // Fast interpreter: the block of a string a text function's integer result replaced in eax, kept for
    // the next string result within the same run (freed when the run ends).
    char16_t* spareText = nullptr;
    Interpreter interpreter = Interpreter::Fast;

    // Libraries loaded by DLL calls (dll/dll_cache.h): null until the first one; closed at Destroy.
    dll::LibraryCache* dllCache = nullptr;
};

inline Context* asContext(ExecutionContext* c) { return static_cast<Context*>(c); }

// ---- used by the compile driver ----

struct SpareStack;

// Validates a finished image, copies it into the arena and binds it (a failed binding is retried
// before the next run). 0, ErrBadMagic for an invalid block, ErrOutOfMemory.
[[nodiscard]] int32_t installImage(Context& c, const uint8_t* data, std::size_t size);
// The same for an arena block that becomes the image as it is, owned by the context (freed here when
// it is refused).
[[nodiscard]] int32_t adoptImage(Context& c, uint8_t* block, std::size_t size, SpareStack* spare = nullptr);
// Fills the error fields of a failed compile.
void setCompileError(Context& c, int32_t code, int32_t line, std::u16string_view lineText, std::u16string_view file);

// ---- shared by the context's methods and the interpreters ----

// Binds the image when it is not yet bound: code base, globals, value stack, string and function
// tables, debug table. 0 or ErrOutOfMemory (nothing kept then).
int32_t bindImage(Context& c);
// The same, taking the value stack from spare when it has the image's stack size.
int32_t bindImage(Context& c, SpareStack* spare);
// Releases the run state; with releaseCode also the image and its tables.
void resetContext(Context& c, bool releaseCode);

// A cleared value stack kept from a context's image for the next one of the same stack size.
struct SpareStack {
    ValueRecord* block = nullptr;
    uint32_t records = 0;
    SpareStack() = default;
    SpareStack(const SpareStack&) = delete;
    SpareStack& operator=(const SpareStack&) = delete;
    ~SpareStack();
};
// Moves the value stack, cleared, out of c (nothing when c has none or a run is in progress).
void detachStack(Context& c, SpareStack& spare);
// Drops the decoded form of the code (after a load, a reset or a patch).
void invalidateDecoded(Context& c);

// Value-stack primitives shared by the interpreters and Execute / CallFunction.
int32_t pushCopy(Context& c, const ValueRecord& value);  // ErrStackFull, ErrOutOfMemory
void removeTop(Context& c, int32_t n);                    // caller checked n <= count

// True when a whole instruction at a code address lies inside the code. Raw data bytes in the code
// move the instructions after them off the 10-byte grid, so any offset counts.
inline bool isInstructionAddress(const Context& c, uint32_t address) {
    const uint32_t base = uint32_t(reinterpret_cast<uintptr_t>(c.codeBase));
    const uint32_t offset = address - base;
    return c.codeBase != nullptr && address >= base && uint64_t(offset) + kInstructionSize <= c.codeSize;
}

// The run loop: runs from entry (a validated code address) until the end-of-run marker or an error.
// A resumed run continues a stopped one on its own return-stack entries, so it pushes no new marker.
int32_t vmRun(Context& c, uint32_t entry, bool resume = false);
int32_t runReference(Context& c);  // the loop body of the switch interpreter
int32_t runFast(Context& c);       // the loop body of the pre-decoded interpreter

// Carries out one instruction other than !ret at c.ip (already advanced past it) with c's registers;
// returns its status. Both interpreters use it, the fast one for everything it has no fast path for.
int32_t executeInstruction(Context& c, uint16_t opcode, const uint8_t* operand);

// The method table every context points to.
extern const ExecutionContextMethods kContextMethods;

}  // namespace orvitex::vm
