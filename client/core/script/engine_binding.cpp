// Loading and binding the script engine library.
#include "script/engine_binding.h"

#include <dlfcn.h>

#include <filesystem>

namespace korvane::script {

namespace {

EngineBinding g_binding;

template <typename Fn>
bool bind(void* library, const char* name, Fn& slot) {
  slot = reinterpret_cast<Fn>(dlsym(library, name));
  return slot != nullptr;
}

} // namespace

std::string engineLibraryName() { return std::string("OrvitexLIB") + KORVANE_ENGINE_ARCH + ".so"; }

EngineBinding loadEngine(const std::string& folder) {
  if (folder.empty()) return {};
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(folder) / engineLibraryName(), error);
  if (error) return {};
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return {};

  EngineBinding b;
  const bool bound = bind(library, "___Orvitex_Init", b.init) &&
                     bind(library, "Orvitex_NewExecutionContext", b.newExecutionContext) &&
                     bind(library, "Orvitex_AddStandardRuntime", b.addStandardRuntime) &&
                     bind(library, "Orvitex_AddRunTimeFunction", b.addRunTimeFunction) &&
                     bind(library, "Orvitex_AddIntegerGlobalConstant", b.addIntegerGlobalConstant) &&
                     bind(library, "Orvitex_AddStringGlobalConstant", b.addStringGlobalConstant) &&
                     bind(library, "Orvitex_VarSetInteger", b.varSetInteger) &&
                     bind(library, "Orvitex_VarSetFloat", b.varSetFloat) &&
                     bind(library, "Orvitex_VarSetString", b.varSetString) &&
                     bind(library, "Orvitex_VarGetInteger", b.varGetInteger) &&
                     bind(library, "Orvitex_VarGetFloat", b.varGetFloat) &&
                     bind(library, "Orvitex_VarClear", b.varClear) &&
                     bind(library, "Orvitex_VarChangeType", b.varChangeType);
  if (!bound || b.init() == 0) {
    dlclose(library);
    return {};
  }
  b.library = library;
  return b;
}

void bindEngine(const std::string& folder) { g_binding = loadEngine(folder); }

const EngineBinding& engineBinding() { return g_binding; }

bool scriptingAvailable() { return g_binding.available(); }

} // namespace korvane::script
