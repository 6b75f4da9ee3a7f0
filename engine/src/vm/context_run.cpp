// The context's run operations: Execute, CallFunction, function lookup and variable lookup.
#include <cstring>

#include "core/arena.h"
#include "core/engine_string.h"
#include "core/value.h"
#include "vm/context_ops.h"
#include "vm/instructions.h"

namespace orvitex::vm {
namespace {

// Pops what an early-returning call pushed.
void dropPushed(Context& c, int32_t pushed) {
    // The clamp means dropping never removes more records than the stack holds.
    if (pushed > c.valueCount) pushed = c.valueCount;
    removeTop(c, pushed);
}

int32_t pushArguments(Context& c, const ValueRecord* arguments, int32_t count, int32_t& pushed) {
    pushed = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t before = c.valueCount;
        const int32_t rc = pushCopy(c, arguments[i]);
        // pushed records the real growth of the stack, even when a push fails partway, so the
        // caller can undo exactly that much.
        pushed += c.valueCount - before;
        if (rc != 0) return rc;
    }
    return 0;
}

int32_t finishRun(Context& c, int32_t rc, ValueRecord* result) {
    // The result is written only on success, with its old value released first. A failed copy
    // turns success into ErrOutOfMemory. Paths that return without finishRun leave status as it
    // was.
    if (rc == 0 && result != nullptr) {
        releaseValue(result);
        if (copyValue(result, &c.eax, false) != 0) rc = ErrOutOfMemory;
    }
    c.status = rc;
    return rc;
}

}  // namespace

const uint8_t* findExport(Context& c, std::u16string_view name) {
    // The ASCII-lower-cased name is compared with each record's stored name in table order, and
    // the first equal one wins. A stored name with capitals can never match.
    const std::string wanted = utf16ToUtf8(toLowerAscii(name));
    for (const uint8_t* record : c.functionTable)
        if (wanted == reinterpret_cast<const char*>(record)) return record;
    return nullptr;
}

ExportInfo exportInfo(const uint8_t* record) {
    const std::size_t nameLength = std::strlen(reinterpret_cast<const char*>(record));
    // The fixed fields start right after the name's NUL; each is read with an unaligned load.
    const uint8_t* fixed = record + nameLength + 1;
    ExportInfo info;
    info.codeOffset = loadU32(fixed + kExportCodeOffset);
    info.resultType = int16_t(loadU16(fixed + kExportResultType));
    info.argumentCount = loadU32(fixed + kExportArgumentCount);
    info.argumentTypes = fixed + kExportArgumentTypes;
    return info;
}

// entry 0 starts at the beginning of the code, entry 1 resumes at ip, and any other value is an
// absolute instruction address. The image, the binding and the arguments are checked before
// anything is pushed.
int32_t execute(Context& c, int32_t entry, const ValueRecord* arguments, int32_t count, ValueRecord* result) {
    if (c.image == nullptr) return finishRun(c, ErrNoCode, nullptr);
    if (bindImage(c) != 0) return finishRun(c, ErrOutOfMemory, nullptr);
    if (count < 0 || (count > 0 && arguments == nullptr)) return finishRun(c, ErrInvalidArgument, nullptr);
    // stackUsed is set before pushing, so a later reset knows the block needs clearing.
    c.stackUsed = true;
    int32_t pushed = 0;
    if (const int32_t rc = pushArguments(c, arguments, count, pushed); rc != 0) {
        dropPushed(c, pushed);
        return finishRun(c, rc, nullptr);
    }
    // Nothing to resume: the one result not stored, whatever the status.
    if (entry == 1 && !isInstructionAddress(c, c.ip)) {
        dropPushed(c, pushed);
        return ErrResumePastEnd;
    }
    // A pending status refuses the run only after the arguments were pushed; they are dropped
    // again, and status is returned unchanged.
    if (c.status != 0) {
        dropPushed(c, pushed);
        return c.status;
    }
    uint32_t address = 0;
    if (entry == 0) {
        address = toAddress32(c.codeBase);
        if (c.codeSize < kInstructionSize) {
            dropPushed(c, pushed);
            return ErrResumePastEnd;
        }
    } else if (entry == 1) {
        address = c.ip;
    } else {
        address = uint32_t(entry);
        if (!isInstructionAddress(c, address)) {
            dropPushed(c, pushed);
            return finishRun(c, ErrJumpTarget, nullptr);
        }
    }
    // Resuming a stopped run: its end-of-run marker and frames are still on the return stack. A run in
    // progress (a handler's Execute) is no stopped run: that one gets its own marker.
    const bool resume = entry == 1 && c.runDepth == 0 && c.returnStack.count() > 0;
    return finishRun(c, vmRun(c, address, resume), result);
}

