// A frame holding one RichTextView, rebuilt for every test, and helpers to drive the event loop.
#pragma once

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>

#include "rich_text/rich_text_view.h"

namespace korvane::ui::test {

// Runs pending wx and GTK events, waits for the X server, runs idle handlers (layout, deferred
// deletes); a few rounds, so that what one round queues is done too.
inline void pump() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    gdk_display_sync(gdk_display_get_default());
    wxTheApp->ProcessIdle();
  }
}

class ViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_frame = new wxFrame(nullptr, wxID_ANY, "rich text view", wxDefaultPosition, wxSize(420, 320));
    m_frame->Show();
    RichTextView::Options options;
    options.detectLinks = detectLinks();
    auto* panel = new wxPanel(m_frame);  // a frame would size its only child to fill it
    m_view = std::make_unique<RichTextView>(panel, wxRect(0, 0, 400, 240), options);
    m_view->setPrinterProbe([] { return false; });
    pump();
  }
  void TearDown() override {
    m_view.reset();
    m_frame->Destroy();
    pump();
  }
  virtual bool detectLinks() const { return false; }

  RichTextView& view() { return *m_view; }
  wxRichTextCtrl& control() { return *m_view->control(); }
  // Style of the character at a control position.
  wxRichTextAttr styleAt(long position) {
    wxRichTextAttr style;
    control().GetStyle(position, style);
    return style;
  }

  wxFrame* m_frame = nullptr;
  std::unique_ptr<RichTextView> m_view;
};

} // namespace korvane::ui::test
