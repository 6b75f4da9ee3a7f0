// The compile driver: line reading, encodings, included files, error places and the listing file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "asm_test_support.h"
#include "orvitex.h"
#include "core/arena.h"
#include "vm/context.h"
#include "vm/context_factory.h"
#include "vm/image_format.h"

namespace orvitex::assembler::testing {
namespace {

// Every case ends in "!bogus", so the reported error line shows how many line ends the reader
// counted. In text, LF CR is one end. In a file, it is an LF and then a lone CR. The first text
// case traces CR LF (1), LF CR (2), CR (3), LF (4), an empty line (5) and then "!bogus" on 6. The
// first file case traces CR LF (1), CR (2), LF (3), an empty line (4) and "!bogus" on 5.
TEST(SourceLines, LineEndsCountAlike) {
    struct Case {
        const char* name;
        std::string source;
        bool asFile;
        int32_t line;
    };
    const Case cases[] = {
        {"text: CR LF, LF CR, CR, LF and an empty line", "!nop 1\r\n!nop 2\n\r!nop 3\r!nop 4\n\n!bogus", false, 6},
        {"file: CR LF, CR, LF and an empty line", "!nop 1\r\n!nop 2\r!nop 3\n\n!bogus", true, 5},
        // In a file LF CR is a line end followed by a lone CR: two lines.
        {"file: LF CR", "!nop 1\n\r!bogus", true, 3},
        {"text: LF CR", "!nop 1\n\r!bogus", false, 2},
        {"blanks around lines, comment lines", "   \n  ;note\n!nop 1   \n   !nop 2\n;\n\t!nop 3", false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps a file written by one case from being seen by the next.
        TempFolder folder;
        // The same characters go either through a file on disk (compileFile) or straight in as
        // UTF-16 text (compileText). Only the file path sees the bytes, so only it decides line
        // ends the file way.
        CompileOutcome outcome = c.asFile ? compileFile(folder.write("s.Orvitex", c.source)) : compileText(u16(c.source));
        // The last line fails: "!bogus" is no mnemonic, and a line that begins with a tab is a statement.
        EXPECT_EQ(outcome.errorCode, ErrSyntax);
        // errorLine is 1-based and names the line of "!bogus".
        EXPECT_EQ(outcome.errorLine, c.line);
    }
}

TEST(SourceLines, OnlyEmptyAndCommentLinesGiveTheFinalReturn) {
    // The source has no statement at all, yet the image holds exactly one instruction, {156, 255},
    // which is the final return in the test name.
    CompileOutcome outcome = compileText(u"\r\n   \n; nothing\n    ; here\n");
    ASSERT_EQ(outcome.errorCode, 0);
    EXPECT_EQ(instructionsOf(outcome.image), (std::vector<Instr>{{156, 255}}));
    // Blanks before and after a mnemonic on its own line are accepted.
    EXPECT_EQ(compileText(u"!add\n  !sub  \n").errorCode, 0);
}

TEST(SourceLines, EncodingsOfFiles) {
    // The zero byte sits inside "!pushstr". sizeof minus 1 keeps it, where building the string
    // from a const char* would stop at it. The test expects the reader to drop it, so the line
    // still reads "!pushstr".
    static const char kZeroInLine[] = "!push\0str \"\xE9\x80\"\n!pushstr \"x\"";
    struct Case {
        const char* name;
        std::string bytes;
        int32_t result;
        const char* constant = nullptr;  // the first constant in UTF-8, when not "\u00E9\u20AC"
    };
    // The UTF-16 file is built as the FF FE mark and then each char16_t as its low byte followed
    // by its high byte. The second character of the constant has a zero low byte, which the reader
    // must keep.
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"!pushstr \"\u00E9\u0100\"\r\n!pushstr \"x\"")) {
        utf16.push_back(char(c & 0xFF));
        utf16.push_back(char(c >> 8));
    }
    // The last three marks are refused. The UTF-32 little-endian mark starts with the same FF FE
    // as the UTF-16 case, so only the two zero bytes after it tell them apart. The explicit length
    // 8 keeps those zeros in the std::string.
    const Case cases[] = {
        {"ANSI", "!pushstr \"\xE9\x80\"\n!pushstr \"x\"", 0},
        {"ANSI bytes the code page leaves undefined keep their value", "!pushstr \"\x81\x8D\x8F\x90\x9D\"\n!pushstr \"x\"",
         0, "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF!pushstr \"\xC3\xA9\xE2\x82\xAC\"\n!pushstr \"x\"", 0},
        {"UTF-16 with its mark; zero bytes of its characters stay", utf16, 0},
        {"zero bytes are dropped from an ANSI line", std::string(kZeroInLine, sizeof kZeroInLine - 1), 0},
        {"UTF-16 big endian", "\xFE\xFF\0!", ErrUnsupportedEncoding},
        {"UTF-32 little endian", std::string("\xFF\xFE\0\0!\0\0\0", 8), ErrUnsupportedEncoding},
        {"UTF-32 big endian", std::string("\0\0\xFE\xFF\0\0\0!", 8), ErrUnsupportedEncoding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // Every case writes the same file name into its own folder.
        CompileOutcome outcome = compileFile(folder.write("enc.Orvitex", c.bytes));
        EXPECT_EQ(outcome.errorCode, c.result);
        // Refused encodings give no image, so there are no constants to check.
        if (c.result != 0) continue;
        std::vector<std::string> strings = stringsOf(outcome.image);
        // A second constant "x" shows the reader went on past the first line in every encoding.
        ASSERT_EQ(strings.size(), 2u);
        EXPECT_EQ(strings[1], "x");
        // An explicit constant wins. Otherwise a first byte of 0xFF can only be the UTF-16 case
        // here, since the UTF-32 case left through the continue above. That case expects its own
        // two characters in UTF-8. ANSI and UTF-8 expect the same result.
        if (c.constant)
            EXPECT_EQ(strings[0], c.constant);
        else if (c.bytes.front() == '\xFF')
            EXPECT_EQ(strings[0], "\xC3\xA9\xC4\x80");
        else
            EXPECT_EQ(strings[0], "\xC3\xA9\xE2\x82\xAC");
    }
}

// Files of about the same size read one after another take the same buffers again: each compile sees
// its own text only, never the end of a longer file read before it.
TEST(SourceLines, AFileReadAfterALongerOneSeesOnlyItsOwnText) {
    const auto program = [](int lines) {
        std::string text;
        for (int i = 0; i < lines; ++i) text += "!nop " + std::to_string(i) + "\n";
        return text + "!bogus";
    };
    TempFolder folder;
    const std::string longer = program(40), shorter = program(31);
    // The shorter file must really be shorter, or leftover text from the longer one could not
    // show.
    ASSERT_LT(shorter.size(), longer.size());
    CompileOutcome first = compileFile(folder.write("long.Orvitex", longer));
    // The longer file is compiled first so that its buffers exist when the shorter one is read.
    EXPECT_EQ(first.errorLine, 41);
    CompileOutcome second = compileFile(folder.write("short.Orvitex", shorter));
    EXPECT_EQ(second.errorCode, ErrSyntax);
    EXPECT_EQ(second.errorLine, 32);
    // One SourceRecord is reused for both opens. It must end up holding exactly the shorter file's
    // text: no tail from the earlier file and no stale length.
    SourceRecord source;
    ASSERT_EQ(openSourceFile(folder.u16("long.Orvitex"), source), 0);
    ASSERT_EQ(openSourceFile(folder.u16("short.Orvitex"), source), 0);
    EXPECT_EQ(std::u16string_view(source.text), u16(shorter));
}

TEST(SourceLines, MainFileChecks) {
    TempFolder folder;
    SourceRecord source;
    // An empty name is refused before any file lookup.
    EXPECT_EQ(openSourceFile(u"", source), ErrInvalidArgument);
    EXPECT_EQ(openSourceFile(folder.u16("missing.Orvitex"), source), ErrFileNotFound);
    // folder.u16 with an empty name is refused as an invalid argument, not reported as a missing
    // file.
    EXPECT_EQ(openSourceFile(folder.u16(""), source), ErrInvalidArgument);
    folder.write("empty.Orvitex", "");
    // A file that exists but holds no bytes is refused as an invalid argument.
    EXPECT_EQ(openSourceFile(folder.u16("empty.Orvitex"), source), ErrInvalidArgument);
    // A name below a file names nothing; a pipe is refused at once, not waited on for a writer.
    folder.write("plain.Orvitex", "!nop 1\n");
    EXPECT_EQ(openSourceFile(folder.u16("plain.Orvitex/inner.Orvitex"), source), ErrFileNotFound);
    // mkfifo is POSIX. The assertion stops the test at this point if the pipe cannot be made.
    ASSERT_EQ(::mkfifo((folder.path() / "pipe.Orvitex").c_str(), 0600), 0);
    EXPECT_EQ(openSourceFile(folder.u16("pipe.Orvitex"), source), ErrInvalidArgument);
    // After the failed opens, the same record still opens a plain file. The file's text is kept
    // whole, including its trailing LF.
    EXPECT_EQ(openSourceFile(folder.u16("plain.Orvitex"), source), 0);
    EXPECT_EQ(source.text, u"!nop 1\n");
}

class Includes : public ::testing::Test {
protected:
    void SetUp() override {
        // first.Orvitex names the file with its extension, while the tests' own directives leave
        // it off. Both forms reach the same file.
        m_folder.write("inc/first.Orvitex", "!nop 1\n\n$includesourcefile \"second.Orvitex\"\n!nop 4\n");
        m_folder.write("inc/second.Orvitex", "!nop 1\n!nop 2\n");
        m_folder.write("inc/third.Orvitex", "!add\n!add\n");
        m_folder.write("inc/broken.Orvitex", "!nop 1\n!nop 2\n\n; four\n\n\n!bogus\n");
    }
    // main.Orvitex is rewritten on each call, so one test can compile several mains in the same
    // folder.
    CompileOutcome compileMain(const std::string& text, int32_t flags = 0) {
        return compileFile(m_folder.write("main.Orvitex", text), flags);
    }
    // The path carries no trailing slash. ReadingGoesOnInTheIncludingFile adds one, so both forms
    // are exercised.
    std::string incPath() const { return (m_folder.path() / "inc").string(); }