int32_t callFunction(Context& c, const char16_t* name, const ValueRecord* arguments, int32_t count, ValueRecord* result) {
    if (c.image == nullptr) return finishRun(c, ErrNoCode, nullptr);
    const std::u16string_view wanted = textView(name);
    if (wanted.empty() || count < 0 || (count > 0 && arguments == nullptr))
        return finishRun(c, ErrInvalidArgument, nullptr);
    if (bindImage(c) != 0) return finishRun(c, ErrOutOfMemory, nullptr);
    const uint8_t* record = findExport(c, wanted);
    if (record == nullptr) return finishRun(c, ErrUnknownFunction, nullptr);
    const ExportInfo info = exportInfo(record);
    if (uint32_t(count) != info.argumentCount) return finishRun(c, ErrArgumentCount, nullptr);
    // The room check comes before any push. With the top at 95 of 100 records, 6 arguments give
    // 101, which is more than 100, so the result is ErrStackFull.
    if (uint64_t(c.valueTop - c.valueStack) + uint64_t(count) > c.varStackSize) return finishRun(c, ErrStackFull, nullptr);
    c.stackUsed = true;
    int32_t pushed = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The parameter type is the low byte of its u16 code. A numeric parameter takes any
        // numeric value, a string parameter needs a string, and other types accept anything.
        const int type = loadU16(info.argumentTypes + 2 * std::size_t(i)) & 0xFF;
        const int16_t given = recordType(&arguments[i]);
        const bool ok = (type >= VtByte && type <= VtDouble) ? isNumericType(given) : type == VtString ? given == VtString : true;
        if (!ok) {
            dropPushed(c, pushed);
            return finishRun(c, ErrInvalidValue, nullptr);
        }
        const int32_t before = c.valueCount;
        const int32_t rc = pushCopy(c, arguments[i]);
        pushed += c.valueCount - before;
        if (rc != 0) {
            dropPushed(c, pushed);
            return finishRun(c, rc, nullptr);
        }
    }
    if (c.status != 0) {
        dropPushed(c, pushed);
        return c.status;
    }
    // Exports were checked to hold a whole instruction inside the code when the image was loaded.
    return finishRun(c, vmRun(c, toAddress32(c.codeBase) + info.codeOffset), result);
}

int32_t getFunctionInfo(Context& c, const char16_t* name, int32_t* address, int32_t* resultType,
                        int32_t* argumentCount, const PackedTypeCode** argumentTypes) {
    if (c.image == nullptr) return ErrNoCode;
    if (bindImage(c) != 0) return ErrOutOfMemory;
    const uint8_t* record = findExport(c, textView(name));
    // An unknown name returns 0 and leaves every output untouched; null output pointers are
    // skipped.
    if (record == nullptr) return 0;
    const ExportInfo info = exportInfo(record);
    if (address) *address = int32_t(toAddress32(c.codeBase) + info.codeOffset);
    if (resultType) *resultType = info.resultType;
    if (argumentCount) *argumentCount = int32_t(info.argumentCount);
    if (argumentTypes) *argumentTypes = reinterpret_cast<const PackedTypeCode*>(info.argumentTypes);
    return 0;
}

std::string functionList(Context& c) {
    std::string list;
    if (c.image == nullptr || bindImage(c) != 0) return list;
    for (const uint8_t* record : c.functionTable) {
        list += reinterpret_cast<const char*>(record);
        list += '\t';
    }
    return list;
}

const uint8_t* debugRecord(const Context& c, int32_t index) {
    if (c.image == nullptr || c.layout.header.debugFlag == 0 || index < 0 ||
        uint32_t(index) >= c.layout.header.debugRecordCount)
        return nullptr;
    // The index selects a u32 offset, relative to the start of the debug records.
    const uint32_t rel = loadU32(c.image + c.layout.debugOffsetsOffset + 4 * std::size_t(index));
    return c.image + c.layout.debugRecordsOffset + rel;
}

DebugRecordView readDebugRecord(const uint8_t* record) {
    DebugRecordView v;
    v.kind = record[0];
    // SourceFile records carry only a name; every other kind also has a type and a value.
    if (v.kind == uint8_t(DebugRecordKind::SourceFile)) {
        v.name = reinterpret_cast<const char*>(record + kDebugNameOffsetFile);
    } else {
        v.type = loadU16(record + kDebugTypeOffset);
        v.value = loadU32(record + kDebugValueOffset);
        v.name = reinterpret_cast<const char*>(record + kDebugNameOffsetTyped);
    }
    return v;
}

std::vector<DebugRecordView> currentFunctionLocals(const Context& c) {
    std::vector<DebugRecordView> locals;
    // n counts Function records starting from 1. For n = 2, the second Function record brings n to
    // 0, its Variable records are collected, and the third Function record drives n to -1 and ends
    // the scan.
    int32_t n = debugFunction(c.debugPosition);
    if (n == 0) return locals;
    for (uint32_t i = 0; i < c.layout.header.debugRecordCount; ++i) {
        const DebugRecordView r = readDebugRecord(debugRecord(c, int32_t(i)));
        if (r.kind == uint8_t(DebugRecordKind::Function)) {
            if (--n < 0) break;
        } else if (r.kind == uint8_t(DebugRecordKind::Variable) && n == 0) {
            locals.push_back(r);
        }
    }
    return locals;
}

ValueRecord* globalVariable(Context& c, const char16_t* name) {
    if (c.image == nullptr || bindImage(c) != 0) return nullptr;
    const std::u16string_view wanted = textView(name);
    // An empty name yields the first global record. Lookup uses Global debug records and
    // lower-cased names, so an image without debug records never matches a name.
    if (wanted.empty()) return c.globals;
    const std::string key = utf16ToUtf8(toLowerAscii(wanted));
    for (uint32_t i = 0; i < c.layout.header.debugRecordCount; ++i) {
        const DebugRecordView r = readDebugRecord(debugRecord(c, int32_t(i)));
        if (r.kind == uint8_t(DebugRecordKind::Global) && key == r.name) return globalRecord(c, int32_t(r.value));
    }
    return nullptr;
}

ValueRecord* localVariable(Context& c, const char16_t* name) {
    // This works only while the debug position is inside a function. An empty name returns the
    // current frame's address.
    if (c.image == nullptr || debugFunction(c.debugPosition) == 0) return nullptr;
    const std::u16string_view wanted = textView(name);
    if (wanted.empty()) return fromAddress32<ValueRecord>(c.frame);
    const std::string key = utf16ToUtf8(toLowerAscii(wanted));
    for (const DebugRecordView& r : currentFunctionLocals(c))
        if (key == r.name) return localRecord(c, int32_t(r.value));
    return nullptr;
}

}  // namespace orvitex::vm
