// Window 2's gadgets.
#include "dialogs/about_dialog.h"

#include "layer/ui_ids.h"
#include "rich_text/licence_document.h"
#include "rich_text/rich_text_view.h"

#include <wx/stattext.h>

namespace korvane::ui::dialogs {
namespace {

// Inner size of the window in window units; showNumberedDialog turns it into the client size
// through unitSize.
constexpr int kWidth = 630;
constexpr int kHeight = 300;
// Place of the about text: x, y, width, height in window units.
constexpr Place kTextPlace{10, 10, 300, 250};

} // namespace

// An empty commit id is shown as "unknown"; the text ends with two empty lines.
std::string aboutText(std::string_view commitId) {
  return "Korvane\n"
         "\n"
         "Version: 1.2.2\n"
         "Commit: " +
         std::string(commitId.empty() ? "unknown" : commitId) +
         "\n"
         "\n"
         "Copyright (c) the Korvane developers.\n"
         "\n"
         "Korvane is built on the libraries listed on the right; thanks to their authors.\n"
         "\n"
         "\n";
}

AboutDialog::AboutDialog(wxWindow *owner) : NumberedDialog(owner, kAboutWindow, "About", {kWidth, kHeight}) {
  // The text keeps its fixed place (no auto-resize), scaled from window units like every other
  // gadget.
  auto *text = new wxStaticText(this, wxID_ANY, fromUtf8(aboutText(buildCommitId())),
                                unitPoint(this, kTextPlace.x, kTextPlace.y),
                                unitSize(this, kTextPlace.width, kTextPlace.height), wxST_NO_AUTORESIZE);
  // Wraps at the place's width converted to pixels, so long lines break inside the 300-unit
  // column.
  text->Wrap(unitSize(this, kTextPlace.width, 0).x);
  // The button sits 35 units above the bottom edge: y = 300 - 35 = 265.
  addButton(this, kAboutOk, "OK", {10, kHeight - 35, 100, 25});

  // Right of the text, as high as the text.
  const int x = kTextPlace.x + kTextPlace.width + 10;
  // The view starts at x = 10 + 300 + 10 = 320 and is 630 - 10 - 300 - 20 = 300 units wide, which
  // leaves a 10-unit right margin.
  const wxRect place(unitPoint(this, x, kTextPlace.y),
                     unitSize(this, kWidth - kTextPlace.x - kTextPlace.width - 20, kTextPlace.height));
  RichTextView::Options options; // white, Arial 10, links detected, focused
  m_view = std::make_unique<RichTextView>(this, place, options);
  m_view->setReadOnly(1);
  m_view->setText(licenceDocumentRtf());
}

AboutDialog::~AboutDialog() { freeView(); }

void AboutDialog::freeView() {
  // The view is freed before the pointer is reset; a second call finds m_view null and does
  // nothing, so the destructor after a close is harmless.
  if (m_view) m_view->free();
  m_view.reset();
}

} // namespace korvane::ui::dialogs