    TempFolder m_folder;
};

TEST_F(Includes, ErrorInAnIncludedFileHasItsLineAndName) {
    CompileOutcome outcome =
        compileMain("$includepath \"" + incPath() + "\"\n$includesourcefile \"first\"\n$includesourcefile \"broken\"\n");
    EXPECT_EQ(outcome.errorCode, ErrSyntax);
    // The line and file are those of broken.Orvitex itself, not of main. The reported file name
    // gains ".Orvitex" after the name given.
    EXPECT_EQ(outcome.errorLine, 7);
    EXPECT_EQ(outcome.errorLineText, u"!bogus");
    EXPECT_EQ(outcome.errorFile, u16(incPath() + "/broken.Orvitex"));
}

TEST_F(Includes, ReadingGoesOnInTheIncludingFile) {
    // This include path ends in "/".
    std::string main = "$includepath \"" + incPath() + "/\"\n$includesourcefile \"first\"\n\n!bogus\n";
    CompileOutcome outcome = compileMain(main);
    EXPECT_EQ(outcome.errorCode, ErrSyntax);
    EXPECT_EQ(outcome.errorLine, 4);
    EXPECT_EQ(outcome.errorFile, u16((m_folder.path() / "main.Orvitex").string()));

    // Files are looked for in the include path, not beside the file that includes them.
    outcome = compileMain("$includesourcefile \"" + incPath() + "/first\"\n!nop 9");
    EXPECT_EQ(outcome.errorCode, ErrFileNotFound);
    EXPECT_EQ(outcome.errorLine, 3);
    EXPECT_EQ(outcome.errorFile, u16(incPath() + "/first.Orvitex"));
    outcome = compileMain("$includepath \"" + incPath() + "\"\n$includesourcefile \"first\"\n!nop 9");
    ASSERT_EQ(outcome.errorCode, 0);
    // The body shows the included code spliced in where each directive stands: first's "!nop 1",
    // second's two lines, first's "!nop 4", then main's "!nop 9".
    EXPECT_EQ(bodyOf(outcome.image), (std::vector<Instr>{{0, 1}, {0, 1}, {0, 2}, {0, 4}, {0, 9}}));
}

TEST_F(Includes, DirectiveErrors) {
    const std::string inc = incPath();
    struct Case {
        std::string source;
        int32_t error;
        int32_t line;
    };
    // The first two cases show that the same file counts once, with or without the extension, and
    // that a main file including itself is refused. The third shows that after $includepath "" the
    // name is no longer found in inc. The last shows that a folder given as a file name is
    // reported as not found.
    const Case cases[] = {
        {"$includepath \"" + inc + "\"\n$includesourcefile \"second\"\n$includesourcefile \"second.Orvitex\"",
         ErrAlreadyIncluded, 3},
        {"$includesourcefile \"" + (m_folder.path() / "main.Orvitex").string() + "\"", ErrAlreadyIncluded, 1},
        {"$includepath \"" + inc + "\"\n$includepath \"\"\n$includesourcefile \"second\"", ErrFileNotFound, 3},
        {"$includepath \"/nonexistent\"\n$includesourcefile \"second\"", ErrFileNotFound, 2},
        {"$includesourcefile \"" + inc + "\"", ErrFileNotFound, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        CompileOutcome outcome = compileMain(c.source);
        EXPECT_EQ(outcome.errorCode, c.error);
        EXPECT_EQ(outcome.errorLine, c.line);
    }
}

TEST_F(Includes, DebugPositionsCarryFileIndexAndFunctionNumber) {
    CompileOutcome outcome =
        compileMain("!function f\n$includesourcefile \"" + incPath() + "/third\"\n!endfunction", 4);
    ASSERT_EQ(outcome.errorCode, 0);
    std::vector<Instr> code = bodyOf(outcome.image);
    ASSERT_GE(code.size(), 10u);
    EXPECT_EQ(code[0], (Instr{0, vm::makeDebugPosition(1, 0, 1)}));
    EXPECT_EQ(code[3], (Instr{0, vm::makeDebugPosition(1, 1, 1)}));
    EXPECT_EQ(code[4], (Instr{0, vm::makeDebugPosition(2, 1, 1)}));
    EXPECT_EQ(code[5], (Instr{0, vm::makeDebugPosition(1, 1, 2)}));
    EXPECT_EQ(code[6], (Instr{90, 0}));
    EXPECT_EQ(code[7], (Instr{0, vm::makeDebugPosition(2, 1, 2)}));
    EXPECT_EQ(code[9], (Instr{0, vm::makeDebugPosition(3, 1, 1)}));
}

// The listing's lines with the time of its fourth line masked.
std::vector<std::string> listingLines(const std::filesystem::path& file) {
    // The listing must start with the UTF-8 mark, and each line must end with CR LF. A missing
    // final CR LF fails the check and ends the split.
    std::string text = readFile(file);
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    std::vector<std::string> lines;
    std::size_t at = 3;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // The fourth line holds the creation time. Only its prefix and its length, checked against the
    // "hh:ii on dd/mm/yyyy" pattern, are compared, and then it is replaced so the expected vectors
    // can be compared whole.
    if (lines.size() > 3) {
        EXPECT_EQ(lines[3].rfind(";Created ", 0), 0u);
        EXPECT_EQ(lines[3].size(), std::string(";Created hh:ii on dd/mm/yyyy").size());
        lines[3] = ";Created <time>";
    }
    return lines;
}

TEST_F(Includes, ListingFileOfASuccessfulCompile) {
    const std::string main = (m_folder.path() / "main.Orvitex").string();
    CompileOutcome outcome =
        compileMain("!pushint 1 ; one\n$includesourcefile \"" + incPath() + "/second\"\n!popeax", CompileFlagListing);
    ASSERT_EQ(outcome.errorCode, 0);
    // Each source line appears first as a ";" comment and then indented by four spaces. Lines from
    // the included file are indented one level deeper. The "\\" in the literal is a single
    // backslash in the file.
    const std::vector<std::string> expected = {
        ";Listing written by the OrvitexLIB assembler.",
        "",
        ";Orvitex generated ASM file. Edit and recompile using any of the \\Compile() methods.",
        ";Created <time>",
        ";Source file : \"" + main + "\"",
        "",
        ";!pushint 1 ; one",
        "    !pushint 1 ; one",
        ";$includesourcefile \"" + incPath() + "/second\"",
        "    $includesourcefile \"" + incPath() + "/second\"",
        "    ;!nop 1",
        "        !nop 1",
        "    ;!nop 2",
        "        !nop 2",
        ";!popeax",
        "    !popeax",
        "",
        ";Compilation successful.",
    };
    // The listing goes beside the source file.
    EXPECT_EQ(listingLines(m_folder.path() / "OrvitexASM.txt"), expected);
}

TEST_F(Includes, ListingFileEndsWithTheError) {
    const std::string main = (m_folder.path() / "main.Orvitex").string();
    ASSERT_EQ(compileMain("!nop 1\n!nop x", CompileFlagListing).errorCode, ErrWrongKind);
    std::vector<std::string> lines = listingLines(m_folder.path() / "OrvitexASM.txt");
    // The footer prints the error code as a signed number and repeats the failing source line.
    const std::vector<std::string> footer = {
        "",
        ">>>ERROR in file : \"" + main + "\"",
        "==================",
        "    Line number : 2",
        "    Error code -104",
        "    Source line : !nop x",
    };
    ASSERT_GE(lines.size(), footer.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - std::ptrdiff_t(footer.size()), lines.end()), footer);

    // An error found at the end has line 0 and no file.
    ASSERT_EQ(compileMain("!function f", CompileFlagListing).errorCode, ErrFunctionOpenAtEnd);
    lines = listingLines(m_folder.path() / "OrvitexASM.txt");
    ASSERT_GE(lines.size(), 5u);
    // With the six-line footer, the error heading is fifth from the end, the line number third and
    // the code second. The source line is not checked here.
    EXPECT_EQ(lines[lines.size() - 5], ">>>ERROR in file : \"\"");
    EXPECT_EQ(lines[lines.size() - 3], "    Line number : 0");
    EXPECT_EQ(lines[lines.size() - 2], "    Error code -115");
}

}  // namespace
}  // namespace orvitex::assembler::testing

