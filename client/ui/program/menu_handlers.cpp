// The menu dispatch: every menu event (menu bar, popups, toolbars, shortcuts) of any window goes to
// the menu commands by its number, unless a window registered a row of its own for it.
#include "layer/dispatch.h"
#include "program/program.h"

namespace korvane::ui {

namespace {

void runMenuCommand(const UiEvent &event) {
  if (Program *p = program()) p->commands->run(event.number);
}

const DispatchRow kRows[] = {
    {EventKind::Menu, kAnyWindow, kAnyNumber, runMenuCommand},
};

} // namespace

std::span<const DispatchRow> menuRows() { return kRows; }

} // namespace korvane::ui
