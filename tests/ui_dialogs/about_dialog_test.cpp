// About (window 2): the about text and the licence document, opened and closed again and again.
#include "dialog_test_support.h"

#include "dialogs/about_dialog.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "platform/link_opener.h"
#include "rich_text/rich_text_view.h"

#include <wx/richtext/richtextctrl.h>

namespace korvane::ui::dialogs::testing {
namespace {

using About = DialogTest;

// The open-and-close cycle repeats for each way of closing. Only the first pass saves a
// screenshot. After each close the main window must be enabled again, so the dialog's modality
// ends every time.
TEST_F(About, OpenedAndClosedThreeTimesShowsTheLicenceAndEnablesTheMainWindow) {
  struct Way {
    const char *label;
    std::function<void()> close;
  };
  const Way ways[] = {
      {"OK", [this] { click(kAboutWindow, kAboutOk); }},
      {"close box", [this] { closeBox(kAboutWindow); }},
      {"OK again", [this] { click(kAboutWindow, kAboutOk); }},
  };
  for (const Way &way : ways) {
    SCOPED_TRACE(way.label);
    openByMenu(kMenuAbout);
    auto *about = dynamic_cast<AboutDialog *>(win(kAboutWindow));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->GetTitle(), "About");
    EXPECT_FALSE(m_main->IsEnabled());
    ASSERT_NE(about->view(), nullptr);
    EXPECT_EQ(about->view()->isReadOnly(), 1);
    const std::string licence = about->view()->getText();
    // rfind with position 0 only matches at the start, so this checks that the text begins with
    // the heading.
    EXPECT_EQ(licence.rfind("Third Party Licenses", 0), 0u) << licence.substr(0, 80);
    if (&way == &ways[0]) screenshot(*about, "about");
    way.close();
    EXPECT_FALSE(isDialogOpen(kAboutWindow));
    EXPECT_TRUE(m_main->IsEnabled());
  }
}

TEST_F(About, LicenceLinksGoThroughTheProgramsLinkOpener) {
  std::vector<std::vector<std::string>> started;
  // The spawner is replaced so no browser starts; it records the argument list of each link that
  // the opener lets through.
  platform::setLinkSpawner([&](const std::vector<std::string> &argv) {
    started.push_back(argv);
    return true;
  });
  openByMenu(kMenuAbout);
  auto *about = dynamic_cast<AboutDialog *>(win(kAboutWindow));
  ASSERT_NE(about, nullptr);
  wxRichTextCtrl *control = about->view()->control();
  const auto followLink = [control](const std::string &url) {
    // The event is built as a left-button URL event over characters 0 to 1, carrying the link as
    // its string, and is sent to the control's own handlers.
    wxTextUrlEvent event(control->GetId(), wxMouseEvent(wxEVT_LEFT_DOWN), 0, 1);
    event.SetString(wxString::FromUTF8(url));
    event.SetEventObject(control);
    control->ProcessWindowEvent(event);
  };
  followLink("https://www.sqlite.org/copyright.html");
  // The opener's own rules: no other schemes, no link longer than 255 code points.
  followLink("file:///etc/passwd");
  followLink("https://example.org/" + std::string(300, 'a'));
  // The spawner is restored before the assertions, so a failing ASSERT cannot leave it in place
  // for later tests.
  platform::setLinkSpawner({});
  // Only the https link passes. The file: link and the 300-character link are both refused before
  // any spawn.
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].back(), "https://www.sqlite.org/copyright.html");
  click(kAboutWindow, kAboutOk);
}

// The exact text is checked for a given commit. An empty commit shows "unknown". The build's own
// id is either "unknown" or 12 lowercase hex digits.
TEST_F(About, TextNamesTheVersionAndTheBuildsCommit) {
  EXPECT_EQ(aboutText("0123abcd"),
            "Korvane\n\nVersion: 1.2.2\nCommit: 0123abcd\n\n"
            "Copyright (c) the Korvane developers.\n\n"
            "Korvane is built on the libraries listed on the right; thanks to their authors.\n\n\n");
  EXPECT_NE(aboutText("").find("Commit: unknown\n"), std::string::npos);
  const std::string id(buildCommitId());
  EXPECT_TRUE(id == "unknown" || (id.size() == 12 && id.find_first_not_of("0123456789abcdef") == std::string::npos))
      << id;
}

} // namespace
} // namespace korvane::ui::dialogs::testing
