// Text helpers of the Spy log and the triggers.
#pragma once

#include <string>
#include <string_view>

namespace korvane::spy {

// Every occurrence of token (ASCII letters in any case) replaced by value, left to right; the
// inserted values are not searched again.
std::string replaceNoCase(std::string_view text, std::string_view token, std::string_view value);

// The text itself when it is valid UTF-8, else with each invalid sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text);
bool isValidUtf8(std::string_view text);

// Standard alphabet with padding.
std::string base64(std::string_view bytes);

} // namespace korvane::spy
