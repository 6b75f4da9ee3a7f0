// The standard run-time table that Orvitex_AddStandardRuntime registers: the run-time area's functions.
#include "core/standard_runtime.h"

#include "runtime/standard_functions.h"

namespace orvitex {

std::span<const StandardRuntimeEntry> standardRuntimeTable() { return runtime::standardFunctions(); }

bool readsStringArgumentsOnly(const RuntimeFunctionDescriptor* descriptor) {
    for (const StandardRuntimeEntry& e : standardRuntimeTable())
        if (e.descriptor == descriptor) return descriptor != nullptr;
    return false;
}

}  // namespace orvitex
