// Functions of a library loaded at run time, bound by name.
#pragma once

#include <dlfcn.h>

namespace korvane::platform {

// Sets `function` to the library's export `name`; false (and null) when it has none.
template <typename Function> bool bindFunction(void *library, const char *name, Function &function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

} // namespace korvane::platform
