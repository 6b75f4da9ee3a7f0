// The context's method table: creation, destruction, the host methods and the instruction methods.
#include <new>

#include "core/arena.h"
#include "core/context_factory.h"
#include "core/engine_string.h"
#include "core/export_guard.h"
#include "core/registry.h"
#include "core/value.h"
#include "dll/dll_cache.h"
#include "vm/context_ops.h"
#include "vm/instructions.h"
#include "vm/opcodes.h"
#include "vm/context_factory.h"

namespace orvitex::vm {
namespace {

// Every method reaches the Context through asContext.
Context& self(ExecutionContext* c) { return *asContext(c); }

int32_t twoCall(const std::string& text, char* buffer) { return writeTwoCallBuffer(text, buffer); }

// ---- host methods ----

int32_t mDestroy(ExecutionContext* c) { return guardedCall([&] { return destroyContext(self(c)); }); }
// This call is not wrapped in guardedCall.
int32_t mReset(ExecutionContext* c, int32_t releaseCode) {
    resetContext(self(c), releaseCode != 0);
    return 0;
}
// Methods that load, compile, run or look things up go through guardedCall or guardedValue; the
// plain getters read fields directly.
int32_t mCompileFile(ExecutionContext* c, const char16_t* path, int32_t flags) {
    return guardedCall([&] { return compileFile(self(c), path, flags); });
}
int32_t mCompileString(ExecutionContext* c, const char16_t* source, int32_t flags) {
    return guardedCall([&] { return compileString(self(c), source, flags); });
}
int32_t mGetErrorCode(ExecutionContext* c) { return self(c).errorCode; }
int32_t mGetErrorLine(ExecutionContext* c) { return self(c).errorLine; }
// Error texts are kept as UTF-8, which setCompileError converts to, and are handed out through
// writeTwoCallBuffer.
int32_t mGetErrorSourceLine(ExecutionContext* c, char* buffer) { return twoCall(self(c).errorLineText, buffer); }
int32_t mGetErrorFile(ExecutionContext* c, char* buffer) { return twoCall(self(c).errorFile, buffer); }
int32_t mGetClientSignature(ExecutionContext* c) { return self(c).clientSignature; }
// The pointer goes past the header into the image and is null when there is no image or the code
// size is zero. It is valid only until the image is replaced or reset with code release.
const void* mGetCode(ExecutionContext* c) {
    Context& x = self(c);
    if (x.image == nullptr || x.layout.header.codeSize == 0) return nullptr;
    return x.image + kImageHeaderSize;
}
int32_t mGetFunctionInfo(ExecutionContext* c, const char16_t* name, int32_t* address, int32_t* resultType,
                         int32_t* argumentCount, const PackedTypeCode** argumentTypes) {
    return guardedCall([&] { return getFunctionInfo(self(c), name, address, resultType, argumentCount, argumentTypes); });
}
int32_t mGetListOfFunctions(ExecutionContext* c, char* buffer) {
    return guardedValue<int32_t>(0, [&] { return twoCall(functionList(self(c)), buffer); });
}
int32_t mHasDebugInfo(ExecutionContext* c) {
    Context& x = self(c);
    return x.image == nullptr ? 0 : int32_t(x.layout.header.debugFlag);
}
int32_t mLoadObjectFile(ExecutionContext* c, const char16_t* path) {
    return guardedCall([&] { return loadObjectFile(self(c), path); });
}
int32_t mLoadObjectFromMemory(ExecutionContext* c, const void* image, int32_t size) {
    return guardedCall([&] { return loadObjectFromMemory(self(c), image, size); });
}
int32_t mSaveObjectFile(ExecutionContext* c, const char16_t* path) {
    return guardedCall([&] { return saveObjectFile(self(c), path); });
}
// With an image loaded, the header bytes and the parsed layout are patched as well, so a save
// writes the new signature. Without an image only the field changes, and the next load overwrites
// it with that image's own signature.
int32_t mSetClientSignature(ExecutionContext* c, int32_t signature) {
    Context& x = self(c);
    x.clientSignature = signature;
    if (x.image != nullptr) {
        storeU32(x.image + kHeaderClientSignature, uint32_t(signature));
        x.layout.header.clientSignature = signature;
    }
    return 0;
}
// execute and callFunction refuse to start while status is nonzero and return it, so after a
// failed run the host must clear it before running again.
int32_t mClearStatus(ExecutionContext* c) {
    self(c).status = 0;
    return 0;
}
int32_t mGetStatus(ExecutionContext* c) { return self(c).status; }
// opcode is required. The 8 operand bytes are copied only when the current instruction recorded an
// operand address; otherwise the buffer is left untouched.
int32_t mGetCurrentInstruction(ExecutionContext* c, int32_t* opcode, void* operand) {
    if (opcode == nullptr) return ErrInvalidArgument;
    Context& x = self(c);
    *opcode = x.currentOpcode;
    if (operand != nullptr && x.operandAddress != nullptr) std::memcpy(operand, x.operandAddress, 8);
    return 0;
}
int32_t mExecute(ExecutionContext* c, int32_t entry, ValueRecord* arguments, int32_t count, ValueRecord* result) {
    return guardedCall([&] { return execute(self(c), entry, arguments, count, result); });
}
int32_t mCallFunction(ExecutionContext* c, const char16_t* name, ValueRecord* arguments, int32_t count,
                      ValueRecord* result) {
    return guardedCall([&] { return callFunction(self(c), name, arguments, count, result); });
}
int32_t mEvaluate(ExecutionContext* c, const char16_t* source, int32_t shareVariables) {
    return guardedCall([&] { return evaluate(self(c), source, shareVariables); });
}
TraceCallback mGetTraceCallback(ExecutionContext* c) { return self(c).trace; }
int32_t mSetTraceCallback(ExecutionContext* c, TraceCallback callback) {
    Context& x = self(c);
    // The trace callback cannot change while a run is in progress.
    if (x.runDepth != 0) return ErrBusy;
    x.trace = callback;
    return 0;
}
ValueRecord* mGetGlobalVariable(ExecutionContext* c, const char16_t* name) {
    return guardedValue<ValueRecord*>(nullptr, [&] { return globalVariable(self(c), name); });
}
ValueRecord* mGetLocalVariable(ExecutionContext* c, const char16_t* name) {
    return guardedValue<ValueRecord*>(nullptr, [&] { return localVariable(self(c), name); });
}
int32_t mGetNumberOfDebugRecords(ExecutionContext* c) {
    Context& x = self(c);
    return x.image == nullptr ? 0 : int32_t(x.layout.header.debugRecordCount);
}
const void* mGetDebugRecord(ExecutionContext* c, int32_t index) { return debugRecord(self(c), index); }
int32_t mGetDebugPosition(ExecutionContext* c) { return int32_t(debugLine(self(c).debugPosition)); }

// ---- instruction methods: argument is the record's address, or the operand bytes ----

ValueRecord* recordArg(uint64_t argument) { return fromAddress32<ValueRecord>(uint32_t(argument)); }

// Runs the opcode through the shared instruction code with argument as its operand; the current opcode
// picks the variant when it belongs to the same method.
int32_t viaOpcode(ExecutionContext* c, uint16_t first, uint16_t last, uint64_t argument) {
    Context& x = self(c);
    // For iCompare (110–115), a current opcode of 113 runs as 113, while a current opcode of 90 or
    // an unknown one runs as 110, the range's first.
    const uint16_t opcode =
        (x.currentOpcode >= first && x.currentOpcode <= last && isKnownOpcode(uint16_t(x.currentOpcode)))
            ? uint16_t(x.currentOpcode) : first;
    uint8_t operand[8];
    // The argument becomes an 8-byte operand, so executeInstruction reads it the same way it reads
    // operand bytes from code.
    storeU64(operand, argument);
    return executeInstruction(x, opcode, operand);
}

// Defines a method that forwards to viaOpcode with a fixed opcode range.
#define ORVITEX_VIA(name, first, last) \
    int32_t name(ExecutionContext* c, uint64_t a) { return viaOpcode(c, first, last, a); }

int32_t iCopyIdxToVar(ExecutionContext* c, uint64_t a) {
    ValueRecord* r = recordArg(a);
    // A string record is not overwritten; otherwise idx is stored as an integer.
    if (recordType(r) == VtString) return ErrTypeMismatch;
    setRecordInt(r, int32_t(self(c).idx));
    return 0;
}
int32_t iCopyVarToIdx(ExecutionContext* c, uint64_t a) {
    // There is no type check: whatever recordInt yields becomes idx.
    self(c).idx = uint32_t(recordInt(recordArg(a)));
    return 0;
}
// Address in the low 32 bits, the amount in the high 32 bits.
int32_t iIncVar(ExecutionContext*, uint64_t a) { return addToLow32(recordArg(a), int32_t(uint32_t(a >> 32))); }
int32_t iPopVar(ExecutionContext* c, uint64_t a) {
    Context& x = self(c);
    // The underflow check comes before storeTop, so an empty stack leaves the variable unchanged.
    return x.valueCount < 1 ? ErrStackUnderflow : storeTop(x, recordArg(a));
}
int32_t iPopRefVar(ExecutionContext* c, uint64_t a) {
    Context& x = self(c);
    ValueRecord* v = recordArg(a);
    if (x.valueCount < 1) return ErrStackUnderflow;
    // The variable must hold a nonzero integer, read as a 32-bit address, and a whole record at
    // that address must lie inside the arena. Otherwise the result is ErrNullIndex.
    if (!isIntegerKind(recordType(v)) || recordInt(v) == 0) return ErrNullIndex;
    ValueRecord* ref = fromAddress32<ValueRecord>(uint32_t(recordInt(v)));
    return inArena(ref, sizeof(ValueRecord)) ? storeTop(x, ref) : ErrNullIndex;
}
int32_t iPushStringPointer(ExecutionContext* c, uint64_t a) {
    // The record is built with the string pointer and the VtString type, then pushed with pushRaw
    // rather than pushValueCopy.
    ValueRecord r{};
    setRecordString(&r, fromAddress32<char16_t>(uint32_t(a)));
    setRecordType(&r, VtString);
    return pushRaw(self(c), r);
}
int32_t iPushNumericVar(ExecutionContext* c, uint64_t a) { return pushValueCopy(self(c), recordArg(a)); }
int32_t iPushValue(ExecutionContext* c, uint64_t a) { return pushValueCopy(self(c), recordArg(a)); }
int32_t iPushRefVar(ExecutionContext* c, uint64_t a) {
    ValueRecord* v = recordArg(a);
    // A non-integer variable gives ErrJumpTarget; a null or out-of-arena target gives
    // ErrNullIndex.
    if (!isIntegerKind(recordType(v))) return ErrJumpTarget;
    ValueRecord* ref = fromAddress32<ValueRecord>(uint32_t(recordInt(v)));
    if (ref == nullptr || !inArena(ref, sizeof(ValueRecord))) return ErrNullIndex;
    return pushValueCopy(self(c), ref);
}
// The low 32 bits, read as a signed amount, move the top.
int32_t iStackUp(ExecutionContext* c, uint64_t a) { return moveTop(self(c), int32_t(uint32_t(a))); }
int32_t iPushInteger(ExecutionContext* c, uint64_t a) { return pushRaw(self(c), makeInteger(int32_t(uint32_t(a)))); }

// iArithmetic, iCompare, iBranchIf and iLogic cover several opcodes, chosen by the current opcode;
// the other macros each fix one opcode.
ORVITEX_VIA(iArithmetic, 90, 94)
ORVITEX_VIA(iBranch, 150, 150)
ORVITEX_VIA(iCall, 153, 153)
ORVITEX_VIA(iCallRuntime, 154, 154)
ORVITEX_VIA(iCompare, 110, 115)
ORVITEX_VIA(iConcat, 140, 140)
ORVITEX_VIA(iBranchIf, 151, 152)
ORVITEX_VIA(iChangeType, 170, 170)
ORVITEX_VIA(iDec, 102, 102)
ORVITEX_VIA(iFrameDown, 75, 75)
ORVITEX_VIA(iStackDown, 76, 76)
ORVITEX_VIA(iDecIdx, 74, 74)
ORVITEX_VIA(iDropLocals, 77, 77)
ORVITEX_VIA(iSetFrame, 78, 78)
ORVITEX_VIA(iLoadIdxIndirect, 79, 79)
ORVITEX_VIA(iInc, 103, 103)
ORVITEX_VIA(iFrameUp, 81, 81)
ORVITEX_VIA(iIncIdx, 80, 80)
ORVITEX_VIA(iIntAdd, 95, 95)
ORVITEX_VIA(iIntDiv, 98, 98)
ORVITEX_VIA(iIntDivR, 99, 99)
ORVITEX_VIA(iIntEqu, 116, 116)
ORVITEX_VIA(iIntGt, 120, 120)
ORVITEX_VIA(iIntGte, 119, 119)
ORVITEX_VIA(iIntLt, 117, 117)
ORVITEX_VIA(iIntLte, 118, 118)
ORVITEX_VIA(iIntMul, 97, 97)
ORVITEX_VIA(iIntNeq, 121, 121)
ORVITEX_VIA(iIntSub, 96, 96)
ORVITEX_VIA(iJump, 155, 155)
ORVITEX_VIA(iDeclareParam, 10, 10)
ORVITEX_VIA(iDeclareLocal, 11, 11)
ORVITEX_VIA(iLogic, 130, 132)
ORVITEX_VIA(iMod, 100, 100)
ORVITEX_VIA(iNeg, 101, 101)
ORVITEX_VIA(iNop, 0, 0)
ORVITEX_VIA(iPop, 50, 50)
ORVITEX_VIA(iPopEax, 51, 51)
ORVITEX_VIA(iLeaveFrame, 52, 52)
ORVITEX_VIA(iPopIdx, 53, 53)
ORVITEX_VIA(iPopIdxByte, 54, 54)
ORVITEX_VIA(iPopIdxWord, 55, 55)
ORVITEX_VIA(iPopIdxCharacter, 56, 56)
ORVITEX_VIA(iPopIdxLong, 57, 57)
ORVITEX_VIA(iPopIdxInteger, 58, 58)
ORVITEX_VIA(iPopIdxFloat, 59, 59)
ORVITEX_VIA(iPopIdxDouble, 60, 60)
ORVITEX_VIA(iPopIdxCurrency, 61, 61)
ORVITEX_VIA(iPopIdxString, 62, 62)
ORVITEX_VIA(iPushCurrency, 32, 32)
ORVITEX_VIA(iEnterFrame, 35, 35)
ORVITEX_VIA(iPushIdxByte, 22, 22)
ORVITEX_VIA(iPushIdxWord, 23, 23)
ORVITEX_VIA(iPushIdxCharacter, 24, 24)
ORVITEX_VIA(iPushIdxLong, 25, 25)
ORVITEX_VIA(iPushIdxInteger, 26, 26)
ORVITEX_VIA(iPushIdxFloat, 27, 27)
ORVITEX_VIA(iPushIdxDouble, 28, 28)
ORVITEX_VIA(iPushIdxCurrency, 29, 29)
ORVITEX_VIA(iPushIdxString, 30, 30)
ORVITEX_VIA(iPushReal, 38, 38)
ORVITEX_VIA(iPushString, 39, 39)
#undef ORVITEX_VIA

}  // namespace

// Aggregate initialisation is by position, so this order must follow the field order of
// ExecutionContextMethods exactly. iStackUp and iPushInteger are defined directly rather than
// through the macro.
const ExecutionContextMethods kContextMethods = {
    mDestroy, mReset, mCompileFile, mCompileString, mGetErrorCode, mGetErrorLine, mGetErrorSourceLine,
    mGetErrorFile, mGetClientSignature, mGetCode, mGetFunctionInfo, mGetListOfFunctions, mHasDebugInfo,
    mLoadObjectFile, mLoadObjectFromMemory, mSaveObjectFile, mSetClientSignature, mClearStatus, mGetStatus,
    mGetCurrentInstruction, mExecute, mCallFunction, mEvaluate, mGetTraceCallback, mSetTraceCallback,
    mGetGlobalVariable, mGetLocalVariable, mGetNumberOfDebugRecords, mGetDebugRecord, mGetDebugPosition,
    iCopyIdxToVar, iCopyVarToIdx, iIncVar, iPopVar, iPopRefVar, iPushStringPointer, iPushNumericVar,
    iPushValue, iPushRefVar, iArithmetic, iBranch, iCall, iCallRuntime, iCompare, iConcat, iBranchIf,
    iChangeType, iDec, iFrameDown, iStackDown, iDecIdx, iDropLocals, iSetFrame, iLoadIdxIndirect, iInc,
    iFrameUp, iStackUp, iIncIdx, iIntAdd, iIntDiv, iIntDivR, iIntEqu, iIntGt, iIntGte, iIntLt, iIntLte,
    iIntMul, iIntNeq, iIntSub, iJump, iDeclareParam, iDeclareLocal, iLogic, iMod, iNeg, iNop, iPop, iPopEax,
    iLeaveFrame, iPopIdx, iPopIdxByte, iPopIdxWord, iPopIdxCharacter, iPopIdxLong, iPopIdxInteger,
    iPopIdxFloat, iPopIdxDouble, iPopIdxCurrency, iPopIdxString, iPushCurrency, iEnterFrame, iPushIdxByte,
    iPushIdxWord, iPushIdxCharacter, iPushIdxLong, iPushIdxInteger, iPushIdxFloat, iPushIdxDouble,
    iPushIdxCurrency, iPushIdxString, iPushInteger, iPushReal, iPushString,
};

// If the return stack cannot be made, the half-built context is deleted. The self pointer and the
// method table are set only on success.
ExecutionContext* makeContext() {
    Context* c = new (std::nothrow) Context();
    if (c == nullptr) return nullptr;
    if (!c->returnStack.make()) {
        delete c;
        return nullptr;
    }
    c->methods = &kContextMethods;
    c->self = c;
    return c;
}

ExecutionContext* createContext() {
    // A failed creation gives its slot back, so the live count covers only contexts that exist.
    if (!tryEnterContext()) return nullptr;
    ExecutionContext* c = makeContext();
    if (c == nullptr) leaveContext();
    return c;
}

int32_t destroyContext(Context& c) {
    // A context in use by a run is refused, and nothing is torn down.
    if (c.runDepth != 0) return ErrBusy;
    // The context is live until leaveContext: the registry cannot change meanwhile.
    if (const RuntimeFunctionDescriptor* d = findRuntimeFunctionWhileFrozen(u"__destroyingec"); d != nullptr && d->handler != nullptr)
        (void)d->handler(&c, int32_t(d->id), 0, nullptr, nullptr);
    // A host may have replaced that handler: the libraries are closed here in any case.
    dll::closeLibraryCache(c.dllCache);
    // The reset comes after the handler and after closing the cache, so both still see the loaded
    // code. leaveContext comes last, after the memory is gone.
    resetContext(c, true);
    delete &c;
    leaveContext();
    return 0;
}

}  // namespace orvitex::vm

namespace orvitex {

// This export makes an uncounted context, through makeContext rather than createContext.
ExecutionContext* newExecutionContext() { return vm::makeContext(); }

}  // namespace orvitex
