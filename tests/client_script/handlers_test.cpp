// The run-time functions called as the engine calls them: argument records in, a result record out.
#include "script_test_support.h"
#include "support/file_permissions.h"

#include <sys/stat.h>

namespace korvane::script::testing {
namespace {

// Builds argument records with the engine's own setters and calls a function through its descriptor.
class Handlers : public ::testing::Test {
 protected:
  // This is the real engine binding. SetUp asserts that it is available, so each test stops at
  // once with a fatal failure when the library could not be loaded.
  const EngineBinding& engine = realEngine();
  // The rig records what the host does as text events in rig.log; the tests compare those events
  // against exact lists.
  HostRig rig{engine};

  void SetUp() override { ASSERT_TRUE(engine.available()); }
  // Argument records and the result may still hold strings owned by the engine, so each one is
  // released through the engine before the fixture goes away.
  void TearDown() override {
    for (ValueRecord& r : m_args) engine.varClear(&r, 0);
    engine.varClear(&m_result, 0);
  }

  // This builds the record with the engine's own string setter, so it holds a real engine string
  // that must later be released through varClear.
  ValueRecord text(const char16_t* t) {
    ValueRecord r{};
    engine.varSetString(&r, t, 1);
    return r;
  }
  ValueRecord integer(std::int32_t v) {
    ValueRecord r{};
    engine.varSetInteger(&r, v, 1);
    return r;
  }
  // The scaled integer is written straight into the value bytes. The tests read it with four
  // implied decimals: 15000 is 1.5, 25000 is 2.5 and 30000 is 3.0.
  static ValueRecord currency(std::int64_t scaled) {
    ValueRecord r{};
    std::memcpy(r.value, &scaled, sizeof scaled);
    r.type = VtCurrency;
    return r;
  }
  // These last two builders also skip the engine. They copy the raw bytes and set only the type
  // tag; any value bytes not copied stay zero from the value-initialisation.
  static ValueRecord floating(float v) {
    ValueRecord r{};
    std::memcpy(r.value, &v, sizeof v);
    r.type = VtFloat;
    return r;
  }
  static ValueRecord dbl(double v) {
    ValueRecord r{};
    std::memcpy(r.value, &v, sizeof v);
    r.type = VtDouble;
    return r;
  }

  // Calls the function with these records (owned by the fixture afterwards); the result stays in m_result.
  std::int32_t call(std::u16string_view name, std::vector<ValueRecord> args) {
    // An unknown name returns 1 without calling anything. A mismatch in argument count is only
    // recorded as a non-fatal failure, and the handler is still called.
    const RuntimeFunctionDescriptor* d = descriptorOf(name);
    if (d == nullptr) return 1;
    EXPECT_EQ(static_cast<std::size_t>(d->argumentCount), args.size());
    // The old arguments are released before the move replaces them; otherwise any engine strings
    // they hold would be dropped without being freed.
    for (ValueRecord& r : m_args) engine.varClear(&r, 0);
    m_args = std::move(args);
    // Clearing the result first means the handler starts from an empty record, so nothing from the
    // previous call can pass for this call's result.
    engine.varClear(&m_result, 0);
    // The handler is called the way the engine calls it: a null context, the descriptor's id, the
    // argument count, a data pointer that is null when there are no arguments, and the result
    // record.
    return d->handler(nullptr, static_cast<std::int32_t>(d->id), static_cast<std::int32_t>(m_args.size()),
                      m_args.empty() ? nullptr : m_args.data(), &m_result);
  }
  // The result is read with scriptArgText, the same reader the handlers use for their own
  // arguments.
  std::string resultText() const { return scriptArgText(&m_result); }
  // The type tag is checked as well as the value, so a handler that leaves a float or a string
  // here fails even when the number it holds reads as expected.
  std::int32_t resultInteger() const {
    EXPECT_EQ(m_result.type, VtInteger);
    return engine.varGetInteger(&m_result);
  }

