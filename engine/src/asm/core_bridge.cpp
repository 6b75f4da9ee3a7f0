// The engine services that the assembler takes from the core.
#include "asm/core_bridge.h"

#include "core/keywords.h"
#include "core/registry.h"
#include "core/value.h"

namespace orvitex::assembler {

bool parseInt32(std::u16string_view text, int32_t& value) { return orvitex::parseInt32(text, value) == 0; }

// The core fills a signed 32-bit value; the cast keeps its bits, so text above the int32 range
// still comes back as the unsigned number.
bool parseUInt32(std::u16string_view text, uint32_t& value) {
    int32_t raw = 0;
    if (orvitex::parseUInt32(text, raw) != 0) return false;
    value = uint32_t(raw);
    return true;
}

bool parseUInt64(std::u16string_view text, uint64_t& value) {
    int64_t raw = 0;
    if (orvitex::parseUInt64(text, raw) != 0) return false;
    value = uint64_t(raw);
    return true;
}

// A leading minus is stripped before parseDecimal and put back on the value afterwards, so "-1.5"
// parses "1.5" and returns -1.5. The scale is taken from the unsigned part alone.
bool parseReal(std::u16string_view text, double& value, uint64_t& scale) {
    bool negative = !text.empty() && text.front() == u'-';
    int64_t decimalScale = 1;
    if (orvitex::parseDecimal(negative ? text.substr(1) : text, value, decimalScale) != 0) return false;
    if (negative) value = -value;
    scale = uint64_t(decimalScale);
    return true;
}

int64_t textToCurrency(std::u16string_view text) { return orvitex::textToCurrency(text); }

bool isIdentifier(std::u16string_view text) { return orvitex::checkIdentifier(text) == 0; }

bool isKeyword(std::u16string_view lowerCaseWord) { return orvitex::isKeyword(lowerCaseWord); }

// On a miss, false is returned and id is left as the caller had it.
bool findRuntimeFunction(std::u16string_view name, uint32_t& id) {
    const RuntimeFunctionDescriptor* descriptor = orvitex::findRuntimeFunctionWhileFrozen(name);
    if (!descriptor) return false;
    id = descriptor->id;
    return true;
}

}  // namespace orvitex::assembler
