// The compile driver: turns the source of a context (a file or a text in memory) into a code image.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "asm/source_reader.h"

namespace orvitex::assembler {

struct CompileOptions {
    int32_t flags = 0;             // bit 0 listing file, bit 1 export every function, bit 2 debug information
    int32_t clientSignature = -1;  // the context's signature when the compile starts
    std::time_t now = 0;           // time shown in the listing's header; 0 takes the current time
};

struct CompileOutcome {
    int32_t errorCode = 0;   // 0 or the compile's error
    int32_t errorLine = 0;   // 0 for errors found at the end (except an undefined label)
    std::u16string errorLineText;
    std::u16string errorFile;  // as the source or include statement named it; empty for a text
    std::vector<uint8_t> image;  // the finished code image on success, empty on failure
    int32_t clientSignature = -1;  // the context's signature afterwards ("$clientsignature" sets it)
};

// CompileFile's checks and reading, done before the context drops its old image: ErrInvalidArgument
// for an empty path, an empty file or a folder, ErrFileNotFound, ErrOpenFile, ErrUnsupportedEncoding.
int32_t openSourceFile(std::u16string_view path, SourceRecord& source);

// CompileString's source: the engine's own copy of the text.
SourceRecord memorySource(std::u16string_view text);

// Compiles the main source and the files it includes. Returns outcome.errorCode; never throws.
int32_t compileSource(SourceRecord mainSource, const CompileOptions& options, CompileOutcome& outcome);

// Test switch: how the lines the compilers generate reach the assembler. Decoded in production; Text
// reads each one back from its text, as the listing file shows it; Both compiles every source twice, as
// text and then decoded, and hands both outcomes and listing files (empty without one) to the observer.
// The decoded outcome is the compile's result. Process-wide; set it while no compile runs.
enum class GeneratedLinePath { Decoded, Text, Both };
using GeneratedLinePathObserver = void (*)(const CompileOutcome& decoded, const CompileOutcome& text,
                                           const std::string& decodedListing, const std::string& textListing);
void setGeneratedLinePath(GeneratedLinePath path, GeneratedLinePathObserver observer = nullptr);
GeneratedLinePath generatedLinePath(GeneratedLinePathObserver* observer = nullptr);

}  // namespace orvitex::assembler
