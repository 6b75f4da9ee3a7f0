// A minimal execution context that only serves the live-context count until the real one replaces it:
// it holds no code, so every operation that needs code reports ErrNoCode.
#include <new>

#include "core/arena.h"
#include "core/context_factory.h"
#include "core/registry.h"

namespace orvitex {
namespace {

// The context's block came from arenaAllocate in newExecutionContext, so it goes back to the arena
// here; leaveContext() then drops the live count the export took when it made the context, which
// context_factory.h requires of every Destroy.
std::int32_t stubDestroy(ExecutionContext* context) {
    arenaFree(context);
    leaveContext();
    return 0;
}
// Serves every getter of an error code, line, status, debug flag or record count, so a codeless
// context reports no error and no debug data.
std::int32_t stubZero(ExecutionContext*) { return 0; }
std::int32_t stubReset(ExecutionContext*, std::int32_t) { return 0; }
// Shared by CompileFile and CompileString: with no compiler behind the stub, both report
// ErrNoCode.
std::int32_t stubCompile(ExecutionContext*, const char16_t*, std::int32_t) { return ErrNoCode; }
// Writes only a terminator, so the caller's buffer reads as an empty text; a null buffer is
// accepted and left alone.
std::int32_t stubBuffer(ExecutionContext*, char* buffer) {
    if (buffer) *buffer = 0;
    return 0;
}
// The -1 matches the signature a new context starts with; stubSetSignature stores nothing, so this
// value never changes.
std::int32_t stubSignature(ExecutionContext*) { return -1; }
const void* stubNoAddress(ExecutionContext*) { return nullptr; }
std::int32_t stubFunctionInfo(ExecutionContext*, const char16_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                              const std::uint16_t**) {
    return ErrNoCode;
}
std::int32_t stubPath(ExecutionContext*, const char16_t*) { return ErrNoCode; }
std::int32_t stubLoadMemory(ExecutionContext*, const void*, std::int32_t) { return ErrNoCode; }
std::int32_t stubSetSignature(ExecutionContext*, std::int32_t) { return 0; }
// A null opcode pointer is the one argument the stub rejects; otherwise it reports opcode 0 and
// leaves the second output untouched.
std::int32_t stubCurrentInstruction(ExecutionContext*, std::int32_t* opcode, void*) {
    if (!opcode) return ErrInvalidArgument;
    *opcode = 0;
    return 0;
}
std::int32_t stubExecute(ExecutionContext*, std::int32_t, ValueRecord*, std::int32_t, ValueRecord*) {
    return ErrNoCode;
}
std::int32_t stubCall(ExecutionContext*, const char16_t*, ValueRecord*, std::int32_t, ValueRecord*) {
    return ErrNoCode;
}
std::int32_t stubEvaluate(ExecutionContext*, const char16_t*, std::int32_t) { return ErrNoCode; }
TraceCallback stubGetTrace(ExecutionContext*) { return nullptr; }
std::int32_t stubSetTrace(ExecutionContext*, TraceCallback) { return 0; }
ValueRecord* stubVariable(ExecutionContext*, const char16_t*) { return nullptr; }
const void* stubDebugRecord(ExecutionContext*, std::int32_t) { return nullptr; }

// Value-initialising the table leaves every method not assigned below null.
ExecutionContextMethods makeStubMethods() {
    ExecutionContextMethods m{};  // no instruction methods: the stub runs nothing
    m.Destroy = stubDestroy;
    m.Reset = stubReset;
    m.CompileFile = stubCompile;
    m.CompileString = stubCompile;
    m.GetErrorCode = stubZero;
    m.GetErrorLine = stubZero;
    m.GetErrorSourceLine = stubBuffer;
    m.GetErrorFile = stubBuffer;
    m.GetClientSignature = stubSignature;
    m.GetCode = stubNoAddress;
    m.GetFunctionInfo = stubFunctionInfo;
    m.GetListOfFunctions = stubBuffer;
    m.HasDebugInfo = stubZero;
    m.LoadObjectFile = stubPath;
    m.LoadObjectFromMemory = stubLoadMemory;
    m.SaveObjectFile = stubPath;
    m.SetClientSignature = stubSetSignature;
    m.ClearStatus = stubZero;
    m.GetStatus = stubZero;
    m.GetCurrentInstruction = stubCurrentInstruction;
    m.Execute = stubExecute;
    m.CallFunction = stubCall;
    m.Evaluate = stubEvaluate;
    m.GetTraceCallback = stubGetTrace;
    m.SetTraceCallback = stubSetTrace;
    m.GetGlobalVariable = stubVariable;
    m.GetLocalVariable = stubVariable;
    m.GetNumberOfDebugRecords = stubZero;
    m.GetDebugRecord = stubDebugRecord;
    m.GetDebugPosition = stubZero;
    return m;
}

// Built once, and every stub context points at this one table, so no context owns it or frees it.
const ExecutionContextMethods kStubMethods = makeStubMethods();

}  // namespace

ExecutionContext* newExecutionContext() {
    // arenaAllocate zero-fills, which gives every field the code does not set the zero value
    // context_factory.h promises.
    void* place = arenaAllocate(sizeof(ExecutionContext));
    if (!place) return nullptr;
    auto* context = new (place) ExecutionContext{&kStubMethods, nullptr};
    // The self field can only be filled once the context has its address in the arena.
    context->self = context;
    return context;
}

}  // namespace orvitex
