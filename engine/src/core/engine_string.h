// Engine strings: length-prefixed UTF-16 texts in the arena, and the text conversions the engine needs.
// Layout: a 32-bit byte count (units x 2), the units, a 16-bit zero; a string pointer addresses the first unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace orvitex {

using EngineString = char16_t*;

// Bytes of a string's arena block before the first unit: the units stay 16-aligned and the 32-bit byte
// count takes the last 4 of them, directly before the first unit.
constexpr std::size_t kSysStringPrefixBytes = 16;

// Copy of a zero-terminated text; null text gives null; null also when memory runs out.
EngineString allocSysString(const char16_t* text);
// A string of n units (uninitialised but zero-terminated); n <= 0 gives null.
EngineString allocSysStringLen(std::int32_t n);
// Copy of n units of text (text may be null only when n is 0); n <= 0 gives null.
EngineString allocSysStringCopy(const char16_t* text, std::int32_t n);
// Null is ignored. Returns 0.
std::int32_t freeSysString(EngineString s);
// s (null is the empty text) followed by n units of text, which may lie inside s. s grows where it stands
// when its block has room, else the result is a new string and s is freed; blocks come in power-of-two
// sizes, so repeated appends cost amortised linear time. Null when memory runs out, s then unchanged.
// n <= 0 returns s as it is.
EngineString appendSysString(EngineString s, const char16_t* text, std::int32_t n);
// The text of n units (n > 0) in place of s's: in s's own block when it fits there and fills at least a
// quarter of it, else in a new string, s freed. text may lie inside s. Null when memory runs out, s then
// unchanged.
EngineString replaceSysString(EngineString s, const char16_t* text, std::int32_t n);

// Length in units from the prefix; 0 for null.
inline std::int32_t sysStringLength(const char16_t* s) {
    if (!s) return 0;
    std::uint32_t count;
    std::memcpy(&count, reinterpret_cast<const std::uint8_t*>(s) - 4, 4);
    return static_cast<std::int32_t>(count / 2);
}
inline std::u16string_view sysStringView(const char16_t* s) {
    return s ? std::u16string_view(s, static_cast<std::size_t>(sysStringLength(s))) : std::u16string_view();
}

// Length of a zero-terminated UTF-16 text; 0 for null.
std::size_t textLength(const char16_t* text);
inline std::u16string_view textView(const char16_t* text) {
    return text ? std::u16string_view(text, textLength(text)) : std::u16string_view();
}

// Conversions. Invalid UTF-16 (lone surrogates) becomes U+FFFD; invalid UTF-8 bytes become U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);
// The ANSI code page is Windows-1252; characters it lacks become "?".
std::string utf16ToAnsi(std::u16string_view text);
std::u16string ansiToUtf16(std::string_view text);

// ASCII-only case mapping of names (letters outside A-Z are kept).
std::u16string toLowerAscii(std::u16string_view text);
// Blanks (spaces) removed at both ends.
std::u16string_view trimBlanks(std::u16string_view text);

// Two-call buffer: writes text and a zero byte when buffer is non-null; returns the byte length.
std::int32_t writeTwoCallBuffer(std::string_view text, char* buffer);

}  // namespace orvitex
