// The licence document in a view built as the About window builds it: read-only, white, links
// detected; every linked library has its section; a link click reaches the opener. Leaves a picture
// of the view in the build folder.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <sstream>

#include <wx/clipbrd.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include "rich_text/licence_document.h"
#include "rtf/rtf_reader.h"
#include "view_fixture.h"

namespace korvane::ui::test {
namespace {

// Splits the comma-separated KORVANE_LINKED_LIBRARIES macro into keys and skips empty entries, so
// a trailing or doubled comma adds no key.
std::vector<std::string> cmakeLinkedLibraries() {
  std::vector<std::string> keys;
  std::stringstream list(KORVANE_LINKED_LIBRARIES);
  for (std::string key; std::getline(list, key, ',');)
    if (!key.empty()) keys.push_back(key);
  return keys;
}

// Reads the window's client area from the X root window (Xvfb has no compositor) into a PNG.
void saveScreenshot(wxWindow& window, const std::string& file) {
  // Raise, Refresh, Update and then pump, so the frame is drawn on top before its pixels are read
  // from the root window.
  window.Raise();
  window.Refresh();
  window.Update();
  pump();
  const wxSize size = window.GetClientSize();
  const wxPoint origin = window.ClientToScreen(wxPoint(0, 0));
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), origin.x, origin.y, size.x, size.y);
  ASSERT_NE(pixbuf, nullptr);
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = gdk_pixbuf_get_n_channels(pixbuf);
  wxImage image(width, height, false);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows are rowstride bytes apart, which can be more than width times channels. Only the
      // first three bytes of each pixel (RGB) are copied, so an alpha channel is dropped.
      const guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * stride + x * channels;
      image.SetRGB(x, y, p[0], p[1], p[2]);
    }
  g_object_unref(pixbuf);
  // The PNG handler is added once per process, on the first picture.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  ASSERT_TRUE(image.SaveFile(file, wxBITMAP_TYPE_PNG));
}

// The About window's steps: the about text at 10,10,300,250, the view right of it, read-only, white,
// Arial 10, links detected, focused, its text the licence document.
class LicenceViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_frame = new wxFrame(nullptr, wxID_ANY, "About", wxDefaultPosition, wxSize(630, 300));
    m_frame->SetClientSize(630, 300);
    auto* panel = new wxPanel(m_frame);
    const wxRect text(10, 10, 300, 250);
    new wxStaticText(panel, wxID_ANY, "Korvane\n\nVersion: 1.2.2", text.GetPosition(), text.GetSize());
    RichTextView::Options options;
    options.background = *wxWHITE;
    options.font = wxFont(wxFontInfo(10).FaceName("Arial"));
    options.detectLinks = true;
    options.focus = true;
    // The view starts 10 pixels right of the about text, at x = 10 + 300 + 10 = 320. It is 630 -
    // 10 - 300 - 20 = 300 pixels wide, which leaves 10 pixels at the right edge, and it is as tall
    // as the text.
    const int x = text.x + text.width + 10;
    m_view = std::make_unique<RichTextView>(panel, wxRect(x, 10, 630 - text.x - text.width - 20, text.height), options);
    m_view->setReadOnly(1);
    m_view->setText(licenceDocumentRtf());
    // The handler only records each URL, so tests can check what was handed on without opening
    // anything.
    m_view->setLinkHandler([this](const std::string& url) { m_opened.push_back(url); });
    m_frame->Show();
    pump();
  }
  void TearDown() override {
    // free releases the view while its frame still exists, and the frame is destroyed after it.
    m_view->free();
    m_frame->Destroy();
    pump();
  }
  std::unique_ptr<RichTextView> m_view;
  wxFrame* m_frame = nullptr;
  std::vector<std::string> m_opened;
};

TEST_F(LicenceViewTest, EveryLinkedLibraryHasItsSection) {
  auto keys = cmakeLinkedLibraries();
  ASSERT_FALSE(keys.empty());
  std::string text = m_view->getText();
  EXPECT_TRUE(text.starts_with("Third Party Licenses\n"));
  // Each key from the build must match a LicenceText with a non-empty text. That text's first
  // line, the library's name, must appear as a whole line in the view.
  for (const auto& key : keys) {
    SCOPED_TRACE(key);
    auto it = std::find_if(linkedLicenceTexts().begin(), linkedLicenceTexts().end(),
                           [&](const LicenceText& t) { return t.key == key; });
    ASSERT_NE(it, linkedLicenceTexts().end());
    ASSERT_FALSE(it->text.empty()) << "no licence text in client/ui/rich_text/licence/ for " << key;
    std::string name(it->text.substr(0, it->text.find('\n')));
    EXPECT_NE(text.find("\n" + name + "\n"), std::string::npos);
  }
  // Only linked libraries have sections, each after a rule of underscores.
  EXPECT_EQ(licenceSectionNames().size(), keys.size());
  std::size_t rules = 0;
  // Counts each newline followed by at least four underscores. Moving one past a match keeps one
  // long rule from being counted again, since the rule holds only one newline.
  for (std::size_t at = 0; (at = text.find("\n____", at)) != std::string::npos; ++at) ++rules;
  EXPECT_EQ(rules, keys.size());
  if (std::find(keys.begin(), keys.end(), "wxwidgets") != keys.end()) {
    EXPECT_NE(text.find("Scintilla"), std::string::npos);
  }
  EXPECT_EQ(std::find(keys.begin(), keys.end(), "lua"), keys.end());  // only the benchmarks link Lua
}

