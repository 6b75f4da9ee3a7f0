// The close table's rows of this area: window 0 quits. Window 7's row ignores its close box (see
// first_run_window.cpp); the dialogs register the rows of windows 1 to 6, 8 and 9.
#include "dispatch.h"
#include "program/program.h"
#include "ui_ids.h"

namespace korvane::ui {

namespace {

void closeMainWindow(const UiEvent &) { requestQuit(); }

const DispatchRow kRows[] = {
    {EventKind::Close, kMainWindow, kMainWindow, closeMainWindow},
};

} // namespace

std::span<const DispatchRow> closeRows() { return kRows; }

} // namespace korvane::ui
