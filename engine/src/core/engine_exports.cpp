// Start-up and the exports of the registries, lists, global constants and context creation.
#include <cstring>
#include <string>

#include "core/context_factory.h"
#include "core/engine_string.h"
#include "core/export_guard.h"
#include "core/global_constants.h"
#include "core/internal_functions.h"
#include "core/keywords.h"
#include "core/registry.h"
#include "core/standard_runtime.h"
#include "core/value.h"

using namespace orvitex;

namespace {

// The byte count of this text is the result of Orvitex_GetVersionString.
constexpr char kVersionText[] = "1.1";

// Used by the typed constant exports. It runs setGlobalConstant inside guardedCall, so any
// exception, not only bad_alloc, yields ErrOutOfMemory, the default onOther. A null name becomes
// an empty view, which setGlobalConstant rejects after trimming.
std::int32_t addConstant(const char16_t* name, std::int16_t type, std::int64_t value, std::u16string_view text = {}) {
    return guardedCall([&] { return setGlobalConstant(textView(name), type, value, text); });
}

// Registers the internal functions in table order and stops at the first nonzero result, returning
// 0. Functions registered before that failure stay registered. The result 1 means every entry was
// added.
std::int32_t registerBuiltins() {
    for (const StandardRuntimeEntry& e : internalFunctionTable())
        if (addRuntimeFunction(e.name, e.descriptor) != 0) return 0;
    return 1;
}

// Library load: the tables come up on first use; the internal functions are registered here. Nothing is
// torn down at unload, since threads of the host may still be running engine code at process exit.
__attribute__((constructor)) void engineAttach() {
    (void)isKeyword(u"");
    (void)guardedCall(registerBuiltins, 0);
}

}  // namespace

