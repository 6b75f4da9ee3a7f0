/* OrvitexLIB: the public C interface of the Orvitex script engine.
 *
 * Texts passed in are zero-terminated UTF-16 (char16_t). Texts handed out by the two-call functions are
 * UTF-8 (the version text ANSI): called with a null buffer they return the byte length; called again with a
 * buffer of length + 1 bytes they write the text and a terminating zero byte.
 * Every function returns 0 or a negative result code unless said otherwise; none throws.
 */
#ifndef ORVITEX_H
#define ORVITEX_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(ORVITEX_BUILDING)
#define ORVITEX_API __attribute__((visibility("default")))
#else
#define ORVITEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes ------------------------------------------------------------------------------------ */

typedef enum ResultCode {
    ResultOk = 0,

    /* engine results */
    ErrOutOfMemory = -2,
    ErrInvalidArgument = -3,
    ErrBusy = -5,
    ErrNameTaken = -6,
    ErrIdTaken = -7,
    ErrUnknownFunction = -8,
    ErrArgumentCount = -9,
    ErrFileNotFound = -10,
    ErrBadMagic = -11,
    ErrUnsupportedEncoding = -12,
    ErrCreateFile = -13,
    ErrOpenFile = -14,
    ErrNoCode = -15,
    ErrNoDebugInfo = -16,
    ErrShortRead = -17,

    /* compile errors */
    ErrSyntax = -100,
    ErrAlreadyIncluded = -101,
    ErrVarWithoutNames = -102,
    ErrUnknownType = -103,
    ErrWrongKind = -104,
    ErrTypeRedeclared = -105,
    ErrUnknownVariable = -106,
    ErrInvalidIdentifier = -107,
    ErrAlreadyDefined = -108,
    ErrKeywordAsName = -109,
    ErrUndefinedLabel = -110,
    ErrInvalidValue = -112,
    ErrBadFunctionDeclaration = -113,
    ErrEndFunctionOutside = -114,
    ErrFunctionOpenAtEnd = -115,
    ErrNestedFunction = -116,
    ErrReturnKind = -117,
    ErrResultType = -118,
    ErrTooManyParameters = -119,
    ErrStringExpected = -120,
    ErrLinkAfterCode = -121,
    ErrConstantName = -122,
    ErrUnknownConstant = -123,
    ErrConstantRedefined = -124,
    ErrConstantExpression = -125,
    ErrLabelTwice = -126,
    ErrDeclarationMismatch = -127,
    ErrNotPointer = -128,
    ErrTooManyTokens = -129,
    ErrFunctionInBlock = -130,
    ErrUnmatchedBlockEnd = -131,
    ErrBlockOpen = -132,
    ErrSelectBody = -133,
    ErrCaseAfterDefault = -134,
    ErrBadStep = -135,
    ErrBreakOutside = -136,
    ErrBadBreakCount = -137,
    ErrLinkIncompatible = -200,

    /* run status */
    ErrUnknownOpcode = -300,
    ErrStackFull = -301,
    ErrFrame = -302,
    ErrReturnStackFull = -303,
    ErrStackUnderflow = -304,
    ErrReturnStackEmpty = -306,
    ErrTypeMismatch = -307,
    ErrDivisionByZero = -308,
    ErrJumpTarget = -309,
    ErrResumePastEnd = -310,
    ErrInvalidValueType = -311,
    ErrNullIndex = -312,
    ErrDllNotFound = -313,
    ErrDllFunctionNotFound = -314
} ResultCode;

/* ---- Values ------------------------------------------------------------------------------------------- */

/* Type codes of a ValueRecord. The integer kinds 1-5 share one signed 32-bit storage and are never masked. */
typedef enum ValueType {
    VtEmpty = 0,
    VtByte = 1,
    VtWord = 2,
    VtCharacter = 3,
    VtLong = 4,
    VtInteger = 5,
    VtCurrency = 6, /* signed 64-bit amount x 10000 */
    VtFloat = 7,
    VtDouble = 8,
    VtString = 9, /* pointer to an engine string, zero-extended to 8 bytes; null is the empty text */
    VtVariant = 10,
    /* declaration types of pointers: 5 | pointee << 8 */
    VtBytePtr = 261,
    VtWordPtr = 517,
    VtCharacterPtr = 773,
    VtLongPtr = 1029,
    VtIntegerPtr = 1285,
    VtCurrencyPtr = 1541,
    VtFloatPtr = 1797,
    VtDoublePtr = 2053,
    VtStringPtr = 2309
} ValueType;