  std::vector<ValueRecord> m_args;
  ValueRecord m_result{};
};

// A text function given an integer or a double returns ErrInvalidValueType and logs nothing. This
// includes ConsoleOpen, which is why the console is still closed afterwards.
TEST_F(Handlers, TextFunctionsRefuseANumberAndDoNothing) {
  const char16_t* names[] = {u"ConsoleOpen", u"Print", u"BESendCommand", u"LogOutput", u"SetStatusBarText"};
  for (const char16_t* name : names) {
    SCOPED_TRACE(platform::utf16ToUtf8(name));
    EXPECT_EQ(call(name, {integer(5)}), ErrInvalidValueType);
    EXPECT_EQ(call(name, {dbl(1.5)}), ErrInvalidValueType);
  }
  // Only the balloon's first argument, the title, is type-checked, so an integer title is refused.
  EXPECT_EQ(call(u"PopUpSysTrayInfo", {integer(5), text(u"text")}), ErrInvalidValueType);
  EXPECT_TRUE(rig.log.events().empty());
  // The console stays closed: a later Print opens it.
  EXPECT_EQ(call(u"Print", {text(u"x")}), 0);
  // The empty title in "console-open: " shows that this Print opened the console itself, and so
  // that none of the refused ConsoleOpen calls had opened it.
  EXPECT_EQ(rig.log.events(), (std::vector<std::string>{"console-open: ", "console: x"}));
}

// Debug logs an empty text both for a string record whose pointer is null and for an integer
// record. That shows the integer's value 0x41 is read neither as a character nor as a pointer.
TEST_F(Handlers, TextArgumentsAreReadOnlyFromStrings) {
  ValueRecord nullString{};
  engine.varSetString(&nullString, nullptr, 1);  // type string, null pointer
  ASSERT_EQ(nullString.type, VtString);
  EXPECT_EQ(call(u"Debug", {nullString}), 0);
  EXPECT_EQ(call(u"Debug", {integer(0x41)}), 0);  // no type test, and no number read as a pointer
  EXPECT_EQ(call(u"Debug", {text(u"caf\u00e9")}), 0);
  // Only the title's type is tested; a number as the text gives "".
  EXPECT_EQ(call(u"PopUpSysTrayInfo", {text(u"Title"), integer(7)}), 0);
  EXPECT_EQ(rig.log.events(),
            (std::vector<std::string>{"debug: ", "debug: ", "debug: caf\xC3\xA9", "balloon: Title | "}));
}

TEST_F(Handlers, OutputGoesToItsView) {
  EXPECT_EQ(call(u"LogOutput", {text(u"to the log")}), 0);
  EXPECT_EQ(call(u"SetStatusBarText", {text(u"busy")}), 0);
  EXPECT_EQ(call(u"PopUpSysTrayInfo", {text(u"Korvane"), text(u"done")}), 0);
  EXPECT_EQ(rig.log.events(),
            (std::vector<std::string>{"log: to the log", "status: busy", "balloon: Korvane | done"}));
}

// StrF always returns a string record. Decimals of -1 mean ten decimals with trailing zeros
// trimmed. Any other negative count acts as 0, so 1.25 with -5 gives "1". A float is widened to
// double before formatting, so 0.1f at ten places gives 0.1000000015. Negative zero prints without
// its sign. Infinities carry an explicit sign.
TEST_F(Handlers, StrFFormatsEveryNumericKindByItsValue) {
  struct Case {
    const char* what;
    ValueRecord number;
    std::int32_t decimals;
    const char* expected;
  };
  const Case cases[] = {
      {"float -1: ten decimals, zeros trimmed", floating(1.5f), -1, "1.5"},
      {"float, 0 decimals rounds", floating(1.5f), 0, "2"},
      {"float, 2 decimals", floating(1.5f), 2, "1.50"},
      {"whole number -1: no point left", floating(2.0f), -1, "2"},
      {"float widened exactly", floating(0.1f), -1, "0.1000000015"},
      {"negative decimals other than -1 count as 0", floating(1.25f), -5, "1"},
      {"currency literal 1.5", currency(15000), 2, "1.50"},
      {"double 1.5", dbl(1.5), 2, "1.50"},
      {"integer 3", integer(3), 2, "3.00"},
      {"negative zero", floating(-0.0f), 1, "0.0"},
      {"NaN", floating(std::numeric_limits<float>::quiet_NaN()), 2, "NaN"},
      {"+infinity", dbl(std::numeric_limits<double>::infinity()), 2, "+Infinity"},
      {"-infinity", floating(-std::numeric_limits<float>::infinity()), -1, "-Infinity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(call(u"StrF", {c.number, integer(c.decimals)}), 0);
    EXPECT_EQ(m_result.type, VtString);
    EXPECT_EQ(resultText(), c.expected);
  }
  // The decimals argument is converted too: currency 2.0 is 2 decimals.
  ASSERT_EQ(call(u"StrF", {floating(1.5f), currency(20000)}), 0);
  // Currency 20000 reads as 2.0, so the decimals argument is 2 and 1.5 prints as "1.50".
  EXPECT_EQ(resultText(), "1.50");
}

// Both 512 and 513 produce "1.5" followed by 511 zeros, which is 512 digits after the point; a
// request above 512 is cut to 512.
TEST_F(Handlers, StrFDecimalsStopAt512) {
  for (const std::int32_t decimals : {512, 513}) {
    SCOPED_TRACE(decimals);
    ASSERT_EQ(call(u"StrF", {floating(1.5f), integer(decimals)}), 0);
    EXPECT_EQ(resultText(), "1.5" + std::string(511, '0'));
  }
}

// Each case writes four bytes, in the order given, that must hold the value named by the case. For
// example, currency 25000 is 2.5, which WriteInteger stores as 3; an integer handed to WriteFloat
// is stored as the float 1.0.
TEST_F(Handlers, WriteIntegerAndWriteFloatWriteTheValueOfAnyNumericKind) {
  TempDir dir;
  struct Case {
    const char* what;
    const char16_t* function;
    ValueRecord value;
    std::string bytes;
  };
  const Case cases[] = {
      {"integer -1", u"WriteInteger", integer(-1), "\xFF\xFF\xFF\xFF"},
      {"currency 2.5 rounds up", u"WriteInteger", currency(25000), std::string("\x03\0\0\0", 4)},
      {"double 7.0", u"WriteInteger", dbl(7.0), std::string("\x07\0\0\0", 4)},
      {"float 1.0", u"WriteFloat", floating(1.0f), std::string("\0\0\x80\x3F", 4)},
      {"currency literal 1.0", u"WriteFloat", currency(10000), std::string("\0\0\x80\x3F", 4)},
      {"double 1.0", u"WriteFloat", dbl(1.0), std::string("\0\0\x80\x3F", 4)},
      {"integer 1", u"WriteFloat", integer(1), std::string("\0\0\x80\x3F", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case reuses the same path. Each case expects exactly four bytes, so opening with
    // FileOpenMode::Create must start the file empty.
    const std::string path = dir.file("n.bin");
    // The file is opened through the host's file table directly rather than through a script
    // function. A handle of 0 means the open failed.
    const std::int32_t handle = rig.host.files().open(path, FileOpenMode::Create);
    ASSERT_NE(handle, 0);
    ASSERT_EQ(call(c.function, {integer(handle), c.value}), 0);
    // The handle is closed before readFile checks the file's contents.
    rig.host.files().close(handle);
    EXPECT_EQ(readFile(path), c.bytes);
  }
}

// typeInput queues one line for the console. The first Input returns it. After ConsoleClose, the
// next Input reopens the console with an empty title and, with nothing typed, returns an empty
// string record.
TEST_F(Handlers, ConsoleOpensOnceAndReopensAfterClose) {
  rig.window.typeInput("typed line");
  EXPECT_EQ(call(u"Print", {text(u"a")}), 0);
  EXPECT_EQ(call(u"Print", {text(u"b")}), 0);
  EXPECT_EQ(call(u"Input", {}), 0);
  EXPECT_EQ(resultText(), "typed line");
  EXPECT_EQ(call(u"ConsoleClose", {}), 0);
  EXPECT_EQ(call(u"Input", {}), 0);  // opens again; nothing typed gives ""
  EXPECT_EQ(m_result.type, VtString);
  EXPECT_EQ(resultText(), "");
  EXPECT_EQ(call(u"ConsoleClose", {}), 0);
  EXPECT_EQ(call(u"ConsoleOpen", {text(u"Title")}), 0);
  EXPECT_EQ(call(u"Print", {text(u"c")}), 0);
  EXPECT_EQ(rig.log.events(),
            (std::vector<std::string>{"console-open: ", "console: a", "console: b", "console-input: typed line",
                                      "console-close", "console-open: ", "console-input: ", "console-close",
                                      "console-open: Title", "console: c"}));
}

// Handles for tables and lists are plain integers. Setting an integer from currency 3.0 stores 3.
// After FreeTable, a lookup on the freed handle gives an empty text, and the final liveCount of
// zero shows that nothing is left alive.
TEST_F(Handlers, TablesAndListsThroughTheirFunctions) {
  ASSERT_EQ(call(u"CreateTable", {}), 0);
  const std::int32_t table = resultInteger();
  ASSERT_EQ(call(u"SetInteger", {integer(table), text(u"score"), currency(30000)}), 0);  // 3.0 as currency
  ASSERT_EQ(call(u"GetInteger", {integer(table), text(u"score")}), 0);
  EXPECT_EQ(resultInteger(), 3);
  ASSERT_EQ(call(u"SetString", {integer(table), text(u"name"), text(u"Anna")}), 0);
  ASSERT_EQ(call(u"GetString", {integer(table), text(u"name")}), 0);
  EXPECT_EQ(resultText(), "Anna");
  ASSERT_EQ(call(u"CreateList", {}), 0);
  const std::int32_t list = resultInteger();
  ASSERT_EQ(call(u"AddTable", {integer(list), integer(table)}), 0);
  ASSERT_EQ(call(u"ListSize", {integer(list)}), 0);
  EXPECT_EQ(resultInteger(), 1);
  // GetTable, given only the list, returns the handle of the one table that was added.
  ASSERT_EQ(call(u"GetTable", {integer(list)}), 0);
  EXPECT_EQ(resultInteger(), table);
  ASSERT_EQ(call(u"FreeTable", {integer(table)}), 0);
  ASSERT_EQ(call(u"GetString", {integer(table), text(u"name")}), 0);
  EXPECT_EQ(resultText(), "");
  ASSERT_EQ(call(u"FreeList", {integer(list)}), 0);
  EXPECT_EQ(rig.host.tables().liveCount(), 0u);
}

// Keys are read without the general conversion when short and ASCII; every form must name the entry its
// UTF-8 text names, and no other.
TEST_F(Handlers, TableKeysAreTheirTextsExactly) {
  // The keys differ from one another only in case, a trailing blank, their length (63, 64 or 65
  // characters) or a final non-ASCII character. A shortcut that truncated, folded case or dropped
  // the tail would make two of them name the same entry.
  struct Key {
    const char* what;
    std::u16string key;
    std::string utf8;
  };
  const Key keys[] = {
      {"ASCII", u"score", "score"},
      {"other case", u"Score", "Score"},
      {"trailing blank", u"score ", "score "},
      {"empty", u"", ""},
      {"64 ASCII characters", std::u16string(64, u'k'), std::string(64, 'k')},
      {"65 ASCII characters", std::u16string(65, u'k'), std::string(65, 'k')},
      {"non-ASCII", u"caf\u00e9", "caf\xC3\xA9"},
      {"non-ASCII after 63 ASCII", std::u16string(63, u'k') + u"\u00e9", std::string(63, 'k') + "\xC3\xA9"},
      {"outside the BMP", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"a lone surrogate reads as U+FFFD", u"a\xD800", "a\xEF\xBF\xBD"},
  };
  ASSERT_EQ(call(u"CreateTable", {}), 0);
  const std::int32_t table = resultInteger();
  // Each key gets its own value, counting up from 101. The second loop counts again from 100, so
  // any key that overwrote another key's entry would show the wrong number.
  std::int32_t value = 100;
  for (const Key& k : keys) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(call(u"SetInteger", {integer(table), text(k.key.c_str()), integer(++value)}), 0);
    ASSERT_EQ(call(u"GetInteger", {integer(table), text(k.key.c_str())}), 0);
    EXPECT_EQ(resultInteger(), value);
    // The entry is also read straight from the host's tables using the UTF-8 key. This proves that
    // the stored key bytes are exactly the UTF-8 form, including U+FFFD for the lone surrogate.
    EXPECT_EQ(rig.host.tables().getInteger(table, k.utf8), value);
    // GetString on an integer entry converts nothing: it gives an empty string record.
    ASSERT_EQ(call(u"GetString", {integer(table), text(k.key.c_str())}), 0);  // an integer entry
    EXPECT_EQ(m_result.type, VtString);
    EXPECT_EQ(resultText(), "");
  }
  // Each key named its own entry: every one still holds its value.
  value = 100;
  for (const Key& k : keys) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(rig.host.tables().getInteger(table, k.utf8), ++value);
  }
  // String entries under the same kinds of keys, and keys never set.
  ASSERT_EQ(call(u"SetString", {integer(table), text(u"caf\u00e9"), text(std::u16string(80, u'\u00e9').c_str())}), 0);
  // Eighty copies of é come to 160 bytes of UTF-8. This value goes well past the short-ASCII case
  // on both the key and the value side.
  ASSERT_EQ(call(u"GetString", {integer(table), text(u"caf\u00e9")}), 0);
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty += "\xC3\xA9";
  EXPECT_EQ(resultText(), eighty);
  // None of these were ever set: "scor" and "scores" sit either side of "score", "cafe" lacks the
  // accent, and the one-character "k" was never stored. Each one reads back as 0 and as an empty
  // text.
  for (const char16_t* missing : {u"scor", u"scores", u"cafe", u"k"}) {
    SCOPED_TRACE(platform::utf16ToUtf8(missing));
    ASSERT_EQ(call(u"GetInteger", {integer(table), text(missing)}), 0);
    EXPECT_EQ(resultInteger(), 0);
    ASSERT_EQ(call(u"GetString", {integer(table), text(missing)}), 0);
    EXPECT_EQ(resultText(), "");
  }
  ASSERT_EQ(call(u"FreeTable", {integer(table)}), 0);
}

// The bad handles are: 0, -1, a freed table, a list used as a table, and a number that was never
// handed out. The setters still return 0 and change nothing, and the getters give 0 and an empty
// string record.
TEST_F(Handlers, TableFunctionsOnHandlesOfTheWrongKindFreedOrNeverMadeGiveZero) {
  ASSERT_EQ(call(u"CreateTable", {}), 0);
  const std::int32_t freed = resultInteger();
  ASSERT_EQ(call(u"SetInteger", {integer(freed), text(u"a"), integer(1)}), 0);
  ASSERT_EQ(call(u"FreeTable", {integer(freed)}), 0);
  ASSERT_EQ(call(u"CreateList", {}), 0);
  const std::int32_t list = resultInteger();
  for (const std::int32_t bad : {0, -1, freed, list, list + 1000}) {
    SCOPED_TRACE(bad);
    ASSERT_EQ(call(u"SetInteger", {integer(bad), text(u"a"), integer(5)}), 0);
    ASSERT_EQ(call(u"SetString", {integer(bad), text(u"b"), text(u"x")}), 0);
    ASSERT_EQ(call(u"GetInteger", {integer(bad), text(u"a")}), 0);
    EXPECT_EQ(resultInteger(), 0);
    ASSERT_EQ(call(u"GetString", {integer(bad), text(u"b")}), 0);
    EXPECT_EQ(m_result.type, VtString);
    EXPECT_EQ(resultText(), "");
  }
  // A size of zero shows that SetInteger and SetString on the list's handle added nothing to the
  // list.
  ASSERT_EQ(call(u"ListSize", {integer(list)}), 0);
  EXPECT_EQ(resultInteger(), 0);
  ASSERT_EQ(call(u"FreeList", {integer(list)}), 0);
  EXPECT_EQ(rig.host.tables().liveCount(), 0u);
}

// The argument readers and the integer result setter take shortcuts past the engine; they must give
// what the engine's own functions give.
TEST_F(Handlers, ArgumentReadersAndTheIntegerSetterAgreeWithTheEngine) {
  ValueRecord nullString{};
  engine.varSetString(&nullString, nullptr, 1);
  std::vector<ValueRecord> texts = {nullString,
                                    integer(0x41),
                                    text(u"score"),
                                    text(std::u16string(64, u'k').c_str()),
                                    text(std::u16string(65, u'k').c_str()),
                                    text(u"caf\u00e9"),
                                    text((std::u16string(70, u'a') + u"\u00e9").c_str()),
                                    text(u"a\xD800")};
  // A null record reads as an empty text.
  EXPECT_EQ(ArgText(nullptr).view(), "");
  for (const ValueRecord& r : texts) {
    SCOPED_TRACE(scriptArgText(&r));
    // The fast reader ArgText must agree with scriptArgText on every record. This covers a null
    // string, an integer, keys of 64 and 65 characters, non-ASCII text after 70 ASCII characters,
    // and a lone surrogate.
    EXPECT_EQ(ArgText(&r).view(), scriptArgText(&r));
  }
  EXPECT_EQ(scriptArgText(&texts[2]), "score");
  EXPECT_EQ(scriptArgText(&texts[5]), "caf\xC3\xA9");

  // Every integer kind, with bytes above the low 32 bits that are not zero.
  for (std::int16_t type = VtByte; type <= VtInteger; ++type) {
    SCOPED_TRACE(type);
    ValueRecord r{};
    // The upper bytes are non-zero and must be ignored. The low byte 0x85 is 133, which is -123 as
    // a signed byte, and the low 16 and 32 bits likewise read as -123. So every kind from VtByte
    // to VtInteger is read signed at its own width.
    const std::uint64_t bytes = 0xDEADBEEF'FFFFFF85ull;
    std::memcpy(r.value, &bytes, sizeof bytes);
    r.type = type;
    EXPECT_EQ(scriptArgInteger(engine, &r), engine.varGetInteger(&r));
    EXPECT_EQ(scriptArgInteger(engine, &r), -123);
  }

  // The result record as the engine's setter leaves it, from any previous content.
  std::vector<ValueRecord> before = {ValueRecord{}, dbl(-2.5), currency(-1), floating(3.0f), text(u"a string to release")};
  for (ValueRecord& r : before) {
    SCOPED_TRACE(r.type);
    // Each string case gets two separate engine strings, so that each setter releases only its own
    // string and neither frees the string the other is still using.
    ValueRecord ours = r, theirs = r;
    if (r.type == VtString) {  // each side releases its own copy
      ours = text(u"a string to release");
      theirs = text(u"a string to release");
    }
    EXPECT_EQ(setIntegerResult(engine, &ours, -7), 0);
    EXPECT_EQ(engine.varSetInteger(&theirs, -7, 1), 0);
    // The whole record is compared byte by byte, so setIntegerResult must leave every byte, not
    // only the type and value, just as the engine's setter leaves it.
    EXPECT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0);
    EXPECT_EQ(ours.type, VtInteger);
  }
  // Given a null record, both must return the same code.
  EXPECT_EQ(setIntegerResult(engine, nullptr, 1), engine.varSetInteger(nullptr, 1, 1));
  for (ValueRecord& r : texts) engine.varClear(&r, 0);
  engine.varClear(&before.back(), 0);
}

TEST_F(Handlers, FilesThroughTheirFunctions) {
  TempDir dir;
  const std::u16string path = platform::utf8ToUtf16(dir.file("notes.txt"));
  ASSERT_EQ(call(u"CreateFile", {text(path.c_str())}), 0);
  const std::int32_t handle = resultInteger();
  ASSERT_NE(handle, 0);
  ASSERT_EQ(call(u"WriteString", {integer(handle), text(u"line one")}), 0);
  ASSERT_EQ(call(u"WriteInteger", {integer(handle), integer(258)}), 0);
  ASSERT_EQ(call(u"FileLength", {integer(handle)}), 0);
  EXPECT_EQ(resultInteger(), 14);
  ASSERT_EQ(call(u"FileSeek", {integer(handle), integer(0)}), 0);
  ASSERT_EQ(call(u"ReadString", {integer(handle)}), 0);
  EXPECT_EQ(resultText(), "line one");
  ASSERT_EQ(call(u"ReadInteger", {integer(handle)}), 0);
  EXPECT_EQ(resultInteger(), 258);
  ASSERT_EQ(call(u"EndOfFile", {integer(handle)}), 0);
  EXPECT_EQ(resultInteger(), 1);
  ASSERT_EQ(call(u"ReadFloat", {integer(handle)}), 0);  // past the end: 0.0, as a float
  EXPECT_EQ(m_result.type, VtFloat);
  EXPECT_EQ(engine.varGetFloat(&m_result), 0.0f);
  ASSERT_EQ(call(u"CloseFile", {integer(handle)}), 0);
  ASSERT_EQ(call(u"FileLength", {integer(handle)}), 0);
  EXPECT_EQ(resultInteger(), -1);
}

// ReadString stops at the newline and turns the invalid byte 0xE9 into U+FFFD. ReadInteger then
// finds only two bytes, which fill the low end while the missing two count as zero: 0x0201, which
// is 513. After that, ReadString at the end gives an empty text.
TEST_F(Handlers, FileReadsPastTheEndCountAsZeroAndBadUtf8AsReplacement) {
  TempDir dir;
  writeFile(dir.file("in.bin"), std::string("caf\xE9\n\x01\x02", 7));
  const std::u16string path = platform::utf8ToUtf16(dir.file("in.bin"));
  ASSERT_EQ(call(u"ReadFile", {text(path.c_str())}), 0);
  const std::int32_t handle = resultInteger();
  ASSERT_EQ(call(u"ReadString", {integer(handle)}), 0);
  EXPECT_EQ(resultText(), "caf\xEF\xBF\xBD");
  ASSERT_EQ(call(u"ReadInteger", {integer(handle)}), 0);  // two bytes left, two missing
  EXPECT_EQ(resultInteger(), 0x0201);
  ASSERT_EQ(call(u"ReadString", {integer(handle)}), 0);
  EXPECT_EQ(resultText(), "");
}

// ReadFile asks for reading only, so a file nobody may write still opens and reads; OpenFile, which
// may write, gets 0 there. Root's override of permissions is dropped for the test.
TEST_F(Handlers, ReadFileOpensAFileWithoutWritePermission) {
  TempDir dir;
  writeFile(dir.file("fixed.txt"), "first line\r\nsecond\r\n");
  ASSERT_EQ(::chmod(dir.file("fixed.txt").c_str(), 0444), 0);
  const std::u16string path = platform::utf8ToUtf16(dir.file("fixed.txt"));
  // Permissions are dropped only after the file has been made read-only. If the override cannot be
  // removed, the test is skipped rather than passing vacuously.
  test_support::ObeyFilePermissions permissions;
  if (!permissions.active()) GTEST_SKIP() << "file permissions cannot be made to hold here";

  ASSERT_EQ(call(u"ReadFile", {text(path.c_str())}), 0);
  const std::int32_t handle = resultInteger();
  ASSERT_NE(handle, 0);
  ASSERT_EQ(call(u"ReadString", {integer(handle)}), 0);
  EXPECT_EQ(resultText(), "first line");
  ASSERT_EQ(call(u"CloseFile", {integer(handle)}), 0);

  ASSERT_EQ(call(u"OpenFile", {text(path.c_str())}), 0);
  EXPECT_EQ(resultInteger(), 0);
  // The contents are unchanged, so the refused OpenFile neither truncated nor wrote the file.
  EXPECT_EQ(readFile(dir.file("fixed.txt")), "first line\r\nsecond\r\n");
}

TEST_F(Handlers, FilesLeftOpenAreClosedByHandleMinusOneAndAtQuit) {
  TempDir dir;
  const std::u16string a = platform::utf8ToUtf16(dir.file("a.txt"));
  const std::u16string b = platform::utf8ToUtf16(dir.file("b.txt"));
  ASSERT_EQ(call(u"OpenFile", {text(a.c_str())}), 0);
  const std::int32_t first = resultInteger();
  ASSERT_EQ(call(u"WriteString", {integer(first), text(u"from an earlier run")}), 0);
  // A handle of -1 closes every open file. Afterwards the written line, with its line ending, is
  // on disk and no files remain open.
  ASSERT_EQ(call(u"CloseFile", {integer(-1)}), 0);
  EXPECT_EQ(readFile(dir.file("a.txt")), "from an earlier run\r\n");
  EXPECT_EQ(rig.host.files().openCount(), 0u);

  ASSERT_EQ(call(u"CreateFile", {text(b.c_str())}), 0);
  ASSERT_EQ(call(u"WriteString", {integer(resultInteger()), text(u"unsaved")}), 0);
  // closeAllFiles, the call made at quit, closes the file that was still open, so its unsaved line
  // reaches the disk.
  closeAllFiles();
  EXPECT_EQ(readFile(dir.file("b.txt")), "unsaved\r\n");
}

} // namespace
} // namespace korvane::script::testing
