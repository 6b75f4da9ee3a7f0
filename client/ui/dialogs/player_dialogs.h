// Windows 5, 1 and 6: Kick Player and Ban Player for a player of the list, Add Ban for a GUID or IP.
#pragma once

#include "dialogs/dialog_common.h"
#include "dialogs/dialogs.h"

#include <vector>

namespace korvane::ui::dialogs {

// Window 5: the reason box keeps at most 32 characters.
class KickPlayerDialog : public NumberedDialog {
public:
  KickPlayerDialog(wxWindow *owner, SelectedPlayer target);
  const SelectedPlayer &target() const { return m_target; }
  std::string reason() const;
  // Cuts the reason to its first 32 characters; true when it was longer.
  bool cutReason();

private:
  SelectedPlayer m_target;
  wxComboBox *m_reason;
};

// The reason, "Ban permanently." / "Ban for" and the days field that windows 1 and 6 share.
struct BanGadgets {
  wxComboBox *reason = nullptr;
  wxRadioButton *permanent = nullptr;
  wxRadioButton *timed = nullptr;
  wxTextCtrl *days = nullptr;

  bool isPermanent() const;
  // Enables the days field exactly while "Ban for" is chosen.
  void followOption();
  // The days field shows "7" again when emptied or set to zeros.
  void normalizeDays();
};

// Window 1.
class BanPlayerDialog : public NumberedDialog {
public:
  BanPlayerDialog(wxWindow *owner, SelectedPlayer target, const std::vector<std::string> &reasons);
  const SelectedPlayer &target() const { return m_target; }
  BanGadgets &gadgets() { return m_gadgets; }

private:
  SelectedPlayer m_target;
  BanGadgets m_gadgets;
};

// Window 6.
class AddBanDialog : public NumberedDialog {
public:
  AddBanDialog(wxWindow *owner, const std::vector<std::string> &reasons);
  std::string banTarget() const;
  BanGadgets &gadgets() { return m_gadgets; }

private:
  wxTextCtrl *m_target;
  BanGadgets m_gadgets;
};

} // namespace korvane::ui::dialogs
