// Registry of run-time functions: registration rules, the freeze while contexts live, lookups and lists.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/keywords.h"
#include "core/registry.h"
#include "orvitex.h"

namespace {

// Descriptor layout with room for one argument type. asDescriptor casts it to the generic
// descriptor type.
ORVITEX_DESCRIPTOR_TYPE(Descriptor1, 1);

// Ids with the standard run-time bit, so Orvitex_RemoveStandardRuntime cleans up after each test.
constexpr std::uint32_t kTestId = ORVITEX_STANDARD_RUNTIME_BIT | 0x700;

// A handler that does nothing. Registration only needs a callable with the handler signature.
std::int32_t noop(ExecutionContext*, std::int32_t, std::int32_t, ValueRecord*, ValueRecord*) { return 0; }

// The cast relies on Descriptor1 sharing the layout of RuntimeFunctionDescriptor's fields.
const RuntimeFunctionDescriptor* asDescriptor(const Descriptor1& d) {
    return reinterpret_cast<const RuntimeFunctionDescriptor*>(&d);
}

std::string functionList() {
    // A null buffer asks only for the length, without the terminator.
    std::int32_t n = Orvitex_GetListOfRuntimeFunctions(nullptr);
    // Fills the buffer with 0x7f so the check below can see whether the terminator was written at
    // index n.
    std::string text(static_cast<std::size_t>(n) + 1, '\x7f');
    EXPECT_EQ(Orvitex_GetListOfRuntimeFunctions(text.data()), n);
    EXPECT_EQ(text[static_cast<std::size_t>(n)], '\0');
    text.resize(static_cast<std::size_t>(n));
    return text;
}

class Registry : public ::testing::Test {
protected:
    // RemoveStandardRuntime drops every function whose id carries the standard bit, including
    // those the tests add, so each test starts with only the internal functions.
    void SetUp() override { Orvitex_RemoveStandardRuntime(); }
    void TearDown() override { Orvitex_RemoveStandardRuntime(); }
};

TEST_F(Registry, StartsWithTheThreeInternalFunctions) {
    EXPECT_EQ(Orvitex_GetNumberOfRuntimeFunctions(), 3);
    // 52 is the list's length: "CallDYLIBFunction\t" is 18 characters, "CallCDYLIBFunction\t" 19
    // and "__DestroyingEC\t" 15.
    EXPECT_EQ(Orvitex_GetListOfRuntimeFunctions(nullptr), 52);
    EXPECT_EQ(functionList(), "CallDYLIBFunction\tCallCDYLIBFunction\t__DestroyingEC\t");
    const RuntimeFunctionDescriptor* d = nullptr;
    ASSERT_EQ(Orvitex_GetRuntimeFunctionFromID(0x40000001, &d), 0);
    EXPECT_EQ(d->resultType, 0);
    EXPECT_EQ(d->argumentCount, 0);
    // Name lookups ignore case.
    ASSERT_EQ(Orvitex_GetRuntimeFunctionFromName(u"CALLCDYLIBFUNCTION", &d), 0);
    EXPECT_EQ(d->id, 0x40000003u);
    EXPECT_EQ(d->argumentCount, -1);
    EXPECT_EQ(d->resultType, VtInteger);
    // Running it again registers the same three under the same ids, which replaces them.
    EXPECT_EQ(___Orvitex_Init(), 1);
    EXPECT_EQ(___Orvitex_Init(), 1);
    EXPECT_EQ(Orvitex_GetNumberOfRuntimeFunctions(), 3);
}

TEST_F(Registry, RegistrationRulesInTheirOrder) {
    // Static, because the registry keeps the descriptor pointer itself, as the replacement test
    // shows.
    static const Descriptor1 print{kTestId + 1, noop, VtString, 1, {VtString}};
    static const Descriptor1 otherId{kTestId + 2, noop, VtInteger, 1, {VtInteger}};
    // Result types 10 and -1 are both rejected with ErrResultType.
    static const Descriptor1 badResult{kTestId + 3, noop, 10, 0, {0}};
    static const Descriptor1 negativeResult{kTestId + 3, noop, -1, 0, {0}};
    static const Descriptor1 internalId{0x40000001, noop, VtEmpty, 0, {0}};
    // "Print" goes in first, so later cases can collide with its name and its id.
    ASSERT_EQ(Orvitex_AddRunTimeFunction(u"Print", asDescriptor(print)), 0);

    struct Case {
        const char* name;
        const char16_t* function;
        const Descriptor1* descriptor;
        std::int32_t rc;
    };
    // Cases labelled "before" show which check wins when two rules fail. Argument checks come
    // first, then the result type, then the keyword check, and an invalid identifier is reported
    // ahead of a taken id.
    const Case cases[] = {
        {"null name", nullptr, &otherId, ErrInvalidArgument},
        {"empty name before a bad result type", u"", &badResult, ErrInvalidArgument},
        {"null descriptor", u"Fine", nullptr, ErrInvalidArgument},
        {"result type 10", u"Fine", &badResult, ErrResultType},
        {"result type -1", u"Fine", &negativeResult, ErrResultType},
        {"bad result type before a keyword", u"If", &badResult, ErrResultType},
        {"keyword If", u"If", &otherId, ErrKeywordAsName},
        {"keyword in lower case", u"if", &otherId, ErrKeywordAsName},
        {"keyword in capitals", u"ENDSELECT", &otherId, ErrKeywordAsName},
        {"name taken with another id", u"print", &otherId, ErrNameTaken},
        {"invalid identifier", u"1abc", &otherId, ErrInvalidIdentifier},
        {"invalid identifier before a taken id", u"a-b", &print, ErrInvalidIdentifier},
        {"names are not trimmed", u" Fine", &otherId, ErrInvalidIdentifier},
        {"id taken under another name", u"Echo", &print, ErrIdTaken},
        {"internal id taken", u"Mine", &internalId, ErrIdTaken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* d = c.descriptor ? asDescriptor(*c.descriptor) : nullptr;
        EXPECT_EQ(Orvitex_AddRunTimeFunction(c.function, d), c.rc);
    }
    EXPECT_EQ(Orvitex_GetNumberOfRuntimeFunctions(), 4) << "no failed registration left anything behind";
    // The list keeps registration order and appends "Print" after the internal functions.
    EXPECT_EQ(functionList(), "CallDYLIBFunction\tCallCDYLIBFunction\t__DestroyingEC\tPrint\t");
}

TEST_F(Registry, SameNameAndIdReplacesTheDescriptorButKeepsTheSpelling) {
    static const Descriptor1 first{kTestId + 1, noop, VtString, 1, {VtString}};
    // The replacement has a null handler and different types. It is still accepted because both
    // name and id match.
    static const Descriptor1 second{kTestId + 1, nullptr, VtInteger, 1, {VtDouble}};
    ASSERT_EQ(Orvitex_AddRunTimeFunction(u"Print", asDescriptor(first)), 0);
    // "PRINT" matches "Print" regardless of case and carries the same id, so it replaces the
    // descriptor instead of failing as a taken name.
    ASSERT_EQ(Orvitex_AddRunTimeFunction(u"PRINT", asDescriptor(second)), 0);
    const RuntimeFunctionDescriptor* byName = nullptr;
    const RuntimeFunctionDescriptor* byId = nullptr;
    ASSERT_EQ(Orvitex_GetRuntimeFunctionFromName(u"print", &byName), 0);
    ASSERT_EQ(Orvitex_GetRuntimeFunctionFromID(static_cast<std::int32_t>(kTestId + 1), &byId), 0);
    // Both lookups return the caller's own pointer, so the registry stores pointers, not copies.
    EXPECT_EQ(byName, asDescriptor(second));
    EXPECT_EQ(byId, asDescriptor(second));
    EXPECT_EQ(Orvitex_GetNumberOfRuntimeFunctions(), 4);
    // The list keeps the first spelling, "Print".
    EXPECT_EQ(functionList(), "CallDYLIBFunction\tCallCDYLIBFunction\t__DestroyingEC\tPrint\t");
}

TEST_F(Registry, LookupFailures) {
    const RuntimeFunctionDescriptor* d = nullptr;
    EXPECT_EQ(Orvitex_GetRuntimeFunctionFromID(12345, &d), ErrUnknownFunction);
    EXPECT_EQ(Orvitex_GetRuntimeFunctionFromID(0x40000001, nullptr), ErrInvalidArgument);
    EXPECT_EQ(Orvitex_GetRuntimeFunctionFromName(u"Nothing", &d), ErrUnknownFunction);
    EXPECT_EQ(Orvitex_GetRuntimeFunctionFromName(u"", &d), ErrInvalidArgument);
    EXPECT_EQ(Orvitex_GetRuntimeFunctionFromName(nullptr, &d), ErrInvalidArgument);
    EXPECT_EQ(Orvitex_GetRuntimeFunctionFromName(u"__DestroyingEC", nullptr), ErrInvalidArgument);
    // No failed lookup writes to the out pointer.
    EXPECT_EQ(d, nullptr);
}

TEST_F(Registry, FrozenWhileAContextLives) {
    static const Descriptor1 f{kTestId + 5, noop, VtEmpty, 0, {0}};
    static const Descriptor1 hostStandard{kTestId + 6, noop, VtEmpty, 0, {0}};
    // It is registered before the context exists, so the frozen state below can show that lookups
    // still find it.
    ASSERT_EQ(Orvitex_AddRunTimeFunction(u"HostStandard", asDescriptor(hostStandard)), 0);
    ExecutionContext* context = Orvitex_NewExecutionContext();
    ASSERT_NE(context, nullptr);
    // The context's self field points back at the context.
    EXPECT_EQ(context->self, context);
    EXPECT_EQ(orvitex::liveContextCount(), 1);
    EXPECT_EQ(Orvitex_AddRunTimeFunction(u"Later", asDescriptor(f)), ErrBusy);
    EXPECT_EQ(Orvitex_AddRunTimeFunction(u"", nullptr), ErrBusy) << "busy is checked first";
    EXPECT_EQ(Orvitex_AddStandardRuntime(1), ErrBusy);
    EXPECT_EQ(Orvitex_AddStandardRuntime(0), ErrBusy);
    // While the registry is frozen, init returns 0 and registers nothing.
    EXPECT_EQ(___Orvitex_Init(), 0);
    // Removal returns 0 but removes nothing while frozen, as the count of 4 shows.
    EXPECT_EQ(Orvitex_RemoveStandardRuntime(), 0);
    EXPECT_EQ(Orvitex_GetNumberOfRuntimeFunctions(), 4) << "removal does nothing while a context lives";
    const RuntimeFunctionDescriptor* d = nullptr;
    EXPECT_EQ(Orvitex_GetRuntimeFunctionFromName(u"hoststandard", &d), 0) << "lookups still work";

    EXPECT_EQ(context->methods->Destroy(context), 0);
    EXPECT_EQ(orvitex::liveContextCount(), 0);
    // With the last context destroyed, the freeze is lifted and registration succeeds.
    EXPECT_EQ(Orvitex_AddRunTimeFunction(u"Later", asDescriptor(f)), 0);
    EXPECT_EQ(___Orvitex_Init(), 1);
    // Removal now also takes "HostStandard" and "Later", since their ids carry the standard bit,
    // leaving the three internal functions.
    EXPECT_EQ(Orvitex_RemoveStandardRuntime(), 0);
    EXPECT_EQ(Orvitex_GetNumberOfRuntimeFunctions(), 3) << "host functions with the standard bit go too";
}

TEST_F(Registry, StandardRuntimeFlags) {
    const std::int32_t count = Orvitex_GetNumberOfRuntimeFunctions();
    // Flag values 0 and 2 register nothing, while 1 registers 18 standard functions.
    EXPECT_EQ(Orvitex_AddStandardRuntime(0), 0);
    EXPECT_EQ(Orvitex_GetNumberOfRuntimeFunctions(), count) << "flags 0 register nothing";
    EXPECT_EQ(Orvitex_AddStandardRuntime(2), 0);
    EXPECT_EQ(Orvitex_GetNumberOfRuntimeFunctions(), count);
    EXPECT_EQ(Orvitex_AddStandardRuntime(1), 0);
    EXPECT_EQ(Orvitex_GetNumberOfRuntimeFunctions(), count + 18);
    EXPECT_EQ(Orvitex_AddStandardRuntime(1), 0) << "registering again replaces, counts stay";
    EXPECT_EQ(Orvitex_GetNumberOfRuntimeFunctions(), count + 18);
    const RuntimeFunctionDescriptor* left = nullptr;
    ASSERT_EQ(Orvitex_GetRuntimeFunctionFromName(u"LEFT", &left), 0);
    EXPECT_EQ(left->id, 0x20000005u);
    // The standard functions follow the internal ones, in the order shown.
    EXPECT_TRUE(functionList().ends_with("\tAsc\tChr\tInt\tLcase\tLeft\tLen\tMid\tRight\tSizeOf\tSpace\tStr\tStrD\t"
                                         "Trim\tUcase\tVal\tValC\tValD\tValF\t"));
    EXPECT_EQ(Orvitex_RemoveStandardRuntime(), 0);
    EXPECT_EQ(Orvitex_GetNumberOfRuntimeFunctions(), count);
    // After removal, a standard name is unknown again.
    EXPECT_EQ(Orvitex_GetRuntimeFunctionFromName(u"Left", &left), ErrUnknownFunction);
}

// Compiles look names up in the registry's index without the lock; it must answer as the map does through
// growth, replaced descriptors and removal.
TEST_F(Registry, CompileLookupsAgreeWithTheLockedOnes) {
    // Static, so the descriptors outlive the test and stay the same objects when the test is
    // repeated. The registry keeps their pointers.
    static std::vector<Descriptor1> many;
    static std::vector<std::u16string> names;
    if (many.empty()) {
        for (std::uint32_t i = 0; i < 40; ++i) {
            many.push_back(Descriptor1{kTestId + 0x100 + i, noop, VtEmpty, 0, {0}});
            // The names run from "HostAx" to "HostZx" for i 0 to 25, then "HostAxx" to "HostNxx"
            // for i 26 to 39.
            names.push_back(u"Host" + std::u16string(1, char16_t(u'A' + i % 26)) + std::u16string(i / 26 + 1, u'x'));
        }
    }
    static const Descriptor1 replaced{kTestId + 0x100, nullptr, VtInteger, 0, {0}};
    ASSERT_EQ(Orvitex_AddStandardRuntime(1), 0);
    for (std::size_t i = 0; i < many.size(); ++i)
        ASSERT_EQ(Orvitex_AddRunTimeFunction(names[i].c_str(), asDescriptor(many[i])), 0);
    // Same name and id as the first host function, so it replaces that descriptor.
    ASSERT_EQ(Orvitex_AddRunTimeFunction(names[0].c_str(), asDescriptor(replaced)), 0);

    // The probes cover case variants, a prefix and an extension of "left", an internal name, host
    // names in other cases, an unregistered name, the empty name, an 80-character name and the
    // last host name.
    const std::vector<std::u16string> probes = {u"left",    u"LEFT",    u"Left",    u"lef",     u"lefts",
                                                u"__destroyingec",      u"hostax",  u"HOSTBXX", u"hostnxx",
                                                u"nothing", u"",        std::u16string(80, u'a'), names[39]};
    // The ids are the first and last host ids, the unregistered id one past the last, two ids
    // close to LEFT's, and 0.
    const std::vector<std::int32_t> ids = {std::int32_t(kTestId + 0x100), std::int32_t(kTestId + 0x100 + 39),
                                           std::int32_t(kTestId + 0x100 + 40), 0x20000001, 0x20000007, 0};
    // Compares the lookup that takes no lock with the locked one, for every probe name and id.
    const auto agree = [&probes, &ids](const char* when) {
        for (const std::u16string& name : probes)
            EXPECT_EQ(orvitex::findRuntimeFunctionWhileFrozen(name), orvitex::findRuntimeFunction(name))
                << when << ": " << std::string(name.begin(), name.end());
        for (const std::int32_t id : ids)
            EXPECT_EQ(orvitex::findRuntimeFunctionWhileFrozen(id), orvitex::findRuntimeFunction(id)) << when << ": " << id;
    };
    // The check runs before any context exists, again while frozen, and again after removal.
    agree("no context");
    // Creating a context freezes the registry, which is the state in which the lookup without a
    // lock is used.
    ExecutionContext* context = Orvitex_NewExecutionContext();
    ASSERT_NE(context, nullptr);
    agree("frozen");
    // The lookup without a lock must return the replacing descriptor even for a differently cased
    // name.
    EXPECT_EQ(orvitex::findRuntimeFunctionWhileFrozen(u"HostAx"), asDescriptor(replaced));
    EXPECT_NE(orvitex::findRuntimeFunctionWhileFrozen(u"LEFT"), nullptr);
    EXPECT_EQ(orvitex::findRuntimeFunctionWhileFrozen(std::int32_t(kTestId + 0x100)), asDescriptor(replaced));
    EXPECT_EQ(context->methods->Destroy(context), 0);

    // Removal takes effect only with no context alive. A new context then freezes the smaller
    // registry.
    EXPECT_EQ(Orvitex_RemoveStandardRuntime(), 0);
    context = Orvitex_NewExecutionContext();
    ASSERT_NE(context, nullptr);
    agree("after removal");
    EXPECT_EQ(orvitex::findRuntimeFunctionWhileFrozen(u"left"), nullptr);
    EXPECT_EQ(orvitex::findRuntimeFunctionWhileFrozen(u"hostax"), nullptr);
    EXPECT_EQ(orvitex::findRuntimeFunctionWhileFrozen(0x20000001), nullptr);
    // Internal functions survive removal.
    EXPECT_NE(orvitex::findRuntimeFunctionWhileFrozen(u"__DestroyingEC"), nullptr);
    EXPECT_EQ(context->methods->Destroy(context), 0);
}

TEST_F(Registry, ContextsCountedAcrossThreads) {
    // The host creates contexts on its main and network threads; the count must come back to 0.
    auto churn = [] {
        for (int i = 0; i < 500; ++i) {
            ExecutionContext* c = Orvitex_NewExecutionContext();
            ASSERT_NE(c, nullptr);
            c->methods->Destroy(c);
        }
    };
    std::thread a(churn), b(churn);
    a.join();
    b.join();
    EXPECT_EQ(orvitex::liveContextCount(), 0);
    static const Descriptor1 f{kTestId + 9, noop, VtEmpty, 0, {0}};
    // A count of zero lifts the freeze, so registration succeeds again.
    EXPECT_EQ(Orvitex_AddRunTimeFunction(u"AfterThreads", asDescriptor(f)), 0);
}

TEST(EngineLists, KeywordsAndVersion) {
    // A null buffer gives the length without the terminator, as for the function list.
    std::int32_t n = Orvitex_GetListOfCompilerKeywords(nullptr);
    // The 0x7f fill shows whether the call writes the terminator.
    std::string text(static_cast<std::size_t>(n) + 1, '\x7f');
    ASSERT_EQ(Orvitex_GetListOfCompilerKeywords(text.data()), n);
    EXPECT_EQ(text.back(), '\0');
    text.pop_back();
    // rfind at position 0 checks that the list begins with these names.
    EXPECT_EQ(text.rfind("Alias\tAnd\tAs\tBreak\tByte\tBytePtr\t", 0), 0u);
    EXPECT_TRUE(text.ends_with("Wend\tWhile\tWord\tWordPtr\tXOr\t")) << text;
    // Each keyword is followed by a tab, so 57 tabs means 57 keywords.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 57);

    EXPECT_TRUE(orvitex::isKeyword(u"dylibimportc"));
    EXPECT_FALSE(orvitex::isKeyword(u"DyLibImportC")) << "keys are lower case; callers lower-case words";
    EXPECT_FALSE(orvitex::isKeyword(u"x")) << "the list's end marker is no keyword";
    EXPECT_FALSE(orvitex::isKeyword(u"variant"));
    // keywordAsWritten maps a lower-case key to its spelling in the list.
    EXPECT_EQ(orvitex::keywordAsWritten(u"createimportfile"), u"CreateImportFile");
    // Every keyword is found; one character short, longer or changed at either end, it is none
    // (unless that is a keyword too: "dylibimport" and "dylibimportc").
    // keywordOf gives each its place in the list, which the Keyword names follow.
    std::size_t place = 0;
    for (std::u16string_view written : orvitex::keywordList()) {
        std::u16string lower(written);
        // Lower-cases only ASCII 'A' to 'Z' by adding 32, matching the lower-case keys.
        for (char16_t& c : lower) c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        EXPECT_TRUE(orvitex::isKeyword(lower)) << std::string(lower.begin(), lower.end());
        // place counts positions in the list, so the Keyword enumerators must follow the list's
        // order.
        EXPECT_EQ(orvitex::keywordOf(lower), orvitex::Keyword(place++)) << std::string(lower.begin(), lower.end());
        // Four near misses: one character shorter, one longer, the first letter changed to 'q',
        // and the last letter changed to 'q'.
        const std::u16string nearMisses[] = {lower.substr(0, lower.size() - 1), lower + u"x", u"q" + lower.substr(1),
                                             lower.substr(0, lower.size() - 1) + u"q"};
        for (const std::u16string& miss : nearMisses) {
            EXPECT_EQ(orvitex::isKeyword(miss), !orvitex::keywordAsWritten(miss).empty())
                << std::string(miss.begin(), miss.end());
            // keywordOf must agree with isKeyword on every near miss.
            EXPECT_EQ(orvitex::keywordOf(miss) != orvitex::Keyword::None, orvitex::isKeyword(miss));
        }
    }
    // Keyword::None equals the number of keywords, one past the last keyword's place.
    EXPECT_EQ(place, std::size_t(orvitex::Keyword::None));
    EXPECT_EQ(orvitex::keywordOf(u"if"), orvitex::Keyword::If);
    EXPECT_EQ(orvitex::keywordOf(u"endselect"), orvitex::Keyword::EndSelect);
    EXPECT_EQ(orvitex::keywordOf(u"xor"), orvitex::Keyword::XOr);
    // Keys are lower case, so "If" is not found as a keyword.
    EXPECT_EQ(orvitex::keywordOf(u"If"), orvitex::Keyword::None);

    // A null buffer still returns the length, 3.
    EXPECT_EQ(Orvitex_GetVersionString(nullptr), 3);
    // Pre-filled with 1s so the check shows that the call writes the terminator.
    char version[4] = {1, 1, 1, 1};
    EXPECT_EQ(Orvitex_GetVersionString(version), 3);
    EXPECT_STREQ(version, "1.1");
}

}  // namespace