/* The engine's variable: 8 value bytes then the 16-bit type code, 10 bytes without padding, so argument k of
 * a call lies 10 x k bytes after the first. Read and write the value bytes with memcpy (no alignment).
 * Engine strings: the value points at the first UTF-16 unit; a 32-bit byte count lies just before it and a
 * 16-bit zero after the last unit. The owner of a record owns its string. */
#pragma pack(push, 1)
typedef struct ValueRecord {
    uint8_t value[8];
    int16_t type;
} ValueRecord;
#pragma pack(pop)

/* A 16-bit type code where it lies inside a code image, at any alignment. Read it by value as .code: the packed
 * type makes the compiler load it byte-wise where needed (a plain uint16_t* there would be misaligned). Do not
 * take a pointer or a C++ reference to the field; copy it first. */
#pragma pack(push, 1)
typedef struct PackedTypeCode {
    uint16_t code;
} PackedTypeCode;
#pragma pack(pop)

/* ---- Execution contexts ------------------------------------------------------------------------------- */

typedef struct ExecutionContext ExecutionContext;

/* Called at every debug position of code compiled with debug information; reason is always 1, position high
 * is function index + 65536 x file index, ip addresses the next instruction. Non-zero stops the run with that
 * value as its status. */
typedef int32_t (*TraceCallback)(ExecutionContext* context, int32_t reason, int32_t line, int32_t positionHigh,
                                 const void* ip);

/* An instruction method: argument is the instruction's 8 operand bytes, or the address (zero-extended) of the
 * value record it works on, as the virtual machine resolves it. */
typedef int32_t (*VmInstructionMethod)(ExecutionContext* context, uint64_t argument);

/* The method table of an ExecutionContext, in slot order: 30 host methods, then 73 instruction methods.
 * Every method takes the context first. Buffers are two-call UTF-8 buffers (see above). */
