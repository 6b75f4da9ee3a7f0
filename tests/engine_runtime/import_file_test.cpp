// Import files: the byte layout, a write and read round trip, file errors and malformed data.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine_string.h"
#include "dll/import_file.h"
#include "orvitex.h"

namespace orvitex::dll {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each int is narrowed to one byte, so character literals and hex values can be mixed in one list
// when building record bytes by hand.
Bytes bytesOf(std::initializer_list<int> values) { return Bytes(values.begin(), values.end()); }
void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
// The trailing zero byte is the terminator the reader looks for; the "text without terminator" and
// "text value without terminator" cases rely on leaving it out.
void appendText(Bytes& to, std::string_view text) {
    to.insert(to.end(), text.begin(), text.end());
    to.push_back(0);
}

// Collects what the reader delivers; fails at the first function once failAtFunction is set.
class RecordingSink : public ImportSink {
public:
    // Constants are always accepted and recorded in delivery order, so the round trip can compare
    // them index by index.
    std::int32_t defineConstant(const ImportConstant& c) override {
        constants.push_back(c);
        return 0;
    }
    // When failAtFunction is set, the function is not recorded, and ErrAlreadyDefined is the code
    // the sink-failure test expects the reader to return unchanged.
    std::int32_t declareFunction(const ImportFunction& f) override {
        if (failAtFunction) return ErrAlreadyDefined;
        functions.push_back(f);
        return 0;
    }
    // This must be set before reading starts; constants delivered earlier are still collected.
    bool failAtFunction = false;
    std::vector<ImportConstant> constants;
    std::vector<ImportFunction> functions;
};

// Used by both the byte-exact example and the round trip; the last field, the text, stays empty
// for a numeric constant.
ImportConstant port() { return {u"#port", VtInteger, 2302, {}}; }
// The script-side name is lowercase while the exported name keeps its case; convention 0 and four
// argument types give the argument part of exampleFile.
ImportFunction messageBox() {
    return {u"messageboxw", u"user32.dll", u"MessageBoxW", 0, VtInteger, {VtInteger, VtString, VtString, VtInteger}};
}

// The header, then the constant "#port" = 2302, then messageboxw.
Bytes exampleFile() {
    // This is the eight-byte header; the reader refuses input that is shorter or differs in the
    // last byte with ErrBadMagic.
    Bytes b = bytesOf({'O', 'r', 'v', 'i', 't', 'e', 'x', 'B'});
    // A constant record is tag 0x00, the zero-terminated key, a two-byte type and an eight-byte
    // value; the malformed cases "constant without type" and "value missing its last byte" cut it
    // at exactly these points.
    append(b, bytesOf({0x00, '#', 'p', 'o', 'r', 't', 0x00, 0x05, 0x00, 0xFE, 0x08, 0, 0, 0, 0, 0, 0}));
    // Tag 0x01 opens a function record, which follows the constant in the order encodeImportFile
    // writes them.
    b.push_back(0x01);
    appendText(b, "messageboxw");
    appendText(b, "user32.dll");
    appendText(b, "MessageBoxW");
    // After the three texts come one convention byte, a two-byte result type, a four-byte argument
    // count of 4, and two bytes per argument type: 1 + 2 + 4 + 4 × 2 = 15 bytes.
    append(b, bytesOf({0x00, 0x05, 0x00, 0x04, 0, 0, 0, 0x05, 0x00, 0x09, 0x00, 0x09, 0x00, 0x05, 0x00}));
    return b;
}

// Makes a unique folder under the system temp directory and deletes it with all its contents on
// destruction, so tests never see one another's files.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvitex-import-XXXXXX").string();
        // mkdtemp overwrites the trailing XXXXXX in its buffer, which is why it gets the writable
        // pattern.data() and not a temporary copy.
        m_path = mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    // Paths are returned as UTF-16 because the import-file and compiler calls take u16string
    // paths.
    std::u16string file(std::string_view name) const { return utf8ToUtf16((m_path / name).string()); }
    std::filesystem::path path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A missing file gives an empty vector, because the failed stream ends the iterator range at once.
Bytes readBytes(const std::u16string& path) {
    std::ifstream in(utf16ToUtf8(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The in-memory encoding must match exampleFile byte for byte, so any change to field order or
// width fails here.
TEST(ImportFileTest, WritesTheExampleByteForByte) {
    const ImportConstant constants[] = {port()};
    const ImportFunction functions[] = {messageBox()};
    Bytes encoded;
    ASSERT_EQ(encodeImportFile(constants, functions, encoded), 0);
    EXPECT_EQ(encoded, exampleFile());
}

TEST(ImportFileTest, WriteThenReadGivesTheSameDefinitions) {
    TempFolder folder;
    const std::u16string path = folder.file("defs.bin");
    // The constants cover non-ASCII text, an empty text, a negative currency, and a double stored
    // only as the raw bits in its value field.
    const std::vector<ImportConstant> constants = {
        port(),
        {u"#greeting", VtString, 0, u"Gr\u00FC\u00DFe \u20AC"},
        {u"#empty", VtString, 0, u""},
        {u"#rate", VtCurrency, -15000, {}},
        {u"#ratio", VtDouble, 0x3FF8000000000000, {}},
    };
    // "fill" has ten arguments, the largest count the reader accepts ("11 parameters" is refused),
    // and "beep" has none with a VtEmpty result and convention 1.
    const std::vector<ImportFunction> functions = {
        messageBox(),
        {u"beep", u"Lib/Sound.so", u"Beep", 1, VtEmpty, {}},
        {u"fill", u"libx.so", u"fill_ptr", 1, VtInteger, std::vector<std::uint16_t>(10, VtIntegerPtr)},
    };
    // The first write creates the file.
    ASSERT_EQ(writeImportFile(path, constants, functions), 0);
    // Writing again replaces the file.
    ASSERT_EQ(writeImportFile(path, constants, functions), 0);

    RecordingSink sink;
    // The reader must return constants and functions in the order they were written, because the
    // comparisons below go index by index.
    ASSERT_EQ(readImportFile(path, sink), 0);
    ASSERT_EQ(sink.constants.size(), constants.size());
    for (std::size_t i = 0; i < constants.size(); ++i) {
        SCOPED_TRACE(utf16ToUtf8(constants[i].key));
        EXPECT_EQ(sink.constants[i].key, constants[i].key);
        EXPECT_EQ(sink.constants[i].type, constants[i].type);
        EXPECT_EQ(sink.constants[i].value, constants[i].value);
        EXPECT_EQ(sink.constants[i].text, constants[i].text);
    }
    ASSERT_EQ(sink.functions.size(), functions.size());
    for (std::size_t i = 0; i < functions.size(); ++i) {
        SCOPED_TRACE(utf16ToUtf8(functions[i].name));
        EXPECT_EQ(sink.functions[i].name, functions[i].name);
        EXPECT_EQ(sink.functions[i].dllName, functions[i].dllName);  // case kept
        EXPECT_EQ(sink.functions[i].exportedName, functions[i].exportedName);
        EXPECT_EQ(sink.functions[i].convention, functions[i].convention);
        EXPECT_EQ(sink.functions[i].resultType, functions[i].resultType);
        EXPECT_EQ(sink.functions[i].argumentTypes, functions[i].argumentTypes);
    }
    // The file on disk must be exactly as long as encodeImportFile's output, so writing adds
    // nothing of its own.
    EXPECT_EQ(readBytes(path).size(), [&] {
        Bytes b;
        (void)encodeImportFile(constants, functions, b);
        return b.size();
    }());
}

// These calls separate three read results: ErrFileNotFound for a missing path, even under a
// missing folder; ErrOpenFile for a path that exists but is a folder; and ErrCreateFile for any
// write that cannot create the file.
TEST(ImportFileTest, FileErrors) {
    TempFolder folder;
    RecordingSink sink;
    EXPECT_EQ(readImportFile(folder.file("missing.bin"), sink), ErrFileNotFound);
    EXPECT_EQ(readImportFile(folder.file("missing/defs.bin"), sink), ErrFileNotFound);
    EXPECT_EQ(readImportFile(utf8ToUtf16(folder.path().string()), sink), ErrOpenFile);
    EXPECT_EQ(writeImportFile(folder.file("missing/defs.bin"), {}, {}), ErrCreateFile);
    EXPECT_EQ(writeImportFile(utf8ToUtf16(folder.path().string()), {}, {}), ErrCreateFile);

    const std::u16string seven = folder.file("seven.bin");
    // These seven bytes are one short of the header, so reading stops before anything reaches the
    // sink.
    std::ofstream(utf16ToUtf8(seven), std::ios::binary) << "Orvitex";
    EXPECT_EQ(readImportFile(seven, sink), ErrBadMagic);
    EXPECT_TRUE(sink.constants.empty() && sink.functions.empty());
}

TEST(ImportFileTest, MalformedDataIsRefused) {
    const Bytes header = bytesOf({'O', 'r', 'v', 'i', 't', 'e', 'x', 'B'});
    // Each record list is put after a valid header, so every case reaches the record parser.
    auto withHeader = [&](const Bytes& records) {
        Bytes b = header;
        append(b, records);
        return b;
    };
    // A function record up to its argument count, with the given convention and result type.
    auto functionHead = [](int convention, int resultType, std::uint32_t count) {
        Bytes b = {0x01};
        appendText(b, "f");
        appendText(b, "lib.so");
        appendText(b, "f");
        // The count is written as four little-endian bytes with only the low byte set, so this
        // helper can express counts up to 255.
        append(b, bytesOf({convention, resultType, 0, int(count & 0xFF), 0, 0, 0}));
        return b;
    };
    // 22 type bytes are exactly two per parameter for eleven parameters, so the count itself is
    // the only fault.
    Bytes elevenParameters = functionHead(0, 5, 11);
    append(elevenParameters, Bytes(22, 0x05));
    // The count says 3, but only two types (four bytes) follow, so reading the third type runs
    // past the end.
    Bytes countPastEnd = functionHead(0, 5, 3);
    append(countPastEnd, bytesOf({0x05, 0x00, 0x05, 0x00}));
    // Ten two-byte types with convention 1 and result type 0 form the accepted case, delivered as
    // one function.
    Bytes tenParameters = functionHead(1, 0, 10);
    for (int i = 0; i < 10; ++i) append(tenParameters, bytesOf({0x09, 0x00}));

    struct Case {
        const char* label;
        Bytes data;
        std::int32_t rc;
        std::size_t delivered;  // records handed to the sink before the result
    };
    // Every malformed input returns ErrBadMagic whatever the fault; only "header only", "10
    // parameters" and the last case read successfully or deliver anything.
    const std::vector<Case> cases = {
        {"empty", {}, ErrBadMagic, 0},
        {"short", bytesOf({'O', 'r', 'v', 'i', 't', 'e', 'x'}), ErrBadMagic, 0},
        {"wrong magic", bytesOf({'O', 'r', 'v', 'i', 't', 'e', 'x', 'A'}), ErrBadMagic, 0},
        {"header only", header, 0, 0},
        {"unknown tag", withHeader(bytesOf({0x02})), ErrBadMagic, 0},
        {"text without terminator", withHeader(bytesOf({0x00, '#', 'a'})), ErrBadMagic, 0},
        {"constant without type", withHeader(bytesOf({0x00, '#', 'a', 0x00, 0x05})), ErrBadMagic, 0},
        {"value cut short", withHeader(bytesOf({0x00, '#', 'a', 0x00, 0x05, 0x00, 1, 2, 3})), ErrBadMagic, 0},
        {"value missing its last byte", withHeader(bytesOf({0x00, '#', 'a', 0x00, 0x05, 0x00, 1, 2, 3, 4, 5, 6, 7})),
         ErrBadMagic, 0},
        {"text value without terminator", withHeader(bytesOf({0x00, '#', 'a', 0x00, 0x09, 0x00, 'x'})), ErrBadMagic, 0},
        {"constant type 4", withHeader(bytesOf({0x00, '#', 'a', 0x00, 0x04, 0x00, 0, 0, 0, 0, 0, 0, 0, 0})),
         ErrBadMagic, 0},
        {"constant type 10", withHeader(bytesOf({0x00, '#', 'a', 0x00, 0x0A, 0x00, 0, 0, 0, 0, 0, 0, 0, 0})),
         ErrBadMagic, 0},
        {"constant key without #", withHeader(bytesOf({0x00, 'a', 0x00, 0x09, 0x00, 0x00})), ErrBadMagic, 0},
        {"constant key not an identifier", withHeader(bytesOf({0x00, '#', '1', 0x00, 0x09, 0x00, 0x00})),
         ErrBadMagic, 0},
        {"count past the end", withHeader(countPastEnd), ErrBadMagic, 0},
        {"11 parameters", withHeader(elevenParameters), ErrBadMagic, 0},
        {"10 parameters", withHeader(tenParameters), 0, 1},
        {"convention 2", withHeader(functionHead(2, 5, 0)), ErrBadMagic, 0},
        {"result type 9", withHeader(functionHead(0, 9, 0)), ErrBadMagic, 0},
        {"function name not an identifier", withHeader([] {
             Bytes b = {0x01};
             appendText(b, "two words");
             appendText(b, "lib.so");
             appendText(b, "f");
             append(b, bytesOf({0, 5, 0, 0, 0, 0, 0}));
             return b;
         }()),
         ErrBadMagic, 0},
        {"empty DLL name", withHeader([] {
             Bytes b = {0x01};
             appendText(b, "f");
             appendText(b, "");
             appendText(b, "f");
             append(b, bytesOf({0, 5, 0, 0, 0, 0, 0}));
             return b;
         }()),
         ErrBadMagic, 0},
        {"records before a bad tag stay made", withHeader([] {
             // The constant with text value "x" is complete and is delivered before the reader
             // meets the unknown tag 0x07, and that delivery is not undone.
             Bytes b = bytesOf({0x00, '#', 'a', 0x00, 0x09, 0x00, 'x', 0x00});
             b.push_back(0x07);
             return b;
         }()),
         ErrBadMagic, 1},
    };
    // Each case gets a fresh sink, so the delivered count covers only that case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingSink sink;
        EXPECT_EQ(readImportData(c.data, sink), c.rc);
        EXPECT_EQ(sink.constants.size() + sink.functions.size(), c.delivered);
    }
}

TEST(ImportFileTest, ASinkFailureStopsTheReading) {
    Bytes twice = exampleFile();
    Bytes again = exampleFile();
    // Skipping the first 8 bytes drops the second copy's header, because the header appears once
    // at the start of the data.
    twice.insert(twice.end(), again.begin() + 8, again.end());
    RecordingSink sink;
    sink.failAtFunction = true;
    // The first function already fails, so reading returns before any record of the second copy.
    EXPECT_EQ(readImportData(twice, sink), ErrAlreadyDefined);
    EXPECT_EQ(sink.constants.size(), 1u);  // the second copy's constant is never reached
}

}  // namespace
}  // namespace orvitex::dll
