// Window 3's events: the host list fills the fields, Connect (and Return) connects, Cancel closes.
#include "dialogs/dialog_services.h"
#include "dialogs/quick_connect_dialog.h"

#include "dialogs_logic/server_forms.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "session/session.h"

namespace korvane::ui::dialogs {
namespace {

QuickConnectDialog *dialog() { return dynamic_cast<QuickConnectDialog *>(window(kQuickConnectWindow)); }

// Any event of the host list: a newly chosen saved server fills host, port and password. The entry
// is taken by its index, so two servers with one description each keep their own password.
void onHostList(const UiEvent &) {
  QuickConnectDialog *d = dialog();
  if (!d) return;
  const int index = d->hostListSelection();
  if (index == d->rememberedIndex()) return;
  if (const config::SavedServer *server = d->server(index)) d->fill(*server);
  d->setRememberedIndex(index);
}

void onConnect(const UiEvent &) { connectFromQuickConnect(); }

void onClose(const UiEvent &) { closeDialog(kQuickConnectWindow); }

const DispatchRow kRows[] = {
    {EventKind::Control, kQuickConnectWindow, kQuickConnectHost, onHostList},
    {EventKind::Control, kQuickConnectWindow, kQuickConnectConnect, onConnect},
    {EventKind::Menu, kQuickConnectWindow, kMenuQuickConnectReturn, onConnect},
    {EventKind::Control, kQuickConnectWindow, kQuickConnectCancel, onClose},
    {EventKind::Close, kQuickConnectWindow, kQuickConnectWindow, onClose},
};

} // namespace

std::span<const DispatchRow> quickConnectRows() { return kRows; }

void connectFromQuickConnect() {
  QuickConnectDialog *d = dialog();
  session::Session *session = services().session;
  if (!d || !session) return;
  if (auto problem = dialogs_logic::quickConnectProblem(d->host(), d->port(), d->password())) {
    showBox(kQuickConnectWindow, *problem);
    return;
  }
  session->setCurrentServer({d->host(), *dialogs_logic::parsePort(d->port()), d->password()});
  // Closes window 3 on success (SessionWindow::closeWindow); shows "Could not connect!" otherwise.
  session->connectServer(session::ConnectOrigin::QuickConnect);
}

} // namespace korvane::ui::dialogs
