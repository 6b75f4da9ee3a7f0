// The menu commands' window side on wx.
#include "program/wx_app_ui.h"

#include "dialogs/dialogs.h"
#include "layer/images.h"
#include "layer/ui_hooks.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "main_window/database_view.h"
#include "main_window/log_view.h"
#include "main_window/main_window.h"
#include "main_window/main_window_utils.h"
#include "main_window/report_list.h"
#include "platform/link_opener.h"
#include "program/application.h"
#include "program/first_run_window.h"
#include "session/server_text.h"

#include <wx/bmpcbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

namespace korvane::ui {

namespace {

// Only window 0's five report lists; any other number gives null, which selectedRow turns into
// nullopt.
ReportList *listOf(const MainWindow &w, int number) {
  switch (number) {
  case kPlayerList: return w.playerList;
  case kBanList: return w.banList;
  case kDatabaseList: return w.databaseList;
  case kMissionList: return w.missionList;
  case kAdminList: return w.adminList;
  default: return nullptr;
  }
}

} // namespace

void WxAppUi::openQuickConnect() { dialogs::openQuickConnect(); }
void WxAppUi::openServerManager() { dialogs::openServerManager(); }
void WxAppUi::openAbout() { dialogs::openAbout(); }
void WxAppUi::openKickPlayer() { dialogs::openKickPlayer(); }
void WxAppUi::openBanPlayer() { dialogs::openBanPlayer(); }
void WxAppUi::openAddBan() { dialogs::openAddBan(); }
void WxAppUi::openSettings() { dialogs::openSettings(); }
void WxAppUi::quickConnectReturn() { dialogs::quickConnectReturn(); }
void WxAppUi::appendSettingsPlaceholder(int menuNumber) { dialogs::appendSettingsPlaceholder(menuNumber); }
// Return in window 7 confirms the name just as its "OK" button does.
void WxAppUi::firstRunReturn() { confirmFirstRunName(); }
void WxAppUi::requestQuit() { ui::requestQuit(); }

// The gadget of window 0 that holds the focus, or the one whose part holds it.
int WxAppUi::focusedControl() const {
  wxTopLevelWindow *frame = window(kMainWindow);
  // Walks up from the focused window and stops at window 0's frame. An id is accepted only if
  // gadget() maps that number back to this very window, so a part of a composite control reports
  // the control it belongs to. The result is -1 when focus is outside window 0 or on no gadget.
  for (wxWindow *w = wxWindow::FindFocus(); w && w != frame; w = w->GetParent()) {
    const int number = numberOfWxId(w->GetId());
    if (number >= 0 && gadget(kMainWindow, number) == w) return number;
  }
  return -1;
}

void WxAppUi::findInBanList() { ui::findInBanList(); }

std::string WxAppUi::commandBoxText() const {
  const MainWindow *w = mainWindow();
  return w ? w->commandBox->GetValue().utf8_string() : std::string();
}

std::vector<std::string> WxAppUi::commandBoxHistory() const {
  std::vector<std::string> items;
  if (const MainWindow *w = mainWindow()) {
    // Items in list order, index 0 first; the text being typed is not one of them.
    for (unsigned i = 0; i < w->commandBox->GetCount(); ++i) items.push_back(w->commandBox->GetString(i).utf8_string());
  }
  return items;
}

void WxAppUi::addCommandBoxEntry(const app::CommandBoxEntry &entry) {
  if (MainWindow *w = mainWindow()) {
    // app::kNoImage gives an entry without a bitmap.
    const wxBitmap image = entry.image == app::kNoImage ? wxNullBitmap : programImage(entry.image);
    w->commandBox->Append(wxString::FromUTF8(entry.text), image);
  }
}

void WxAppUi::emptyCommandBox() {
  // ChangeValue empties the text without sending a text-changed event; the list's items stay.
  if (MainWindow *w = mainWindow()) w->commandBox->ChangeValue(wxString());
}

void WxAppUi::clearLogView() {
  if (MainWindow *w = mainWindow()) w->logView->clearLines();
}

void WxAppUi::setDatabaseRows(std::vector<players::PlayerRecord> records) { setDatabaseViewRecords(records); }

void WxAppUi::copyLogSelection() {
  if (MainWindow *w = mainWindow()) w->logView->Copy();
}

// The chat view's selected bytes as UTF-8; nothing selected puts the empty text on the clipboard.
void WxAppUi::copyChatSelection() {
  MainWindow *w = mainWindow();
  if (!w || !w->chatView) return;
  setClipboardText(w->chatView->selectedText());
}

void WxAppUi::setClipboardText(const std::string &text) {
  // When the clipboard cannot be opened, the text is dropped without notice.
  if (!wxTheClipboard->Open()) return;
  // Text from a file (an imported database) may still hold invalid UTF-8: it must not copy as nothing.
  wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(session::validUtf8(text))));
  wxTheClipboard->Close();
}

void WxAppUi::openUrl(const std::string &url) { platform::openLink(url); }

std::string WxAppUi::fileRequester(const app::FileRequesterRequest &request) {
  // Any mode other than Open becomes Save; the requester is owned by window 0.
  return ui::fileRequester(FileRequest{request.mode == app::RequesterMode::Open ? FileMode::Open : FileMode::Save,
                                       request.title, request.startPath, request.filter, kMainWindow});
}

void WxAppUi::messageBox(const std::string &text, const std::string &title, app::BoxIcon icon) {
  // Only BoxIcon::Information maps to an icon; every other value shows none. The only button is
  // OK.
  ui::messageBox(MessageBoxRequest{text, title,
                                   icon == app::BoxIcon::Information ? MessageIcon::Information : MessageIcon::None,
                                   MessageButtons::Ok, kMainWindow});
}

std::optional<std::vector<std::string>> WxSelectedRows::selectedRow(int listView) const {
  const MainWindow *w = mainWindow();
  const ReportList *list = w ? listOf(*w, listView) : nullptr;
  if (!list) return std::nullopt;
  const int row = list->selectedRow();
  // Checks the index against the rows too, so a selection beyond the current rows gives nullopt
  // and is never read. selectedRow is the lowest selected index, so with several rows selected the
  // first one is returned.
  if (row < 0 || row >= list->rowCount()) return std::nullopt;
  return list->row(row).columns;
}

} // namespace korvane::ui
