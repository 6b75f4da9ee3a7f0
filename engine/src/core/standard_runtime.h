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

}  // namespace orvitex
