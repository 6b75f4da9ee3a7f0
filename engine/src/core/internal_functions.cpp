// Descriptors of the internal functions. Calls into other libraries are not built yet: until then the two
// call functions fail with ErrDllNotFound, and a context caches no libraries, so there is none to close.
#include "core/internal_functions.h"

#include <array>

namespace orvitex {
namespace {

std::int32_t callDllFunctionInterim(ExecutionContext*, std::int32_t, std::int32_t, ValueRecord*, ValueRecord*) {
    return ErrDllNotFound;
}

std::int32_t closeCachedDllsInterim(ExecutionContext*, std::int32_t, std::int32_t, ValueRecord*, ValueRecord*) {
    return 0;
}

ORVITEX_DESCRIPTOR_TYPE(NoArgumentDescriptor, 0);

const NoArgumentDescriptor kCallDll = {0x40000002u, callDllFunctionInterim, VtInteger, -1, {0}};
const NoArgumentDescriptor kCallCDll = {0x40000003u, callDllFunctionInterim, VtInteger, -1, {0}};
const NoArgumentDescriptor kDestroying = {0x40000001u, closeCachedDllsInterim, VtEmpty, 0, {0}};

const RuntimeFunctionDescriptor* asDescriptor(const NoArgumentDescriptor& d) {
    return reinterpret_cast<const RuntimeFunctionDescriptor*>(&d);
}

}  // namespace

std::span<const StandardRuntimeEntry> internalFunctionTable() {
    // Built on first use: the library's load-time registration may run before other static data is set up.
    static const std::array<StandardRuntimeEntry, 3> table = {{
        {u"CallDYLIBFunction", asDescriptor(kCallDll)},
        {u"CallCDYLIBFunction", asDescriptor(kCallCDll)},
        {u"__DestroyingEC", asDescriptor(kDestroying)},
    }};
    return table;
}

}  // namespace orvitex
