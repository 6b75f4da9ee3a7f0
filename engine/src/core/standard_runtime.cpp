// The standard run-time table that Orvitex_AddStandardRuntime registers: the run-time area's functions.
#include "core/standard_runtime.h"

#include "runtime/standard_functions.h"

namespace orvitex {

std::span<const StandardRuntimeEntry> standardRuntimeTable() { return runtime::standardFunctions(); }

bool readsStringArgumentsOnly(const RuntimeFunctionDescriptor* descriptor) {
    // The table lists the functions in the order of their ids, which follow one another.
    if (descriptor == nullptr) return false;
    const std::span<const StandardRuntimeEntry> table = standardRuntimeTable();
    const std::uint32_t k = descriptor->id - table.front().descriptor->id;
    return k < table.size() && table[k].descriptor == descriptor;
}

}  // namespace orvitex
