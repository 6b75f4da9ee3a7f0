// How the run-time functions read their arguments and set their results.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "orvitex.h"
#include "script/engine_binding.h"

namespace korvane::script {

class ScriptHost;

// Argument k of a call: records follow one another without gaps.
inline const ValueRecord* argumentAt(const ValueRecord* arguments, int k) { return arguments + k; }

inline bool isStringRecord(const ValueRecord* record) { return record != nullptr && record->type == VtString; }

// The UTF-16 units of a string record, as the engine holds them; empty like scriptArgText.
std::u16string_view scriptArgUnits(const ValueRecord* record);

// The text of a string record, as UTF-8; "" for a null record, a null string or any other type (the
// value bytes of a number are no string).
std::string scriptArgText(const ValueRecord* record);

// The same text, kept in the object itself when it is short: table keys are read on every call without
// a heap allocation. The view lives as long as the object.
class ArgText {
 public:
  explicit ArgText(const ValueRecord* record);
  ArgText(const ArgText&) = delete;
  ArgText& operator=(const ArgText&) = delete;
  std::string_view view() const { return m_view; }

 private:
  char m_short[64];
  std::string m_long;
  std::string_view m_view;
};

// scriptArgInteger for the types that are no integer kind.
std::int32_t convertedInteger(const EngineBinding& engine, const ValueRecord* record);

// A number as the declared type: other numeric types are converted on a copy first, so a currency or
// double argument keeps its value instead of being read by its bit pattern. Non-numbers give 0.
// The integer kinds share the low 32 bits and are read in place, as the engine's getter does.
inline std::int32_t scriptArgInteger(const EngineBinding& engine, const ValueRecord* record) {
  if (record == nullptr || record->type < VtByte || record->type > VtInteger) return convertedInteger(engine, record);
  std::int32_t value;
  std::memcpy(&value, record->value, sizeof value);
  return value;
}
float scriptArgFloat(const EngineBinding& engine, const ValueRecord* record);

// Result setters: clear first, return the setter's result. A record without a string takes an
// integer in place, as the engine's setter writes it; releasing a string is the engine's.
inline std::int32_t setIntegerResult(const EngineBinding& engine, ValueRecord* result, std::int32_t value) {
  if (result == nullptr || result->type == VtString) return engine.varSetInteger(result, value, 1);
  std::memset(result->value, 0, sizeof result->value);
  std::memcpy(result->value, &value, sizeof value);
  result->type = VtInteger;
  return 0;
}
std::int32_t setFloatResult(const EngineBinding& engine, ValueRecord* result, float value);
std::int32_t setStringResult(const EngineBinding& engine, ValueRecord* result, std::string_view utf8);

} // namespace korvane::script
