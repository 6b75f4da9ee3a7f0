// STAND-INS until branch ui-widgets lands: tab bar, chat view, images.
#include "chat_view.h"
#include "images.h"
#include "tab_bar.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <map>

namespace korvane::ui {

// Sent when a click selects a different tab; its int is the new tab index.
wxDEFINE_EVENT(EVT_TAB_BAR_CHANGED, wxCommandEvent);

// Paint background style plus full repaint on resize: onPaint clears and redraws the whole bar
// every time.
TabBar::TabBar(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &TabBar::onPaint, this);
  Bind(wxEVT_LEFT_DOWN, &TabBar::onLeftDown, this);
}

// A new tab gets face 45,45,45 and text 204,204,204; the first tab added becomes selected when
// none is.
int TabBar::addTab(const wxString &text, const wxBitmap &image) {
  m_tabs.push_back(Tab{text, image, wxColour(45, 45, 45), wxColour(204, 204, 204)});
  if (m_selected < 0) m_selected = 0;
  Refresh();
  return tabCount() - 1;
}

void TabBar::setTabColours(int index, const wxColour &back, const wxColour &text) {
  if (index < 0 || index >= tabCount()) return;
  m_tabs[index].back = back;
  m_tabs[index].fore = text;
  Refresh();
}

// Out-of-range indexes are ignored; a selection made here sends no change event.
void TabBar::selectTab(int index) {
  if (index < 0 || index >= tabCount()) return;
  m_selected = index;
  Refresh();
}

// Tab widths and x positions are computed while painting, so onLeftDown hit-tests against the last
// paint. Width is text + 12, plus 19 with an image (16 icon + 3 gap); the box reaches 2 px past
// each side, and the next tab starts at x + width - 1. Example: 50 px text, no image, gives width
// 62 at x 4; the next tab starts at 65.
void TabBar::onPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxColour(38, 37, 37)));
  dc.Clear();
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  int x = 4;
  for (int i = 0; i < tabCount(); ++i) {
    Tab &tab = m_tabs[i];
    const wxSize text = dc.GetTextExtent(tab.text);
    tab.width = text.x + 12 + (tab.image.IsOk() ? 19 : 0);
    tab.x = x;
    dc.SetBrush(wxBrush(i == m_selected ? wxColour(30, 30, 30) : wxColour(45, 45, 45)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(x - 2, 4, tab.width + 4, GetClientSize().y);
    int tx = x + 6;
    if (tab.image.IsOk()) {
      dc.DrawBitmap(tab.image, tx, 2 + (GetClientSize().y - 16) / 2, true);
      tx += 19;
    }
    dc.SetTextForeground(tab.fore);
    // Text is centred below the 4 px top offset: client height 24 and text height 14 give (24 - 4)
    // / 2 + 3 - 7 = 6.
    dc.DrawText(tab.text, tx, (GetClientSize().y - 4) / 2 + 3 - text.y / 2);
    x += tab.width - 1;
  }
}

// The hit range [x, x + width - 1) matches the step between tabs, so the one overlapping pixel
// belongs to the right-hand tab: with x 4 and width 62, 4..64 hits tab 0 and 65 hits tab 1.
void TabBar::onLeftDown(wxMouseEvent &event) {
  for (int i = 0; i < tabCount(); ++i) {
    if (event.GetX() >= m_tabs[i].x && event.GetX() < m_tabs[i].x + m_tabs[i].width - 1) {
      if (i != m_selected) {
        m_selected = i;
        Refresh();
        wxCommandEvent changed(EVT_TAB_BAR_CHANGED, GetId());
        changed.SetEventObject(this);
        changed.SetInt(i);
        ProcessWindowEvent(changed);
      }
      return;
    }
  }
}

// StyleClearAll copies the default style's colours to every style, so all text is white on
// 30,30,30.
bool ChatView::create(wxWindow *parent, wxWindowID id) {
  m_control = new wxStyledTextCtrl(parent, id);
  m_control->SetCodePage(wxSTC_CP_UTF8);
  m_control->SetMarginWidth(1, 0);
  m_control->SetReadOnly(true);
  m_control->StyleSetBackground(wxSTC_STYLE_DEFAULT, wxColour(30, 30, 30));
  m_control->StyleSetForeground(wxSTC_STYLE_DEFAULT, wxColour(255, 255, 255));
  m_control->StyleClearAll();
  m_control->SetWrapMode(wxSTC_WRAP_WORD);
  return true;
}

void ChatView::appendLine(std::string_view utf8, session::Rgb back, session::Rgb fore) {
  std::string text;
  for (char c : utf8) {
    if (c != '\r' && c != '\n') text += c;
  }
  m_control->SetReadOnly(false);
  const bool empty = m_control->GetLength() == 0;
  if (!empty || m_textPresent) text.insert(text.begin(), '\n');
  else if (text.empty()) m_textPresent = true;
  const int line = m_control->GetLineCount();
  m_control->AppendTextRaw(text.c_str(), static_cast<int>(text.size()));
  m_control->SetReadOnly(true);
  const int marker = m_nextMarker;
  m_control->MarkerDefine(marker, wxSTC_MARK_BACKGROUND, wxColour(fore.r, fore.g, fore.b), wxColour(back.r, back.g, back.b));
  m_control->MarkerAdd(empty && !text.starts_with('\n') ? line - 1 : line, marker);
  // Marker numbers run 0 to 24; after that every call reuses 24.
  if (m_nextMarker < 24) ++m_nextMarker;
}

// Clearing m_textPresent makes the next appendLine start without a leading newline.
void ChatView::clear() {
  m_control->SetReadOnly(false);
  m_control->ClearAll();
  m_control->MarkerDeleteAll(-1);
  m_control->SetReadOnly(true);
  m_textPresent = false;
}

std::string ChatView::selectedText() const { return m_control->GetSelectedText().utf8_string(); }

// One solid-colour bitmap is kept per number for the program's life: 24 and above 510x89, 16 is
// 32x32, others 16x16.
const wxBitmap &programImage(int number) {
  static std::map<int, wxBitmap> images;
  auto it = images.find(number);
  if (it != images.end()) return it->second;
  const wxSize size = number >= 24 ? wxSize(510, 89) : number == 16 ? wxSize(32, 32) : wxSize(16, 16);
  wxBitmap bitmap(size, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(60 + number * 7, 90, 140)));
    dc.Clear();
  }
  // The reference comes from a std::map node, which stays put as other numbers are added.
  return images.emplace(number, bitmap).first->second;
}

// Built once, from image 5, on the first call.
const wxIcon &programIcon() {
  static wxIcon icon = [] {
    wxIcon i;
    i.CopyFromBitmap(programImage(5));
    return i;
  }();
  return icon;
}

std::span<const unsigned char> busyAnimationGif() { return {}; }

} // namespace korvane::ui
