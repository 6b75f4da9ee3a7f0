// A toolbar row: flat buttons with an optional image, each sending a menu event with its number.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

#include <string>
#include <vector>

class wxButton;

namespace korvane::ui {

class ToolRow : public wxPanel {
public:
  // Buttons are drawn flat in `buttonFace` on the row's `background`.
  ToolRow(wxWindow *parent, int number, const wxColour &background, const wxColour &buttonFace);

  // Adds a button at the end; its text carries the kit's markup (colour, end code).
  void addButton(int number, const std::string &kitText, const wxBitmap &image = wxNullBitmap);
  // New text for the button with this number; false when there is none.
  bool changeButton(int number, const std::string &kitText);
  // Removes the button at this position; false when there is none.
  bool removeButtonAt(size_t index);
  size_t buttonCount() const { return m_buttons.size(); }

  struct ButtonInfo {
    int number;
    std::string kitText;
    bool hasImage;
  };
  std::vector<ButtonInfo> buttons() const;
  wxButton *buttonAt(size_t index) const { return m_buttons[index].button; }

private:
  void applyText(wxButton *button, const std::string &kitText);
  struct Entry {
    int number;
    std::string kitText;
    wxButton *button;
    bool hasImage;
  };
  std::vector<Entry> m_buttons;
  wxColour m_face;
};

} // namespace korvane::ui
