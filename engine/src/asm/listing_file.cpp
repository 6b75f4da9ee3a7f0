// The listing file "OrvitexASM.txt": every source line with the listing lines assembled from it.
#include "asm/listing_file.h"

#include "asm/source_reader.h"
#include "asm/text_codec.h"

namespace orvitex::assembler {

namespace {

// The first line of every listing; open writes the blank line and the remaining header lines after
// it.
constexpr std::string_view kNotice = ";Listing written by the OrvitexLIB assembler.";

// Pads a value to at least two digits for the header's time and date: 7 gives "07" and 12 stays
// "12", while a value of three or more digits passes through unchanged.
std::string twoDigits(int value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

}  // namespace

std::u16string listingPath(std::u16string_view mainSource, bool fromMemory) {
    // For a text in memory the path is the bare file name, so the C library resolves it against
    // the current folder.
    std::u16string path = fromMemory ? std::u16string() : folderPart(mainSource);
    path += kListingFileName;
    return path;
}

bool ListingFile::open(std::u16string_view mainSource, bool fromMemory, std::time_t now) {
    // A file still open from an earlier compile is closed first, so the old handle is released
    // before m_file is replaced.
    close();
    m_file = std::fopen(nativePath(listingPath(mainSource, fromMemory)).c_str(), "wb");
    if (!m_file) return false;
    // The UTF-8 byte-order mark goes out before the first line, ahead of any text.
    std::fwrite("\xEF\xBB\xBF", 1, 3, m_file);
    std::tm local{};
    // tm_mon counts from 0 and tm_year from 1900, which is why the header line below adds 1 and
    // 1900.
    localtime_r(&now, &local);
    writeLine(kNotice);
    writeLine(std::string_view());
    writeLine(std::string_view(";Orvitex generated ASM file. Edit and recompile using any of the \\Compile() methods."));
    writeLine(";Created " + twoDigits(local.tm_hour) + ":" + twoDigits(local.tm_min) + " on " + twoDigits(local.tm_mday) +
              "/" + twoDigits(local.tm_mon + 1) + "/" + std::to_string(local.tm_year + 1900));
    if (fromMemory)
        writeLine(std::string_view(";Source file : (none)"));
    else
        writeLine(";Source file : \"" + toUtf8(mainSource) + "\"");
    writeLine(std::string_view());
    return true;
}

void ListingFile::sourceLine(std::u16string_view line, std::size_t depth) {
    if (!m_file) return;
    // The main source (depth 1) and depth 0 get no indent, and each further include level adds
    // four blanks: depth 3 puts eight blanks before the ";".
    std::u16string text(4 * (depth > 0 ? depth - 1 : 0), u' ');
    text += u';';
    text += line;
    writeLine(std::u16string_view(text));
}

void ListingFile::echo(std::u16string_view line, std::size_t depth) {
    if (!m_file) return;
    // Unlike sourceLine, the full depth counts here, so a line assembled from the main source
    // (depth 1) already gets four blanks.
    std::u16string text(4 * depth, u' ');
    text += line;
    writeLine(std::u16string_view(text));
}

void ListingFile::finish(const ErrorRecord& error) {
    if (!m_file) return;
    writeLine(std::string_view());
    // An error code of 0 is read as success; any other code writes the error block from the
    // record's file, line and text.
    if (error.code == 0) {
        writeLine(std::string_view(";Compilation successful."));
    } else {
        writeLine(">>>ERROR in file : \"" + toUtf8(error.file) + "\"");
        writeLine(std::string_view("=================="));
        writeLine("    Line number : " + std::to_string(error.line));
        writeLine("    Error code " + std::to_string(error.code));
        writeLine("    Source line : " + toUtf8(error.lineText));
    }
    // After closing, m_file is null, so later sourceLine, echo or finish calls write nothing.
    close();
}

void ListingFile::close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

void ListingFile::writeLine(std::string_view utf8) {
    // An empty text writes only the CR LF, which is how the blank lines of the header and footer
    // are made.
    if (!utf8.empty()) std::fwrite(utf8.data(), 1, utf8.size(), m_file);
    std::fwrite("\r\n", 1, 2, m_file);
}

void ListingFile::writeLine(std::u16string_view text) { writeLine(std::string_view(toUtf8(text))); }

}  // namespace orvitex::assembler
