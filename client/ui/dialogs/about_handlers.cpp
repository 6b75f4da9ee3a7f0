// Window 2's events.
#include "dialogs/dialog_common.h"
#include "dialogs/dialog_services.h"

#include "ui_ids.h"

namespace korvane::ui::dialogs {
namespace {

void onClose(const UiEvent &) { closeDialog(kAboutWindow); }

const DispatchRow kRows[] = {
    {EventKind::Control, kAboutWindow, kAboutOk, onClose},
    {EventKind::Close, kAboutWindow, kAboutWindow, onClose},
};

} // namespace

std::span<const DispatchRow> aboutRows() { return kRows; }

} // namespace korvane::ui::dialogs
