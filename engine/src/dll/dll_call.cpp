// DLL calls over dlsym and libffi. Each argument record becomes one value of its own C type: the integer
// kinds, currency (the low 32 bits of its scaled value) and variant (its first four bytes) as sign-extended
// integers, float and double in floating-point registers, strings as pointers to their UTF-16 text (null for
// the empty text). The 20-word limit counts 32-bit words: two for a double, one for every other argument.
#include "dll/dll_call.h"

#include <dlfcn.h>
#include <ffi.h>

#include <new>
#include <string>

#include "core/engine_string.h"
#include "core/value.h"
#include "dll/dll_cache.h"
#include "vm/context.h"

namespace orvitex::dll {
namespace {

// One C argument: its libffi type and the storage its value pointer addresses.
struct Argument {
    ffi_type* type = nullptr;
    union {
        std::int64_t integer;
        float single;
        double real;
        void* pointer;
    } value{};
};

// Integers travel in a full register where the platform has 64-bit words.
ffi_type* integerType() { return sizeof(void*) == 8 ? &ffi_type_sint64 : &ffi_type_sint32; }

// The argument of a record, and its 32-bit words; 0 words for a record of no passable type.
std::int32_t toArgument(const ValueRecord* record, Argument& out) {
    const std::int32_t type = recordType(record);
    if ((type >= VtByte && type <= VtCurrency) || type == VtVariant) {
        out.type = integerType();
        out.value.integer = recordInt(record);  // bytes 0-3, sign-extended
        return 1;
    }
    if (type == VtFloat) {
        out.type = &ffi_type_float;
        out.value.single = recordFloat(record);
        return 1;
    }
    if (type == VtDouble) {
        out.type = &ffi_type_double;
        out.value.real = recordDouble(record);
        return 2;
    }
    if (type == VtString) {
        const char16_t* text = recordEngineString(record);
        out.type = &ffi_type_pointer;
        out.value.pointer = sysStringLength(text) == 0 ? nullptr : const_cast<char16_t*>(text);
        return 1;
    }
    return 0;
}

ffi_abi callingConvention([[maybe_unused]] std::uint32_t id) {
#if defined(__i386__) && !defined(_WIN64)
    return id == kCallStdId ? FFI_STDCALL : FFI_SYSV;
#else
    return FFI_DEFAULT_ABI;  // one C convention serves both
#endif
}

std::int32_t findFunction(void* library, const ValueRecord* record, void*& function) {
    const std::u16string_view name = sysStringView(recordEngineString(record));
    if (name.empty() || name.find(u'\0') != std::u16string_view::npos) return ErrDllFunctionNotFound;
    std::string ansi;
    try {
        ansi = utf16ToAnsi(name);
    } catch (const std::bad_alloc&) {
        return ErrOutOfMemory;
    }
    if (ansi.size() > kMaxFunctionNameBytes) return ErrDllFunctionNotFound;
    function = dlsym(library, ansi.c_str());
    return function != nullptr ? 0 : ErrDllFunctionNotFound;
}

}  // namespace

std::int32_t callDllFunction(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                             ValueRecord* result) {
    if (context == nullptr || result == nullptr) return ErrInvalidArgument;
    if (count < 2 || arguments == nullptr) return ErrArgumentCount;
    if (recordType(&arguments[0]) != VtString || recordType(&arguments[1]) != VtString) return ErrWrongKind;

    LibraryCache*& cache = vm::asContext(context)->dllCache;
    if (cache == nullptr) {
        cache = new (std::nothrow) LibraryCache;
        if (cache == nullptr) return ErrOutOfMemory;
    }
    void* library = nullptr;
    if (std::int32_t rc = cache->open(sysStringView(recordEngineString(&arguments[0])), library); rc != 0) return rc;
    void* function = nullptr;
    if (std::int32_t rc = findFunction(library, &arguments[1], function); rc != 0) return rc;

    // Every record is checked before anything is called; words past the table are counted, not stored.
    Argument values[kArgumentTableWords];
    std::int32_t stored = 0, words = 0;
    for (std::int32_t i = 2; i < count; ++i) {
        Argument argument;
        const std::int32_t size = toArgument(&arguments[i], argument);
        if (size == 0) return ErrWrongKind;
        words += size;
        if (words <= kArgumentTableWords) values[stored++] = argument;
    }
    if (words > kMaxCallWords) return ErrArgumentCount;

    ffi_type* types[kArgumentTableWords];
    void* pointers[kArgumentTableWords];
    for (std::int32_t i = 0; i < stored; ++i) {
        types[i] = values[i].type;
        pointers[i] = &values[i].value;
    }
    ffi_cif cif;
    if (ffi_prep_cif(&cif, callingConvention(std::uint32_t(id)), unsigned(stored), integerType(), types) != FFI_OK)
        return ErrInvalidArgument;
    std::int64_t returned = 0;  // room for a full register; the low 32 bits are the function's integer
    ffi_call(&cif, FFI_FN(function), &returned, pointers);

    releaseValue(result);
    setRecordInt(result, static_cast<std::int32_t>(returned));
    setRecordType(result, VtInteger);
    return 0;
}

std::int32_t closeCachedDlls(ExecutionContext* context, std::int32_t, std::int32_t, ValueRecord*, ValueRecord*) {
    if (context != nullptr) closeLibraryCache(vm::asContext(context)->dllCache);
    return 0;
}

}  // namespace orvitex::dll
