// The engine's internal run-time functions that ___Orvitex_Init registers.
#pragma once

#include <span>

#include "core/standard_runtime.h"

namespace orvitex {

// "CallDYLIBFunction", "CallCDYLIBFunction" and "__DestroyingEC", in registration order.
std::span<const StandardRuntimeEntry> internalFunctionTable();

}  // namespace orvitex
