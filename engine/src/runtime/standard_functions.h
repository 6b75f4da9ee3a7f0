// The engine's standard run-time functions: text and number helpers every script may call once the host
// has asked for the standard run time. Ids carry ORVITEX_STANDARD_RUNTIME_BIT.
#pragma once

#include <cstdint>
#include <span>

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