extern "C" {

// Runs the same registration as library load. The result is 1 on success and 0 on a failed
// registration or an unexpected exception, because onOther is 0 here. bad_alloc still yields
// ErrOutOfMemory.
ORVITEX_API int32_t ___Orvitex_Init(void) {
    return guardedCall(registerBuiltins, 0);
}

// A null name becomes an empty view. The result is addRuntimeFunction's code.
ORVITEX_API int32_t Orvitex_AddRunTimeFunction(const char16_t* name, const RuntimeFunctionDescriptor* descriptor) {
    return guardedCall([&] { return addRuntimeFunction(textView(name), descriptor); });
}

ORVITEX_API int32_t Orvitex_AddStandardRuntime(int32_t flags) {
    return guardedCall([&]() -> std::int32_t {
        // The live-context check comes before the flag test, so ErrBusy is returned even when the
        // call would add nothing.
        if (liveContextCount() != 0) return ErrBusy;
        // Only bit 0 of flags selects anything. With that bit clear, the call returns 0 and
        // changes nothing.
        if (!(flags & 1)) return 0;
        // The result of each registration is discarded, so the export returns 0 whatever
        // addRuntimeFunction reports.
        for (const StandardRuntimeEntry& e : standardRuntimeTable()) (void)addRuntimeFunction(e.name, e.descriptor);
        return 0;
    });
}

ORVITEX_API int32_t Orvitex_RemoveStandardRuntime(void) {
    // An exception other than bad_alloc is reported as 0, which is the same code as success.
    return guardedCall([] {
        removeStandardRuntimeFunctions();
        return 0;
    }, 0);
}

ORVITEX_API int32_t Orvitex_GetRuntimeFunctionFromID(int32_t id, const RuntimeFunctionDescriptor** descriptor) {
    return guardedCall([&]() -> std::int32_t {
        // The output pointer is checked before the lookup. *descriptor is written only on success
        // and is left unchanged otherwise.
        if (!descriptor) return ErrInvalidArgument;
        const RuntimeFunctionDescriptor* d = findRuntimeFunction(id);
        if (!d) return ErrUnknownFunction;
        *descriptor = d;
        return 0;
    });
}

ORVITEX_API int32_t Orvitex_GetRuntimeFunctionFromName(const char16_t* name,
                                                       const RuntimeFunctionDescriptor** descriptor) {
    return guardedCall([&]() -> std::int32_t {
        // A null or empty name is rejected before the lookup.
        if (!name || !*name || !descriptor) return ErrInvalidArgument;
        const RuntimeFunctionDescriptor* d = findRuntimeFunction(textView(name));
        if (!d) return ErrUnknownFunction;
        *descriptor = d;
        return 0;
    });
}

ORVITEX_API int32_t Orvitex_GetNumberOfRuntimeFunctions(void) {
    // Any exception yields 0, which cannot be told apart from an empty registry.
    return guardedValue<std::int32_t>(0, [] { return runtimeFunctionCount(); });
}

ORVITEX_API int32_t Orvitex_GetListOfRuntimeFunctions(char* buffer) {
    // This uses the two-call pattern. First pass null to get the byte length, then pass a buffer
    // of at least that length plus one. The result never counts the terminator.
    return guardedValue<std::int32_t>(0, [&] { return writeTwoCallBuffer(runtimeFunctionList(), buffer); });
}

ORVITEX_API int32_t Orvitex_GetListOfCompilerKeywords(char* buffer) {
    return guardedValue<std::int32_t>(0, [&] {
        std::string list;
        // Each keyword is followed by a tab, so the list ends with one. For example, the keywords
        // "if" and "end" give "if\tend\t", which is 7 bytes.
        for (std::u16string_view k : keywordList()) {
            list += utf16ToUtf8(k);
            list += '\t';
        }
        return writeTwoCallBuffer(list, buffer);
    });
}

// No guard is used here: copying a fixed text into the buffer allocates nothing.
ORVITEX_API int32_t Orvitex_GetVersionString(char* buffer) { return writeTwoCallBuffer(kVersionText, buffer); }

ORVITEX_API int32_t Orvitex_AddIntegerGlobalConstant(const char16_t* name, int32_t value) {
    // Zero-extended, as an integer record holds it: the value bytes then compare equal to the same literal's.
    return addConstant(name, VtInteger, static_cast<std::uint32_t>(value));
}

ORVITEX_API int32_t Orvitex_AddDoubleGlobalConstant(const char16_t* name, double value) {
    std::int64_t bits;
    // memcpy moves the double's bit pattern into the 64-bit value without a numeric conversion.
    // For example, 1.0 is stored as 0x3FF0000000000000.
    std::memcpy(&bits, &value, sizeof bits);
    return addConstant(name, VtDouble, bits);
}

ORVITEX_API int32_t Orvitex_AddCurrencyGlobalConstant(const char16_t* name, uint32_t low, int32_t high) {
    // high passes through uint32 so that a negative value is not sign-extended before the shift.
    // For example, high = -1 and low = 5 give 0xFFFFFFFF00000005.
    std::uint64_t v = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low;
    return addConstant(name, VtCurrency, static_cast<std::int64_t>(v));
}

ORVITEX_API int32_t Orvitex_AddStringGlobalConstant(const char16_t* name, const char16_t* text) {
    // A string constant has type VtEmpty and value 0, and its text holds the content. A null text
    // becomes an empty view.
    return addConstant(name, VtEmpty, 0, textView(text));
}

ORVITEX_API int32_t Orvitex_RemoveGlobalConstant(const char16_t* name) {
    // A null name becomes an empty view, which removeGlobalConstant rejects with
    // ErrInvalidArgument.
    return guardedCall([&] { return removeGlobalConstant(textView(name)); });
}

ORVITEX_API ExecutionContext* Orvitex_NewExecutionContext(void) {
    return guardedValue<ExecutionContext*>(nullptr, []() -> ExecutionContext* {
        // Counted first so no registration can slip in while it is made; uncounted again on failure.
        if (!tryEnterContext()) return nullptr;
        ExecutionContext* context = newExecutionContext();
        if (!context) leaveContext();
        return context;
    });
}

}  // extern "C"
