// Linking object files: relocation of code, globals and strings, exports, the client signature
// rules, and objects that are malformed.
#include <gtest/gtest.h>

#include "asm/compile_state.h"
#include "asm/script_assembler.h"
#include "asm_test_support.h"
#include "orvitex.h"
#include "vm/image_format.h"

namespace orvitex::assembler::testing {
namespace {

// Two globals, three constants and one exported function.
const char16_t kObjectListing[] =
    u"$var x y integer\n"
    u"!bra ?skip\n"
    u"!function export twice v integer (integer)\n"
    u"!pushvar v\n!pushvar v\n!add\n!popeax\n"
    u"!endfunction\n"
    u".skip\n"
    u"!pushstr \"a\"\n!pushstr \"b\"\n!pushstr \"c\"\n"
    u"!pushvar y\n!pushint ?twice\n!incvar y\n";

// Each test writes compiled objects into its own temporary folder and compiles a host listing that
// links one of them; the object is always named "o1" with no extension in the directive, while the
// file on disk is "o1.ovx".
class Linking : public ::testing::Test {
protected:
    // Compiles a listing into an image, expects it to assemble without error and writes its bytes
    // under the given name; the returned path goes unused by the tests.
    std::filesystem::path object(const std::string& name, std::u16string_view listing, int32_t flags = 0) {
        CompileOutcome outcome = compileText(listing, flags);
        EXPECT_EQ(outcome.errorCode, 0);
        return m_folder.write(name, std::string(outcome.image.begin(), outcome.image.end()));
    }
    std::u16string path(const std::string& name) { return m_folder.u16(name); }
    // Builds the host text as the lines before, the directive with the quoted folder path of "o1",
    // then the lines after, so code placed before or after the link is exercised by the same
    // helper.
    CompileOutcome link(const std::string& before, const std::string& directive, const std::string& after = "") {
        return compileText(u16(before) + u16(directive) + u" \"" + path("o1") + u"\"\n" + u16(after));
    }

    TempFolder m_folder;
};

// The host declares five globals and one string constant and emits one instruction before linking.
TEST_F(Linking, RelocatesCodeGlobalsAndStringsAfterExistingDeclarations) {
    object("o1.ovx", kObjectListing);
    // The object's globals x and y become the sixth and seventh globals, so y, slot 1 in the
    // object, lands at index 6, or offset 60 at 10 bytes per slot.
    CompileOutcome outcome = link("$var a b c d e integer\n!pushstr \"z\"\n", "$link");
    ASSERT_EQ(outcome.errorCode, 0);
    std::vector<Instr> code = bodyOf(outcome.image);
    // One host instruction plus the object's 18: the branch, ten for the function, three string
    // pushes, the global push, the function address and the increment, and the end.
    ASSERT_EQ(code.size(), 19u);
    // Skips the host's own string push so that only the relocated object code is compared.
    const std::vector<Instr> linked(code.begin() + 1, code.end());
    const std::vector<Instr> expected = {
        {150, 100},                                         // relative: unchanged
        {35, 0}, {78, 0}, {10, 5}, {44, 0}, {44, 0}, {90, 0}, {51, 0},  // locals: unchanged
        {77, 0}, {52, 0}, {156, 5},
        {39, 1}, {39, 2}, {39, 3},                          // constants 0-2 after "z"
        {41, 60},                                           // global y: slot 1 after five
        {34, 20},                                           // the function, moved by 10
        {104, 60 | (1ull << 32)},
        {156, 255},                                         // the object's own end
    };
    EXPECT_EQ(linked, expected);
    // Seven globals: the host's five and the object's two, all declared integer.
    EXPECT_EQ(globalTypesOf(outcome.image), (std::vector<uint16_t>{5, 5, 5, 5, 5, 5, 5}));
    EXPECT_EQ(stringsOf(outcome.image), (std::vector<std::string>{"z", "a", "b", "c"}));
    // A plain "$link" brings the code in but publishes none of the object's exports.
    EXPECT_TRUE(exportsOf(outcome.image).empty());
}

TEST_F(Linking, ExportsOnlyWithLinkAndExport) {
    object("o1.ovx", kObjectListing);
    // The host's single instruction moves the object's code by 10 bytes, so "twice", at offset 10
    // in the object, ends up at 20.
    CompileOutcome outcome = link("!pushstr \"a\"\n", "$linkandexport");
    ASSERT_EQ(outcome.errorCode, 0);
    std::vector<ExportInfo> exports = exportsOf(outcome.image);
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].name, "twice");
    EXPECT_EQ(exports[0].codeOffset, 20u);
    EXPECT_EQ(exports[0].resultType, 5);
    EXPECT_EQ(exports[0].argumentTypes, (std::vector<uint16_t>{5}));
    // A constant of the same text is not shared with the object's.
    EXPECT_EQ(stringsOf(outcome.image), (std::vector<std::string>{"a", "a", "b", "c"}));

