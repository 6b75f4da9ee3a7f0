// The shared library: exactly the 36 exports by name, nothing of the engine's internals, and a working
// initialisation when a host loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "orvitex.h"

namespace {

// Each name the shared library must export. The test looks each one up with dlsym.
const char* const kExports[] = {
    "___Orvitex_Init",
    "Orvitex_AddRunTimeFunction",
    "Orvitex_AddStandardRuntime",
    "Orvitex_RemoveStandardRuntime",
    "Orvitex_GetRuntimeFunctionFromID",
    "Orvitex_GetRuntimeFunctionFromName",
    "Orvitex_GetNumberOfRuntimeFunctions",
    "Orvitex_GetListOfRuntimeFunctions",
    "Orvitex_GetListOfCompilerKeywords",
    "Orvitex_GetVersionString",
    "Orvitex_AddIntegerGlobalConstant",
    "Orvitex_AddDoubleGlobalConstant",
    "Orvitex_AddCurrencyGlobalConstant",
    "Orvitex_AddStringGlobalConstant",
    "Orvitex_RemoveGlobalConstant",
    "Orvitex_NewExecutionContext",
    "Orvitex_VarChangeType",
    "Orvitex_VarClear",
    "Orvitex_VarCopy",
    "Orvitex_VarGetByte",
    "Orvitex_VarGetCharacter",
    "Orvitex_VarGetCurrency",
    "Orvitex_VarGetDouble",
    "Orvitex_VarGetFloat",
    "Orvitex_VarGetInteger",
    "Orvitex_VarGetLong",
    "Orvitex_VarGetWord",
    "Orvitex_VarSetByte",
    "Orvitex_VarSetCharacter",
    "Orvitex_VarSetCurrency",
    "Orvitex_VarSetDouble",
    "Orvitex_VarSetFloat",
    "Orvitex_VarSetInteger",
    "Orvitex_VarSetLong",
    "Orvitex_VarSetString",
    "Orvitex_VarSetWord",
};
// Pins the list at 36 entries, so adding or dropping a name here fails to compile.
static_assert(std::size(kExports) == 36);

class SharedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves every symbol at load, so an unresolved reference makes dlopen fail
        // here instead of at a first call. RTLD_LOCAL keeps the library's symbols out of the
        // global scope.
        m_handle = dlopen(KORVANE_BIN_DIR "/OrvitexLIBx64.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
    }
    void TearDown() override {
        if (m_handle) dlclose(m_handle);
    }
    template <typename F>
    F bind(const char* name) {
        return reinterpret_cast<F>(dlsym(m_handle, name));
    }
    void* m_handle = nullptr;
};

TEST_F(SharedLibrary, ExportsEveryFunctionByName) {
    for (const char* name : kExports) {
        SCOPED_TRACE(name);
        EXPECT_NE(dlsym(m_handle, name), nullptr);
    }
    // Internals stay hidden.
    EXPECT_EQ(dlsym(m_handle, "_ZN7orvitex13arenaAllocateEm"), nullptr);
    // Mangled C++ names of two engine functions. dlsym must find neither, showing that internal
    // symbols are not exported.
    EXPECT_EQ(dlsym(m_handle, "_ZN7orvitex10changeTypeEP11ValueRecordi"), nullptr);
}

TEST_F(SharedLibrary, HostStartUpSequence) {
    auto init = bind<int32_t (*)()>("___Orvitex_Init");
    auto version = bind<int32_t (*)(char*)>("Orvitex_GetVersionString");
    auto count = bind<int32_t (*)()>("Orvitex_GetNumberOfRuntimeFunctions");
    auto addStandard = bind<int32_t (*)(int32_t)>("Orvitex_AddStandardRuntime");
    auto setString = bind<int32_t (*)(ValueRecord*, const char16_t*, int32_t)>("Orvitex_VarSetString");
    auto clear = bind<int32_t (*)(ValueRecord*, int32_t)>("Orvitex_VarClear");
    auto newContext = bind<ExecutionContext* (*)()>("Orvitex_NewExecutionContext");
    // All seven symbols must resolve before any of them is called.
    ASSERT_TRUE(init && version && count && addStandard && setString && clear && newContext);

    EXPECT_EQ(init(), 1);
    // Four bytes hold "1.1" and its terminator. The returned 3 is the length without the
    // terminator.
    char text[4] = {};
    EXPECT_EQ(version(text), 3);
    EXPECT_STREQ(text, "1.1");
    // Right after initialisation only the three internal functions exist.
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(addStandard(1), 0);

    ValueRecord r = {};
    // The string goes through the exported C entry point, which sets the record's type to
    // VtString. Clearing it afterwards releases the text.
    ASSERT_EQ(setString(&r, u"through the ABI", 0), 0);
    EXPECT_EQ(r.type, VtString);
    EXPECT_EQ(clear(&r, 0), 0);

    // Creating a context freezes registration, so init returns 0 until Destroy has run and 1 again
    // after that.
    ExecutionContext* context = newContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(init(), 0) << "registration is refused while a context exists";
    EXPECT_EQ(context->methods->Destroy(context), 0);
    EXPECT_EQ(init(), 1);
}

}  // namespace
