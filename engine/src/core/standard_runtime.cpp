// The standard run-time table that Orvitex_AddStandardRuntime registers: the run-time area's functions.
#include "core/standard_runtime.h"

#include "runtime/standard_functions.h"

namespace orvitex {

std::span<const StandardRuntimeEntry> standardRuntimeTable() { return runtime::standardFunctions(); }

}  // namespace orvitex
