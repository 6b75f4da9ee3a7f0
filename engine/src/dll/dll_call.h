// Calls of functions in other libraries: the handlers behind "CallDYLIBFunction", "CallCDYLIBFunction"
// and "__DestroyingEC".
#pragma once

#include <cstdint>

#include "orvitex.h"

namespace orvitex::dll {

// Ids of the internal functions.
inline constexpr std::uint32_t kDestroyingId = 0x40000001u;
inline constexpr std::uint32_t kCallStdId = 0x40000002u;
inline constexpr std::uint32_t kCallCId = 0x40000003u;

// Argument words a call may pass, and the room of the argument table behind that limit.
inline constexpr std::int32_t kMaxCallWords = 20;
inline constexpr std::int32_t kArgumentTableWords = 25;
// Longest function name, in ANSI bytes, that the lookup takes.
inline constexpr std::size_t kMaxFunctionNameBytes = 259;

// arguments: library name, function name, then the function's arguments. Loads the library into the
// context's cache at its first use, looks the function up on every call, passes the arguments by their
// types and stores the function's 32-bit integer return value in result.
// 0, ErrArgumentCount (fewer than two records, more than 20 argument words), ErrWrongKind (a name that is
// no string, an argument of no passable type), ErrDllNotFound, ErrDllFunctionNotFound, ErrOutOfMemory.
std::int32_t callDllFunction(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                             ValueRecord* result);

// Closes every library in the context's cache; the other arguments are ignored. Returns 0.
std::int32_t closeCachedDlls(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                             ValueRecord* result);

}  // namespace orvitex::dll