    // Inside the image the linked function is callable, also when referred to before the link.
    outcome = link("!pushint ?twice\n", "$linkanddonotexport", "!call ?twice");
    // The forward reference "?twice" on the host's first line is resolved to the linked address
    // once the link has defined the label.
    ASSERT_EQ(outcome.errorCode, 0);
    EXPECT_EQ(bodyOf(outcome.image).front(), (Instr{34, 20}));
}

TEST_F(Linking, TheSameFileIsLinkedOnce) {
    object("o1.ovx", kObjectListing);
    CompileOutcome once = link("", "$link");
    // Links the same file twice, first plainly, then with export. Because the images are equal,
    // the second directive neither adds code nor exports "twice".
    CompileOutcome twice = link("$link \"" + std::string(m_folder.path() / "o1") + "\"\n", "$linkandexport");
    ASSERT_EQ(once.errorCode, 0);
    ASSERT_EQ(twice.errorCode, 0);
    EXPECT_EQ(once.image, twice.image);
}

TEST_F(Linking, ClientSignatures) {
    struct Case {
        const char* objectSignature;
        const char* ownSignature;
        int32_t result;
    };
    // Rows read as object signature, host signature, expected error: only two different explicit
    // signatures are refused, and a missing signature on either side links.
    const Case cases[] = {
        {"$clientsignature 7\n", "", 0},
        {"$clientsignature 7\n", "$clientsignature 8\n", ErrLinkIncompatible},
        {"$clientsignature 7\n", "$clientsignature 7\n", 0},
        {"", "$clientsignature 8\n", 0},
        {"$clientsignature -1\n", "$clientsignature 123\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.objectSignature) + "/" + c.ownSignature);
        // The signature directive is put in front of the shared listing, and the same file name is
        // overwritten on each round.
        object("o1.ovx", u16(c.objectSignature) + kObjectListing);
        EXPECT_EQ(link(c.ownSignature, "$link").errorCode, c.result);
    }
}

// Each row compiles one source on its own and expects the given error, or 0.
TEST_F(Linking, DirectiveErrors) {
    object("o1.ovx", kObjectListing);
    object("debug.ovx", kObjectListing, CompileFlagDebugInfo);
    // An empty file links without error, while a file of plain text is refused as a bad image.
    m_folder.write("empty.ovx", "");
    m_folder.write("text.ovx", "plain text, no image");
    struct Case {
        std::string source;
        int32_t error;
    };
    // Paths are built from the folder's narrow string form, with "/" as the separator.
    const std::string folder = m_folder.path().string();
    // Rows show that a directive needs exactly one quoted, non-empty path. The ".ovx" extension
    // may be left out. "$linkpath" is put in front of a relative name with or without a trailing
    // "/". Linking is refused after a function has begun, for an object built with debug info, and
    // when a label of the object is already defined. A repeated link of the same file is accepted.
    const Case cases[] = {
        {"$link", ErrSyntax},
        {"$link \"" + folder + "/o1\" x", ErrSyntax},
        {"$link o1", ErrStringExpected},
        {"$link \"\"", ErrInvalidValue},
        {"$link \"" + folder + "/none\"", ErrFileNotFound},
        {"!function f\n$link \"" + folder + "/o1\"", ErrLinkAfterCode},
        {"$link \"" + folder + "/debug\"", ErrLinkIncompatible},
        {"$link \"" + folder + "/text\"", ErrBadMagic},
        {"$link \"" + folder + "/empty\"", 0},
        {"$linkpath \"" + folder + "\"\n$link \"o1\"", 0},
        {"$linkpath \"" + folder + "/\"\n$link \"o1.ovx\"", 0},
        {"$linkpath \"/nonexistent\"\n$link \"o1\"", ErrFileNotFound},
        {"!function twice\n!endfunction\n$link \"" + folder + "/o1\"", ErrAlreadyDefined},
        {"$var x integer\n$link \"" + folder + "/o1\"\n$link \"" + folder + "/o1\"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(compileText(u16(c.source)).errorCode, c.error);
    }
}

// Drives the assembler directly, so that a label can be preset before the link.
TEST_F(Linking, DllFunctionEntryIsNotTakenOver) {
    object("o1.ovx", kObjectListing);
    CompileState state;
    // Positions the code buffer past the header and gives the state one source record before the
    // assembler is built on it.
    state.code.seek(kHeaderSize);
    state.includeList.push_back(std::make_unique<SourceRecord>());
    ScriptAssembler assembler(state);
    // Marks "twice" as an entry of an outside library; the link must refuse to define it a second
    // time.
    LabelEntry& dll = assembler.labels()[u"twice"];
    dll.dllName = u"math.dll";
    dll.exportedName = u"Twice";
    EXPECT_EQ(assembler.assembleLine(u"$link \"" + path("o1") + u"\"", true), ErrAlreadyDefined);
    // A code offset of -1 shows that the refused link did not give the library entry an address in
    // the code.
    EXPECT_EQ(assembler.labels()[u"twice"].codeOffset, -1);
}

TEST_F(Linking, MalformedObjectsAreRefused) {
    CompileOutcome good = compileText(kObjectListing);
    ASSERT_EQ(good.errorCode, 0);
    const std::vector<uint8_t>& image = good.image;
    // Writes the given bytes as "o1.ovx" and returns the error of linking it into an empty host.
    auto linkBytes = [&](const std::vector<uint8_t>& bytes) {
        m_folder.write("o1.ovx", std::string(bytes.begin(), bytes.end()));
        return link("", "$link").errorCode;
    };
    // Every shorter prefix misses bytes that the header promises.
    for (std::size_t size = 1; size < image.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_EQ(linkBytes(std::vector<uint8_t>(image.begin(), image.begin() + std::ptrdiff_t(size))), ErrBadMagic);
    }
    // Counts and sizes that reach past the data.
    const std::size_t fields[] = {vm::kHeaderGlobalCount, vm::kHeaderStringCount, vm::kHeaderExportCount,
                                  vm::kHeaderCodeSize, vm::kHeaderVarStackSize};
    for (std::size_t field : fields) {
        // For the variable stack size the third value is 0x80000000 rather than 1000; every value
        // written into a header field must make the link fail.
        for (uint32_t value : {0xFFFFFFFFu, 0x7FFFFFFFu, field == vm::kHeaderVarStackSize ? 0x80000000u : 1000u}) {
            SCOPED_TRACE(std::to_string(field) + ":" + std::to_string(value));
            std::vector<uint8_t> bad = image;
            vm::storeU32(bad.data() + field, value);
            EXPECT_EQ(linkBytes(bad), ErrBadMagic);
        }
    }
    // Any single damaged byte links or fails cleanly, and never reads outside the object.
    for (std::size_t at = 0; at < image.size(); ++at) {
        std::vector<uint8_t> bad = image;
        bad[at] ^= 0xA5;
        (void)linkBytes(bad);
    }
}

}  // namespace
}  // namespace orvitex::assembler::testing
