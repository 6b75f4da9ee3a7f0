// The log and script views: read-only rich text controls that take whole lines at their end.
#pragma once

#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <string_view>

struct _GtkAdjustment;
struct _GtkTextBuffer;

namespace korvane::ui {

// Longest link text handed on from a click.
inline constexpr std::size_t kMaxLinkCodePoints = 255;

class LogView : public wxTextCtrl {
public:
  // With `detectLinks`, web addresses in the text are marked and a left click on one is reported
  // to `onLinkClicked` (its text cut to kMaxLinkCodePoints code points).
  LogView(wxWindow *parent, int number, bool detectLinks);
  ~LogView() override;

  // Adds the text as a new last line, as session::shownText shows it (line feeds inside start lines
  // of their own). The selection and, unless `scrollToEnd`, the scroll position stay as they are.
  // The view keeps the latest kViewLineLimit lines (view_lines.h). GUI thread.
  void appendLine(std::string_view utf8, bool scrollToEnd);
  void clearLines();
  std::string allText() const;

  std::function<void(const std::string &link)> onLinkClicked;

private:
  // Scrolls to the end and keeps it there while GTK lays out the new lines (which changes the
  // scroll range later), until the user scrolls away or a line comes in without scrolling.
  void scrollToEnd();
  void snapToEnd();
  void dropOldLines(_GtkTextBuffer *buffer);
  static void onRangeChanged(_GtkAdjustment *adjustment, void *view);
  static void onValueChanged(_GtkAdjustment *adjustment, void *view);
  bool m_hasLine = false;
  bool m_followEnd = false;
  bool m_snapping = false;
  _GtkAdjustment *m_vertical = nullptr;
  unsigned long m_rangeHandler = 0, m_valueHandler = 0;
};

} // namespace korvane::ui
