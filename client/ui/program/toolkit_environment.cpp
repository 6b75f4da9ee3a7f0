// GL off while the toolkit starts.
#include "program/toolkit_environment.h"

#include <cstdlib>

namespace korvane::ui {

ToolkitWithoutGl::ToolkitWithoutGl() : m_set(std::getenv(kGdkGlVariable) == nullptr) {
  if (m_set) ::setenv(kGdkGlVariable, "disable", 0);
}

ToolkitWithoutGl::~ToolkitWithoutGl() {
  if (m_set) ::unsetenv(kGdkGlVariable);
}

} // namespace korvane::ui
