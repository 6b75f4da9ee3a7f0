// Window 2's events: OK and the close box free the view and close the window.
#include "dialogs/about_dialog.h"
#include "dialogs/dialog_services.h"

#include "layer/ui_ids.h"
#include "layer/window_registry.h"

namespace korvane::ui::dialogs {
namespace {

void onClose(const UiEvent &) {
  if (auto *d = dynamic_cast<AboutDialog *>(window(kAboutWindow))) d->freeView();
  closeDialog(kAboutWindow);
}

const DispatchRow kRows[] = {
    {EventKind::Control, kAboutWindow, kAboutOk, onClose},
    {EventKind::Close, kAboutWindow, kAboutWindow, onClose},
};

} // namespace

std::span<const DispatchRow> aboutRows() { return kRows; }

} // namespace korvane::ui::dialogs
