// The engine's standard run-time functions: text and number helpers every script may call once the host
// has asked for the standard run time. Ids carry ORVITEX_STANDARD_RUNTIME_BIT.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/standard_runtime.h"
#include "orvitex.h"

namespace orvitex::runtime {

// Ids of the standard functions, in registration order.
enum StandardId : std::uint32_t {
    IdAsc = 0x20000001u,
    IdChr,
    IdInt,
    IdLcase,
    IdLeft,
    IdLen,
    IdMid,
    IdRight,
    IdSizeOf,
    IdSpace,
    IdStr,
    IdStrD,
    IdTrim,
    IdUcase,
    IdVal,
    IdValC,
    IdValD,
    IdValF
};

// The 18 functions with their names and descriptors, in registration order. The descriptors are static.
std::span<const StandardRuntimeEntry> standardFunctions();

// The standard functions over one text and up to two integers (Asc, Len, Val, Lcase, Ucase, Trim, Left,
// Right, Mid): their result from text and the integers they take (Left and Right: first; Mid: first
// and second), put in result in place of its value. A string result keeps the block of a string result
// already holds when it fits; with spare given, a string result with none takes *spare's block, and an
// integer result leaves the string it replaces in *spare (freeing the one there) instead of freeing it.
// 0; ErrInvalidValue for an integer out of range; ErrOutOfMemory, result then unchanged; ErrUnknownFunction
// for any other id. The interpreter calls it for these functions without argument records, the handlers
// after reading their arguments.
std::int32_t textFunctionResult(std::uint32_t id, std::u16string_view text, std::int32_t first, std::int32_t second,
                                ValueRecord* result, char16_t** spare = nullptr);
// True for the ids textFunctionResult computes.
inline bool isTextFunction(std::uint32_t id) {
    return id == IdAsc || id == IdLen || id == IdVal || id == IdLcase || id == IdUcase || id == IdTrim ||
           id == IdLeft || id == IdRight || id == IdMid;
}

// Handlers (the run-time function contract of orvitex.h). Where one serves several functions it chooses by id.
std::int32_t runtimeAscLenVal(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                              ValueRecord* result);
std::int32_t runtimeChr(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                        ValueRecord* result);
std::int32_t runtimeInt(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                        ValueRecord* result);
std::int32_t runtimeCaseTrim(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                             ValueRecord* result);
std::int32_t runtimeLeftRight(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                              ValueRecord* result);
std::int32_t runtimeMid(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                        ValueRecord* result);
std::int32_t runtimeSizeOf(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                           ValueRecord* result);
std::int32_t runtimeSpace(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                          ValueRecord* result);
std::int32_t runtimeStr(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                        ValueRecord* result);
std::int32_t runtimeStrD(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                         ValueRecord* result);
std::int32_t runtimeValC(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                         ValueRecord* result);
std::int32_t runtimeValD(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                         ValueRecord* result);
std::int32_t runtimeValF(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                         ValueRecord* result);

}  // namespace orvitex::runtime
