// The dialogs' shared window, gadget and close helpers.
#include "dialogs/dialog_common.h"

#include "dispatch.h"
#include "ui_ids.h"
#include "window_registry.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace korvane::ui::dialogs {
namespace {

constexpr char kBoxTitle[] = "Korvane";

// Widens (and heightens) a gadget whose text needs more room than its place gives.
void fitText(wxWindow *gadget) {
  const wxSize best = gadget->GetBestSize();
  const wxSize size = gadget->GetSize();
  if (best.x > size.x || best.y > size.y) gadget->SetSize(std::max(best.x, size.x), std::max(best.y, size.y));
}

bool isDigit(int key) { return key >= '0' && key <= '9'; }

// Keys that edit or move rather than type a character.
bool isControlKey(const wxKeyEvent &event) {
  const int key = event.GetKeyCode();
  return key < WXK_SPACE || key == WXK_DELETE || key > WXK_START || event.ControlDown() || event.AltDown();
}

} // namespace

NumberedDialog::NumberedDialog(wxWindow *owner, int number, const std::string &title, wxSize innerUnits)
    : wxDialog(owner, wxID_ANY, fromUtf8(title), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU),
      m_number(number), m_innerUnits(innerUnits) {
  SetEscapeId(wxID_NONE);
  SetAffirmativeId(wxID_NONE);
  Bind(wxEVT_CHAR_HOOK, &NumberedDialog::onCharHook, this);
}

void NumberedDialog::onCharHook(wxKeyEvent &event) {
  if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
    dispatch(UiEvent{EventKind::Close, m_number, m_number, 0});
    return;
  }
  event.Skip();
}

void showNumberedDialog(NumberedDialog *dialog, int owner) {
  // The inner size is set once the window is shown: before, GTK may not know the frame's size.
  openWindow(dialog->number(), dialog, owner);
  dialog->SetClientSize(unitSize(dialog, dialog->innerUnits().x, dialog->innerUnits().y));
  if (window(owner)) dialog->CentreOnParent();
  else dialog->Centre();
}

void closeDialog(int number, bool enableOwner) {
  if (!window(number)) return;
  wxTopLevelWindow *main = window(kMainWindow);
  const bool mainWasEnabled = main && main->IsThisEnabled();
  closeWindow(number);
  if (!enableOwner && main && !mainWasEnabled) main->Disable();
}

bool raiseIfOpen(int number) {
  wxTopLevelWindow *w = window(number);
  if (!w) return false;
  w->Raise();
  return true;
}

int gadgetId(int number) { return number < 0 ? wxID_ANY : wxIdOf(number); }

wxPoint unitPoint(const wxWindow *parent, int x, int y) { return wxWindow::FromDIP(wxPoint(x, y), parent); }
wxSize unitSize(const wxWindow *parent, int width, int height) {
  return wxWindow::FromDIP(wxSize(width, height), parent);
}

wxStaticText *addText(wxWindow *parent, int number, const std::string &text, Place p, long style) {
  auto *t = new wxStaticText(parent, gadgetId(number), fromUtf8(text), unitPoint(parent, p.x, p.y),
                             unitSize(parent, p.width, p.height), style | wxST_NO_AUTORESIZE);
  if (style & wxALIGN_RIGHT) {
    // Right-aligned texts keep their right edge when they grow.
    const int right = t->GetRect().GetRight();
    fitText(t);
    t->Move(right - t->GetSize().x + 1, t->GetPosition().y);
  } else {
    fitText(t);
  }
  return t;
}

wxTextCtrl *addField(wxWindow *parent, int number, Place p, long style) {
  return new wxTextCtrl(parent, gadgetId(number), wxString(), unitPoint(parent, p.x, p.y),
                        unitSize(parent, p.width, p.height), style);
}

wxTextCtrl *addDigitsField(wxWindow *parent, int number, Place p) {
  wxTextCtrl *field = addField(parent, number, p);
  field->Bind(wxEVT_CHAR, [](wxKeyEvent &event) {
    if (isDigit(event.GetUnicodeKey()) || isControlKey(event)) event.Skip();
  });
  // Pasted text: anything but digits is removed before the change reaches the dispatch.
  field->Bind(wxEVT_TEXT, [field](wxCommandEvent &event) {
    const wxString text = field->GetValue();
    wxString digits;
    for (wxUniChar c : text) {
      if (c >= '0' && c <= '9') digits += c;
    }
    if (digits != text) {
      const long caret = field->GetInsertionPoint();
      field->ChangeValue(digits);
      field->SetInsertionPoint(std::min<long>(caret, static_cast<long>(digits.length())));
    }
    event.Skip();
  });
  return field;
}

wxComboBox *addComboBox(wxWindow *parent, int number, Place p, const std::vector<std::string> &items) {
  wxArrayString choices;
  for (const std::string &item : items) choices.Add(fromUtf8(item));
  return new wxComboBox(parent, gadgetId(number), wxString(), unitPoint(parent, p.x, p.y),
                        unitSize(parent, p.width, p.height), choices, wxCB_DROPDOWN);
}

wxButton *addButton(wxWindow *parent, int number, const std::string &text, Place p) {
  auto *b = new wxButton(parent, gadgetId(number), fromUtf8(text), unitPoint(parent, p.x, p.y),
                         unitSize(parent, p.width, p.height));
  return b;
}

wxCheckBox *addCheckBox(wxWindow *parent, int number, const std::string &text, Place p) {
  auto *c = new wxCheckBox(parent, gadgetId(number), fromUtf8(text), unitPoint(parent, p.x, p.y),
                           unitSize(parent, p.width, p.height));
  fitText(c);
  return c;
}

wxRadioButton *addOption(wxWindow *parent, int number, const std::string &text, Place p, bool first) {
  auto *r = new wxRadioButton(parent, gadgetId(number), fromUtf8(text), unitPoint(parent, p.x, p.y),
                              unitSize(parent, p.width, p.height), first ? wxRB_GROUP : 0);
  fitText(r);
  return r;
}

wxStaticLine *addSeparator(wxWindow *parent, int number, Place p) {
  return new wxStaticLine(parent, gadgetId(number), unitPoint(parent, p.x, p.y), unitSize(parent, p.width, p.height),
                          wxLI_HORIZONTAL);
}

void showBox(int owner, const std::string &text, MessageIcon icon) {
  messageBox(MessageBoxRequest{text, kBoxTitle, icon, MessageButtons::Ok, owner});
}

std::string textOf(const wxTextCtrl *field) { return field ? field->GetValue().utf8_string() : std::string(); }
std::string textOf(const wxComboBox *combo) { return combo ? combo->GetValue().utf8_string() : std::string(); }
wxString fromUtf8(const std::string &text) { return wxString::FromUTF8(text); }

} // namespace korvane::ui::dialogs
