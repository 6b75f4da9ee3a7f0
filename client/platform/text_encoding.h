// Text conversions between UTF-8 (the client's internal text), UTF-16 and the ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace korvane::platform {

// The ANSI code page of the platform this program was written for: Windows-1252.
// Characters it cannot hold become '?', as the Windows conversion does by default.
std::string utf8ToAnsi(std::string_view utf8);
std::string ansiToUtf8(std::string_view ansi);
// One Windows-1252 byte as a code point; the five unassigned bytes keep their own value.
char32_t ansiCodePoint(unsigned char byte);

// Appends a code point (at most U+10FFFF, no surrogate) as UTF-8.
void appendUtf8(std::string &out, char32_t codePoint);

// Invalid UTF-8 sequences become U+FFFD; unpaired surrogates likewise.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

} // namespace korvane::platform
