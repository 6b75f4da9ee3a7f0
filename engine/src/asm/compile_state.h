// The state of one compile that the assembler shares with the compile driver.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asm/byte_stream.h"
#include "asm/source_reader.h"

namespace orvitex::assembler {

class ListingFile;

// Compile flags.
inline constexpr int32_t kFlagListing = 1;       // write the listing file
inline constexpr int32_t kFlagExportAll = 2;     // every function is exported
inline constexpr int32_t kFlagDebugInfo = 4;     // debug positions and debug records

struct ErrorRecord {
    int32_t code = 0;
    int32_t line = 0;
    std::u16string lineText;
    std::u16string file;
};

struct CompileState {
    int32_t flags = 0;
    int32_t clientSignature = -1;
    // Generated lines reach the assembler as text instead of decoded (a test switch; the same result).
    bool generatedLinesAsText = false;
    // The include list: the main source first, the source being read last.
    std::vector<std::unique_ptr<SourceRecord>> includeList;
    std::u16string_view lineText;  // the source line being compiled, valid while it is
    ErrorRecord error;
    ListingFile* listing = nullptr;
    ByteStream code;
    ByteStream debug;
    std::vector<uint32_t> debugOffsets;
    int32_t debugRecordCount = 0;

    bool debugInfo() const { return (flags & kFlagDebugInfo) != 0; }
    SourceRecord* currentSource() { return includeList.empty() ? nullptr : includeList.back().get(); }
};

}  // namespace orvitex::assembler
