// Events of Kick Player (5), Ban Player (1) and Add Ban (6).
#include "dialogs/dialog_services.h"
#include "dialogs/player_dialogs.h"

#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "lists/dialog_input.h"
#include "lists/pending_actions.h"
#include "lists/player_commands.h"

namespace korvane::ui::dialogs {
namespace {

// Returns null when window(number) gives no window of type T, and the handlers return quietly in
// that case.
template <class T> T *dialogAs(int number) { return dynamic_cast<T *>(window(number)); }

// The box for a refused kick or ban; nothing for the outcomes the lists layer shows itself.
void reportRefusal(int windowNumber, lists::BanDialogResult result) {
  // Each refusal gets a box over the window that raised it. For Queued and PlayerLeft no box is
  // shown here.
  switch (result) {
  case lists::BanDialogResult::BadReason: showBox(windowNumber, "The reason must not contain a line break!"); break;
  case lists::BanDialogResult::BadDays: showBox(windowNumber, "Please enter the number of days!"); break;
  case lists::BanDialogResult::TooLong: showBox(windowNumber, "The reason is too long!"); break;
  case lists::BanDialogResult::Queued:
  case lists::BanDialogResult::PlayerLeft: break;
  }
}

// Kick and Ban Player need all three services; Add Ban needs only the action queue.
bool sessionReady() { return services().session && services().lists && services().actions; }

// --- Kick Player ---

void onKickReason(const UiEvent &) {
  // Runs on every event of the reason box, so typed or picked text is trimmed to
  // kMaxKickReasonChars at once.
  if (auto *d = dialogAs<KickPlayerDialog>(kKickPlayerWindow)) d->cutReason();
}

void onKick(const UiEvent &) {
  auto *d = dialogAs<KickPlayerDialog>(kKickPlayerWindow);
  if (!d || !sessionReady()) return;
  // Trimmed again before sending, so the reason passed on never exceeds the limit, even if the
  // last edit raised no event.
  d->cutReason();
  // The lists layer refreshes the players, queues the kick and closes the window, or disables the
  // Kick button when the player has left (ListsWindow).
  const lists::BanDialogResult result = lists::kickPlayerFromDialog(
      *services().session, *services().lists, *services().actions, {d->target().guid, d->reason()});
  reportRefusal(kKickPlayerWindow, result);
}

void onKickClose(const UiEvent &) { closeDialog(kKickPlayerWindow); }

// --- Ban Player ---

void onBanOption(const UiEvent &) {
  // Both option rows lead here, because a radio button reports only its own selection, not its
  // deselection.
  if (auto *d = dialogAs<BanPlayerDialog>(kBanPlayerWindow)) d->gadgets().followOption();
}

void onBanDays(const UiEvent &) {
  if (auto *d = dialogAs<BanPlayerDialog>(kBanPlayerWindow)) d->gadgets().normalizeDays();
}

void onBan(const UiEvent &) {
  auto *d = dialogAs<BanPlayerDialog>(kBanPlayerWindow);
  if (!d || !sessionReady()) return;
  BanGadgets &g = d->gadgets();
  // The raw days text goes to the lists layer, which checks it and the reason itself and returns
  // the outcome.
  const lists::BanDialogInput input{d->target().guid, textOf(g.reason), g.isPermanent(), textOf(g.days)};
  reportRefusal(kBanPlayerWindow,
                lists::banPlayerFromDialog(*services().session, *services().lists, *services().actions, input));
}

void onBanClose(const UiEvent &) { closeDialog(kBanPlayerWindow); }

// --- Add Ban ---

void onAddBanOption(const UiEvent &) {
  if (auto *d = dialogAs<AddBanDialog>(kAddBanWindow)) d->gadgets().followOption();
}

void onAddBanDays(const UiEvent &) {
  if (auto *d = dialogAs<AddBanDialog>(kAddBanWindow)) d->gadgets().normalizeDays();
}

// The checks run in order: empty target, bad characters in the target, a line break in the reason,
// the days (only for a timed ban), then the command size. The first failure shows its box and
// leaves the window open.
void onAddBan(const UiEvent &) {
  auto *d = dialogAs<AddBanDialog>(kAddBanWindow);
  if (!d || !services().actions) return;
  BanGadgets &g = d->gadgets();
  const std::string target = d->banTarget();
  const std::string reason = textOf(g.reason);
  if (target.empty()) return showBox(kAddBanWindow, "Please enter a GUID or IP address!");
  if (!lists::validAddBanTarget(target)) {
    return showBox(kAddBanWindow, "The GUID/IP must not contain blanks or control characters!");
  }
  if (lists::hasLineBreak(reason)) return showBox(kAddBanWindow, "The reason must not contain a line break!");
  // A permanent ban is sent with 0 minutes.
  std::int32_t minutes = 0;
  if (!g.isPermanent()) {
    const std::optional<std::int32_t> timed = lists::banMinutesFromDays(textOf(g.days));
    if (!timed) return showBox(kAddBanWindow, "Please enter the number of days!");
    minutes = *timed;
  }
  // The size check comes last because the command's bytes depend on the target, the minutes and
  // the reason together.
  if (!lists::commandFits(lists::addBanCommandBytes(target, minutes, reason))) {
    return showBox(kAddBanWindow, "The reason is too long!");
  }
  // The window closes only after the action is queued.
  services().actions->queue(lists::addBanAction(target, minutes, reason));
  closeDialog(kAddBanWindow);
}

void onAddBanClose(const UiEvent &) { closeDialog(kAddBanWindow); }

// Each row maps a window and a gadget number to its handler. Close rows use the window's own
// number as the gadget, and Cancel shares its handler with the close box.
const DispatchRow kRows[] = {
    {EventKind::Control, kKickPlayerWindow, kKickReason, onKickReason},
    {EventKind::Control, kKickPlayerWindow, kKickButton, onKick},
    {EventKind::Control, kKickPlayerWindow, kKickCancel, onKickClose},
    {EventKind::Close, kKickPlayerWindow, kKickPlayerWindow, onKickClose},

    {EventKind::Control, kBanPlayerWindow, kBanPlayerPermanent, onBanOption},
    {EventKind::Control, kBanPlayerWindow, kBanPlayerFor, onBanOption},
    {EventKind::Control, kBanPlayerWindow, kBanPlayerDays, onBanDays},
    {EventKind::Control, kBanPlayerWindow, kBanPlayerButton, onBan},
    {EventKind::Control, kBanPlayerWindow, kBanPlayerCancel, onBanClose},
    {EventKind::Close, kBanPlayerWindow, kBanPlayerWindow, onBanClose},

    {EventKind::Control, kAddBanWindow, kAddBanPermanent, onAddBanOption},
    {EventKind::Control, kAddBanWindow, kAddBanFor, onAddBanOption},
    {EventKind::Control, kAddBanWindow, kAddBanDays, onAddBanDays},
    {EventKind::Control, kAddBanWindow, kAddBanButton, onAddBan},
    {EventKind::Control, kAddBanWindow, kAddBanCancel, onAddBanClose},
    {EventKind::Close, kAddBanWindow, kAddBanWindow, onAddBanClose},
};

} // namespace

// A span over this static table, which initDialogs registers with the others.
std::span<const DispatchRow> playerDialogRows() { return kRows; }

} // namespace korvane::ui::dialogs