typedef struct ExecutionContextMethods {
    /* 0 */ int32_t (*Destroy)(ExecutionContext* context);
    /* 1 */ int32_t (*Reset)(ExecutionContext* context, int32_t releaseCode);
    /* 2 */ int32_t (*CompileFile)(ExecutionContext* context, const char16_t* path, int32_t flags);
    /* 3 */ int32_t (*CompileString)(ExecutionContext* context, const char16_t* source, int32_t flags);
    /* 4 */ int32_t (*GetErrorCode)(ExecutionContext* context);
    /* 5 */ int32_t (*GetErrorLine)(ExecutionContext* context);
    /* 6 */ int32_t (*GetErrorSourceLine)(ExecutionContext* context, char* buffer);
    /* 7 */ int32_t (*GetErrorFile)(ExecutionContext* context, char* buffer);
    /* 8 */ int32_t (*GetClientSignature)(ExecutionContext* context);
    /* 9 */ const void* (*GetCode)(ExecutionContext* context);
    /* 10: argumentTypes receives the address of the function's argument type codes inside the image, valid
     * while the image stays loaded */
    int32_t (*GetFunctionInfo)(ExecutionContext* context, const char16_t* name, int32_t* address,
                               int32_t* resultType, int32_t* argumentCount, const PackedTypeCode** argumentTypes);
    /* 11 */ int32_t (*GetListOfFunctions)(ExecutionContext* context, char* buffer);
    /* 12 */ int32_t (*HasDebugInfo)(ExecutionContext* context);
    /* 13 */ int32_t (*LoadObjectFile)(ExecutionContext* context, const char16_t* path);
    /* 14 */ int32_t (*LoadObjectFromMemory)(ExecutionContext* context, const void* image, int32_t size);
    /* 15 */ int32_t (*SaveObjectFile)(ExecutionContext* context, const char16_t* path);
    /* 16 */ int32_t (*SetClientSignature)(ExecutionContext* context, int32_t signature);
    /* 17 */ int32_t (*ClearStatus)(ExecutionContext* context);
    /* 18 */ int32_t (*GetStatus)(ExecutionContext* context);
    /* 19 */ int32_t (*GetCurrentInstruction)(ExecutionContext* context, int32_t* opcode, void* operand);
    /* 20 */ int32_t (*Execute)(ExecutionContext* context, int32_t entry, ValueRecord* arguments, int32_t count,
                                ValueRecord* result);
    /* 21 */ int32_t (*CallFunction)(ExecutionContext* context, const char16_t* name, ValueRecord* arguments,
                                     int32_t count, ValueRecord* result);
    /* 22 */ int32_t (*Evaluate)(ExecutionContext* context, const char16_t* source, int32_t shareVariables);
    /* 23 */ TraceCallback (*GetTraceCallback)(ExecutionContext* context);
    /* 24 */ int32_t (*SetTraceCallback)(ExecutionContext* context, TraceCallback callback);
    /* 25 */ ValueRecord* (*GetGlobalVariable)(ExecutionContext* context, const char16_t* name);
    /* 26 */ ValueRecord* (*GetLocalVariable)(ExecutionContext* context, const char16_t* name);
    /* 27 */ int32_t (*GetNumberOfDebugRecords)(ExecutionContext* context);
    /* 28 */ const void* (*GetDebugRecord)(ExecutionContext* context, int32_t index);
    /* 29 */ int32_t (*GetDebugPosition)(ExecutionContext* context);

    /* 30-102: instruction methods */
    VmInstructionMethod VmCopyIdxToVar;
    VmInstructionMethod VmCopyVarToIdx;
    VmInstructionMethod VmIncVar;
    VmInstructionMethod VmPopVar;
    VmInstructionMethod VmPopRefVar;
    VmInstructionMethod VmPushStringPointer;
    VmInstructionMethod VmPushNumericVar;
    VmInstructionMethod VmPushValue;
    VmInstructionMethod VmPushRefVar;
    VmInstructionMethod VmArithmetic;
    VmInstructionMethod VmBranch;
    VmInstructionMethod VmCall;
    VmInstructionMethod VmCallRuntime;
    VmInstructionMethod VmCompare;
    VmInstructionMethod VmConcat;
    VmInstructionMethod VmBranchIf;
    VmInstructionMethod VmChangeType;
    VmInstructionMethod VmDec;
    VmInstructionMethod VmFrameDown;
    VmInstructionMethod VmStackDown;
    VmInstructionMethod VmDecIdx;
    VmInstructionMethod VmDropLocals;
    VmInstructionMethod VmSetFrame;
    VmInstructionMethod VmLoadIdxIndirect;
    VmInstructionMethod VmInc;
    VmInstructionMethod VmFrameUp;
    VmInstructionMethod VmStackUp;
    VmInstructionMethod VmIncIdx;
    VmInstructionMethod VmIntAdd;
    VmInstructionMethod VmIntDiv;
    VmInstructionMethod VmIntDivR;
    VmInstructionMethod VmIntEqu;
    VmInstructionMethod VmIntGt;
    VmInstructionMethod VmIntGte;
    VmInstructionMethod VmIntLt;
    VmInstructionMethod VmIntLte;
    VmInstructionMethod VmIntMul;
    VmInstructionMethod VmIntNeq;
    VmInstructionMethod VmIntSub;
    VmInstructionMethod VmJump;
    VmInstructionMethod VmDeclareParam;
    VmInstructionMethod VmDeclareLocal;
    VmInstructionMethod VmLogic;
    VmInstructionMethod VmMod;
    VmInstructionMethod VmNeg;
    VmInstructionMethod VmNop;
    VmInstructionMethod VmPop;
    VmInstructionMethod VmPopEax;
    VmInstructionMethod VmLeaveFrame;
    VmInstructionMethod VmPopIdx;
    VmInstructionMethod VmPopIdxByte;
    VmInstructionMethod VmPopIdxWord;
    VmInstructionMethod VmPopIdxCharacter;
    VmInstructionMethod VmPopIdxLong;
    VmInstructionMethod VmPopIdxInteger;
    VmInstructionMethod VmPopIdxFloat;
    VmInstructionMethod VmPopIdxDouble;
    VmInstructionMethod VmPopIdxCurrency;
    VmInstructionMethod VmPopIdxString;
    VmInstructionMethod VmPushCurrency;
    VmInstructionMethod VmEnterFrame;
    VmInstructionMethod VmPushIdxByte;
    VmInstructionMethod VmPushIdxWord;
    VmInstructionMethod VmPushIdxCharacter;
    VmInstructionMethod VmPushIdxLong;
    VmInstructionMethod VmPushIdxInteger;
    VmInstructionMethod VmPushIdxFloat;
    VmInstructionMethod VmPushIdxDouble;
    VmInstructionMethod VmPushIdxCurrency;
    VmInstructionMethod VmPushIdxString;
    VmInstructionMethod VmPushInteger;
    VmInstructionMethod VmPushReal;
    VmInstructionMethod VmPushString;
} ExecutionContextMethods;

