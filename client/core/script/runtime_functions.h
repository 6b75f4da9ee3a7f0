// The program's 54 run-time functions and their registration with the engine.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "orvitex.h"
#include "script/engine_binding.h"

namespace korvane::script {

inline constexpr std::size_t kRuntimeFunctionCount = 54;

struct RuntimeFunction {
  const char16_t* name;
  // Static: the engine keeps the pointer for the life of the process.
  const RuntimeFunctionDescriptor* descriptor;
};

// The functions in registration order.
std::span<const RuntimeFunction> runtimeFunctions();

struct Registration {
  std::string name;
  std::int32_t result = 0;
};

// Registers the engine's standard run time (flags 1), then the 54 functions in table order; gives each
// function's name and result. Must run before the first execution context exists, and only with the
// engine available.
std::vector<Registration> registerRuntime(const EngineBinding& engine);
std::vector<Registration> registerRuntime();

} // namespace korvane::script
