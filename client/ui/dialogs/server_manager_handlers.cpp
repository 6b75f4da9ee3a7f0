// Window 4's events: selecting a server fills the fields; Add, Save and Remove change the saved
// servers at the selected position; Connect and a double click connect to the selected one.
#include "dialogs/dialog_services.h"
#include "dialogs/server_manager_dialog.h"

#include "dialogs_logic/server_forms.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "session/session.h"

#include <mutex>

namespace korvane::ui::dialogs {
namespace {

// Warning shown whenever a change to the saved servers returns anything but Ok.
constexpr char kListNotSaved[] = "Could not save the server list!";

// Null when window 4 is not open; each handler returns early on null.
ServerManagerDialog *dialog() { return dynamic_cast<ServerManagerDialog *>(window(kServerManagerWindow)); }

// Runs a change of the saved servers with the list's guard held.
template <typename Change> config::Status changeServers(Change &&change) {
  // With no saved-server store the change is reported as WriteError, so the user sees the same
  // message as for a failed write.
  config::SavedServers *servers = services().savedServers;
  if (!servers) return config::Status::WriteError;
  // The lock starts empty. Without a guard the change runs unlocked; with one, the mutex is held
  // until the change returns.
  std::unique_lock<std::mutex> lock;
  if (services().savedServersGuard) lock = std::unique_lock(*services().savedServersGuard);
  return change(*servers);
}

// The list position is checked against the store. If the store is missing, or the position is past
// its end, the result is nullopt. The entry is returned by value.
std::optional<config::SavedServer> selectedServer(const ServerManagerDialog &d) {
  const std::optional<size_t> index = d.selectedIndex();
  config::SavedServers *servers = services().savedServers;
  if (!index || !servers || *index >= servers->servers().size()) return std::nullopt;
  return servers->servers()[*index];
}

// Nothing happens without a session. Otherwise the server becomes current before the connect.
void connectTo(const config::SavedServer &server) {
  session::Session *session = services().session;
  if (!session) return;
  session->setCurrentServer({server.host, server.port, server.password});
  // Closes window 4 on success; shows "Could not connect!" otherwise.
  session->connectServer(session::ConnectOrigin::ServerManager);
}

// The actions are disabled first, so losing the selection leaves them off. A selected server fills
// the fields, its port turned into text, and becomes the remembered baseline. Connect and Remove
// are then enabled, and Save stays off until an edit.
void onList(const UiEvent &event) {
  ServerManagerDialog *d = dialog();
  if (!d) return;
  d->enableActions(false, false, false);
  const std::optional<config::SavedServer> server = selectedServer(*d);
  if (!server) {
    d->showFields(std::nullopt);
    return;
  }
  const config::SavedServerFields fields{server->description, server->host, std::to_string(server->port),
                                         server->password};
  d->setRemembered(fields);
  d->showFields(fields);
  d->enableActions(true, false, true);
  // A left double click connects right after the fields are filled.
  if (event.subkind == kLeftDoubleClick) connectTo(*server);
}

// Nothing happens without a selection or a store. Save is enabled as saveEnabled decides from the
// current fields, the remembered entry and the whole list.
void onField(const UiEvent &) {
  ServerManagerDialog *d = dialog();
  if (!d || !d->selectedIndex() || !services().savedServers) return;
  d->enableSave(dialogs_logic::saveEnabled(d->fields(), d->remembered(), services().savedServers->servers()));
}

// The fields are checked before the selection: a problem shows its message even when no item is
// selected.
void onSave(const UiEvent &) {
  ServerManagerDialog *d = dialog();
  if (!d) return;
  const config::SavedServerFields fields = d->fields();
  if (auto problem = dialogs_logic::serverFieldsProblem(fields)) {
    showBox(kServerManagerWindow, *problem);
    return;
  }
  const std::optional<size_t> index = d->selectedIndex();
  if (!index) return;
  const config::Status s =
      changeServers([&](config::SavedServers &servers) { return servers.updateSavedServer(*index, fields); });
  if (s != config::Status::Ok) showBox(kServerManagerWindow, kListNotSaved, MessageIcon::Warning);
}

void onAdd(const UiEvent &) {
  // Adding needs no selection.
  const config::Status s = changeServers([](config::SavedServers &servers) { return servers.addSavedServer(); });
  if (s != config::Status::Ok) showBox(kServerManagerWindow, kListNotSaved, MessageIcon::Warning);
}

void onRemove(const UiEvent &) {
  ServerManagerDialog *d = dialog();
  if (!d) return;
  const std::optional<size_t> index = d->selectedIndex();
  if (!index) return;
  // The entry at the selected position is removed while the guard is held.
  const config::Status s =
      changeServers([&](config::SavedServers &servers) { return servers.removeSavedServer(*index); });
  if (s != config::Status::Ok) showBox(kServerManagerWindow, kListNotSaved, MessageIcon::Warning);
}

// Connect does nothing when no valid entry is selected.
void onConnect(const UiEvent &) {
  ServerManagerDialog *d = dialog();
  if (!d) return;
  if (const std::optional<config::SavedServer> server = selectedServer(*d)) connectTo(*server);
}

void onClose(const UiEvent &) { closeDialog(kServerManagerWindow); }

// Each row routes an event kind, window and gadget to its handler. All four fields share onField,
// and closing the window runs the same handler as Cancel would.
const DispatchRow kRows[] = {
    {EventKind::Control, kServerManagerWindow, kServerManagerList, onList},
    {EventKind::Control, kServerManagerWindow, kServerManagerDescription, onField},
    {EventKind::Control, kServerManagerWindow, kServerManagerHost, onField},
    {EventKind::Control, kServerManagerWindow, kServerManagerPort, onField},
    {EventKind::Control, kServerManagerWindow, kServerManagerPassword, onField},
    {EventKind::Control, kServerManagerWindow, kServerManagerSave, onSave},
    {EventKind::Control, kServerManagerWindow, kServerManagerAdd, onAdd},
    {EventKind::Control, kServerManagerWindow, kServerManagerRemove, onRemove},
    {EventKind::Control, kServerManagerWindow, kServerManagerConnect, onConnect},
    {EventKind::Close, kServerManagerWindow, kServerManagerWindow, onClose},
};

} // namespace

std::span<const DispatchRow> serverManagerRows() { return kRows; }

} // namespace korvane::ui::dialogs
