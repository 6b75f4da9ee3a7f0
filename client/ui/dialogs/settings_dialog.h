// Window 8, Settings: a tree of five pages (General, Connection, Appearance, Logging, Trigger)
// over the values of "settings.ini" and the Spy settings; and window 9, the trigger editor.
#pragma once

#include "dialogs/dialog_common.h"
#include "dialogs_logic/settings_form.h"

#include <optional>
#include <vector>

class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxSimplebook;
class wxSpinButton;
class wxTreeCtrl;
class wxTreeItemId;

namespace korvane::ui::dialogs {

class SettingsDialog : public NumberedDialog {
public:
  static constexpr int kPageCount = 5;

  SettingsDialog(wxWindow *owner, const dialogs_logic::SettingsForm &form, const std::string &dataFolder);

  // What the controls hold now.
  dialogs_logic::SettingsForm form() const;

  // Shows the page of the tree's selected item.
  void showSelectedPage();
  int shownPage() const;

  // The trigger rows, mirrored in list 133.
  const std::vector<config::TriggerRow> &triggers() const { return m_triggers; }
  std::optional<size_t> selectedTrigger() const;
  void addTrigger(config::TriggerRow row);
  void replaceTrigger(size_t index, config::TriggerRow row);
  void removeTrigger(size_t index);

  // The text field a placeholder menu item (51-60) appends to.
  wxTextCtrl *placeholderField(int menuNumber) const;
  wxTextCtrl *logPathField() const { return m_logPath; }

private:
  wxWindow *addPage(const std::string &title);
  void buildGeneral(const dialogs_logic::SettingsForm &f, const std::string &dataFolder);
  void buildConnection(const dialogs_logic::SettingsForm &f);
  void buildAppearance(const dialogs_logic::SettingsForm &f);
  void buildLogging(const dialogs_logic::SettingsForm &f);
  void buildTrigger(const dialogs_logic::SettingsForm &f);
  // A read-only number changed only by its arrows, within [min, max], right of its label.
  wxTextCtrl *addSpin(wxWindow *page, int number, Place place, const wxWindow *label, int value, int min, int max);
  void setRow(long row, const config::TriggerRow &r);

  wxTreeCtrl *m_tree;
  std::vector<wxTreeItemId> m_treeItems;
  wxSimplebook *m_book;
  wxTextCtrl *m_adminName;
  wxCheckBox *m_databaseEnable, *m_checkForUpdates;
  wxChoice *m_networkModule;
  wxCheckBox *m_autoRefreshEnable;
  wxTextCtrl *m_autoRefreshTime, *m_reConnectDelay;
  wxRadioButton *m_vertical, *m_horizontal;
  wxCheckBox *m_enableGrid, *m_showPlayerId, *m_logEnable;
  wxTextCtrl *m_logPath, *m_fileMask, *m_dateMask, *m_timeMask;
  wxListCtrl *m_triggerList;
  std::vector<config::TriggerRow> m_triggers;
};

// Window 9. In edit mode it keeps the index of the row it was opened for.
class TriggerDialog : public NumberedDialog {
public:
  TriggerDialog(wxWindow *owner, std::optional<size_t> editRow, const dialogs_logic::TriggerEditorFields &fields);

  std::optional<size_t> editRow() const { return m_editRow; }
  dialogs_logic::TriggerEditorFields fields() const;
  std::string pattern() const;
  void setSound(const std::string &path);
  void setScript(const std::string &path);

private:
  std::optional<size_t> m_editRow;
  wxChoice *m_type;
  wxTextCtrl *m_pattern, *m_call, *m_sound, *m_script;
};

} // namespace korvane::ui::dialogs
