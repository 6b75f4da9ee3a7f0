// Argument and result helpers of the run-time functions.
#include "script/handler_support.h"

#include <cstring>

#include "platform/text_encoding.h"

namespace korvane::script {

namespace {

bool isIntegerKind(std::int16_t type) { return type >= VtByte && type <= VtInteger; }
bool isNumeric(std::int16_t type) { return type >= VtByte && type <= VtDouble; }

// A copy of a numeric record converted to `type`; numeric records own no string, so the copy is
// plain bytes.
ValueRecord converted(const EngineBinding& engine, const ValueRecord* record, std::int32_t type) {
  ValueRecord copy;
  std::memcpy(&copy, record, sizeof copy);
  if (engine.varChangeType(&copy, type) != 0) std::memset(&copy, 0, sizeof copy);
  return copy;
}

// The units of a string record; empty for a null record, a null string or any other type.
std::u16string_view stringUnits(const ValueRecord* record) {
  if (!isStringRecord(record)) return {};
  const char16_t* text = nullptr;
  std::memcpy(&text, record->value, sizeof text);
  if (text == nullptr) return {};
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const char*>(text) - sizeof bytes, sizeof bytes);
  return {text, bytes / sizeof(char16_t)};
}

// Keys and commands are mostly ASCII: copied unit by unit into out, without the general conversion.
// False at the first unit that is not ASCII.
bool copyAscii(std::u16string_view units, char* out) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] >= 0x80) return false;
    out[i] = static_cast<char>(units[i]);
  }
  return true;
}

} // namespace

std::string scriptArgText(const ValueRecord* record) {
  const std::u16string_view units = stringUnits(record);
  std::string ascii(units.size(), '\0');
  if (copyAscii(units, ascii.data())) return ascii;
  return platform::utf16ToUtf8(units);
}

ArgText::ArgText(const ValueRecord* record) {
  const std::u16string_view units = stringUnits(record);
  if (units.size() <= sizeof m_short && copyAscii(units, m_short)) {
    m_view = std::string_view(m_short, units.size());
    return;
  }
  m_long = scriptArgText(record);
  m_view = m_long;
}

std::int32_t scriptArgInteger(const EngineBinding& engine, const ValueRecord* record) {
  if (record == nullptr || !isNumeric(record->type)) return 0;
  if (isIntegerKind(record->type)) {
    // The integer kinds share the low 32 bits: read in place, as the engine's getter does.
    std::int32_t value = 0;
    std::memcpy(&value, record->value, sizeof value);
    return value;
  }
  const ValueRecord copy = converted(engine, record, VtInteger);
  return engine.varGetInteger(&copy);
}

float scriptArgFloat(const EngineBinding& engine, const ValueRecord* record) {
  if (record == nullptr || !isNumeric(record->type)) return 0.0f;
  if (record->type == VtFloat) return engine.varGetFloat(record);
  const ValueRecord copy = converted(engine, record, VtFloat);
  return engine.varGetFloat(&copy);
}

std::int32_t setIntegerResult(const EngineBinding& engine, ValueRecord* result, std::int32_t value) {
  // A record without a string is written in place, as the engine's setter writes it; releasing a
  // string is the engine's.
  if (result == nullptr || result->type == VtString) return engine.varSetInteger(result, value, 1);
  std::memset(result->value, 0, sizeof result->value);
  std::memcpy(result->value, &value, sizeof value);
  result->type = VtInteger;
  return 0;
}

std::int32_t setFloatResult(const EngineBinding& engine, ValueRecord* result, float value) {
  return engine.varSetFloat(result, value, 1);
}

std::int32_t setStringResult(const EngineBinding& engine, ValueRecord* result, std::string_view utf8) {
  const std::u16string text = platform::utf8ToUtf16(utf8);
  return engine.varSetString(result, text.c_str(), 1);
}

} // namespace korvane::script
