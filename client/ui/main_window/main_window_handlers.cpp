// The layer's rows of window 0: size, tab bars, the update notice and its bar; and the event
// loop's observers (geometry tracker, re-layout check).
#include "main_window/main_window.h"

#include "layer/dispatch.h"
#include "layer/ui_ids.h"
#include "layer/ui_jobs.h"
#include "tab_bar/tab_bar.h"

#include <gtk/gtk.h>

#include <vector>

namespace korvane::ui {
namespace {

// Set by setPageSwitchHook and called by onTabBar; while it is empty, a tab change only switches
// pages.
std::function<void(int tabBar, int index)> g_pageSwitchHook;

void onSize(const UiEvent &) { layoutMainWindow(); }

// Only the upper and lower tab bar rows route here, so any number other than kUpperTabBar means
// the lower bar; the hook sees the new selection before showPage makes its page visible.
void onTabBar(const UiEvent &event) {
  MainWindow *w = mainWindow();
  if (!w) return;
  TabBar *bar = event.number == kUpperTabBar ? w->upperTabs : w->lowerTabs;
  const int index = bar->selectedTab();
  if (g_pageSwitchHook) g_pageSwitchHook(event.number, index);
  showPage(event.number, index);
}

void onUpdateAvailable(const UiEvent &) { showUpdateBar(); }

// The bar is destroyed first, then the update menu command is handed to post as a job instead of
// being dispatched from inside this control event.
void onUpdateBarLink(const UiEvent &) {
  removeUpdateBar();
  post([] { dispatch(UiEvent{EventKind::Menu, kMainWindow, kMenuUpdate, 0}); });
}

void onUpdateBarClose(const UiEvent &) { removeUpdateBar(); }

// Each row matches an event kind, window and gadget number; kAnyNumber lets size and
// update-available events match whatever number they carry.
const DispatchRow kLayerRows[] = {
    {EventKind::Size, kMainWindow, kAnyNumber, onSize},
    {EventKind::Control, kMainWindow, kUpperTabBar, onTabBar},
    {EventKind::Control, kMainWindow, kLowerTabBar, onTabBar},
    {EventKind::UpdateAvailable, kMainWindow, kAnyNumber, onUpdateAvailable},
    {EventKind::Control, kMainWindow, kUpdateBarLink, onUpdateBarLink},
    {EventKind::Control, kMainWindow, kUpdateBarClose, onUpdateBarClose},
};

} // namespace

void registerMainWindowLayerRows() {
  registerDispatchRows(kLayerRows);
  // The rows are passed on at every call, but the two observers are added once per dispatch
  // generation: the static starts at -1, so the first call always adds them, and a repeat call
  // adds no duplicates.
  static int observersGeneration = -1;
  if (observersGeneration == dispatchGeneration()) return;
  observersGeneration = dispatchGeneration();
  addDispatchObserver(DispatchPhase::Before, [](const UiEvent &) {
    if (MainWindow *w = mainWindow()) trackMainWindowGeometry(*w);
  });
  addDispatchObserver(DispatchPhase::After, [](const UiEvent &) {
    if (MainWindow *w = mainWindow(); w && mainWindowNeedsLayout(*w)) layoutMainWindow();
  });
}

void setPageSwitchHook(std::function<void(int tabBar, int index)> hook) { g_pageSwitchHook = std::move(hook); }

// An unknown bar gives an empty page list, so nothing changes; an index out of range hides every
// page and shows none.
void showPage(int tabBar, int index) {
  MainWindow *w = mainWindow();
  if (!w) return;
  std::vector<wxWindow *> pages;
  if (tabBar == kUpperTabBar) {
    for (int i = 0; i < 4; ++i) pages.push_back(w->upperPage(i));
  } else if (tabBar == kLowerTabBar) {
    for (int i = 0; i < 5; ++i) pages.push_back(w->lowerView(i));
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i] && static_cast<int>(i) != index) pages[i]->Hide();
  }
  if (index >= 0 && static_cast<size_t>(index) < pages.size() && pages[index]) {
    pages[index]->Show();
    // GTK gives a page shown at an unchanged size no room until asked to place it again.
    gtk_widget_queue_resize(pages[index]->GetHandle());
  }
}

void showUpdateBar() {
  MainWindow *w = mainWindow();
  if (!w || !w->updateBar) return;
  layoutMainWindow();
  w->updateBar->Show();
  w->updateBar->Raise();
}

void removeUpdateBar() {
  MainWindow *w = mainWindow();
  if (!w || !w->updateBar) return;
  wxWindow *bar = w->updateBar;
  // The pointer is cleared before Destroy so showUpdateBar, layout and later removals find null
  // and skip the bar.
  w->updateBar = nullptr;
  bar->Destroy();
}

} // namespace korvane::ui
