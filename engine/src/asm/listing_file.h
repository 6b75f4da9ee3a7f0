// The listing file "OrvitexASM.txt": every source line with the listing lines assembled from it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "asm/compile_state.h"

namespace orvitex::assembler {

inline constexpr std::u16string_view kListingFileName = u"OrvitexASM.txt";

// Where the listing of a compile goes: beside the main source file, in the current folder for a text in
// memory.
std::u16string listingPath(std::u16string_view mainSource, bool fromMemory);

// UTF-8 with a byte-order mark; every line ends with CR LF.
class ListingFile {
public:
    ListingFile() = default;
    ListingFile(const ListingFile&) = delete;
    ListingFile& operator=(const ListingFile&) = delete;
    ~ListingFile() { close(); }

    // Creates (or replaces) the file in the folder of mainSource, the current folder for a text in
    // memory, and writes the header; false when it cannot be created.
    bool open(std::u16string_view mainSource, bool fromMemory, std::time_t now);
    // A source line read, as a comment indented by its include depth (1 for the main source).
    void sourceLine(std::u16string_view line, std::size_t depth);
    // A listing line as the assembler receives it, indented by four blanks per include level.
    void echo(std::u16string_view line, std::size_t depth);
    // The footer: success, or the error block; then the file is closed.
    void finish(const ErrorRecord& error);
    void close();

private:
    void writeLine(std::string_view utf8);
    void writeLine(std::u16string_view text);

    std::FILE* m_file = nullptr;
};

}  // namespace orvitex::assembler
