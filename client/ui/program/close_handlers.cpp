// The close table's rows of this area: window 0 quits. Window 7's row ignores its close box (see
// first_run_window.cpp); the dialogs register the rows of windows 1 to 6, 8 and 9.
#include "layer/dispatch.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "program/program.h"

#include <gtk/gtk.h>

namespace korvane::ui {

namespace {

void closeMainWindow(const UiEvent &) { requestQuit(); }

// wx drops the close box of a disabled window. Window 0 is disabled while a script waits in Input
// (only the console takes input then), yet its close box must still quit: this hook sees GTK's
// delete-event before wx's handler does.
gboolean onDeleteEvent(GSignalInvocationHint *, guint, const GValue *params, gpointer) {
  const wxTopLevelWindow *main = window(kMainWindow);
  const Program *p = program();
  if (main && p && p->scriptWindow && g_value_get_object(&params[0]) == static_cast<gpointer>(main->GetHandle()) &&
      !main->IsEnabled() && p->scriptWindow->inputPending()) {
    dispatch(UiEvent{EventKind::Close, kMainWindow, kMainWindow, 0});
  }
  return TRUE;
}

const DispatchRow kRows[] = {
    {EventKind::Close, kMainWindow, kMainWindow, closeMainWindow},
};

} // namespace

std::span<const DispatchRow> closeRows() { return kRows; }

CloseBoxDuringInput::CloseBoxDuringInput() {
  m_signal = g_signal_lookup("delete-event", GTK_TYPE_WIDGET);
  if (m_signal) m_hook = g_signal_add_emission_hook(m_signal, 0, onDeleteEvent, nullptr, nullptr);
}

CloseBoxDuringInput::~CloseBoxDuringInput() {
  if (m_hook) g_signal_remove_emission_hook(m_signal, m_hook);
}

} // namespace korvane::ui