namespace orvitex::assembler::testing {
namespace {

// Runs in a temporary current folder and goes back to the previous one.
class InCurrentFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous folder is saved before switching. TearDown restores it before the members
        // are destroyed, so the process has already left the temporary folder when that folder is
        // destroyed.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.path());
    }
    void TearDown() override { std::filesystem::current_path(m_previous); }

    TempFolder m_folder;
    std::filesystem::path m_previous;
};

TEST_F(InCurrentFolder, TextListingAndPlainNamesUseTheCurrentFolder) {
    m_folder.write("plain.Orvitex", "!add\n");
    // Text has no file of its own. With no include path set, "plain" is found in the current
    // folder, and the listing is written there as well.
    CompileOutcome outcome = compileText(u"$includesourcefile \"plain\"\n!nop 2", CompileFlagListing);
    ASSERT_EQ(outcome.errorCode, 0);
    EXPECT_EQ(bodyOf(outcome.image), (std::vector<Instr>{{90, 0}, {0, 2}}));
    std::vector<std::string> lines = listingLines(m_folder.path() / "OrvitexASM.txt");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[4], ";Source file : (none)");
    EXPECT_EQ(lines.back(), ";Compilation successful.");
}

}  // namespace
}  // namespace orvitex::assembler::testing

namespace orvitex::assembler::testing {
namespace {

// The finished image is the code stream's own buffer (16 KB to start with), which the context then
// keeps: no copy of the image's size is made on either step.
TEST(ImageHandOver, TheCodeStreamsBufferBecomesTheContextsImage) {
    CompileOutcome outcome = compileText(u"!pushint 1\n!pop 1");
    ASSERT_EQ(outcome.errorCode, 0);
    // The image is under 100 bytes but sits in a block of at least 16384 bytes. It was therefore
    // not copied into an allocation of its own size.
    EXPECT_LT(outcome.image.size(), 100u);
    EXPECT_GE(arenaBlockSize(outcome.image.data()), 16384u);

    ExecutionContext* made = vm::createContext();
    ASSERT_NE(made, nullptr);
    vm::Context& c = *vm::asContext(made);
    // The same text compiled through a context gives the same image size, and the context's image
    // block is still at least 16 KB.
    ASSERT_EQ(made->methods->CompileString(made, u"!pushint 1\n!pop 1", 0), 0);
    EXPECT_EQ(c.imageSize, outcome.image.size());
    EXPECT_GE(arenaBlockSize(c.image), 16384u);
    // destroyContext returns 0 for this context.
    EXPECT_EQ(vm::destroyContext(c), 0);
}

}  // namespace
}  // namespace orvitex::assembler::testing
