// The context's host operations, called through its method table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vm/context.h"

namespace orvitex::vm {

struct ExportInfo {
    uint32_t codeOffset = 0;
    int16_t resultType = 0;
    uint32_t argumentCount = 0;
    const uint8_t* argumentTypes = nullptr;  // u16 codes, unaligned
};

struct DebugRecordView {
    uint8_t kind = 0;
    uint16_t type = 0;
    uint32_t value = 0;
    const char* name = "";
};

// The exported-function record whose name equals the lower-cased name, or null.
const uint8_t* findExport(Context& c, std::u16string_view name);
ExportInfo exportInfo(const uint8_t* record);

int32_t execute(Context& c, int32_t entry, const ValueRecord* arguments, int32_t count, ValueRecord* result);
int32_t callFunction(Context& c, const char16_t* name, const ValueRecord* arguments, int32_t count, ValueRecord* result);
int32_t getFunctionInfo(Context& c, const char16_t* name, int32_t* address, int32_t* resultType,
                        int32_t* argumentCount, const PackedTypeCode** argumentTypes);
std::string functionList(Context& c);  // names, each followed by a TAB

// Debug record index of the image, or null.
const uint8_t* debugRecord(const Context& c, int32_t index);
DebugRecordView readDebugRecord(const uint8_t* record);
// The variable records of the function the debug position is in; empty outside functions.
std::vector<DebugRecordView> currentFunctionLocals(const Context& c);
ValueRecord* globalVariable(Context& c, const char16_t* name);
ValueRecord* localVariable(Context& c, const char16_t* name);

int32_t loadObjectFile(Context& c, const char16_t* path);
int32_t loadObjectFromMemory(Context& c, const void* image, int32_t size);
int32_t saveObjectFile(Context& c, const char16_t* path);

int32_t compileFile(Context& c, const char16_t* path, int32_t flags);
int32_t compileString(Context& c, const char16_t* source, int32_t flags);
int32_t evaluate(Context& c, const char16_t* source, int32_t shareVariables);

// Type name of a declared type for Evaluate's declarations: "integer", "byteptr", "" for others.
std::u16string typeName(uint16_t type);

}  // namespace orvitex::vm
