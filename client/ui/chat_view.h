// STAND-IN until branch ui-widgets lands: the chat view over wxStyledTextCtrl.
#pragma once

#include "session/session_window.h"

#include <wx/stc/stc.h>

#include <string>
#include <string_view>

namespace korvane::ui {

class ChatView {
public:
  bool create(wxWindow *parent, wxWindowID id);
  wxStyledTextCtrl *control() const { return m_control; }
  // One chat line with its marker colours; one GUI-thread operation.
  void appendLine(std::string_view utf8, session::Rgb back, session::Rgb fore);
  void clear();
  std::string selectedText() const;

private:
  wxStyledTextCtrl *m_control = nullptr;
  int m_nextMarker = 2;
  bool m_textPresent = false;
};

} // namespace korvane::ui
