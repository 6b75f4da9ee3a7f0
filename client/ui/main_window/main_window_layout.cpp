// The layout of window 0 on wx: current sizes in, computeMainLayout, sizes out; and the window's
// layout for the settings file.
#include "main_window/main_layout.h"
#include "main_window/main_window.h"

#include "layer/ui_ids.h"
#include "main_window/log_view.h"
#include "main_window/main_splitter.h"
#include "main_window/report_list.h"
#include "tab_bar/tab_bar.h"

#include <wx/animate.h>
#include <wx/bmpcbox.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/scrolwin.h>
#include <wx/statusbr.h>

#include <gtk/gtk.h>

namespace korvane::ui {
namespace {

// Extra width of the player list's last column.
constexpr int kLastColumnExtra = 20;
// A GTK list or text view needs this much height for its scroll bar.
constexpr int kMinViewHeight = 50;

LayoutRect rectOf(const wxWindow *w) {
  const wxRect r = w->GetRect();
  return {r.x, r.y, r.width, r.height};
}

LayoutSize sizeOf(const wxWindow *w) {
  const wxSize s = w->GetSize();
  return {s.x, s.y};
}

void placeAt(wxWindow *w, const LayoutRect &r) {
  if (w) w->SetSize(r.x, r.y, std::max(0, r.width), std::max(0, r.height));
}

int rebarHeight(const MainWindow &w) { return w.rebar->GetBestSize().y; }

// Heights GTK will not give its entries, combo boxes and buttons less of.
MainMetrics platformMetrics(const MainWindow &w) {
  MainMetrics m;
  m.minFieldHeight = std::max({w.banSearchText->GetBestSize().y, w.banSearchField->GetBestSize().y,
                               w.exactMatch->GetBestSize().y});
  m.minButtonHeight = w.findNext->GetBestSize().y;
  m.minCommandBoxHeight = w.commandBox->GetBestSize().y;
  m.minViewHeight = kMinViewHeight;
  m.exactMatchWidth = w.exactMatch->GetBestSize().x;
  m.autoscrollWidth = w.autoscroll->GetBestSize().x;
  return m;
}

void layoutPlayerColumns(MainWindow &w) {
  ReportList &list = *w.playerList;
  const int count = w.settings.showPlayerId != 0 ? 8 : 7;
  if (list.GetColumnCount() != count) return;
  // The item window's frame and horizontal scroll bar, taken from its width.
  const wxWindow *items = list.itemWindow();
  const int frame = items ? items->GetSize().y - items->GetClientSize().y : list.GetSize().y - list.GetClientSize().y;
  const std::vector<int> widths = playerColumnWidths(list.GetSize().x - frame, count, list.FromDIP(kLastColumnExtra));
  for (int c = 0; c < count; ++c) list.SetColumnWidth(c, widths[c]);
}

} // namespace

void layoutMainWindow() {
  MainWindow *mw = mainWindow();
  if (!mw || !mw->built) return;
  MainWindow &w = *mw;
  const wxSize client = w.frame->GetClientSize();
  const int statusHeight = w.statusBar ? w.statusBar->GetSize().y : 0;
  const int rebarH = rebarHeight(w);
  w.rebar->SetSize(0, 0, client.x, rebarH);
  w.rebar->Layout();

  MainSizes s;
  s.inner = {client.x, client.y + statusHeight};
  s.rebarHeight = rebarH;
  s.statusBarHeight = statusHeight;
  // The splitter first: it sizes the panels, whose sizes the rest is computed from. Both panels
  // keep the room their controls need (wx's limits apply to the Splitter setting as well).
  const MainMetrics metrics = platformMetrics(w);
  const MainLayout first = computeMainLayout(s, metrics);
  w.splitter->SetMinimumPaneSize(minimumPanelSize(metrics, w.splitter->GetSplitMode() == wxSPLIT_HORIZONTAL));
  placeAt(w.splitter, first.splitter);
  if (!w.splitterPlaced && w.frame->IsShown() && first.splitter.width > 0 && first.splitter.height > 0) {
    w.splitter->setPositionExactly(w.settings.splitter);
    w.splitterPlaced = true;
  } else {
    w.splitter->setPositionExactly(w.splitter->GetSashPosition());
  }

  s.upperPanel = sizeOf(w.upperPanel);
  s.lowerPanel = sizeOf(w.lowerPanel);
  if (w.updateBar) s.updateBarWidth = w.updateBar->GetSize().x;
  s.upperTabBar = rectOf(w.upperTabs);
  s.lowerTabBar = rectOf(w.lowerTabs);
  s.busyAnimation = rectOf(w.busy);
  s.loadButton = rectOf(w.loadButton);
  const MainLayout l = computeMainLayout(s, metrics);

  if (w.updateBar && l.updateBarX) w.updateBar->Move(*l.updateBarX, 0);
  for (wxWindow *page : w.pages) placeAt(page, l.page);
  placeAt(w.playerList, l.playerList);
  placeAt(w.banList, l.banList);
  placeAt(w.banSearchField, l.banSearchField);
  placeAt(w.banSearchText, l.banSearchText);
  placeAt(w.findNext, l.findNext);
  placeAt(w.loadButton, l.loadButton);
  placeAt(w.missionList, l.missionList);
  placeAt(w.databaseList, l.databaseList);
  placeAt(w.databaseSearchField, l.databaseSearchField);
  placeAt(w.databaseSearchText, l.databaseSearchText);
  placeAt(w.exactMatch, l.exactMatch);
  placeAt(w.upperTabs, l.upperTabBar);
  placeAt(w.busy, l.busyAnimation);
  for (int tab = 0; tab < 5; ++tab) placeAt(w.lowerView(tab), l.lowerView);
  placeAt(w.commandBox, l.commandBox);
  placeAt(w.lowerTabs, l.lowerTabBar);
  for (TabBar *bar : {w.upperTabs, w.lowerTabs}) {
    bar->resetClickState();
    bar->relayout();
  }
  if (w.autoscroll && w.statusBar) {
    const int height = std::min(w.autoscroll->GetBestSize().y, std::max(0, statusHeight - 2));
    w.autoscroll->SetSize(l.autoscrollX, std::max(0, (statusHeight - height) / 2), l.autoscrollWidth, height);
  }
  layoutPlayerColumns(w);

  w.lastRebarHeight = rebarH;
  w.lastUpperPanelSize = s.upperPanel.width + s.upperPanel.height;
}

namespace {

// Where the window manager's frame has its outer corner, asked of the X server: the place a start
// at this position gives back. (What GTK remembers can still be the inside's corner while the
// frame is not known, which moved the window down by its title bar at each start.)
wxPoint outerCorner(wxTopLevelWindow &frame) {
  GdkWindow *window = gtk_widget_get_window(frame.GetHandle());
  if (!window) return frame.GetPosition();
  GdkRectangle outer{};
  gdk_window_get_frame_extents(window, &outer);
  return {outer.x, outer.y};
}

} // namespace

void trackMainWindowGeometry(MainWindow &w) {
  if (!w.built) return;
  const wxPoint pos = outerCorner(*w.frame);
  const wxSize client = w.frame->GetClientSize();
  const int statusHeight = w.statusBar ? w.statusBar->GetSize().y : 0;
  w.geometry = trackNormalGeometry(w.geometry, w.frame->IsIconized(), w.frame->IsMaximized(),
                                   WindowGeometry{pos.x, pos.y, w.frame->ToDIP(client.x), w.frame->ToDIP(client.y + statusHeight)});
}

bool mainWindowNeedsLayout(const MainWindow &w) {
  if (!w.built) return false;
  return rebarHeight(w) != w.lastRebarHeight ||
         w.upperPanel->GetSize().x + w.upperPanel->GetSize().y != w.lastUpperPanelSize;
}

config::GuiLayout guiLayout() {
  config::GuiLayout g;
  MainWindow *mw = mainWindow();
  if (!mw) return g;
  MainWindow &w = *mw;
  trackMainWindowGeometry(w);
  g.windowState = w.frame->IsMaximized()   ? config::kWindowStateMaximised
                  : w.frame->IsIconized() ? config::kWindowStateMinimised
                                          : config::kWindowStateNormal;
  g.windowX = w.geometry.x;
  g.windowY = w.geometry.y;
  g.windowWidth = w.geometry.width;
  g.windowHeight = w.geometry.height;
  g.splitter = w.splitterPlaced ? w.splitter->GetSashPosition() : w.settings.splitter;
  const std::vector<int> players = w.playerList->columnWidths();
  for (size_t c = 0; c < g.playerListColumn.size(); ++c) {
    const bool shown = c < players.size() && (c < 7 || w.settings.showPlayerId != 0);
    g.playerListColumn[c] = shown ? players[c] : w.settings.playerListColumn[c];
  }
  const std::vector<int> bans = w.banList->columnWidths();
  for (size_t c = 0; c < g.banListColumn.size(); ++c) g.banListColumn[c] = bans.at(c);
  g.missionListColumn = w.missionList->columnWidths().at(0);
  const std::vector<int> records = w.databaseList->columnWidths();
  for (size_t c = 0; c < g.dataBaseListColumn.size(); ++c) g.dataBaseListColumn[c] = records.at(c);
  g.autoscroll = w.autoscroll->GetValue() ? 1 : 0;
  return g;
}

} // namespace korvane::ui
