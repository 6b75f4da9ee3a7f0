// Text conversions of the assembler: UTF-16 to and from UTF-8, the ANSI code page, file paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvitex::assembler {

std::string toUtf8(std::u16string_view text);
// Invalid sequences become U+FFFD.
std::u16string fromUtf8(std::string_view bytes);
// Windows-1252, the ANSI code page of the scripts' home platform: writes bytes.size() units at `to`.
void fromAnsi(std::string_view bytes, char16_t* to);
// A script path as the file system takes it: UTF-8, with "\" read as a folder separator.
std::string nativePath(std::u16string_view path);

// Decimal text of a number, for the listing and generated names.
std::u16string decimalText(int64_t value);

}  // namespace orvitex::assembler
