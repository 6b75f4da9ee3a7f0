// DLL calls through the registered internal functions, against the test library built beside the tests.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/registry.h"
#include "dll/dll_cache.h"
#include "dll/dll_call.h"
#include "runtime_test_util.h"
#include "vm/context.h"

namespace orvitex::test {
namespace {

// The full path comes from the build-time directory and file name macros.
const std::string kLibraryPath = std::string(KORVANE_TEST_LIBRARY_DIR) + "/" + KORVANE_TEST_LIBRARY_NAME;

// An environment variable is read as an integer, and unset counts as 0. The tests compare only
// differences taken before and after.
int counter(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}
int loads() { return counter("ORVITEX_TEST_LIBRARY_LOADS"); }
int unloads() { return counter("ORVITEX_TEST_LIBRARY_UNLOADS"); }

// RTLD_NOLOAD returns a handle only if the file is already loaded and never loads it. The dlclose
// undoes the reference that this dlopen added.
bool libraryIsLoaded() {
    void* handle = dlopen(kLibraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

std::u16string library() { return utf8ToUtf16(kLibraryPath); }

class DllCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)___Orvitex_Init();
        // Each test gets a fresh context, so cache counts start from that context's own calls.
        m_context = Orvitex_NewExecutionContext();
        ASSERT_NE(m_context, nullptr);
    }
    void TearDown() override {
        // A test that destroyed the context itself set m_context to null, so it is not destroyed
        // twice.
        if (m_context) {
            EXPECT_EQ(m_context->methods->Destroy(m_context), 0);
        }
    }

    // Calls through the function registered under that name, as a script's call would.
    std::int32_t callThrough(const char16_t* through, std::vector<ValueRecord> arguments, ValueRecord& result) {
        // The descriptor is looked up by name, and its handler gets the id, the argument count and
        // pointer, and the result record.
        const RuntimeFunctionDescriptor* d = findRuntimeFunction(std::u16string_view(through));
        EXPECT_NE(d, nullptr);
        if (!d) return -1;
        const std::int32_t rc = d->handler(m_context, std::int32_t(d->id), std::int32_t(arguments.size()),
                                           arguments.data(), &result);
        // The test frees the argument records after the call, including the strings made by
        // stringOf.
        for (ValueRecord& r : arguments) releaseValue(&r);
        return rc;
    }
    std::int32_t call(std::u16string function, std::vector<ValueRecord> arguments, ValueRecord& result) {
        // The library path and the function name become the first two records, ahead of the
        // function's own arguments.
        arguments.insert(arguments.begin(), {stringOf(library()), stringOf(function)});
        return callThrough(u"CallCDYLIBFunction", std::move(arguments), result);
    }
    std::size_t cached() const {
        const dll::LibraryCache* cache = vm::asContext(m_context)->dllCache;
        // The cache pointer can be null, as it is for a context that never made a call, so this
        // reads as 0 then.
        return cache ? cache->size() : 0;
    }

    ExecutionContext* m_context = nullptr;
};

// The TwoIntegers results fit first × 1000 + second: 7×1000−3 = 6997 and 15000×1000+0 = 15000000.
// The twenty arguments alternate sign (1, -2, 3, …), and weighted adds k times each one, starting
// 1×1 + 2×(−2) = −3.
TEST_F(DllCallTest, ArgumentShapesReachTheFunction) {
    std::vector<ValueRecord> twenty;
    std::int32_t weighted = 0;
    for (std::int32_t k = 1; k <= 20; ++k) {
        twenty.push_back(intOf(k % 2 ? k : -k));
        weighted += k * (k % 2 ? k : -k);
    }
    struct Case {
        const char16_t* function;
        std::vector<ValueRecord> arguments;
        std::int32_t expected;
    };
    std::vector<Case> cases = {
        {u"TwoIntegers", {intOf(7), intOf(-3)}, 6997},
        {u"TwoIntegers", {intOf(7, VtByte), intOf(3, VtWord)}, 7003},
        {u"TwoIntegers", {currencyOf(15000), typed(VtVariant)}, 15000000},  // low 32 bits of the scaled value
        {u"DoubleAndInteger", {doubleOf(1.25), intOf(4)}, 125004},
        {u"FloatTimesFour", {floatOf(2.5f)}, 10},
        {u"Utf16Length", {stringOf(u"h\u00E9llo")}, 5},
        {u"Utf16Length", {stringOf(u"")}, -1},  // the empty text is a null pointer
        {u"WideIsMinusFive", {intOf(-5)}, 1},   // integers are sign-extended
        {u"WideResult", {}, 7},                 // only the low 32 bits come back
        {u"TwentyIntegers", twenty, weighted},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.function));
        // The result starts as a string record, so the check that it becomes VtInteger shows the
        // handler replaced the type.
        ValueRecord result = typed(VtString);
        ASSERT_EQ(call(c.function, std::move(c.arguments), result), 0);
        EXPECT_EQ(recordType(&result), VtInteger);
        EXPECT_EQ(recordInt(&result), c.expected);
    }
}

