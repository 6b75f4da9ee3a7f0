// The wx dialogs behind the hooks.
#include "layer/ui_hooks.h"

#include "layer/ui_ids.h"
#include "layer/window_registry.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
// After msgdlg.h, which it builds on.
#include <wx/generic/msgdlgg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <memory>

namespace korvane::ui {
namespace {

// Resolves the dialog's parent: the registered window with that number, otherwise the active
// window. The default owner -1 is not a valid window number, so window() returns null and the
// active window is used, which may itself be null.
wxWindow *ownerOf(int windowNumber) {
  if (wxWindow *w = window(windowNumber)) return w;
  return wxGetActiveWindow();
}

// Request strings are UTF-8 in and the results go back through utf8_string(), so text keeps the
// same encoding in both directions.
wxString fromUtf8(const std::string &text) { return wxString::FromUTF8(text); }

MessageAnswer wxMessageBoxHook(const MessageBoxRequest &request) {
  // Only YesNo asks for Yes and No buttons; every other value gets a single OK button.
  long style = request.buttons == MessageButtons::YesNo ? wxYES_NO : wxOK;
  switch (request.icon) {
  case MessageIcon::None: style |= wxICON_NONE; break;
  case MessageIcon::Information: style |= wxICON_INFORMATION; break;
  case MessageIcon::Warning: style |= wxICON_WARNING; break;
  case MessageIcon::Error: style |= wxICON_ERROR; break;
  }
  // GTK 3's own message box shows no icon: a box that asks for one is the generic dialog.
  std::unique_ptr<wxMessageDialogBase> dialog;
  if (request.icon == MessageIcon::None) {
    dialog = std::make_unique<wxMessageDialog>(ownerOf(request.ownerWindow), fromUtf8(request.text),
                                               fromUtf8(request.title), style);
  } else {
    dialog = std::make_unique<wxGenericMessageDialog>(ownerOf(request.ownerWindow), fromUtf8(request.text),
                                                      fromUtf8(request.title), style);
  }
  const int answer = dialog->ShowModal();
  // Only Yes and No are mapped. Any other result from ShowModal is reported as Ok, whichever
  // buttons the box had.
  if (answer == wxID_YES) return MessageAnswer::Yes;
  if (answer == wxID_NO) return MessageAnswer::No;
  return MessageAnswer::Ok;
}

std::string wxFileHook(const FileRequest &request) {
  // Open accepts only a file that exists. Save asks before it overwrites an existing file.
  const long style = request.mode == FileMode::Open ? (wxFD_OPEN | wxFD_FILE_MUST_EXIST) : (wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  wxString folder, file;
  // A start path naming an existing folder opens there with no file name. Anything else is split:
  // "/home/a/log.txt" gives folder "/home/a" and file "log.txt", because a null extension pointer
  // leaves the extension in the name. An empty path gives an empty folder and an empty file.
  if (wxDirExists(fromUtf8(request.startPath))) {
    folder = fromUtf8(request.startPath);
  } else {
    wxFileName::SplitPath(fromUtf8(request.startPath), &folder, &file, nullptr);
  }
  wxFileDialog dialog(ownerOf(request.ownerWindow), fromUtf8(request.title), folder, file, fromUtf8(request.filter), style);
  if (dialog.ShowModal() != wxID_OK) return {};
  return dialog.GetPath().utf8_string();
}

std::string wxPathHook(const PathRequest &request) {
  wxDirDialog dialog(ownerOf(request.ownerWindow), fromUtf8(request.title), fromUtf8(request.startPath));
  if (dialog.ShowModal() != wxID_OK) return {};
  return dialog.GetPath().utf8_string();
}

std::optional<std::string> wxTextPromptHook(const TextPromptRequest &request) {
  wxTextEntryDialog dialog(ownerOf(request.ownerWindow), fromUtf8(request.prompt), fromUtf8(request.title),
                           fromUtf8(request.defaultText));
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetValue().utf8_string();
}

// The menu opens at the mouse position, in the owner's client coordinates. An unknown popup
// number, an unregistered window, a dismissed menu (wxID_NONE) or an id below kWxIdBase all give
// -1.
int wxPopupHook(const PopupRequest &request) {
  wxMenu *menu = popupMenu(request.popup);
  wxWindow *owner = window(request.window);
  if (!menu || !owner) return -1;
  const int id = owner->GetPopupMenuSelectionFromUser(*menu, owner->ScreenToClient(wxGetMousePosition()));
  if (id == wxID_NONE) return -1;
  const int number = numberOfWxId(id);
  return number >= 0 ? number : -1;
}

UiHooks defaultHooks() {
  // Aggregate initialisation, so the order must follow UiHooks' members: messageBox,
  // fileRequester, pathRequester, textPrompt, popupMenu.
  return UiHooks{wxMessageBoxHook, wxFileHook, wxPathHook, wxTextPromptHook, wxPopupHook};
}

} // namespace

UiHooks &uiHooks() {
  // Built with the wx dialogs on first use. Tests overwrite single members, and resetUiHooks
  // assigns a fresh default set over this same object.
  static UiHooks hooks = defaultHooks();
  return hooks;
}

void resetUiHooks() { uiHooks() = defaultHooks(); }

MessageAnswer messageBox(const MessageBoxRequest &request) { return uiHooks().messageBox(request); }

MessageAnswer messageBox(const std::string &text, const std::string &title, MessageIcon icon) {
  // Convenience form: a single OK button, shown over the active window (owner -1).
  return messageBox(MessageBoxRequest{text, title, icon, MessageButtons::Ok, -1});
}

std::string fileRequester(const FileRequest &request) { return uiHooks().fileRequester(request); }

std::string pathRequester(const PathRequest &request) { return uiHooks().pathRequester(request); }

std::optional<std::string> textPrompt(const TextPromptRequest &request) { return uiHooks().textPrompt(request); }

} // namespace korvane::ui