/* The public head of every context: its method table and its own address. The engine's fields follow. */
struct ExecutionContext {
    const ExecutionContextMethods* methods;
    ExecutionContext* self;
};

/* Compile flags of CompileFile / CompileString. */
enum {
    CompileFlagListing = 1,     /* write the assembly listing */
    CompileFlagExportAll = 2,   /* export every function */
    CompileFlagDebugInfo = 4    /* a !nop per line and debug records */
};

/* ---- Run-time functions ------------------------------------------------------------------------------- */

/* A run-time function. arguments points at count consecutive records (first argument first) or is null for
 * 0; they belong to the virtual machine: read them, convert them in place, never free or keep them. result is
 * an empty record to fill with the Orvitex_VarSet* functions. Return 0, or a negative code that stops the
 * script. */
typedef int32_t (*RuntimeFunctionHandler)(ExecutionContext* context, int32_t id, int32_t argumentCount,
                                          ValueRecord* arguments, ValueRecord* result);

/* Written by the host and read in place: it must stay valid and unchanged while registered.
 * argumentCount -1 means any number (then argumentTypes is absent). */
#pragma pack(push, 1)
typedef struct RuntimeFunctionDescriptor {
    uint32_t id;
    RuntimeFunctionHandler handler; /* null: a call does nothing */
    int32_t resultType;             /* ValueType 0-9; 0 = no result */
    int32_t argumentCount;
    uint16_t argumentTypes[];       /* ValueType per argument */
} RuntimeFunctionDescriptor;
#pragma pack(pop)

/* A descriptor type with room for n argument types, for static definitions; pass its address cast to
 * RuntimeFunctionDescriptor*. */
#define ORVITEX_DESCRIPTOR_TYPE(name, n)                    \
    typedef struct __attribute__((packed)) {                \
        uint32_t id;                                        \
        RuntimeFunctionHandler handler;                     \
        int32_t resultType;                                 \
        int32_t argumentCount;                              \
        uint16_t argumentTypes[(n) > 0 ? (n) : 1];          \
    } name

/* Id bits: the standard run time and the engine's internal functions. Hosts use other ids. */
#define ORVITEX_STANDARD_RUNTIME_BIT 0x20000000u
#define ORVITEX_INTERNAL_FUNCTION_BIT 0x40000000u

/* ---- Exports ------------------------------------------------------------------------------------------ */

/* Registers the engine's internal functions and fills the keyword map: 1 on success, 0 when a registration
 * fails (for example while a context exists). */
ORVITEX_API int32_t ___Orvitex_Init(void);

/* Registries of run-time functions. Registration is refused with ErrBusy while any context exists. */
ORVITEX_API int32_t Orvitex_AddRunTimeFunction(const char16_t* name, const RuntimeFunctionDescriptor* descriptor);
ORVITEX_API int32_t Orvitex_AddStandardRuntime(int32_t flags);
ORVITEX_API int32_t Orvitex_RemoveStandardRuntime(void);
ORVITEX_API int32_t Orvitex_GetRuntimeFunctionFromID(int32_t id, const RuntimeFunctionDescriptor** descriptor);
ORVITEX_API int32_t Orvitex_GetRuntimeFunctionFromName(const char16_t* name,
                                                       const RuntimeFunctionDescriptor** descriptor);
