// Loading and binding the script engine library.
#include "script/engine_binding.h"

#include "platform/library_functions.h"

#include <dlfcn.h>

#include <filesystem>

namespace korvane::script {

namespace {

// Absent until bindEngine assigns it; engineBinding hands out a reference to this one object.
EngineBinding g_binding;

using platform::bindFunction;

} // namespace

// KORVANE_ENGINE_ARCH is appended as text, so the build must define it as a string.
std::string engineLibraryName() { return std::string("OrvitexLIB") + KORVANE_ENGINE_ARCH + ".so"; }

EngineBinding loadEngine(const std::string& folder) {
  if (folder.empty()) return {};
  std::error_code error;
  // The error_code overload reports a failure instead of throwing, and that failure gives an
  // absent binding.
  const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(folder) / engineLibraryName(), error);
  if (error) return {};
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return {};

  EngineBinding b;
  // The && chain stops at the first missing symbol, and the partly filled binding is then
  // discarded.
  const bool bound = bindFunction(library, "___Orvitex_Init", b.init) &&
                     bindFunction(library, "Orvitex_NewExecutionContext", b.newExecutionContext) &&
                     bindFunction(library, "Orvitex_AddStandardRuntime", b.addStandardRuntime) &&
                     bindFunction(library, "Orvitex_AddRunTimeFunction", b.addRunTimeFunction) &&
                     bindFunction(library, "Orvitex_AddIntegerGlobalConstant", b.addIntegerGlobalConstant) &&
                     bindFunction(library, "Orvitex_AddStringGlobalConstant", b.addStringGlobalConstant) &&
                     bindFunction(library, "Orvitex_VarSetInteger", b.varSetInteger) &&
                     bindFunction(library, "Orvitex_VarSetFloat", b.varSetFloat) &&
                     bindFunction(library, "Orvitex_VarSetString", b.varSetString) &&
                     bindFunction(library, "Orvitex_VarGetInteger", b.varGetInteger) &&
                     bindFunction(library, "Orvitex_VarGetFloat", b.varGetFloat) &&
                     bindFunction(library, "Orvitex_VarClear", b.varClear) &&
                     bindFunction(library, "Orvitex_VarChangeType", b.varChangeType);
  // init runs only when every entry point is bound, and a zero return counts as failure. Closing
  // the library also discards b, whose function pointers would point into the unloaded library.
  if (!bound || b.init() == 0) {
    dlclose(library);
    return {};
  }
  // library is set last, so available() is true only for a fully bound and initialised engine.
  b.library = library;
  return b;
}

// The whole binding is replaced in one assignment, with no locking; the header limits this to
// start-up.
void bindEngine(const std::string& folder) { g_binding = loadEngine(folder); }

const EngineBinding& engineBinding() { return g_binding; }

bool scriptingAvailable() { return g_binding.available(); }

} // namespace korvane::script
