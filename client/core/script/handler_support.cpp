// Argument and result helpers of the run-time functions.
#include "script/handler_support.h"

#include <cstring>

#include "platform/text_encoding.h"

namespace korvane::script {

namespace {

bool isNumeric(std::int16_t type) { return type >= VtByte && type <= VtDouble; }

// A copy of a numeric record converted to `type`; numeric records own no string, so the copy is
// plain bytes.
ValueRecord converted(const EngineBinding& engine, const ValueRecord* record, std::int32_t type) {
  ValueRecord copy;
  std::memcpy(&copy, record, sizeof copy);
  if (engine.varChangeType(&copy, type) != 0) std::memset(&copy, 0, sizeof copy);
  return copy;
}

// Keys and commands are mostly ASCII: copied into out without the general conversion, four units at
// a time. False when a unit is not ASCII (out then holds no text).
bool copyAscii(std::u16string_view units, char* out) {
  const char16_t* in = units.data();
  const std::size_t n = units.size();
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint64_t four;
    std::memcpy(&four, in + i, sizeof four);
    seen |= four;
    // The low byte of each 16-bit unit, gathered into four bytes (what they hold only matters when all
    // units are ASCII).
    four = (four | four >> 8) & 0x0000FFFF0000FFFFull;
    const auto bytes = static_cast<std::uint32_t>(four | four >> 16);
    std::memcpy(out + i, &bytes, sizeof bytes);
  }
  for (; i < n; ++i) {
    seen |= in[i];
    out[i] = static_cast<char>(in[i]);
  }
  return (seen & 0xFF80FF80FF80FF80ull) == 0;
}

} // namespace

std::u16string_view scriptArgUnits(const ValueRecord* record) {
  if (!isStringRecord(record)) return {};
  const char16_t* text = nullptr;
  std::memcpy(&text, record->value, sizeof text);
  if (text == nullptr) return {};
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const char*>(text) - sizeof bytes, sizeof bytes);
  return {text, bytes / sizeof(char16_t)};
}

std::string scriptArgText(const ValueRecord* record) {
  const std::u16string_view units = scriptArgUnits(record);
  std::string ascii(units.size(), '\0');
  if (copyAscii(units, ascii.data())) return ascii;
  return platform::utf16ToUtf8(units);
}

ArgText::ArgText(const ValueRecord* record) {
  const std::u16string_view units = scriptArgUnits(record);
  if (units.size() <= sizeof m_short && copyAscii(units, m_short)) {
    m_view = std::string_view(m_short, units.size());
    return;
  }
  m_long = scriptArgText(record);
  m_view = m_long;
}

std::int32_t convertedInteger(const EngineBinding& engine, const ValueRecord* record) {
  if (record == nullptr || !isNumeric(record->type)) return 0;
  const ValueRecord copy = converted(engine, record, VtInteger);
  return engine.varGetInteger(&copy);
}

float scriptArgFloat(const EngineBinding& engine, const ValueRecord* record) {
  if (record == nullptr || !isNumeric(record->type)) return 0.0f;
  if (record->type == VtFloat) return engine.varGetFloat(record);
  const ValueRecord copy = converted(engine, record, VtFloat);
  return engine.varGetFloat(&copy);
}

std::int32_t setFloatResult(const EngineBinding& engine, ValueRecord* result, float value) {
  return engine.varSetFloat(result, value, 1);
}

std::int32_t setStringResult(const EngineBinding& engine, ValueRecord* result, std::string_view utf8) {
  const std::u16string text = platform::utf8ToUtf16(utf8);
  return engine.varSetString(result, text.c_str(), 1);
}

} // namespace korvane::script