ORVITEX_API int32_t Orvitex_GetNumberOfRuntimeFunctions(void);
/* Two-call UTF-8 lists: every entry followed by a TAB. */
ORVITEX_API int32_t Orvitex_GetListOfRuntimeFunctions(char* buffer);
ORVITEX_API int32_t Orvitex_GetListOfCompilerKeywords(char* buffer);
/* Two-call, ANSI: "1.1"; returns 3. */
ORVITEX_API int32_t Orvitex_GetVersionString(char* buffer);

/* Global constants, named "#" + identifier (any case, blanks trimmed). A compile takes a snapshot at its
 * start. Currency values are the amount x 10000 as high:low. */
ORVITEX_API int32_t Orvitex_AddIntegerGlobalConstant(const char16_t* name, int32_t value);
ORVITEX_API int32_t Orvitex_AddDoubleGlobalConstant(const char16_t* name, double value);
ORVITEX_API int32_t Orvitex_AddCurrencyGlobalConstant(const char16_t* name, uint32_t low, int32_t high);
ORVITEX_API int32_t Orvitex_AddStringGlobalConstant(const char16_t* name, const char16_t* text);
ORVITEX_API int32_t Orvitex_RemoveGlobalConstant(const char16_t* name);

/* A new context, freed by its Destroy method; null when memory runs out. */
ORVITEX_API ExecutionContext* Orvitex_NewExecutionContext(void);

/* Value records owned by the caller. A setter with clear non-zero first releases the old value (freeing a
 * string); without it an old string is not freed. Strings are created only by Orvitex_VarSetString and
 * released only by Orvitex_VarClear or a clearing setter. */
ORVITEX_API int32_t Orvitex_VarChangeType(ValueRecord* record, int32_t type);
ORVITEX_API int32_t Orvitex_VarClear(ValueRecord* record, int32_t keepType);
ORVITEX_API int32_t Orvitex_VarCopy(ValueRecord* destination, const ValueRecord* source, int32_t clear);

ORVITEX_API int32_t Orvitex_VarGetByte(const ValueRecord* record);
ORVITEX_API int32_t Orvitex_VarGetWord(const ValueRecord* record);
ORVITEX_API int32_t Orvitex_VarGetCharacter(const ValueRecord* record);
ORVITEX_API int32_t Orvitex_VarGetLong(const ValueRecord* record);
ORVITEX_API int32_t Orvitex_VarGetInteger(const ValueRecord* record);
ORVITEX_API int64_t Orvitex_VarGetCurrency(const ValueRecord* record);
ORVITEX_API float Orvitex_VarGetFloat(const ValueRecord* record);
ORVITEX_API double Orvitex_VarGetDouble(const ValueRecord* record);

ORVITEX_API int32_t Orvitex_VarSetByte(ValueRecord* record, int32_t number, int32_t clear);
ORVITEX_API int32_t Orvitex_VarSetWord(ValueRecord* record, int32_t number, int32_t clear);
ORVITEX_API int32_t Orvitex_VarSetCharacter(ValueRecord* record, int32_t number, int32_t clear);
ORVITEX_API int32_t Orvitex_VarSetLong(ValueRecord* record, int32_t number, int32_t clear);
ORVITEX_API int32_t Orvitex_VarSetInteger(ValueRecord* record, int32_t number, int32_t clear);
ORVITEX_API int32_t Orvitex_VarSetCurrency(ValueRecord* record, uint32_t low, int32_t high, int32_t clear);
ORVITEX_API int32_t Orvitex_VarSetFloat(ValueRecord* record, float number, int32_t clear);
ORVITEX_API int32_t Orvitex_VarSetDouble(ValueRecord* record, double number, int32_t clear);
ORVITEX_API int32_t Orvitex_VarSetString(ValueRecord* record, const char16_t* text, int32_t clear);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(ValueRecord) == 10, "ValueRecord is 10 bytes");
static_assert(sizeof(PackedTypeCode) == 2 && alignof(PackedTypeCode) == 1, "a type code at any alignment");
static_assert(sizeof(ExecutionContextMethods) == 103 * sizeof(void*), "30 host and 73 instruction methods");
#endif

#endif /* ORVITEX_H */
