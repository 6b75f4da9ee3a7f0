// The compile driver: turns the source of a context (a file or a text in memory) into a code image.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asm/source_reader.h"

namespace orvitex::assembler {

struct CompileOptions {
    int32_t flags = 0;             // bit 0 listing file, bit 1 export every function, bit 2 debug information
    int32_t clientSignature = -1;  // the context's signature when the compile starts
    std::time_t now = 0;           // time shown in the listing's header; 0 takes the current time
};

// A finished code image: the code stream's own arena block, handed on without a copy. It frees the block
// unless release() passed it on. Reads as a sequence of bytes.
class ImageBuffer {
public:
    ImageBuffer() = default;
    ImageBuffer(uint8_t* block, std::size_t size) : m_block(block), m_size(size) {}
    ImageBuffer(ImageBuffer&& other) noexcept
        : m_block(std::exchange(other.m_block, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
    ImageBuffer& operator=(ImageBuffer&& other) noexcept;
    ~ImageBuffer();

    const uint8_t* data() const { return m_block; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const uint8_t* begin() const { return m_block; }
    const uint8_t* end() const { return m_block + m_size; }
    operator std::vector<uint8_t>() const { return {begin(), end()}; }
    // The block (an arena block of at least size() bytes), now the caller's; the buffer is empty after.
    uint8_t* release();

private:
    uint8_t* m_block = nullptr;
    std::size_t m_size = 0;
};

inline bool operator==(const ImageBuffer& a, const ImageBuffer& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
inline bool operator==(const ImageBuffer& a, const std::vector<uint8_t>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

struct CompileOutcome {
    int32_t errorCode = 0;   // 0 or the compile's error
    int32_t errorLine = 0;   // 0 for errors found at the end (except an undefined label)
    std::u16string errorLineText;
    std::u16string errorFile;  // as the source or include statement named it; empty for a text
    ImageBuffer image;       // the finished code image on success, empty on failure
    int32_t clientSignature = -1;  // the context's signature afterwards ("$clientsignature" sets it)
};

// CompileFile's checks and reading, done before the context drops its old image: ErrInvalidArgument
// for an empty path, an empty file or a folder, ErrFileNotFound, ErrOpenFile, ErrUnsupportedEncoding.
int32_t openSourceFile(std::u16string_view path, SourceRecord& source);

// CompileString's source: the caller's text, read in place; it must stay unchanged until the compile
// has returned (a text the size of the script need not be copied for one pass over it).
SourceRecord memorySource(std::u16string_view text);

// Compiles the main source and the files it includes. Returns outcome.errorCode; never throws.
int32_t compileSource(SourceRecord mainSource, const CompileOptions& options, CompileOutcome& outcome);

// Test switch: how the code the compilers make reaches the assembler. Decoded in production: each line as
// its operation and resolved operands (a variable's slot, a made label's id), emitted into the code stream
// without a text; Text reads each one back from its text, as the listing file shows it; Both compiles
// every source twice, as text and then decoded, and hands both outcomes and listing files (empty without
// one) to the observer. The decoded outcome is the compile's result. Process-wide; set it while no
// compile runs.
enum class GeneratedLinePath { Decoded, Text, Both };
using GeneratedLinePathObserver = void (*)(const CompileOutcome& decoded, const CompileOutcome& text,
                                           const std::string& decodedListing, const std::string& textListing);
void setGeneratedLinePath(GeneratedLinePath path, GeneratedLinePathObserver observer = nullptr);
GeneratedLinePath generatedLinePath(GeneratedLinePathObserver* observer = nullptr);

}  // namespace orvitex::assembler
