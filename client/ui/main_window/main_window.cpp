// Building window 0.
#include "main_window/main_window.h"

#include "kit/markup.h"
#include "layer/dark_theme.h"
#include "layer/images.h"
#include "layer/ui_ids.h"
#include "layer/ui_jobs.h"
#include "layer/window_registry.h"
#include "main_window/log_view.h"
#include "main_window/main_splitter.h"
#include "main_window/main_window_utils.h"
#include "main_window/player_header.h"
#include "main_window/report_list.h"
#include "main_window/tool_row.h"
#include "platform/link_opener.h"
#include "resources/web_addresses.h"
#include "tab_bar/tab_bar.h"

#include <wx/animate.h>
#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/choice.h>
#include <wx/generic/statbmpg.h>
#include <wx/hyperlink.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/notifmsg.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/taskbar.h>

#include <gtk/gtk.h>

namespace korvane::ui {
namespace {

// The one window mainWindow() returns. It is set at the start of buildMainWindow and cleared, with
// the MainWindow deleted, when the frame itself is destroyed.
MainWindow *g_main = nullptr;

// --- Menus ---
constexpr int kSeparator = -1;
// An image index meaning "no bitmap". fillMenu then leaves the item without an image and skips the
// GTK image flag.
constexpr int kNoImage = -1;

// One menu entry: `number` goes through wxIdOf for the item's id and to registerMenuItem as is;
// `kitText` is the raw kit text; `image` is a programImage index or kNoImage.
struct MenuItemRow {
  int number; // kSeparator for a separator
  const char *kitText;
  int image;
};

// One top-level menu: its plain title for the menu bar and its rows in display order.
struct MenuTable {
  const char *title;
  std::vector<MenuItemRow> items;
};

// Built once, on the first call, as a function-local static. Each later call returns the same
// table. Only F5 is also bound by setShortcut in buildMenuBar; the other key texts are only part
// of the kit text.
const std::vector<MenuTable> &menuBarTable() {
  static const std::vector<MenuTable> table = {
      {"Server",
       {{kMenuServerManager, "\\cCCCCCCServer Manager...$Ctrl+F", 0},
        {kMenuQuickConnect, "\\cCCCCCCQuick Connect...$Ctrl+Q", kNoImage},
        {kSeparator, "", kNoImage},
        {kMenuQuit, "\\cCCCCCCQuit$Alt+F4", 2}}},
      {"Commands",
       {{kMenuRefresh, "\\cCCCCCCRefresh\tF5", kNoImage},
        {kSeparator, "", kNoImage},
        {kMenuAddBan, "\\cCCCCCCAdd Ban", kNoImage},
        {kMenuReloadBans, "\\cCCCCCCReload Ban-List", kNoImage},
        {kSeparator, "", kNoImage},
        {kMenuReassign, "\\cCCCCCCReassign", kNoImage},
        {kMenuRestart, "\\cCCCCCCRestart", kNoImage},
        {kMenuShutdown, "\\cCCCCCCShutdown", kNoImage},
        {kSeparator, "", kNoImage},
        {kMenuSetMaxPing, "\\cCCCCCCSet MaxPing", kNoImage},
        {kSeparator, "", kNoImage},
        {kMenuLock, "\\cCCCCCCLock", kNoImage},
        {kMenuUnlock, "\\cCCCCCCUnlock", kNoImage},
        {kSeparator, "", kNoImage},
        {kMenuLoadScripts, "\\cCCCCCCLoadScripts", kNoImage},
        {kMenuLoadEvents, "\\cCCCCCCloadEvents", kNoImage}}},
      {"Database",
       {{kMenuImportDatabase, "\\cCCCCCCImport...", kNoImage}, {kMenuExportDatabase, "\\cCCCCCCExport...", kNoImage}}},
      {"Scripts", {{kMenuRunScript, "\\cCCCCCCRun...", kNoImage}}},
      {"Settings", {{kMenuSettings, "\\cCCCCCCSettings...", 11}}},
      {"Help",
       {{kMenuUserManual, "\\cCCCCCCUser Manual...$F1", 1},
        {kMenuReleaseNotes, "\\cCCCCCCRelease Notes...", kNoImage},
        {kMenuFaq, "\\cCCCCCCFAQ...", kNoImage},
        {kMenuVideos, "\\cCCCCCCOnline Video Tutorials...", kNoImage},
        {kSeparator, "", kNoImage},
        {kMenuUpdate, "\\cCCCCCCUpdate", 20},
        {kSeparator, "", kNoImage},
        {kMenuWeb, "\\cCCCCCCKorvane Web", 19},
        {kMenuLicense, "\\cCCCCCCLicense Agreement...", kNoImage},
        {kMenuPrivacy, "\\cCCCCCCPrivacy Policy...", kNoImage},
        {kSeparator, "", kNoImage},
        {kMenuAbout, "\\cCCCCCCAbout Korvane", 4}}},
  };
  return table;
}

// A popup menu's rows, keyed by the number registerPopup files it under.
struct PopupTable {
  int number;
  std::vector<MenuItemRow> items;
};

// Built once on first call, like menuBarTable.
const std::vector<PopupTable> &popupTables() {
  static const std::vector<PopupTable> table = {
      {kPlayerPopup,
       {{kMenuPlayerCopyAll, "\\cCCCCCCCopy all", kNoImage},
        {kMenuPlayerCopyName, "\\cCCCCCCCopy name", kNoImage},
        {kMenuPlayerCopyGuid, "\\cCCCCCCCopy GUID", kNoImage},
        {kMenuPlayerCopyIp, "\\cCCCCCCCopy IP", kNoImage},
        {kSeparator, "", kNoImage},
        {kMenuKick, "\\cCCCCCCKick", kNoImage},
        {kMenuBan, "\\cCCCCCCBan", kNoImage},
        {kSeparator, "", kNoImage},
        {kMenuPlayerLocation, "\\cCCCCCCShow IP Location", kNoImage},
        {kSeparator, "", kNoImage},
        {kMenuSendMessage, "\\cCCCCCCSend Message", kNoImage}}},
      {kBanPopup,
       {{kMenuRemoveBan, "\\cCCCCCCRemove ban", kNoImage},
        {kSeparator, "", kNoImage},
        {kMenuCopyBan, "\\cCCCCCCCopy GUID/IP", kNoImage}}},
      {kAdminPopup,
       {{kMenuCopyAdmin, "\\cCCCCCCCopy", kNoImage}, {kMenuAdminLocation, "\\cCCCCCCShow IP Location", kNoImage}}},
      {kDatabasePopup,
       {{kMenuDatabaseCopyAll, "\\cCCCCCCCopy all", kNoImage},
        {kMenuDatabaseCopyName, "\\cCCCCCCCopy name", kNoImage},
        {kMenuDatabaseCopyGuid, "\\cCCCCCCCopy GUID", kNoImage},
        {kMenuDatabaseCopyIp, "\\cCCCCCCCopy IP", kNoImage},
        {kMenuDatabaseCopyServer, "\\cCCCCCCCopy server", kNoImage},
        {kSeparator, "", kNoImage},
        {kMenuShowAssociations, "\\cCCCCCCShow associations", kNoImage},
        {kMenuDatabaseLocation, "\\cCCCCCCShow IP Location", kNoImage},
        {kSeparator, "", kNoImage},
        {kMenuDatabaseReset, "\\cCCCCCCReset", kNoImage}}},
      {kMissionPopup, {{kMenuLoadMission, "\\cCCCCCCLoad", kNoImage}}},
      {kLogPopup, {{kMenuCopyLog, "\\cCCCCCCCopy to Clipboard", kNoImage}}},
      {kChatPopup, {{kMenuCopyChat, "\\cCCCCCCCopy to Clipboard", kNoImage}}},
  };
  return table;
}

// Walks the rows in order. Separators are appended but never registered, so only numbered rows
// reach registerMenuItem.
void fillMenu(wxMenu &menu, const std::vector<MenuItemRow> &items) {
  for (const MenuItemRow &row : items) {
    if (row.number == kSeparator) {
      menu.AppendSeparator();
      continue;
    }
    // The label is what kit::menuLabel makes of the kit text. The raw kit text itself goes to
    // registerMenuItem below.
    auto *item = new wxMenuItem(&menu, wxIdOf(row.number), wxString::FromUTF8(kit::menuLabel(row.kitText)));
    // The bitmap is given before Append, while the native GTK item is made on Append.
    // GetMenuItem() is only read afterwards, and is checked for null first.
    if (row.image != kNoImage) item->SetBitmap(programImage(row.image));
    menu.Append(item);
    // GTK 3 hides menu images unless an item asks to show its own.
    if (row.image != kNoImage && item->GetMenuItem()) g_object_set(item->GetMenuItem(), "always-show-image", TRUE, nullptr);
    registerMenuItem(row.number, item, row.kitText);
  }
}

// One wxMenu per table entry, appended in table order. The frame takes ownership of the bar.
void buildMenuBar(wxFrame &frame) {
  auto *bar = new wxMenuBar();
  for (const MenuTable &table : menuBarTable()) {
    auto *menu = new wxMenu();
    fillMenu(*menu, table.items);
    bar->Append(menu, table.title);
  }
  frame.SetMenuBar(bar);
  // The Refresh shortcut is bound to kMenuRefresh for the main window here, not left to the item's
  // label.
  setShortcut(kMainWindow, WXK_F5, wxMOD_NONE, kMenuRefresh);
}

// Each popup is filled like a bar menu and handed with its ownership to registerPopup. None is
// attached to a window here.
void buildPopups() {
  for (const PopupTable &popup : popupTables()) {
    auto menu = std::make_unique<wxMenu>();
    fillMenu(*menu, popup.items);
    registerPopup(popup.number, std::move(menu));
  }
}

// --- Toolbars and the update notice ---
constexpr int kServersBandMinHeight = 27;

// A borderless panel at the frame's top left holding two tool rows, one above the other, each 2
// pixels in from the left.
void buildRebar(MainWindow &w) {
  auto *rebar = new wxPanel(w.frame, wxIdOf(kRebar), wxPoint(0, 0), wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
  rebar->SetBackgroundColour(palette::kBar);
  w.rebar = rebar;
  w.mainToolbar = new ToolRow(rebar, kMainToolbar, palette::kBar, palette::kBar);
  w.mainToolbar->addButton(kMenuDonate, "\\cFFFFFFSupport Korvane with a Donation", programImage(17));
  w.serversToolbar = new ToolRow(rebar, kServersToolbar, palette::kBar, palette::kTabFace);
  // Keeps the servers row at least 27 DIP tall: 27 pixels at scale 1, 54 at scale 2.
  w.serversToolbar->SetMinSize(wxSize(-1, w.frame->FromDIP(kServersBandMinHeight)));
  auto *rows = new wxBoxSizer(wxVERTICAL);
  rows->Add(w.mainToolbar, 0, wxEXPAND | wxLEFT, 2);
  rows->Add(w.serversToolbar, 0, wxEXPAND | wxLEFT, 2);
  rebar->SetSizer(rows);
}

constexpr int kUpdateBarWidth = 500;
constexpr int kUpdateBarHeight = 30;
constexpr int kUpdateBarPadding = 10;

// Puts `child` at `x` at its best size, centred in a parent `parentHeight` tall. Integer division
// rounds down: a best height of 17 in 28 gives y = 5.
void centreVertically(wxWindow *child, int x, int parentHeight) {
  const wxSize size = child->GetBestSize();
  child->SetSize(x, (parentHeight - size.y) / 2, size.x, size.y);
}

// An outer panel in the frame colour with an inner panel inset 1 pixel on every side, so the outer
// one shows as a 1-pixel border. At scale 1 the inner panel is 498 x 28 at (1, 1).
void buildUpdateBar(MainWindow &w) {
  wxFrame *frame = w.frame;
  const wxSize size = frame->FromDIP(wxSize(kUpdateBarWidth, kUpdateBarHeight));
  auto *bar = new wxPanel(frame, wxIdOf(kUpdateBar), wxPoint(0, 0), size, wxBORDER_NONE);
  bar->SetBackgroundColour(palette::kFrame);
  auto *inner = new wxPanel(bar, wxID_ANY, wxPoint(1, 1), wxSize(size.x - 2, size.y - 2), wxBORDER_NONE);
  inner->SetBackgroundColour(palette::kView);
  const int innerH = size.y - 2;

  auto *text = new wxStaticText(inner, wxID_ANY, "A new update for Korvane is available!");
  text->SetForegroundColour(palette::kText);
  centreVertically(text, kUpdateBarPadding, innerH);

  auto *link = new wxGenericHyperlinkCtrl(inner, wxIdOf(kUpdateBarLink), "Click here to update...", wxEmptyString,
                                          wxDefaultPosition, wxDefaultSize, wxHL_ALIGN_LEFT | wxNO_BORDER);
  link->SetNormalColour(palette::kText);
  link->SetHoverColour(palette::kText);
  link->SetVisitedColour(palette::kText);
  link->SetBackgroundColour(palette::kView);
  wxFont underlined = link->GetFont();
  underlined.SetUnderlined(true);
  link->SetFont(underlined);
  // The link starts kUpdateBarPadding pixels to the right of the text's right edge.
  centreVertically(link, text->GetPosition().x + text->GetSize().x + kUpdateBarPadding, innerH);

  const wxBitmap &closeImage = programImage(2);
  auto *close = new wxGenericStaticBitmap(inner, wxIdOf(kUpdateBarClose), closeImage);
  close->SetCursor(wxCursor(wxCURSOR_HAND));
  close->SetBackgroundColour(palette::kView);
  // Without a loaded image the close control is still laid out as 16 x 16.
  const wxSize imageSize = closeImage.IsOk() ? closeImage.GetSize() : wxSize(16, 16);
  // Right-aligned with the same padding. At scale 1 with a 16-pixel image, x = 498 - 10 - 16 = 472
  // and y = (28 - 16) / 2 = 6.
  close->SetSize(inner->GetSize().x - kUpdateBarPadding - imageSize.x, (innerH - imageSize.y) / 2, imageSize.x,
                 imageSize.y);
  // A release of the left button reports a click on kUpdateBarClose as a Control event. Closing
  // the bar is left to whoever handles that event.
  close->Bind(wxEVT_LEFT_UP, [](wxMouseEvent &) { dispatch(UiEvent{EventKind::Control, kMainWindow, kUpdateBarClose, kLeftClick}); });

  // Raised above the frame's other children, but hidden until something shows it. The bar is
  // stored so it can be shown later.
  bar->Raise();
  bar->Hide();
  w.updateBar = bar;
}

// --- Upper panel ---
ReportList *makeList(wxWindow *parent, int number, bool grid, const std::vector<std::pair<const char *, int>> &columns) {
  // Columns are added in the order given, with the given titles and widths.
  auto *list = new ReportList(parent, number, grid);
  for (const auto &[title, width] : columns) list->addColumn(title, width);
  return list;
}

// Every tab gets white text; only its back colour differs between the two bars.
void styleTab(TabBar &bar, int index, const wxColour &back) { bar.setTabColours(index, back, palette::kWhite); }

void buildUpperPanel(MainWindow &w) {
  const config::Settings &s = w.settings;
  auto *panel = new wxPanel(w.splitter, wxIdOf(kUpperPanel), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
  panel->SetBackgroundColour(palette::kBar);
  w.upperPanel = panel;

  // The width is 400 DIP; the height is kTabBarHeight as it stands, not scaled by FromDIP.
  w.upperTabs = new TabBar(panel, wxIdOf(kUpperTabBar), wxPoint(0, 0), wxSize(panel->FromDIP(400), kTabBarHeight));
  const std::pair<const char *, int> tabs[] = {{"Players", 5}, {"Bans", 6}, {"Missions", 7}, {"Database", 3}};
  for (const auto &[text, image] : tabs) {
    const int index = w.upperTabs->addTab(text, programImage(image));
    styleTab(*w.upperTabs, index, palette::kView);
  }
  // The players page is shown from the start; its tab shows it.
  w.upperTabs->selectTab(0);

  // 30 pixels wide, at the right of the upper tab bar once laid out. It stays hidden until shown.
  w.busy = new wxAnimationCtrl(panel, wxIdOf(kBusyAnimation), wxNullAnimation, wxPoint(0, 0), wxSize(30, kTabBarHeight),
                               wxAC_NO_AUTORESIZE | wxBORDER_NONE);
  w.busy->SetBackgroundColour(palette::kBar);
  const std::span<const unsigned char> gif = busyAnimationGif();
  // An empty GIF or one that fails to load leaves the control without an animation; no error is
  // raised.
  if (!gif.empty()) {
    wxMemoryInputStream stream(gif.data(), gif.size());
    wxAnimation animation;
    if (animation.Load(stream, wxANIMATION_TYPE_GIF)) w.busy->SetAnimation(animation);
  }
  w.busy->Hide();

  // Page ids run kPlayersPage + 0 to + 3. pages[i] matches the tab order Players, Bans, Missions,
  // Database.
  for (int i = 0; i < 4; ++i) {
    auto *page = new wxPanel(panel, wxIdOf(kPlayersPage + i), wxPoint(0, kTabBarHeight), wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
    page->SetBackgroundColour(palette::kBar);
    w.pages[i] = page;
  }
  const bool grid = s.enableGrid != 0;

  // Players.
  std::vector<std::pair<const char *, int>> playerColumns = {
      {"Name", s.playerListColumn[0]}, {"Score", s.playerListColumn[1]}, {"Deaths", s.playerListColumn[2]},
      {"Team", s.playerListColumn[3]}, {"Ping", s.playerListColumn[4]},  {"IP", s.playerListColumn[5]},
      {"GUID", s.playerListColumn[6]}};
  // The "#" column is added only when showPlayerId is nonzero. It then takes the width in
  // playerListColumn[7].
  if (s.showPlayerId != 0) playerColumns.push_back({"#", s.playerListColumn[7]});
  // The header renderer is installed before the list is made, and the new list is then set to
  // paint its header through it.
  installPlayerHeaderRenderer();
  w.playerList = makeList(w.pages[0], kPlayerList, grid, playerColumns);
  paintHeaderThroughRenderer(*w.playerList);
  // A 16 x 16 masked image list owned by the list after AssignImageList. It holds image 5 only if
  // that image loaded.
  auto *images = new wxImageList(16, 16, true, 1);
  if (programImage(5).IsOk()) images->Add(programImage(5));
  w.playerList->AssignImageList(images, wxIMAGE_LIST_SMALL);
  // Rows show image 0 when the list has it, else -1 for no image.
  w.playerList->setRowImage(images->GetImageCount() > 0 ? 0 : -1);

  // Bans.
  wxWindow *bans = w.pages[1];
  w.banList = makeList(bans, kBanList, grid,
                       {{"GUID/IP", s.banListColumn[0]}, {"Banned until", s.banListColumn[1]}, {"Reason", s.banListColumn[2]}});
  // A starting size of 500 x 350 DIP.
  w.banList->SetSize(bans->FromDIP(wxSize(500, 350)));
  auto *load = new wxButton(bans, wxIdOf(kLoadBansButton), "Load", wxDefaultPosition, wxSize(-1, 23), wxBORDER_NONE);
  load->SetFont(wxFont(wxFontInfo(12).Bold().FaceName("Arial").AntiAliased()));
  load->SetBackgroundColour(palette::kTabFace);
  load->SetForegroundColour(palette::kText);
  w.loadButton = load;
  // Entry 0 is a prompt, so selection 1 starts the search on "GUID/IP".
  const wxString searchIn[] = {"Search in", "GUID/IP", "Banned until", "Reason"};
  w.banSearchField = new wxChoice(bans, wxIdOf(kBanSearchField), wxDefaultPosition, wxDefaultSize, 4, searchIn);
  w.banSearchField->SetSelection(1);
  w.banSearchText = new wxTextCtrl(bans, wxIdOf(kBanSearchText));
  w.findNext = new wxButton(bans, wxIdOf(kFindNext), "Find Next");

  // Missions.
  w.missionList = makeList(w.pages[2], kMissionList, grid, {{"Mission", s.missionListColumn}});

  // Database.
  wxWindow *database = w.pages[3];
  w.databaseList = makeList(database, kDatabaseList, grid,
                            {{"Name", s.dataBaseListColumn[0]},
                             {"GUID", s.dataBaseListColumn[1]},
                             {"IP", s.dataBaseListColumn[2]},
                             {"Server", s.dataBaseListColumn[3]},
                             {"Date", s.dataBaseListColumn[4]}});
  // "Name" is selected while it is the last entry. Appending "GUID", "IP" and "Server" after that
  // leaves index 1, "Name", selected.
  w.databaseSearchField = new wxChoice(database, wxIdOf(kDatabaseSearchField));
  w.databaseSearchField->Append("Search for");
  w.databaseSearchField->Append("Name");
  w.databaseSearchField->SetSelection(1);
  for (const char *item : {"GUID", "IP", "Server"}) w.databaseSearchField->Append(item);
  w.databaseSearchText = new wxTextCtrl(database, wxIdOf(kDatabaseSearchText));
  w.exactMatch = new wxCheckBox(database, wxIdOf(kExactMatch), "Exact match");

  // Only the players page stays visible, matching selectTab(0) above.
  for (int i = 1; i < 4; ++i) w.pages[i]->Hide();
}

// --- Lower panel ---
constexpr int kHostingInnerHeight = 700;
// Pixels per scroll step of the hosting page, in both directions.
constexpr int kHostingScrollStep = 10;
constexpr int kHostingX = 10;
constexpr int kHostingGap = 20;

// A clickable image at (kHostingX, y). A left-button release reports a Control click with the
// banner's own number.
wxWindow *hostingBanner(wxWindow *page, int number, int image, int y) {
  auto *banner = new wxGenericStaticBitmap(page, wxIdOf(number), programImage(image), wxPoint(kHostingX, y));
  banner->SetCursor(wxCursor(wxCURSOR_HAND));
  banner->Bind(wxEVT_LEFT_UP, [number](wxMouseEvent &) { dispatch(UiEvent{EventKind::Control, kMainWindow, number, kLeftClick}); });
  return banner;
}

// A text of the page at (kHostingX, y), `width` wide: as tall as its lines wrapped to that width
// need, or `height` when that is more.
wxStaticText *hostingText(wxWindow *page, const char *text, const wxFont &font, int y, int width, int height) {
  // EscapeMnemonics keeps a "&", as in "discount & also", as a shown character rather than a
  // mnemonic marker.
  auto *label = new wxStaticText(page, wxID_ANY, wxControl::EscapeMnemonics(wxString::FromUTF8(text)),
                                 wxPoint(kHostingX, y), wxSize(width, height));
  label->SetFont(font);
  label->SetForegroundColour(palette::kWhite);
  label->SetBackgroundColour(palette::kView);
  // The label is wrapped to `width` first, so the measured extent below is of the wrapped lines.
  label->Wrap(width);
  // Measured with the font itself: the label's best size is only known once GTK has styled it.
  wxClientDC dc(label);
  dc.SetFont(font);
  const int linesHeight = dc.GetMultiLineTextExtent(label->GetLabel()).y;
  label->SetSize(width, std::max(height, linesHeight));
  return label;
}

// A scrolled page whose items are stacked top to bottom by a running `y`. Its virtual size follows
// where the last item ends.
void buildHostingPage(MainWindow &w) {
  auto *page = new wxScrolledWindow(w.lowerPanel, wxIdOf(kHostingPage), wxPoint(0, kTabBarHeight), wxDefaultSize,
                                    wxVSCROLL | wxHSCROLL | wxBORDER_NONE);
  page->SetBackgroundColour(palette::kView);
  page->SetScrollRate(kHostingScrollStep, kHostingScrollStep);
  w.hostingPage = page;

  // Both fonts are 12 point in the system GUI font's face, one normal and one bold.
  const wxFont base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  wxFont normal(wxFontInfo(12).FaceName(base.GetFaceName()));
  wxFont bold(wxFontInfo(12).FaceName(base.GetFaceName()).Bold());

  // The long texts take the height their wrapped lines need; what follows goes below them.
  int y = 45;
  // y starts at 45. After the first text it is at least 105, since the text is at least 60 tall.
  y += hostingText(page,
                   "If you place an order for a game server via one of the links below, you will receive a 20% "
                   "discount & also support the development of Korvane!*",
                   normal, y, 550, 60)
           ->GetSize()
           .y;
  const struct {
    const char *caption;
    int number;
    int image;
  } offers[] = {{"Arma Reforger", kArmaReforgerBanner, 25}, {"DayZ Standalone", kDayzBanner, 26}, {"Arma 3", kArma3Banner, 24}};
  // Each offer adds a 20-pixel gap, a 30-pixel caption row and the banner's own height.
  for (const auto &offer : offers) {
    y += kHostingGap;
    hostingText(page, offer.caption, bold, y, 400, 30);
    y += 30;
    wxWindow *banner = hostingBanner(page, offer.number, offer.image, y);
    y += banner->GetSize().y;
  }
  y += kHostingGap;
  y += hostingText(page,
                   "*The links above are affiliate links. Korvane receives a commission, but there are no additional "
                   "costs for you. By placing an order via the links above, you support the development of Korvane.",
                   normal, y, 500, 60)
           ->GetSize()
           .y;
  // The width is banner 25's width plus 20. The height is at least 700: a last y of 640 gives 700,
  // and a last y of 900 gives 920.
  page->SetVirtualSize(programImage(25).GetWidth() + 20, std::max(kHostingInnerHeight, y + kHostingGap));
}

// Builds the lower panel's tab bar, the five views it switches between, and the command box below
// them.
void buildLowerPanel(MainWindow &w) {
  auto *panel = new wxPanel(w.splitter, wxIdOf(kLowerPanel), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
  panel->SetBackgroundColour(palette::kBar);
  w.lowerPanel = panel;

  w.lowerTabs = new TabBar(panel, wxIdOf(kLowerTabBar), wxPoint(0, 0), wxSize(panel->FromDIP(400), kTabBarHeight));
  // An image of -1 gives the "PREMIUM Hosting" tab no image (wxNullBitmap).
  const std::pair<const char *, int> tabs[] = {{"Log", 8}, {"Chat", 9}, {"Admins", 10}, {"Script", 18}, {"PREMIUM Hosting", -1}};
  for (const auto &[text, image] : tabs) {
    const int index = w.lowerTabs->addTab(text, image >= 0 ? programImage(image) : wxNullBitmap);
    styleTab(*w.lowerTabs, index, palette::kLowerTab);
  }
  // Starts on tab 4, the hosting page, and scrolls the tab strip so that tab is in view.
  w.lowerTabs->selectTab(4);
  w.lowerTabs->scrollSelectedIntoView();

  w.logView = new LogView(panel, kLogView, true);
  // The window is looked up at click time. A click after the window is gone, or while onLogLink is
  // empty, does nothing.
  w.logView->onLinkClicked = [](const std::string &link) {
    if (MainWindow *m = mainWindow(); m && m->onLogLink) m->onLogLink(link);
  };
  w.scriptView = new LogView(panel, kScriptView, false);
  // Both text views sit just below the tab bar and start hidden.
  for (LogView *view : {w.logView, w.scriptView}) {
    view->Move(0, kTabBarHeight);
    view->Hide();
  }
  // The right button belongs to the program's popup: GTK's own menu of the text view is not shown.
  w.logView->Bind(wxEVT_RIGHT_DOWN, [](wxMouseEvent &) {
    // Only the log view's right button is bound here. The click is reported as a RightButtonDown
    // event for kLogView.
    dispatch(UiEvent{EventKind::RightButtonDown, kMainWindow, kLogView, kRightClick});
  });

  // create may return null; every use of chatView, here and in lowerView, checks for that.
  w.chatView = ChatView::create(panel, wxIdOf(kChatView));
  if (w.chatView) {
    w.chatView->control()->Move(0, kTabBarHeight);
    w.chatView->control()->Hide();
  }

  w.adminList = makeList(panel, kAdminList, false, {{"IP", 200}, {"Port", 100}});
  w.adminList->Move(0, kTabBarHeight);
  w.adminList->Hide();

  // The history list starts with the single entry "!clear".
  const wxString history[] = {"!clear"};
  w.commandBox = new wxBitmapComboBox(panel, wxIdOf(kCommandBox), wxEmptyString, wxDefaultPosition, wxDefaultSize, 1,
                                      history, wxCB_DROPDOWN);
  // A history entry picked from the list leaves the keys with the list's button: they go back to the
  // text, with the caret at its end, once GTK has closed the list.
  w.commandBox->Bind(wxEVT_COMBOBOX, [box = w.commandBox](wxCommandEvent &event) {
    // Skipped so other handlers still see the selection. The focus change is deferred with
    // CallAfter, as the comment above explains.
    event.Skip();
    box->CallAfter([box] {
      box->SetFocus();
      box->SetInsertionPointEnd();
    });
  });
  // Return and keypad Enter both map to kMenuReturn.
  setShortcut(kMainWindow, WXK_RETURN, wxMOD_NONE, kMenuReturn);
  setShortcut(kMainWindow, WXK_NUMPAD_ENTER, wxMOD_NONE, kMenuReturn);

  buildHostingPage(w);
}

// --- Status bar ---
void buildStatusBar(MainWindow &w) {
  // Four fields, 200, 150, 150 and 200 DIP wide. Text that does not fit is ellipsized at its end.
  w.statusBar = w.frame->CreateStatusBar(4, wxSTB_SHOW_TIPS | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE, wxIdOf(kStatusBar));
  const int widths[] = {w.frame->FromDIP(200), w.frame->FromDIP(150), w.frame->FromDIP(150), w.frame->FromDIP(200)};
  w.statusBar->SetStatusWidths(4, widths);
  w.autoscroll = new wxCheckBox(w.statusBar, wxIdOf(kAutoscroll), "Autoscroll", wxPoint(20, 2), wxDefaultSize);
  // Checked only when the setting is exactly 1; any other value leaves it unchecked.
  w.autoscroll->SetValue(w.settings.autoscroll == 1);
}

constexpr int kMinimumWidth = 700;
constexpr int kMinimumHeight = 500;

// The smallest window has an inside (what the window manager frames: menu bar, rebar, panels and
// status bar) of 700 x 500. wx counts the window manager's frame in a window's size once it knows
// it and takes it off again when it hands the minimum on, so the minimum is given with the frame
// as known now: again whenever that changes.
void keepMinimumInside(wxFrame &frame) {
  // Before the frame is realised there is no GdkWindow. The size is then treated as empty and the
  // function returns without changing the minimum.
  GdkWindow *inside = gtk_widget_get_window(frame.GetHandle());
  const wxSize insideSize = inside ? wxSize(gdk_window_get_width(inside), gdk_window_get_height(inside)) : wxSize();
  if (insideSize.x <= 1 || insideSize.y <= 1) return;
  // The frame's size minus its inner size is the frame border as known now. At scale 1, a frame of
  // 1002 x 730 around an inner 1000 x 700 gives 2 x 30, so the minimum is 702 x 530.
  const wxSize minimum = frame.FromDIP(wxSize(kMinimumWidth, kMinimumHeight)) + frame.GetSize() - insideSize;
  // Set only when it differs, as this runs on every size event.
  if (frame.GetMinSize() != minimum) frame.SetMinSize(minimum);
}

// Gives the frame its saved client size and position, and records its normal-state geometry.
void placeWindow(MainWindow &w) {
  const config::Settings &s = w.settings;
  const int statusHeight = w.statusBar ? w.statusBar->GetSize().y : 0;
  // Until the window is mapped (keepMinimumInside then takes over).
  w.frame->SetMinClientSize(w.frame->FromDIP(wxSize(kMinimumWidth, kMinimumHeight)) - wxSize(0, statusHeight));
  w.frame->SetClientSize(w.frame->FromDIP(wxSize(s.windowWidth, s.windowHeight)) - wxSize(0, statusHeight));
  // Only both coordinates at -1 means "no saved position": the frame is then centred.
  if (s.windowX == -1 && s.windowY == -1) {
    w.frame->Centre();
  } else {
    // A lone -1 is a real coordinate.
    w.frame->SetSize(s.windowX, s.windowY, -1, -1, wxSIZE_ALLOW_MINUS_ONE | wxSIZE_USE_EXISTING);
  }
  // The position is read back from the frame, but the size is the saved one, not the frame's
  // actual size.
  w.geometry = {w.frame->GetPosition().x, w.frame->GetPosition().y, s.windowWidth, s.windowHeight};
}

} // namespace

// Maps a lower tab index to its view. Tab 1 gives null when the chat view could not be made; any
// index outside 0 to 4 gives null.
wxWindow *MainWindow::lowerView(int tab) const {
  switch (tab) {
  case 0: return logView;
  case 1: return chatView ? chatView->control() : nullptr;
  case 2: return adminList;
  case 3: return scriptView;
  case 4: return hostingPage;
  default: return nullptr;
  }
}

MainWindow *mainWindow() { return g_main; }

// The dark theme is asked for before the first window is made. g_main is set before anything else
// is built, so mainWindow() returns this window during the rest of the build.
MainWindow *buildMainWindow(const MainWindowSetup &setup) {
  preferDarkTheme();
  auto *frame = new wxFrame(nullptr, wxID_ANY, "Korvane", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE);
  auto *w = new MainWindow();
  w->frame = frame;
  w->settings = setup.settings;
  // The default action for a clicked log link opens it through the platform.
  w->onLogLink = [](const std::string &link) { platform::openLink(link); };
  g_main = w;
  // Acts only on the frame's own destroy, and only while g_main is still this window. The
  // MainWindow, including its tray icon, is deleted here, not by wx.
  frame->Bind(wxEVT_DESTROY, [w, frame](wxWindowDestroyEvent &event) {
    if (event.GetEventObject() == frame && g_main == w) {
      beginClosing();
      noteTrayIcon(false);
      g_main = nullptr;
      delete w;
    }
    event.Skip();
  });
  frame->SetBackgroundColour(palette::kBar);
  frame->SetIcon(programIcon());
  registerWindow(kMainWindow, frame);
  registerMainWindowLayerRows();
  // The minimum is redone on each resize, as the window manager's frame may become known or
  // change.
  frame->Bind(wxEVT_SIZE, [frame](wxSizeEvent &event) {
    keepMinimumInside(*frame);
    dispatch(UiEvent{EventKind::Size, kMainWindow, kMainWindow, 0});
    event.Skip();
  });
  // A move dispatches nothing, but the normal-state position is kept from it as from every event.
  frame->Bind(wxEVT_MOVE, [w](wxMoveEvent &event) {
    trackMainWindowGeometry(*w);
    event.Skip();
  });

  buildMenuBar(*frame);
  buildRebar(*w);
  // Without saved servers no server buttons are made and the servers band is hidden.
  if (setup.savedServers) setup.savedServers->buildServerButtons();
  if (setup.savedServers) setup.savedServers->updateServersBand();
  else showServersBand(false);
  buildPopups();

  // The splitter comes before the panels, which are made as its children.
  w->splitter = new MainSplitter(frame, kSplitter);
  buildUpperPanel(*w);
  buildLowerPanel(*w);
  // Each panel's resize is reported with that panel's own number.
  for (wxWindow *panel : {w->upperPanel, w->lowerPanel}) {
    const int number = panel == w->upperPanel ? kUpperPanel : kLowerPanel;
    panel->Bind(wxEVT_SIZE, [number](wxSizeEvent &event) {
      dispatch(UiEvent{EventKind::Size, kMainWindow, number, 0});
      event.Skip();
    });
  }

  // With the database off, its menu items and every control of the database page are disabled; the
  // page and its tab stay.
  if (setup.settings.databaseEnable == 0) {
    enableMenuItem(kMenuImportDatabase, false);
    enableMenuItem(kMenuExportDatabase, false);
    for (wxWindow *control : std::initializer_list<wxWindow *>{w->databaseList, w->databaseSearchField,
                                                               w->databaseSearchText, w->exactMatch}) {
      control->Disable();
    }
  }

  // A nonzero splitterVertical splits horizontally (panels one above the other); zero puts them
  // side by side.
  if (setup.settings.splitterVertical != 0) {
    w->splitter->SplitHorizontally(w->upperPanel, w->lowerPanel);
  } else {
    w->splitter->SplitVertically(w->upperPanel, w->lowerPanel);
  }
  // The status bar is made before placeWindow, which takes its height off the client size.
  buildStatusBar(*w);
  // Made after the splitter so that it lies above everything at the top right.
  buildUpdateBar(*w);
  // `built` is set before the first placement and layout.
  w->built = true;
  placeWindow(*w);
  setConnectionControls(true);
  layoutMainWindow();
  // Maximised before it is first shown, so it appears maximised.
  if (setup.settings.windowState == config::kWindowStateMaximised) frame->Maximize();
  frame->Show();

  // The tray icon is made only when the platform offers one, and noteTrayIcon records that it
  // exists.
  if (wxTaskBarIcon::IsAvailable()) {
    w->trayIcon = std::make_unique<wxTaskBarIcon>();
    w->trayIcon->SetIcon(programIcon(), "Korvane");
    noteTrayIcon(true);
  }
  // The startup lines come last, once the window is built, placed and shown.
  writeStartupLines(*w, setup.scriptingAvailable, setup.runStartScript);
  return w;
}

// Writes the startup lines to the log and script views, and runs the start script when scripting
// is available.
void writeStartupLines(MainWindow &w, bool scriptingAvailable, const std::function<void()> &runStartScript) {
  const auto log = [](const std::string &line) { appendLogLine(line); };
  log("Korvane initialized.");
  log("Korvane (x86)");
  log("Version: 1.2.2.99");
  if (w.settings.networkModule == 0) log("Network module: prenolt.network");
  if (w.settings.networkModule == 1) log("Network module: standard");
  log("Korvane:Spy (Version 1.0) initialized.");
  // The start script runs only when scripting is available and a callable was given. Otherwise the
  // script view reports that scripting could not be initialized.
  if (scriptingAvailable) {
    appendScriptLine("Korvane:Script initialized.");
    if (runStartScript) runStartScript();
  } else {
    appendScriptLine("Korvane:Script could not be initialized.");
  }
  // The start script may have closed the window.
  if (mainWindow() != &w) return;
  log("");
  log("There is now a new Korvane issue tracker set up on GitHub:");
  log(std::string(web::kIssueTracker));
  log("");
  log("To support Korvane, please consider a donation or star it on GitHub:");
  log(std::string(web::kProjectPage));
}

} // namespace korvane::ui
