// Text helpers of the Spy log and the triggers (the repair of server text is in session/server_text.h).
#pragma once

#include <string>
#include <string_view>

namespace korvane::spy {

// Every occurrence of token (ASCII letters in any case) replaced by value, left to right; the
// inserted values are not searched again.
std::string replaceNoCase(std::string_view text, std::string_view token, std::string_view value);

// Standard alphabet with padding.
std::string base64(std::string_view bytes);

} // namespace korvane::spy
