// Upper and lower case of single UTF-16 units, the same in every process locale.
#pragma once

#include <span>

namespace orvitex::runtime {

// Each unit is mapped by itself by Unicode's simple case mapping; surrogates and units whose mapping would
// leave the basic plane are kept.
void toUpperUnits(std::span<char16_t> text);
void toLowerUnits(std::span<char16_t> text);

}  // namespace orvitex::runtime
