// Sources of a compile (files and texts in memory) and the reading of their lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "asm/block_cache.h"

namespace orvitex::assembler {

// A file's decoded text. Its block comes from the thread's block cache, so the next compile of a script
// of about the same size takes it again instead of a large allocation of its own.
using SourceText = std::basic_string<char16_t, std::char_traits<char16_t>, CachedBlockAllocator<char16_t>>;

enum class SourceKind : int32_t { File = 0, Memory = 1 };

// Text formats of source files, numbered as the engine's streams number them.
enum class TextFormat : int32_t { Utf8 = 2, Ansi = 8, Utf16 = 9 };

// One entry of the include list. A file's bytes are decoded to UTF-16 when it is opened.
struct SourceRecord {
    SourceKind kind = SourceKind::Memory;
    int32_t lineNumber = 0;  // lines read so far, so the number of the current line
    int32_t fileIndex = 1;   // 1 for the main source
    std::u16string fileName; // the path as given; empty for a text in memory
    TextFormat format = TextFormat::Utf16;
    SourceText text;               // a file's decoded text
    std::u16string_view borrowed;  // a text in memory: the caller's, valid while the compile runs
    std::size_t readPosition = 0;  // 0-based index of the next unit to read
    bool mayHoldZeros = true;      // a file: false when its text is known to hold no zero character

    std::u16string_view content() const { return kind == SourceKind::Memory ? borrowed : std::u16string_view(text); }
};

// Opens the main source file of CompileFile: ErrInvalidArgument for an empty path, an empty
// file or a folder, ErrFileNotFound, ErrOpenFile, ErrUnsupportedEncoding.
int32_t openMainSource(std::u16string_view path, SourceRecord& out);

// Reads and decodes a source file whose path was found: ErrOpenFile, ErrUnsupportedEncoding.
int32_t loadSourceFile(std::u16string_view path, SourceRecord& out);

// Decodes file bytes by their byte-order mark: EF BB BF UTF-8, FF FE UTF-16 little endian,
// none the ANSI code page; UTF-16 big endian and UTF-32 marks give ErrUnsupportedEncoding.
int32_t decodeSourceBytes(std::string_view bytes, TextFormat& format, SourceText& text);

// The next line of the source with its surrounding blanks removed, or a view without data (a null
// pointer) at its end. Files end lines at LF, CR LF or a lone CR and lose their zero characters; texts
// in memory also take LF CR as one line end. Each line read counts in the record's line number. The
// line lies in the source's text, or in scratch when zero characters had to go; it stays valid until
// the next read or until the record is gone. (Returned by value, the view comes back in registers.)
std::u16string_view readRawLine(SourceRecord& source, std::u16string& scratch);

// True when the path names an existing regular file; size receives its byte count.
bool regularFileSize(std::u16string_view path, uint64_t& size);
bool isFolder(std::u16string_view path);
// True when the name holds a folder part ("/" or "\").
bool hasFolderPart(std::u16string_view name);
// True when the last part of the name holds a ".".
bool hasExtension(std::u16string_view name);
// The folder part of a path with its final separator, or the empty text.
std::u16string folderPart(std::u16string_view path);

}  // namespace orvitex::assembler
