// The script engine library as the program uses it: loaded at run time from the program's folder,
// its entry points bound by name. No engine means no scripting, and nothing is shown for it.
#pragma once

#include <string>

#include "orvitex.h"

namespace korvane::script {

// The entry points the program calls. `library` is null when the engine is absent; every other
// field is then null too.
struct EngineBinding {
  void* library = nullptr;
  decltype(&___Orvitex_Init) init = nullptr;
  decltype(&Orvitex_NewExecutionContext) newExecutionContext = nullptr;
  decltype(&Orvitex_AddStandardRuntime) addStandardRuntime = nullptr;
  decltype(&Orvitex_AddRunTimeFunction) addRunTimeFunction = nullptr;
  decltype(&Orvitex_AddIntegerGlobalConstant) addIntegerGlobalConstant = nullptr;
  decltype(&Orvitex_AddStringGlobalConstant) addStringGlobalConstant = nullptr;
  decltype(&Orvitex_VarSetInteger) varSetInteger = nullptr;
  decltype(&Orvitex_VarSetFloat) varSetFloat = nullptr;
  decltype(&Orvitex_VarSetString) varSetString = nullptr;
  decltype(&Orvitex_VarGetInteger) varGetInteger = nullptr;
  decltype(&Orvitex_VarGetFloat) varGetFloat = nullptr;
  decltype(&Orvitex_VarClear) varClear = nullptr;
  decltype(&Orvitex_VarChangeType) varChangeType = nullptr;

  bool available() const { return library != nullptr; }
};

// "OrvitexLIB" + the architecture the engine was built for + ".so".
std::string engineLibraryName();

// Opens folder + engineLibraryName() by its absolute path (RTLD_NOW | RTLD_LOCAL), binds the entry
// points and calls the engine's initialisation. A missing library, a missing entry point or a
// failed initialisation closes the library again and gives an absent binding. An empty folder
// gives an absent binding: a bare name would let the loader search its library path.
EngineBinding loadEngine(const std::string& folder);

// The program's binding: set once at start-up, before any other thread exists, and read-only
// afterwards. Before bindEngine it is absent.
void bindEngine(const std::string& folder);
const EngineBinding& engineBinding();
bool scriptingAvailable();

} // namespace korvane::script
