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

} // namespace

std::string scriptArgText(const ValueRecord* record) {
  if (!isStringRecord(record)) return {};
  const char16_t* text = nullptr;
  std::memcpy(&text, record->value, sizeof text);
  if (text == nullptr) return {};
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<const char*>(text) - sizeof bytes, sizeof bytes);
  const std::u16string_view units(text, bytes / sizeof(char16_t));
  // Keys and commands are mostly ASCII: copied unit by unit, without the general conversion.
  std::string ascii(units.size(), '\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i] >= 0x80) return platform::utf16ToUtf8(units);
    ascii[i] = static_cast<char>(units[i]);
  }
  return ascii;
}

std::int32_t scriptArgInteger(const EngineBinding& engine, const ValueRecord* record) {
  if (record == nullptr || !isNumeric(record->type)) return 0;
  if (isIntegerKind(record->type)) return engine.varGetInteger(record);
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
  return engine.varSetInteger(result, value, 1);
}

std::int32_t setFloatResult(const EngineBinding& engine, ValueRecord* result, float value) {
  return engine.varSetFloat(result, value, 1);
}

std::int32_t setStringResult(const EngineBinding& engine, ValueRecord* result, std::string_view utf8) {
  const std::u16string text = platform::utf8ToUtf16(utf8);
  return engine.varSetString(result, text.c_str(), 1);
}

} // namespace korvane::script
