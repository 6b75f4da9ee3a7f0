// Decoding of configuration file bytes by their byte-order mark, and splitting into lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane::config {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

enum class TextFormat { Ansi, Utf8, Utf16 };

// The format the file's first bytes announce: the UTF-8 mark, the UTF-16 little-endian mark when
// `allowUtf16`, else the ANSI code page (Windows-1252).
TextFormat detectTextFormat(std::string_view bytes, bool allowUtf16);

// The file's text as UTF-8, without its byte-order mark. A trailing odd byte of UTF-16 is dropped.
std::string decodeText(std::string_view bytes, TextFormat format);

// Lines ending at CR, LF or CR LF; a final line break does not start another (empty) line.
std::vector<std::string> splitLines(std::string_view text);

} // namespace korvane::config
