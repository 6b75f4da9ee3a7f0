// The process-wide registry of run-time functions (by lower-cased name and by id) and the count of live
// execution contexts that freezes it: while any context exists, registrations are refused with ErrBusy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orvitex.h"

namespace orvitex {

// Registration with the checks and order of Orvitex_AddRunTimeFunction.
std::int32_t addRuntimeFunction(std::u16string_view name, const RuntimeFunctionDescriptor* descriptor);
// Removes every function whose id has the standard run-time bit; nothing while a context exists.
void removeStandardRuntimeFunctions();

// Lookups; null when not registered. The name is compared without regard to case.
const RuntimeFunctionDescriptor* findRuntimeFunction(std::int32_t id);
const RuntimeFunctionDescriptor* findRuntimeFunction(std::u16string_view name);
// The name lookup without the lock, for a compile: its context being live, no registration can change
// the registry meanwhile. Takes the locked path when no context exists.
const RuntimeFunctionDescriptor* findRuntimeFunctionWhileFrozen(std::u16string_view name);
// The id lookup the same way, for a context decoding its code.
const RuntimeFunctionDescriptor* findRuntimeFunctionWhileFrozen(std::int32_t id);
std::int32_t runtimeFunctionCount();
// The names as spelled at registration, each followed by a TAB, in registration order (UTF-8).
std::string runtimeFunctionList();

// Live contexts. tryEnterContext counts a new context (returns false only if the counter would overflow);
// leaveContext is called by a context's Destroy. Both are safe from any thread.
bool tryEnterContext();
void leaveContext();
std::int32_t liveContextCount();

}  // namespace orvitex