// CallDYLIBFunction carries kCallStdId rather than the C convention. MarkFirst writes into the
// caller's own string buffer, which is why the record text is read back as "Xbc".
TEST_F(DllCallTest, BothConventionsAndAStringTheFunctionChanges) {
    ValueRecord text = stringOf(u"abc");
    ValueRecord result = typed(VtEmpty);
    std::vector<ValueRecord> arguments = {stringOf(library()), stringOf(u"MarkFirst"), text};
    const RuntimeFunctionDescriptor* d = findRuntimeFunction(std::u16string_view(u"CallDYLIBFunction"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->id, dll::kCallStdId);
    // The handler is called directly, so the three records are released by hand below.
    ASSERT_EQ(d->handler(m_context, std::int32_t(d->id), 3, arguments.data(), &result), 0);
    EXPECT_EQ(textOf(text), u"Xbc");
    releaseValue(&arguments[0]);
    releaseValue(&arguments[1]);
    releaseValue(&text);
}

// The library must not already be loaded by an earlier test. Two calls through one path load it
// once and add one cache entry.
TEST_F(DllCallTest, TwoCallsLoadOnceAndDestroyUnloadsOnce) {
    ASSERT_FALSE(libraryIsLoaded());
    const int loadsBefore = loads(), unloadsBefore = unloads();
    ValueRecord result = typed(VtEmpty);
    ASSERT_EQ(call(u"TwoIntegers", {intOf(1), intOf(2)}, result), 0);
    ASSERT_EQ(call(u"FloatTimesFour", {floatOf(1.0f)}, result), 0);
    EXPECT_EQ(loads() - loadsBefore, 1);
    EXPECT_EQ(cached(), 1u);

    // Another spelling of the same file is another entry; the cache keys names as written.
    std::vector<ValueRecord> other = {stringOf(utf8ToUtf16(std::string(KORVANE_TEST_LIBRARY_DIR) + "/./" +
                                                           KORVANE_TEST_LIBRARY_NAME)),
                                      stringOf(u"TwoIntegers"), intOf(1), intOf(2)};
    // The second spelling adds a second cache entry. The counters later still show one load and
    // one unload, because both entries refer to the same file.
    ASSERT_EQ(callThrough(u"CallDYLIBFunction", std::move(other), result), 0);
    EXPECT_EQ(cached(), 2u);

    EXPECT_EQ(unloads(), unloadsBefore);
    // m_context is cleared, so TearDown skips a second Destroy.
    EXPECT_EQ(m_context->methods->Destroy(m_context), 0);
    m_context = nullptr;
    EXPECT_EQ(loads() - loadsBefore, 1);
    EXPECT_EQ(unloads() - unloadsBefore, 1);
    EXPECT_FALSE(libraryIsLoaded());
}

// CallCount reports how many calls the library has taken. Its value is unchanged after every
// failing case, so none of them reached a library function.
TEST_F(DllCallTest, FailuresCallNothing) {
    ValueRecord result = typed(VtEmpty);
    ASSERT_EQ(call(u"CallCount", {}, result), 0);
    const std::int32_t callsBefore = recordInt(&result);

    std::string lowerCased = kLibraryPath;
    // Only the file name is lower-cased, and the lookup then fails because names are matched by
    // case.
    lowerCased.replace(lowerCased.rfind('/') + 1, std::string::npos, "orvitextestlibrary.so");
    // The double takes two words, so it and 19 integers make 21 words, past the 20 that
    // TwentyIntegers accepted above. The cases at 25 and 26 words are refused too.
    std::vector<ValueRecord> twentyOneWords = {doubleOf(1.0)};
    for (int k = 0; k < 19; ++k) twentyOneWords.push_back(intOf(k));
    std::vector<ValueRecord> twentyFiveWords(25, intOf(1));
    std::vector<ValueRecord> twentySixWords(26, intOf(1));

    struct Case {
        const char* label;
        std::vector<ValueRecord> arguments;  // the whole record list, names included
        std::int32_t rc;
    };
    auto named = [&](std::u16string function, std::vector<ValueRecord> rest) {
        rest.insert(rest.begin(), {stringOf(library()), stringOf(function)});
        return rest;
    };
    std::vector<Case> cases = {
        {"library name in other case", {stringOf(utf8ToUtf16(lowerCased)), stringOf(u"TwoIntegers")}, ErrDllNotFound},
        {"missing library", {stringOf(u"/nonexistent/libnothing.so"), stringOf(u"f")}, ErrDllNotFound},
        {"empty library name", {stringOf(u""), stringOf(u"TwoIntegers")}, ErrDllNotFound},
        {"missing symbol", named(u"NoSuchFunction", {}), ErrDllFunctionNotFound},
        {"symbol in other case", named(u"twointegers", {intOf(1), intOf(2)}), ErrDllFunctionNotFound},
        {"name too long", named(std::u16string(260, u'a'), {}), ErrDllFunctionNotFound},
        {"empty argument", named(u"TwoIntegers", {intOf(1), typed(VtEmpty)}), ErrWrongKind},
        {"pointer type code", named(u"TwoIntegers", {intOf(1), typed(VtIntegerPtr)}), ErrWrongKind},
        {"21 words", named(u"TwentyIntegers", twentyOneWords), ErrArgumentCount},
        {"25 words", named(u"TwentyIntegers", twentyFiveWords), ErrArgumentCount},
        {"26 words", named(u"TwentyIntegers", twentySixWords), ErrArgumentCount},
        {"no function name", {stringOf(library())}, ErrArgumentCount},
        {"no names", {}, ErrArgumentCount},
        {"library name not a string", {intOf(1), stringOf(u"TwoIntegers")}, ErrWrongKind},
        {"function name not a string", {stringOf(library()), intOf(1)}, ErrWrongKind},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        ValueRecord failed = typed(VtEmpty);
        EXPECT_EQ(callThrough(u"CallCDYLIBFunction", std::move(c.arguments), failed), c.rc);
        // On failure the result record keeps its VtEmpty type.
        EXPECT_EQ(recordType(&failed), VtEmpty);
    }
    // The earlier CallCount calls added the real library, and no failing path added a library.
    EXPECT_EQ(cached(), 1u);  // only the library that exists
    ASSERT_EQ(call(u"CallCount", {}, result), 0);
    EXPECT_EQ(recordInt(&result), callsBefore);
}

// A failed load leaves the cache empty, and a context that made no call has no cache to close on
// Destroy.
TEST_F(DllCallTest, MissingLibraryCachesNothingAndAContextWithoutCallsClosesNothing) {
    ValueRecord result = typed(VtEmpty);
    EXPECT_EQ(callThrough(u"CallDYLIBFunction", {stringOf(u"libnothing-here.so"), stringOf(u"f")}, result), ErrDllNotFound);
    EXPECT_EQ(cached(), 0u);

    ExecutionContext* idle = Orvitex_NewExecutionContext();
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(vm::asContext(idle)->dllCache, nullptr);
    EXPECT_EQ(idle->methods->Destroy(idle), 0);
}

}  // namespace
}  // namespace orvitex::test
