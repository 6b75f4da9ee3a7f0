// Window 7: asks for the administrator's name at the first start. It is not modal: start-up goes
// on while it is shown, with window 0 disabled until the name is confirmed.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>

class wxButton;
class wxTextCtrl;

namespace korvane::ui {

// Inner size in window units.
inline constexpr int kFirstRunWidth = 430;
inline constexpr int kFirstRunHeight = 165;

class FirstRunWindow final : public wxDialog {
public:
  explicit FirstRunWindow(wxWindow *owner);

  std::string name() const;
  wxTextCtrl *nameField() const { return m_name; }
  wxButton *okButton() const { return m_ok; }

private:
  wxTextCtrl *m_name = nullptr;
  wxButton *m_ok = nullptr;
};

// Opens window 7 over window 0 (Return confirms). False when it cannot be made; the name then
// stays empty and the window is offered again at the next start.
bool openFirstRunWindow();

// "OK" and Return: with a name in the field, the name is stored for this run and in
// "settings.ini" (control characters removed), window 7 closes and window 0 is enabled again.
void confirmFirstRunName();

} // namespace korvane::ui
