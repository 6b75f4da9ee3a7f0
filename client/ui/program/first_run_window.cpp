// Window 7 and its events.
#include "program/first_run_window.h"

#include "app/app_text.h"
#include "dialogs/dialogs.h"
#include "layer/dispatch.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "program/program.h"

#include <wx/button.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace korvane::ui {

namespace {

constexpr char kQuestion[] =
    "It seems that you are using Korvane:RCon the first time. Please enter your name in order to make you "
    "identificable for other administrators.";
constexpr char kCue[] = "Please enter your name";

// Positions and sizes are given in DIP and scaled to the window's DPI.
wxPoint unitPoint(const wxWindow *w, int x, int y) { return w->FromDIP(wxPoint(x, y)); }
wxSize unitSize(const wxWindow *w, int width, int height) { return w->FromDIP(wxSize(width, height)); }

// Returns null when window 7 is not open or the registered window is not a FirstRunWindow, so
// every handler can check for it.
FirstRunWindow *openWindow7() { return dynamic_cast<FirstRunWindow *>(window(kFirstRunWindow)); }

// "OK" exactly while the field holds a name.
void onNameChanged(const UiEvent &) {
  // A name of only spaces still enables OK. confirmFirstRunName then drops it if cleaning leaves
  // it empty.
  if (FirstRunWindow *w = openWindow7()) w->okButton()->Enable(!w->nameField()->IsEmpty());
}

void onOk(const UiEvent &) { confirmFirstRunName(); }

// The close box and Alt+F4 leave the window where it is.
void ignoreClose(const UiEvent &) {}

// The Close row has an empty handler, so the window stays open until a name is confirmed.
const DispatchRow kRows[] = {
    {EventKind::Control, kFirstRunWindow, kFirstRunName, onNameChanged},
    {EventKind::Control, kFirstRunWindow, kFirstRunOk, onOk},
    {EventKind::Close, kFirstRunWindow, kFirstRunWindow, ignoreClose},
};

} // namespace

FirstRunWindow::FirstRunWindow(wxWindow *owner)
    : wxDialog(owner, wxID_ANY, "Korvane", wxDefaultPosition, wxDefaultSize, wxCAPTION) {
  auto *question = new wxStaticText(this, wxID_ANY, kQuestion, unitPoint(this, 10, 12), unitSize(this, 410, 50));
  // The question is wrapped to the label's scaled width so that it breaks into lines.
  question->Wrap(unitSize(this, 410, 50).x);
  m_name = new wxTextCtrl(this, wxIdOf(kFirstRunName), wxString(), unitPoint(this, 20, 70), unitSize(this, 200, 20));
  m_name->SetHint(kCue);
  new wxStaticLine(this, wxID_ANY, unitPoint(this, 10, 125), unitSize(this, 410, 2), wxLI_HORIZONTAL);
  m_ok = new wxButton(this, wxIdOf(kFirstRunOk), "OK", unitPoint(this, 10, 135), unitSize(this, 75, 25));
  m_ok->SetDefault();
  // The field starts empty, so OK starts disabled until onNameChanged sees text.
  m_ok->Disable();
  // Return is the window's shortcut (menu 47), not the default button's.
  SetAffirmativeId(wxID_NONE);
  // With no escape id, Escape does not close the window either.
  SetEscapeId(wxID_NONE);
  SetClientSize(unitSize(this, kFirstRunWidth, kFirstRunHeight));
}

std::string FirstRunWindow::name() const { return m_name->GetValue().utf8_string(); }

// Without window 0 there is no owner, so nothing is created and false is returned.
bool openFirstRunWindow() {
  wxTopLevelWindow *owner = window(kMainWindow);
  if (!owner) return false;
  auto *w = new FirstRunWindow(owner);
  // The window is registered under number 7 with window 0 as owner, so openWindow7 and the
  // shortcuts can find it by number.
  openWindow(kFirstRunWindow, w, kMainWindow);
  setShortcut(kFirstRunWindow, WXK_RETURN, wxMOD_NONE, kMenuFirstRunReturn);
  setShortcut(kFirstRunWindow, WXK_NUMPAD_ENTER, wxMOD_NONE, kMenuFirstRunReturn);
  w->nameField()->SetFocus();
  return true;
}

void confirmFirstRunName() {
  FirstRunWindow *w = openWindow7();
  Program *p = program();
  if (!w || !p) return;
  // A name that cleans to empty leaves the window open and changes nothing.
  const std::string name = app::cleanAdminName(w->name());
  if (name.empty()) return;
  // The name goes to the core and the dialogs before it is saved, so a failed save cannot stop it
  // being used in this run.
  p->core->setAdminName(name);
  dialogs::rememberAdminName(name);
  // A name that cannot be stored still serves this run; the window asks again at the next start.
  (void)config::saveAdminName(p->core->paths().inProgramFolder(config::kSettingsFileName), name);
  // The window is closed only after the name has been taken over.
  closeWindow(kFirstRunWindow);
}

std::span<const DispatchRow> firstRunRows() { return kRows; }

} // namespace korvane::ui
