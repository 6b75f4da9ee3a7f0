// Toolbar rows of flat buttons.
#include "main_window/tool_row.h"

#include "kit/markup.h"
#include "layer/ui_ids.h"

#include <wx/button.h>
#include <wx/sizer.h>

namespace korvane::ui {
namespace {

// Space in pixels kept to the right of each button in the row's sizer.
constexpr int kButtonGap = 4;
constexpr int kButtonPadding = 6; // around a button's text, inside its face
const wxColour kDefaultButtonText(204, 204, 204);

} // namespace

// Buttons are added left to right into the horizontal sizer set here, and m_face is kept so that
// every later button gets the same face colour.
ToolRow::ToolRow(wxWindow *parent, int number, const wxColour &background, const wxColour &buttonFace)
    : wxPanel(parent, wxIdOf(number), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL),
      m_face(buttonFace) {
  SetBackgroundColour(background);
  auto *sizer = new wxBoxSizer(wxHORIZONTAL);
  SetSizer(sizer);
}

// The label comes from kit::controlLabel and the colour from the parsed markup, or light grey when
// the text carries none. The tooltip shows the parsed plain text.
void ToolRow::applyText(wxButton *button, const std::string &kitText) {
  const kit::KitText parsed = kit::parseKitText(kitText);
  button->SetLabel(kit::controlLabel(kitText));
  button->SetForegroundColour(parsed.colour ? wxColour(parsed.colour->r, parsed.colour->g, parsed.colour->b)
                                            : kDefaultButtonText);
  button->SetToolTip(wxString::FromUTF8(parsed.text));
}

void ToolRow::addButton(int number, const std::string &kitText, const wxBitmap &image) {
  // Button numbers run past wx's window id range: the number travels in the menu event only.
  auto *button = new wxButton(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxBU_EXACTFIT | wxBORDER_NONE);
  button->SetBackgroundColour(m_face);
  applyText(button, kitText);
  if (image.IsOk()) button->SetBitmap(image, wxLEFT);
  // Leaves kButtonPadding on each side of the text. For example, a best width of 50 gives a
  // minimum of 62 px at the same height.
  button->SetMinSize(button->GetBestSize() + wxSize(2 * kButtonPadding, 0));
  button->Bind(wxEVT_BUTTON, [this, number](wxCommandEvent &) {
    wxCommandEvent menu(wxEVT_MENU, wxIdOf(number));
    menu.SetEventObject(this);
    ProcessWindowEvent(menu);
  });
  GetSizer()->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kButtonGap);
  m_buttons.push_back(Entry{number, kitText, button, image.IsOk()});
  // Layout places the new button, and the cleared best size makes the row's parent measure the
  // longer row again.
  Layout();
  InvalidateBestSize();
}

// Only the first entry with this number changes; any later entries with the same number keep their
// old text.
bool ToolRow::changeButton(int number, const std::string &kitText) {
  for (Entry &e : m_buttons) {
    if (e.number != number) continue;
    e.kitText = kitText;
    applyText(e.button, kitText);
    // Cleared first, so the new minimum is worked out from the new text rather than carrying over
    // the old one.
    e.button->SetMinSize(wxDefaultSize);
    e.button->SetMinSize(e.button->GetBestSize() + wxSize(2 * kButtonPadding, 0));
    Layout();
    return true;
  }
  return false;
}

// Works by position, not by button number. Destroying the button takes it out of the sizer, and
// the entry is erased at the same index so m_buttons keeps the sizer's order.
bool ToolRow::removeButtonAt(size_t index) {
  if (index >= m_buttons.size()) return false;
  m_buttons[index].button->Destroy();
  m_buttons.erase(m_buttons.begin() + static_cast<std::ptrdiff_t>(index));
  Layout();
  InvalidateBestSize();
  return true;
}

// Copies of each entry without the wxButton pointer, in row order.
std::vector<ToolRow::ButtonInfo> ToolRow::buttons() const {
  std::vector<ButtonInfo> out;
  for (const Entry &e : m_buttons) out.push_back(ButtonInfo{e.number, e.kitText, e.hasImage});
  return out;
}

} // namespace korvane::ui
