// What the engine's fuzz targets share: the standard run time, a step budget per input, a check that
// an input leaves no engine memory behind, and the host calls made on a context that holds code.
#pragma once

#include <cstdint>
#include <string>

#include "orvitex.h"

namespace korvane::fuzz {

// Instructions one input may carry out over all its runs: enough for real scripts, few enough that
// hostile loops end quickly.
inline constexpr std::int64_t kStepsPerInput = 200000;

// Registers the standard run time and the host's global constants once per process.
void startEngine();

// Checks, when it goes out of scope, that the engine's arena holds as many blocks as when it was made:
// an input must not leak engine memory. Aborts otherwise. Code that stores through idx or a pointer
// variable may leave strings in memory that never releases them, as scripts may by design: call
// skipWhenStoringThroughPointers with its code first.
class ArenaBalance {
public:
  ArenaBalance();
  ~ArenaBalance();
  ArenaBalance(const ArenaBalance &) = delete;
  ArenaBalance &operator=(const ArenaBalance &) = delete;

  // Turns the check off when any two bytes of the code read as such a store's opcode.
  void skipWhenStoringThroughPointers(const std::uint8_t *code, std::size_t size);

private:
  std::int64_t m_blocks;
  bool m_check = true;
};

// Gives the input its step budget.
void resetSteps();

// What a host does with a context that holds code: runs it from the start, calls every exported
// function with arguments of its declared types (reading them through the public header), calls
// "Main" with one string as the script host does, and, with debug information, stops a run by trace
// and evaluates code that shares each variable of the place where it stopped.
void exerciseContext(ExecutionContext *context);

} // namespace korvane::fuzz
