// Window 2, About: the about text and the licence document in a read-only rich text view.
#pragma once

#include "dialogs/dialog_common.h"

#include <memory>
#include <string_view>

namespace korvane::ui {
class RichTextView;
}

namespace korvane::ui::dialogs {

// The about text, one line per "\n", naming the build's commit ("unknown" outside git).
std::string aboutText(std::string_view commitId);
// The identifier of the commit this program was built from.
std::string_view buildCommitId();

class AboutDialog : public NumberedDialog {
public:
  explicit AboutDialog(wxWindow *owner);
  ~AboutDialog() override;

  // The view, until freeView.
  RichTextView *view() const { return m_view.get(); }
  // Frees the view (every way of closing the window does).
  void freeView();

private:
  std::unique_ptr<RichTextView> m_view;
};

} // namespace korvane::ui::dialogs
