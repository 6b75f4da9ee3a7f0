// Descriptors of the internal functions: the DLL calls and the release of a context's libraries.
#include "core/internal_functions.h"

#include <array>

#include "dll/dll_call.h"

namespace orvitex {
namespace {

ORVITEX_DESCRIPTOR_TYPE(NoArgumentDescriptor, 0);

const NoArgumentDescriptor kCallDll = {0x40000002u, dll::callDllFunction, VtInteger, -1, {0}};
const NoArgumentDescriptor kCallCDll = {0x40000003u, dll::callDllFunction, VtInteger, -1, {0}};
const NoArgumentDescriptor kDestroying = {0x40000001u, dll::closeCachedDlls, VtEmpty, 0, {0}};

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
