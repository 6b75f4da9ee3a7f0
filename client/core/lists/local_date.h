// Local dates written with the program's patterns: "%yyyy", "%yy", "%mm", "%dd", "%hh", "%ii", "%ss".
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace korvane::lists {

// Any other text of the pattern is copied. A time the platform cannot convert gives "".
std::string formatLocalDate(std::time_t time, std::string_view pattern);

} // namespace korvane::lists
