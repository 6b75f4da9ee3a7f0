// The standard run-time table. The functions themselves are not built yet, so the table is empty and
// Orvitex_AddStandardRuntime registers nothing.
#include "core/standard_runtime.h"

namespace orvitex {

std::span<const StandardRuntimeEntry> standardRuntimeTable() { return {}; }

}  // namespace orvitex
