// Events of the Settings window (8) and the trigger editor (9).
#include "dialogs/dialog_services.h"
#include "dialogs/settings_dialog.h"

#include "layer/ui_ids.h"
#include "layer/window_registry.h"

#include <wx/textctrl.h>

namespace korvane::ui::dialogs {
namespace {

// Both messages go into the warning or information box of window 8 from onOk; kNotSaved covers
// every failed save except a quote or line break in a value.
constexpr char kSaved[] = "The settings have been saved. For the changes to take effect, Korvane must be restarted.";
constexpr char kNotSaved[] = "Could not save settings!";

// Looks up the window registered under its number and casts it, giving null when the window is not
// open (or is of another type), which is why every handler checks the pointer before using it.
SettingsDialog *settingsDialog() { return dynamic_cast<SettingsDialog *>(window(kSettingsWindow)); }
TriggerDialog *triggerDialog() { return dynamic_cast<TriggerDialog *>(window(kTriggerWindow)); }

// --- Window 8 ---

void onOk(const UiEvent &) {
  SettingsDialog *d = settingsDialog();
  if (!d) return;
  const dialogs_logic::SettingsForm form = d->form();
  // A form problem stops the handler before anything is written, and the dialog stays open so the
  // user can correct it.
  if (auto problem = dialogs_logic::settingsFormProblem(form)) {
    showBox(kSettingsWindow, *problem, MessageIcon::Warning);
    return;
  }
  const config::SettingsWindowValues values = dialogs_logic::windowValues(form);
  // One call writes both the settings file and the Spy settings file from the same converted
  // values.
  const config::Status status = config::saveSettings(services().settingsPath, services().spySettingsPath, values);
  if (status != config::Status::Ok) {
    // Only a quote or a line break in a value gets its own status text; any other failure shows
    // the generic kNotSaved.
    const bool badValue = status == config::Status::QuoteInValue || status == config::Status::LineBreakInValue;
    showBox(kSettingsWindow, badValue ? config::statusText(status) : kNotSaved, MessageIcon::Warning);
    return;
  }
  // Runs only after a successful save, so a failed save never changes the settings the program
  // shows.
  dialogs_logic::applySavedValues(values, shownSettings(), shownSpySettings());
  showBox(kSettingsWindow, kSaved, MessageIcon::Information);
  closeDialog(kSettingsWindow);
}

// Shared by the Cancel button and the window's close box; nothing from the form is kept.
void onClose(const UiEvent &) { closeDialog(kSettingsWindow); }

void onTree(const UiEvent &) {
  if (SettingsDialog *d = settingsDialog()) d->showSelectedPage();
}

void onLogPath(const UiEvent &) {
  SettingsDialog *d = settingsDialog();
  if (!d) return;
  std::string path = pathRequester(PathRequest{"Choose a path for log files...", lastLogPath(), kSettingsWindow});
  // An empty path means the requester was cancelled, so the field and the remembered path stay as
  // they were.
  if (path.empty()) return;
  // The Spy log puts the path in front of the file name, so it ends with a separator.
  if (path.back() != '/') path += '/';
  lastLogPath() = path;
  // ChangeValue sets the text without raising a text-change event.
  d->logPathField()->ChangeValue(fromUtf8(path));
}

void onPlaceholderButton(const UiEvent &event) {
  // Any number other than the file-mask and date-mask buttons falls through to the time popup;
  // only these three buttons are routed here.
  const int popup = event.number == kSettingsFileMaskButton   ? kFileMaskPopup
                    : event.number == kSettingsDateMaskButton ? kDateMaskPopup
                                                              : kTimeMaskPopup;
  showPopup(popup, kSettingsWindow);
}

void onPlaceholder(const UiEvent &event) { appendSettingsPlaceholder(event.number); }

void openTriggerEditor(bool edit) {
  SettingsDialog *d = settingsDialog();
  if (!d || raiseIfOpen(kTriggerWindow)) return;
  const std::optional<size_t> row = d->selectedTrigger();
  // Edit needs a selected row; Add ignores the selection and starts with empty fields.
  if (edit && !row) return;
  const dialogs_logic::TriggerEditorFields fields =
      edit ? dialogs_logic::editorFields(d->triggers()[*row]) : dialogs_logic::TriggerEditorFields{};
  // The index is passed only in edit mode, which is how onTriggerOk later chooses between
  // replacing a row and adding one.
  auto *editor = new TriggerDialog(d, edit ? row : std::nullopt, fields);
  showNumberedDialog(editor, kSettingsWindow);
  // Sets the editor's OK button for its starting pattern, so a new trigger opens with OK disabled
  // until a pattern is typed.
  triggerEditorPreStep();
}

void onAddTrigger(const UiEvent &) { openTriggerEditor(false); }
void onEditTrigger(const UiEvent &) { openTriggerEditor(true); }

void onRemoveTrigger(const UiEvent &) {
  SettingsDialog *d = settingsDialog();
  if (!d) return;
  if (const std::optional<size_t> row = d->selectedTrigger()) d->removeTrigger(*row);
}

// --- Window 9: every handler starts with the pre-step ---

// Events of window 9 that have nothing else to do.
void onTriggerEvent(const UiEvent &) { triggerEditorPreStep(); }

void onTriggerOk(const UiEvent &) {
  triggerEditorPreStep();
  TriggerDialog *t = triggerDialog();
  SettingsDialog *d = settingsDialog();
  if (!t || !d) return;
  // A result without a row carries the problem text; the editor stays open and no row changes.
  dialogs_logic::TriggerRowResult result = dialogs_logic::triggerRowFromEditor(t->fields());
  if (!result.row) {
    showBox(kTriggerWindow, result.problem, MessageIcon::Warning);
    return;
  }
  // The index was taken when the editor opened, so the replaced row is the one that was selected
  // then.
  if (t->editRow())
    d->replaceTrigger(*t->editRow(), std::move(*result.row));
  else
    d->addTrigger(std::move(*result.row));
  closeDialog(kTriggerWindow);
}

void onTriggerClose(const UiEvent &) {
  triggerEditorPreStep();
  closeDialog(kTriggerWindow);
}

void onSoundButton(const UiEvent &) {
  triggerEditorPreStep();
  TriggerDialog *t = triggerDialog();
  if (!t) return;
  const std::string file = fileRequester(FileRequest{FileMode::Open, "Please choose a sound file...", "",
                                                     "Waveform Audio File Format (*.wav)|*.wav", kTriggerWindow});
  // An empty name means the requester was cancelled and the sound field keeps its value.
  if (!file.empty()) t->setSound(file);
}

void onScriptButton(const UiEvent &) {
  triggerEditorPreStep();
  TriggerDialog *t = triggerDialog();
  if (!t) return;
  const std::string file = fileRequester(FileRequest{FileMode::Open, "Please choose a script file...", "",
                                                     "Korvane Script File (*.bs)|*.bs", kTriggerWindow});
  if (!file.empty()) t->setScript(file);
}

// The two window 9 rows with kAnyNumber are tried only after the exact keys, so the OK, Cancel,
// sound and script gadgets reach their own handlers while every other control or menu event in the
// editor, such as typing in the pattern, only runs the pre-step.
const DispatchRow kRows[] = {
    {EventKind::Control, kSettingsWindow, kSettingsOk, onOk},
    {EventKind::Control, kSettingsWindow, kSettingsCancel, onClose},
    {EventKind::Close, kSettingsWindow, kSettingsWindow, onClose},
    {EventKind::Control, kSettingsWindow, kSettingsTree, onTree},
    {EventKind::Control, kSettingsWindow, kSettingsLogPathButton, onLogPath},
    {EventKind::Control, kSettingsWindow, kSettingsFileMaskButton, onPlaceholderButton},
    {EventKind::Control, kSettingsWindow, kSettingsDateMaskButton, onPlaceholderButton},
    {EventKind::Control, kSettingsWindow, kSettingsTimeMaskButton, onPlaceholderButton},
    {EventKind::Menu, kSettingsWindow, kMenuMaskServerDescription, onPlaceholder},
    {EventKind::Menu, kSettingsWindow, kMenuMaskDate, onPlaceholder},
    {EventKind::Menu, kSettingsWindow, kMenuMaskType, onPlaceholder},
    {EventKind::Menu, kSettingsWindow, kMenuDateYYYY, onPlaceholder},
    {EventKind::Menu, kSettingsWindow, kMenuDateYY, onPlaceholder},
    {EventKind::Menu, kSettingsWindow, kMenuDateMM, onPlaceholder},
    {EventKind::Menu, kSettingsWindow, kMenuDateDD, onPlaceholder},
    {EventKind::Menu, kSettingsWindow, kMenuTimeHH, onPlaceholder},
    {EventKind::Menu, kSettingsWindow, kMenuTimeII, onPlaceholder},
    {EventKind::Menu, kSettingsWindow, kMenuTimeSS, onPlaceholder},
    {EventKind::Control, kSettingsWindow, kSettingsTriggerAdd, onAddTrigger},
    {EventKind::Control, kSettingsWindow, kSettingsTriggerEdit, onEditTrigger},
    {EventKind::Control, kSettingsWindow, kSettingsTriggerRemove, onRemoveTrigger},

    {EventKind::Control, kTriggerWindow, kTriggerOk, onTriggerOk},
    {EventKind::Control, kTriggerWindow, kTriggerCancel, onTriggerClose},
    {EventKind::Close, kTriggerWindow, kTriggerWindow, onTriggerClose},
    {EventKind::Control, kTriggerWindow, kTriggerSoundButton, onSoundButton},
    {EventKind::Control, kTriggerWindow, kTriggerScriptButton, onScriptButton},
    {EventKind::Control, kTriggerWindow, kAnyNumber, onTriggerEvent},
    {EventKind::Menu, kTriggerWindow, kAnyNumber, onTriggerEvent},
};

} // namespace

std::span<const DispatchRow> settingsRows() { return kRows; }

// Enables OK only while the pattern is not empty; because every window 9 handler calls it first,
// the button follows each edit of the pattern field.
void triggerEditorPreStep() {
  TriggerDialog *t = triggerDialog();
  if (!t) return;
  if (wxWindow *ok = t->FindWindow(gadgetId(kTriggerOk))) ok->Enable(!t->pattern().empty());
}

} // namespace korvane::ui::dialogs
