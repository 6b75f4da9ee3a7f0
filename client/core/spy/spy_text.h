// Text helpers of the Spy log and the triggers.
#pragma once

#include <string>
#include <string_view>

#include "session/server_text.h"

namespace korvane::spy {

// Every occurrence of token (ASCII letters in any case) replaced by value, left to right; the
// inserted values are not searched again.
std::string replaceNoCase(std::string_view text, std::string_view token, std::string_view value);

// Repair of server text (session/server_text.h).
using session::isValidUtf8;
using session::validUtf8;

// Standard alphabet with padding.
std::string base64(std::string_view bytes);

} // namespace korvane::spy
