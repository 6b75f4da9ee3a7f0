// What the dialog windows share: a numbered wxDialog of a fixed inner size, gadgets placed in the
// window units of their tables (scaled by DPI / 96), the one close path, and message boxes.
#pragma once

#include "layer/ui_hooks.h"

#include <wx/dialog.h>

#include <initializer_list>
#include <string>
#include <vector>

class wxButton;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;
class wxRadioButton;
class wxCheckBox;
class wxChoice;
class wxStaticLine;

namespace korvane::ui::dialogs {

// A window gadget's place in window units: x, y, width, height.
struct Place {
  int x, y, width, height;
};

// A dialog registered under its window number. Escape runs the window's close path (its close
// event); no button is a wx default, so Return presses nothing unless a shortcut says so.
class NumberedDialog : public wxDialog {
public:
  NumberedDialog(wxWindow *owner, int number, const std::string &title, wxSize innerUnits);
  int number() const { return m_number; }
  wxSize innerUnits() const { return m_innerUnits; }

private:
  void onCharHook(wxKeyEvent &event);
  int m_number;
  wxSize m_innerUnits;
};

// Shows the dialog as window `number` owned by window `owner` (registered, centred on the owner,
// the owner disabled) with its inner size in window units.
void showNumberedDialog(NumberedDialog *dialog, int owner);
// The close path of every dialog: its owner enabled again (unless `enableOwner` is false, for
// quitting), the window closed. Nothing when it is not open.
void closeDialog(int number, bool enableOwner = true);
// Raises an open window; false when it is not open.
bool raiseIfOpen(int number);

// The wx id of gadget `number`; wxID_ANY for gadgets without a number (-1).
int gadgetId(int number);
wxPoint unitPoint(const wxWindow *parent, int x, int y);
wxSize unitSize(const wxWindow *parent, int width, int height);

// Gadgets at their places. Texts, check boxes and options grow to fit their text when the
// system's font needs more room than the tables give.
wxStaticText *addText(wxWindow *parent, int number, const std::string &text, Place place, long style = 0);
// A text left of the gadget it names. It starts at its place, in line with what lies below it; when
// it needs more room than its place gives, keepRightOf moves the gadget instead.
wxStaticText *addLabel(wxWindow *parent, int number, const std::string &text, Place place);
wxTextCtrl *addField(wxWindow *parent, int number, Place place, long style = 0);
// A field that takes digits only: other typed characters are dropped, pasted ones removed.
wxTextCtrl *addDigitsField(wxWindow *parent, int number, Place place);
wxComboBox *addComboBox(wxWindow *parent, int number, Place place, const std::vector<std::string> &items);
// A drop-down list that cannot be typed into.
wxChoice *addChoice(wxWindow *parent, int number, Place place, const std::vector<std::string> &items);
wxButton *addButton(wxWindow *parent, int number, const std::string &text, Place place);
wxCheckBox *addCheckBox(wxWindow *parent, int number, const std::string &text, Place place);
// `first` starts a new group of options.
wxRadioButton *addOption(wxWindow *parent, int number, const std::string &text, Place place, bool first);
// Moves `right` (and `alsoMove`) right when `left` grew into it, keeping a small gap.
void keepRightOf(const wxWindow *left, wxWindow *right, wxWindow *alsoMove = nullptr);
// Moves the gadgets of one column to the rightmost of their left edges.
void alignLeftEdges(std::initializer_list<wxWindow *> gadgets);
wxStaticLine *addSeparator(wxWindow *parent, int number, Place place);

// A message box over window `owner`, through the layer's hook.
void showBox(int owner, const std::string &text, MessageIcon icon = MessageIcon::None);

// UTF-8 texts of the controls.
std::string textOf(const wxTextCtrl *field);
std::string textOf(const wxComboBox *combo);
wxString fromUtf8(const std::string &text);

} // namespace korvane::ui::dialogs
