// The engine services that the assembler takes from the core: number parsing, identifiers,
// keywords and the run-time function registry.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvitex::assembler {

// Each parser returns true when the whole text is accepted.
bool parseInt32(std::u16string_view text, int32_t& value);
bool parseUInt32(std::u16string_view text, uint32_t& value);
bool parseUInt64(std::u16string_view text, uint64_t& value);
// scale: 10 to the number of significant decimals (trailing zeros not counted).
bool parseReal(std::u16string_view text, double& value, uint64_t& scale);
int64_t textToCurrency(std::u16string_view text);
bool isIdentifier(std::u16string_view text);
bool isKeyword(std::u16string_view lowerCaseWord);
// Looks a run-time function up by name without regard to case.
bool findRuntimeFunction(std::u16string_view name, uint32_t& id);

}  // namespace orvitex::assembler
