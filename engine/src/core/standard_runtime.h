// The table of the engine's standard run-time functions that Orvitex_AddStandardRuntime registers.
#pragma once

#include <span>
#include <string_view>

#include "orvitex.h"

namespace orvitex {

struct StandardRuntimeEntry {
    std::u16string_view name;
    const RuntimeFunctionDescriptor* descriptor;
};

// The functions in registration order.
std::span<const StandardRuntimeEntry> standardRuntimeTable();

// True for the descriptor of one of the engine's own standard functions: they read their string arguments
// and never convert, change or keep them (numbers they may convert in place), so a caller may lend a
// string it holds instead of a copy.
bool readsStringArgumentsOnly(const RuntimeFunctionDescriptor* descriptor);

}  // namespace orvitex