TEST_F(LicenceViewTest, IsReadOnlyForTypingAndPasting) {
  const std::string before = m_view->getText();
  EXPECT_EQ(m_view->isReadOnly(), 1);
  {
    wxClipboardLocker lock;
    wxTheClipboard->SetData(new wxTextDataObject("pasted"));
  }
  m_view->setCursor(1, 1);
  m_view->paste();
  // Each key is sent both as a character event and as a key-down event, covering typing, Return,
  // Backspace and Delete.
  for (int key : {static_cast<int>('x'), static_cast<int>(WXK_RETURN), static_cast<int>(WXK_BACK), static_cast<int>(WXK_DELETE)}) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = key;
    event.m_uniChar = key;
    event.SetEventObject(m_view->control());
    m_view->control()->ProcessWindowEvent(event);
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = key;
    down.SetEventObject(m_view->control());
    m_view->control()->ProcessWindowEvent(down);
  }
  EXPECT_EQ(m_view->getText(), before);
}

// Walks the runs to find the control position of the first run with a link target. Run lengths are
// counted in characters through wxString, not in UTF-8 bytes, and each paragraph end adds one
// position.
TEST_F(LicenceViewTest, LinkClickReachesTheOpener) {
  // The first detected link of the document.
  rtf::Document doc = m_view->document();
  long position = 0;
  std::string url;
  for (const auto& para : doc.paragraphs) {
    for (const auto& run : para.runs) {
      if (const auto& link = doc.linkTarget(run.format); !link.empty()) {
        url = link;
        break;
      }
      position += static_cast<long>(wxString::FromUTF8(run.text).length());
    }
    if (!url.empty()) break;
    ++position;
  }
  ASSERT_FALSE(url.empty()) << "the licence texts hold no web address";
  m_view->control()->ShowPosition(position);
  pump();
  wxRect caret;
  // The caret at position + 1 sits at the left edge of the link's second character. The click
  // lands one pixel right of that, at half the caret's height, after GetPhysicalPoint turns buffer
  // coordinates into window coordinates.
  ASSERT_TRUE(m_view->control()->GetCaretPositionForIndex(position + 1, caret));
  wxPoint point = m_view->control()->GetPhysicalPoint(caret.GetPosition()) + wxPoint(1, caret.height / 2);
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent click(type);
    click.SetPosition(point);
    click.SetEventObject(m_view->control());
    m_view->control()->ProcessWindowEvent(click);
  }
  ASSERT_EQ(m_opened.size(), 1u);
  EXPECT_EQ(m_opened[0], url.starts_with("www.") ? "http://" + url : url);
  EXPECT_TRUE(m_opened[0].starts_with("http://") || m_opened[0].starts_with("https://"));
}

TEST_F(LicenceViewTest, OnlyWebLinksAreHandedOn) {
  for (const char* target : {"https://example.org/", "HTTP://EXAMPLE.ORG", "www.example.org", "file:///etc/passwd",
                             "javascript:alert(1)", "mailto:a@b.example", ""}) {
    wxTextUrlEvent event(m_view->control()->GetId(), wxMouseEvent(wxEVT_LEFT_UP), 0, 1);
    event.SetString(target);
    event.SetEventObject(m_view->control());
    m_view->control()->ProcessWindowEvent(event);
  }
  EXPECT_EQ(m_opened, (std::vector<std::string>{"https://example.org/", "HTTP://EXAMPLE.ORG", "http://www.example.org"}));
}

TEST_F(LicenceViewTest, PictureForAReader) {
  saveScreenshot(*m_frame, KORVANE_TEST_OUTPUT_DIR "/licence_view.png");
  long link = m_view->control()->GetValue().Find("www.");
  if (link != wxNOT_FOUND) {
    m_view->control()->ShowPosition(link);
    saveScreenshot(*m_frame, KORVANE_TEST_OUTPUT_DIR "/licence_view_link.png");
  }
  m_view->control()->ShowPosition(m_view->control()->GetLastPosition());
  saveScreenshot(*m_frame, KORVANE_TEST_OUTPUT_DIR "/licence_view_end.png");
}

} // namespace
} // namespace korvane::ui::test
