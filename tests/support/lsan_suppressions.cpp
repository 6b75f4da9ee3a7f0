// Every test program of a sanitizer build leaves the desktop libraries' lifelong allocations out of
// its leak report, with the program's own list.
#include "program/desktop_leaks.h"

extern "C" const char *__lsan_default_suppressions() { return korvane::ui::kDesktopLeakSuppressions; }
