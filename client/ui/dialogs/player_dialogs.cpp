// The gadgets of Kick Player, Ban Player and Add Ban.
#include "dialogs/player_dialogs.h"

#include "layer/ui_ids.h"
#include "lists/dialog_input.h"
#include "session/server_text.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace korvane::ui::dialogs {
namespace {

// These reasons fill the Kick window's combo box.
const std::vector<std::string> kKickReasons = {"Abusive language", "Excessive teamkilling", "Cheating/Hacking"};

// The rows of windows 1 and 6 below the reason, `dy` units lower in window 6.
struct BanRows {
  // The gadget numbers of the permanent option, the "Ban for" option, the days field and its text.
  int permanent, timed, days, daysLabel;
};

// The reason row sits at reasonY; the rows below are placed at fixed heights plus dy. Ban Player
// passes dy 0, so the options lie at y 50 and 85; Add Ban passes 30, giving 80 and 115.
BanGadgets addBanGadgets(wxWindow *parent, const BanRows &n, int reasonNumber, int reasonY, int dy,
                         const std::vector<std::string> &reasons) {
  BanGadgets g;
  g.reason = addComboBox(parent, reasonNumber, {65, reasonY, 355, 20}, reasons);
  g.permanent = addOption(parent, n.permanent, "Ban permanently.", {10, 50 + dy, 140, 20}, true);
  g.timed = addOption(parent, n.timed, "Ban for", {10, 85 + dy, 55, 20}, false);
  g.days = addDigitsField(parent, n.days, {75, 85 + dy, 65, 20});
  wxStaticText *daysLabel = addText(parent, n.daysLabel, "days.", {150, 87 + dy, 45, 20});
  // An option text wider than its place pushes the days field (and its text) to the right.
  keepRightOf(g.timed, g.days, daysLabel);
  // The permanent option starts chosen, so the days field starts disabled with the default value,
  // matching what followOption would set.
  g.permanent->SetValue(true);
  g.days->ChangeValue(std::to_string(lists::kDefaultBanDays));
  g.days->Disable();
  return g;
}

} // namespace

// The base class is built before m_target, so target.name is read for the title before the move
// empties it.
KickPlayerDialog::KickPlayerDialog(wxWindow *owner, SelectedPlayer target)
    : NumberedDialog(owner, kKickPlayerWindow, "Kick Player - " + session::shownText(target.name), {430, 85}), m_target(std::move(target)) {
  const wxStaticText *label = addLabel(this, kKickReasonLabel, "Reason:", {10, 12, 50, 15});
  m_reason = addComboBox(this, kKickReason, {65, 10, 355, 20}, kKickReasons);
  // The combo box moves right only when the label grew past its 50-unit place.
  keepRightOf(label, m_reason);
  addSeparator(this, kKickSeparator, {10, 45, 410, 2});
  const wxButton *kick = addButton(this, kKickButton, "Kick player", {10, 55, 75, 25});
  // Cancel moves right when the Kick button's text made it wider than its place.
  keepRightOf(kick, addButton(this, kKickCancel, "Cancel", {100, 55, 75, 25}));
  m_reason->SetFocus();
}

std::string KickPlayerDialog::reason() const { return textOf(m_reason); }

// ChangeValue raises no text event, so trimming does not re-enter onKickReason. The caret goes to
// the end of the kept text.
bool KickPlayerDialog::cutReason() {
  const wxString text = m_reason->GetValue();
  if (text.length() <= lists::kMaxKickReasonChars) return false;
  m_reason->ChangeValue(text.Left(lists::kMaxKickReasonChars));
  m_reason->SetInsertionPointEnd();
  return true;
}

bool BanGadgets::isPermanent() const { return permanent->GetValue(); }

void BanGadgets::followOption() { days->Enable(timed->GetValue()); }

// The field is rewritten only when the normalized text differs, so valid typing keeps its caret
// and selection.
void BanGadgets::normalizeDays() {
  const std::string text = textOf(days);
  const std::string shown = lists::normalizedBanDays(text);
  if (shown == text) return;
  days->ChangeValue(fromUtf8(shown));
  // Selected, so the next digit typed replaces it.
  days->SelectAll();
}

// The reason row sits at y 10 and the option rows are not shifted (dy 0).
BanPlayerDialog::BanPlayerDialog(wxWindow *owner, SelectedPlayer target, const std::vector<std::string> &reasons)
    : NumberedDialog(owner, kBanPlayerWindow, "Ban Player - " + session::shownText(target.name), {430, 165}), m_target(std::move(target)) {
  const wxStaticText *label = addLabel(this, kBanPlayerReasonLabel, "Reason:", {10, 12, 50, 15});
  m_gadgets = addBanGadgets(this, {kBanPlayerPermanent, kBanPlayerFor, kBanPlayerDays, kBanPlayerDaysLabel},
                            kBanPlayerReason, 10, 0, reasons);
  keepRightOf(label, m_gadgets.reason);
  addSeparator(this, kBanPlayerSeparator, {10, 125, 410, 2});
  const wxButton *ban = addButton(this, kBanPlayerButton, "Ban player", {10, 135, 75, 25});
  keepRightOf(ban, addButton(this, kBanPlayerCancel, "Cancel", {100, 135, 75, 25}));
  m_gadgets.reason->SetFocus();
}

// The reason row is at y 40, and dy 30 moves the option rows below the GUID/IP row.
AddBanDialog::AddBanDialog(wxWindow *owner, const std::vector<std::string> &reasons)
    : NumberedDialog(owner, kAddBanWindow, "Add Ban", {430, 195}) {
  const wxStaticText *target = addLabel(this, kAddBanTargetLabel, "GUID/IP:", {10, 12, 50, 15});
  m_target = addField(this, kAddBanTarget, {65, 10, 355, 20});
  const wxStaticText *reason = addLabel(this, kAddBanReasonLabel, "Reason:", {10, 42, 50, 15});
  m_gadgets = addBanGadgets(this, {kAddBanPermanent, kAddBanFor, kAddBanDays, kAddBanDaysLabel}, kAddBanReason, 40, 30,
                            reasons);
  keepRightOf(target, m_target);
  keepRightOf(reason, m_gadgets.reason);
  // This runs after both keepRightOf calls, so when one label pushed its gadget right, the other
  // gadget follows to the same left edge.
  alignLeftEdges({m_target, m_gadgets.reason});
  addSeparator(this, kAddBanSeparator, {10, 155, 410, 2});
  const wxButton *ban = addButton(this, kAddBanButton, "Ban player", {10, 165, 75, 25});
  keepRightOf(ban, addButton(this, kAddBanCancel, "Cancel", {100, 165, 75, 25}));
  m_target->SetFocus();
}

std::string AddBanDialog::banTarget() const { return textOf(m_target); }

} // namespace korvane::ui::dialogs
