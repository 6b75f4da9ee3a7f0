// The start-up bench's reference: a plain wx program with the widgets of Korvane's main window
// (menus, two button rows, a splitter, five virtual report lists, a styled text view, two rich text
// views, the search and command fields, a status bar with a check box) and nothing else. With
// "--rows N" its database list holds N virtual rows.
#include <wx/animate.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/artprov.h>

#include <array>

#include <cstdlib>
#include <cstring>

namespace {

// Read by upperPanel as the database list's row count. OnInit sets it from "--rows" before any
// panel is built, so without the flag the list stays empty.
long g_databaseRows = 0;

// In virtual report mode the control stores no rows. It asks OnGetItemText for each cell it
// paints, so a large --rows count costs no memory per row.
class VirtualList final : public wxListCtrl {
public:
  VirtualList(wxWindow *parent, int columns)
      : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES) {
    // Each column is 130 pixels wide. An 8-column list is therefore 1040 pixels, slightly wider
    // than the 1024-pixel frame.
    for (int c = 0; c < columns; ++c) AppendColumn(wxString::Format("Column %d", c), wxLIST_FORMAT_LEFT, 130);
    SetBackgroundColour(wxColour(30, 30, 30));
    SetForegroundColour(wxColour(204, 204, 204));
  }

protected:
  // The text is made on demand from the indices. For example, item 3, column 1 gives "row 3 cell
  // 1".
  wxString OnGetItemText(long item, long column) const override {
    return wxString::Format("row %ld cell %ld", item, column);
  }
};

// Six menus of eight items each, 48 in all. Every item gets wxID_ANY, and no handler is bound to
// any of them.
wxMenuBar *menus() {
  auto *bar = new wxMenuBar;
  for (const char *title : {"Server", "Players", "Bans", "Scripts", "Tools", "Help"}) {
    auto *menu = new wxMenu;
    for (int i = 0; i < 8; ++i) menu->Append(wxID_ANY, wxString::Format("Item %d", i));
    bar->Append(menu, title);
  }
  return bar;
}

// Every button in the row shows the same stock toolbar bitmap. Only the count differs between
// rows.
wxWindow *buttonRow(wxWindow *parent, int buttons) {
  auto *row = new wxPanel(parent);
  auto *sizer = new wxBoxSizer(wxHORIZONTAL);
  for (int i = 0; i < buttons; ++i)
    sizer->Add(new wxBitmapButton(row, wxID_ANY, wxArtProvider::GetBitmap(wxART_NEW, wxART_TOOLBAR)));
  row->SetSizer(sizer);
  return row;
}

wxWindow *upperPanel(wxWindow *parent) {
  auto *panel = new wxPanel(parent);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  // Created with wxNullAnimation, so the control holds no animation to play.
  sizer->Add(new wxAnimationCtrl(panel, wxID_ANY, wxNullAnimation));
  sizer->Add(new VirtualList(panel, 8), 1, wxEXPAND);
  auto *bans = new VirtualList(panel, 3);
  auto *missions = new VirtualList(panel, 1);
  auto *database = new VirtualList(panel, 5);
  // The count is the virtual list's only row state. OnGetItemText answers for any index below it.
  database->SetItemCount(g_databaseRows);
  // The hidden lists are still added to the sizer, so they exist with their columns. Hide keeps
  // them out of the layout until shown.
  for (wxWindow *hidden : {static_cast<wxWindow *>(bans), static_cast<wxWindow *>(missions),
                           static_cast<wxWindow *>(database)}) {
    sizer->Add(hidden, 1, wxEXPAND);
    hidden->Hide();
  }
  auto *search = new wxBoxSizer(wxHORIZONTAL);
  search->Add(new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxArrayString(5, std::array<const char *, 5>{"Name", "GUID", "IP", "Server", "Date"}.data())));
  search->Add(new wxTextCtrl(panel, wxID_ANY), 1);
  search->Add(new wxCheckBox(panel, wxID_ANY, "Exact match"));
  search->Add(new wxButton(panel, wxID_ANY, "Load"));
  sizer->Add(search, 0, wxEXPAND);
  panel->SetSizer(sizer);
  return panel;
}

wxWindow *lowerPanel(wxWindow *parent) {
  auto *panel = new wxPanel(parent);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  auto *log = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
  log->AppendText("Korvane started.\n");
  sizer->Add(log, 1, wxEXPAND);
  auto *chat = new wxStyledTextCtrl(panel, wxID_ANY);
  auto *script = new wxTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
  auto *admins = new VirtualList(panel, 3);
  auto *hosting = new wxScrolledWindow(panel);
  // These four panes are built and sized like the visible log but start hidden.
  for (wxWindow *hidden : {static_cast<wxWindow *>(chat), static_cast<wxWindow *>(script),
                           static_cast<wxWindow *>(admins), static_cast<wxWindow *>(hosting)}) {
    sizer->Add(hidden, 1, wxEXPAND);
    hidden->Hide();
  }
  // Proportion 0 keeps the combo box at its natural height below the stretching log.
  sizer->Add(new wxBitmapComboBox(panel, wxID_ANY), 0, wxEXPAND);
  panel->SetSizer(sizer);
  return panel;
}

} // namespace

class BareApp final : public wxApp {
public:
  bool OnInit() override {
    // The bound i + 1 < argc guarantees argv[i + 1] exists, so a trailing "--rows" with no value
    // is ignored. A later "--rows" overrides an earlier one, and atol gives 0 for non-numeric
    // text.
    for (int i = 1; i + 1 < argc; ++i) {
      if (std::strcmp(argv[i].c_str(), "--rows") == 0) g_databaseRows = std::atol(argv[i + 1].c_str());
    }
    auto *frame = new wxFrame(nullptr, wxID_ANY, "Bare", wxDefaultPosition, wxSize(1024, 640));
    frame->SetMenuBar(menus());
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(buttonRow(frame, 12), 0, wxEXPAND);
    sizer->Add(buttonRow(frame, 6), 0, wxEXPAND);
    auto *splitter = new wxSplitterWindow(frame);
    // Both panels are created with the splitter as parent before the split. The sash starts 400
    // pixels from the top.
    splitter->SplitHorizontally(upperPanel(splitter), lowerPanel(splitter), 400);
    sizer->Add(splitter, 1, wxEXPAND);
    frame->SetSizer(sizer);
    // The status bar has four fields. The check box is its child with no position given.
    wxStatusBar *status = frame->CreateStatusBar(4);
    new wxCheckBox(status, wxID_ANY, "Autoscroll");
    frame->Show();
    // Returning true keeps the application running with the shown frame.
    return true;
  }
};

wxIMPLEMENT_APP(BareApp);
