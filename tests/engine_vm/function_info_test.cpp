// GetFunctionInfo's argument types read through the public header, from C and C++, at odd and even
// addresses inside the image (the sanitizer build checks every load's alignment).
#include "vm_test_support.h"

extern "C" int32_t hostArgumentTypes(ExecutionContext* context, const char16_t* name, uint16_t* out,
                                     int32_t capacity, const void** where);

namespace orvitex::vm::testing {
namespace {

TEST(FunctionInfo, ArgumentTypesReadAtAnyAlignment) {
    // The two records' type codes lie 15 bytes apart, so one of them starts at an odd address.
    ImageBuilder b;
    b.ret();
    b.function("main", {VtString}).functionReturn(VtInteger);
    b.function("ab", {VtInteger, VtDouble, VtBytePtr}).functionReturn(255);
    b.exportFunction("main", "main", VtInteger, {VtString});
    b.exportFunction("ab", "ab", 0, {VtInteger, VtDouble, VtBytePtr});
    ContextHandle c;
    ASSERT_EQ(c.load(b.build()), 0);

    struct Case {
        const char16_t* name;
        std::vector<uint16_t> types;
    };
    bool sawOdd = false;
    for (const Case& k : {Case{u"Main", {VtString}}, Case{u"ab", {VtInteger, VtDouble, VtBytePtr}}}) {
        SCOPED_TRACE(utf16ToUtf8(k.name));
        std::vector<uint16_t> fromC(4, 0xFFFF);
        const void* where = nullptr;
        ASSERT_EQ(hostArgumentTypes(c.raw(), k.name, fromC.data(), 4, &where), int32_t(k.types.size()));
        fromC.resize(k.types.size());
        EXPECT_EQ(fromC, k.types);
        sawOdd = sawOdd || reinterpret_cast<uintptr_t>(where) % 2 != 0;

        int32_t count = 0;
        const PackedTypeCode* types = nullptr;
        ASSERT_EQ(c.m().GetFunctionInfo(c.raw(), k.name, nullptr, nullptr, &count, &types), 0);
        EXPECT_EQ(static_cast<const void*>(types), where);  // inside the image, not a copy
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ(uint16_t(types[i].code), k.types[std::size_t(i)]);
    }
    EXPECT_TRUE(sawOdd);
}

}  // namespace
}  // namespace orvitex::vm::testing
