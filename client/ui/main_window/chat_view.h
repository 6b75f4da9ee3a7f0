// ChatView: the read-only chat page, a wxStyledTextCtrl whose lines are coloured by line markers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wx/stc/stc.h>
#include <wx/weakref.h>

#include "session/session_window.h"

namespace korvane::ui {

// Markers 0 and 1 belong to margin 1; colour pairs take 2 .. 24 (25 .. 31 are the fold markers).
inline constexpr int kFirstChatMarker = 2;
inline constexpr int kLastChatMarker = 24;

// Owns the control's set-up and state; the control itself belongs to its parent window and may
// die first (then every call does nothing). GUI thread only: other threads post one job per line.
class ChatView {
public:
  // Creates and configures the control; nullptr when it cannot be created.
  static std::unique_ptr<ChatView> create(wxWindow* parent, wxWindowID id);
  ~ChatView();
  ChatView(const ChatView&) = delete;
  ChatView& operator=(const ChatView&) = delete;

  wxStyledTextCtrl* control() const { return m_control.get(); }

  // Appends one chat line: line feeds and carriage returns removed, the rest as session::shownText
  // shows it, a line feed before it unless the view is still empty, restyled, marked in the colour
  // pair's marker (one marker per pair, 2 upward; past kLastChatMarker the last one is redefined). While the user holds a selection it
  // and the scroll position stay; else the caret goes to the new line and it is scrolled into view.
  // The view keeps the latest kViewLineLimit lines (view_lines.h).
  void appendLine(std::string_view utf8Line, session::Rgb back, session::Rgb fore);
  // Empties the view, deletes its markers and forgets colour pairs and the text-present flag.
  void clear();
  // Selected text as UTF-8.
  std::string selectedText() const;

  // Styles lines first .. last (-1: to the end); `position` >= 0 limits the first line to the text
  // before it. Fold level 1024 on every line.
  void restyle(int first, int last, int position);
  // Margin 0 as wide as the line count's digits in the line-number style, plus 10 pixels.
  void fitMargin();
  // Marker number of a colour pair, -1 when it has none yet.
  int markerOf(session::Rgb back, session::Rgb fore) const;
  bool textPresent() const { return m_textPresent; }

private:
  explicit ChatView(wxStyledTextCtrl* control);
  void configure();
  int markerFor(session::Rgb back, session::Rgb fore);
  // Removes the lines before the latest kViewLineLimit once a block more has come; the bytes removed.
  int dropOldLines();
  void onStyleNeeded(wxStyledTextEvent& event);
  void onModified(wxStyledTextEvent& event);

  wxWeakRef<wxStyledTextCtrl> m_control;
  bool m_textPresent = false;
  std::vector<std::pair<session::Rgb, session::Rgb>> m_markerColours;  // index + kFirstChatMarker
};

} // namespace korvane::ui
