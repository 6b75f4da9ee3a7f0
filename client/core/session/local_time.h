// Date patterns of the client: "%yyyy", "%yy", "%mm", "%dd", "%hh", "%ii", "%ss".
#pragma once

#include <string>
#include <string_view>

#include "session/clock.h"

namespace korvane::session {

// Replaces each pattern token by the zero-padded field; other text is kept as it is.
std::string formatDate(std::string_view pattern, const LocalDateTime& date);

} // namespace korvane::session
