// The dialogs' shared window, gadget and close helpers.
#include "dialogs/dialog_common.h"

#include "layer/dispatch.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

namespace korvane::ui::dialogs {
namespace {

constexpr char kBoxTitle[] = "Korvane";
// The places of the tables were drawn for a small dialog font; a larger system font is brought
// down to this size so texts fit them.
constexpr int kDialogPointSize = 9;
// Gap between a label and the gadget it names, in window units.
constexpr int kLabelGap = 4;
// Room a button keeps on each side of its text, in window units.
constexpr int kButtonTextRoom = 10;

// Widens (and heightens) a gadget whose text needs more room than its place gives.
void fitText(wxWindow *gadget) {
  const wxSize best = gadget->GetBestSize();
  const wxSize size = gadget->GetSize();
  if (best.x > size.x || best.y > size.y) gadget->SetSize(std::max(best.x, size.x), std::max(best.y, size.y));
}

// Buttons narrower than the toolkit's padding allows ("..." buttons) drop their side padding
// instead of growing out of their place.
constexpr char kCompactClass[] = "korvane-compact";
constexpr char kCompactCss[] = "button.korvane-compact { padding-left: 0; padding-right: 0; min-width: 0; }";

void makeCompact(wxWindow *button) {
  static GtkCssProvider *provider = [] {
    GtkCssProvider *p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p, kCompactCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(p),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return p;
  }();
  (void)provider;
  gtk_style_context_add_class(gtk_widget_get_style_context(button->GetHandle()), kCompactClass);
  button->InvalidateBestSize();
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
  wxFont font = GetFont();
  if (font.GetPointSize() > kDialogPointSize) {
    font.SetPointSize(kDialogPointSize);
    SetFont(font);
  }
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
  dialog->SetClientSize(unitSize(dialog, dialog->innerUnits().x, dialog->innerUnits().y));
  openWindow(dialog->number(), dialog, owner);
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
    // Right-aligned texts keep their right edge when they grow, but not past their place's left edge.
    const int left = t->GetPosition().x;
    const int right = t->GetRect().GetRight();
    fitText(t);
    t->Move(std::max(left, right - t->GetSize().x + 1), t->GetPosition().y);
  } else {
    fitText(t);
  }
  return t;
}

wxStaticText *addLabel(wxWindow *parent, int number, const std::string &text, Place p) {
  return addText(parent, number, text, p);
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

wxChoice *addChoice(wxWindow *parent, int number, Place p, const std::vector<std::string> &items) {
  auto *c = new wxChoice(parent, gadgetId(number), unitPoint(parent, p.x, p.y), unitSize(parent, p.width, p.height));
  for (const std::string &item : items) c->Append(fromUtf8(item));
  // The toolkit draws a drop-down list taller than the tables' rows: keep its height, centred on the row.
  const int height = c->GetBestSize().y;
  const wxRect r = c->GetRect();
  if (height > r.height) c->SetSize(r.x, r.y + (r.height - height) / 2, r.width, height);
  return c;
}

wxComboBox *addComboBox(wxWindow *parent, int number, Place p, const std::vector<std::string> &items) {
  wxArrayString choices;
  for (const std::string &item : items) choices.Add(fromUtf8(item));
  return new wxComboBox(parent, gadgetId(number), wxString(), unitPoint(parent, p.x, p.y),
                        unitSize(parent, p.width, p.height), choices, wxCB_DROPDOWN);
}

wxButton *addButton(wxWindow *parent, int number, const std::string &text, Place p) {
  auto *b = new wxButton(parent, gadgetId(number), fromUtf8(text), unitPoint(parent, p.x, p.y),
                         unitSize(parent, p.width, p.height), wxBU_EXACTFIT);
  // A text button is at least as wide as its text with some room on each side; only a "..." button
  // drops its padding instead.
  if (text.size() <= 3) {
    if (b->GetBestSize().x > b->GetSize().x) makeCompact(b);
  } else if (const int needed = std::max(b->GetBestSize().x, b->GetTextExtent(b->GetLabel()).x + 2 * b->FromDIP(kButtonTextRoom));
             needed > b->GetSize().x) {
    b->SetSize(needed, b->GetSize().y);
  }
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

void alignLeftEdges(std::initializer_list<wxWindow *> gadgets) {
  int x = 0;
  for (const wxWindow *g : gadgets) x = std::max(x, g->GetPosition().x);
  for (wxWindow *g : gadgets) g->Move(x, g->GetPosition().y);
}

void keepRightOf(const wxWindow *left, wxWindow *right, wxWindow *alsoMove) {
  const int overlap = left->GetRect().GetRight() + left->FromDIP(kLabelGap) - right->GetPosition().x;
  if (overlap <= 0) return;
  right->Move(right->GetPosition() + wxPoint(overlap, 0));
  if (alsoMove) alsoMove->Move(alsoMove->GetPosition() + wxPoint(overlap, 0));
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
