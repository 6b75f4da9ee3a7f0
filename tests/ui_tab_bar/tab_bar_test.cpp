// TabBar on screen: mouse events select tabs and send EVT_TAB_BAR_CHANGED; the bars as the main
// window uses them, and narrow ones with arrows, are saved as a screenshot and checked by pixel.
#include "tab_bar/tab_bar.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include "layer/images.h"
#include "widget_screenshot.h"

namespace korvane::ui {
namespace {

constexpr int kUpperBarId = 10087;
constexpr int kLowerBarId = 10094;

const wxColour kBarBackground(38, 37, 37);
const wxColour kPageBackground(30, 30, 30);

// Tab bar 87 of the main window: four tabs with images, faces (30, 30, 30), white text.
TabBar* makeUpperBar(wxWindow* parent, int width) {
  auto* bar = new TabBar(parent, kUpperBarId, wxDefaultPosition, wxSize(width, kTabBarHeight), 32);
  const std::pair<const char*, int> tabs[] = {{"Players", 5}, {"Bans", 6}, {"Missions", 7}, {"Database", 3}};
  for (const auto& [text, image] : tabs) {
    const int index = bar->addTab(text, programImage(image));
    bar->setTabColours(index, wxColour(30, 30, 30), *wxWHITE);
  }
  return bar;
}

// Tab bar 94: five tabs, the last without image; faces (43, 40, 40); the fifth selected into view.
TabBar* makeLowerBar(wxWindow* parent, int width, int selected = 4) {
  auto* bar = new TabBar(parent, kLowerBarId, wxDefaultPosition, wxSize(width, kTabBarHeight), 32);
  const std::pair<const char*, int> tabs[] = {
      {"Log", 8}, {"Chat", 9}, {"Admins", 10}, {"Script", 18}, {"PREMIUM Hosting", -1}};
  for (const auto& [text, image] : tabs) {
    const int index = bar->addTab(text, image >= 0 ? programImage(image) : wxNullBitmap);
    bar->setTabColours(index, wxColour(43, 40, 40), *wxWHITE);
  }
  bar->selectTab(selected);
  bar->scrollSelectedIntoView();
  return bar;
}

void send(wxWindow* window, wxEventType type, int x, int y, bool leftDown = false, int wheel = 0) {
  wxMouseEvent event(type);
  event.SetEventObject(window);
  event.SetPosition(wxPoint(x, y));
  event.m_leftDown = leftDown;
  event.m_wheelRotation = wheel;
  event.m_wheelDelta = 120;
  window->ProcessWindowEvent(event);
}

void click(TabBar* bar, int x, int y = 12) {
  send(bar, wxEVT_LEFT_DOWN, x, y, true);
  send(bar, wxEVT_LEFT_UP, x, y);
}

int tabCentre(const TabBar* bar, int index) {
  const TabBarTab& tab = bar->model().tabs()[index];
  return tab.x + tab.width / 2;
}

class TabBarTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_frame = new wxFrame(nullptr, wxID_ANY, "Tab bars", wxPoint(0, 0), wxSize(720, 300));
    m_frame->SetBackgroundColour(kBarBackground);
    m_frame->Bind(EVT_TAB_BAR_CHANGED, [this](wxCommandEvent& event) {
      m_events.emplace_back(event.GetId(), event.GetInt());
    });
  }
  // Shows the frame with the bar at its own width (a frame's lone child would fill it).
  void showAlone(TabBar* bar) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar);
    m_frame->SetSizer(sizer);
    m_frame->Layout();
    m_frame->Show();
    test::settle();
  }
  void TearDown() override {
    m_frame->Destroy();
    test::settle();
  }

  wxFrame* m_frame = nullptr;
  std::vector<std::pair<int, int>> m_events;
};

TEST_F(TabBarTest, ClicksSelectTabsAndReportTheNewIndex) {
  TabBar* bar = makeUpperBar(m_frame, 700);
  showAlone(bar);
  test::settle();
  ASSERT_EQ(bar->tabCount(), 4);
  ASSERT_EQ(bar->selectedTab(), -1);

  struct Step {
    std::string name;
    std::function<void()> act;
    int selected;
    std::vector<std::pair<int, int>> events;
  };
  const Step steps[] = {
      {"click a tab", [&] { click(bar, tabCentre(bar, 2)); }, 2, {{kUpperBarId, 2}}},
      {"click it again", [&] { click(bar, tabCentre(bar, 2)); }, 2, {}},
      {"middle click another", [&] { send(bar, wxEVT_MIDDLE_UP, tabCentre(bar, 1), 12); }, 2, {}},
      {"click right of the tabs", [&] { click(bar, 650); }, 2, {}},
      {"click the first", [&] { click(bar, tabCentre(bar, 0)); }, 0, {{kUpperBarId, 0}}},
      {"select from the program", [&] { bar->selectTab(3); }, 3, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    m_events.clear();
    step.act();
    EXPECT_EQ(bar->selectedTab(), step.selected);
    EXPECT_EQ(m_events, step.events);
  }

  // The tooltip names the tab under the mouse.
  send(bar, wxEVT_MOTION, tabCentre(bar, 1), 12);
  EXPECT_EQ(bar->GetToolTipText(), "Bans");
  send(bar, wxEVT_MOTION, 650, 12);
  EXPECT_EQ(bar->GetToolTipText(), "");
}

TEST_F(TabBarTest, ArrowsAndWheelScrollANarrowBar) {
  TabBar* bar = makeLowerBar(m_frame, 250, 0);
  showAlone(bar);
  test::settle();
  ASSERT_TRUE(bar->model().rightArrow().shown);
  ASSERT_EQ(bar->model().scroll(), 0);

  const int arrowY = bar->model().arrowCentreY(bar->GetClientSize().y);
  click(bar, 245, arrowY);
  EXPECT_EQ(bar->model().scroll(), 1);
  EXPECT_TRUE(bar->model().leftArrow().shown);
  EXPECT_TRUE(m_events.empty());

  send(bar, wxEVT_MOUSEWHEEL, 100, 12, false, -120);
  EXPECT_EQ(bar->model().scroll(), 0);
  for (int i = 0; i < 8; ++i) send(bar, wxEVT_MOUSEWHEEL, 100, 12, false, 120);
  EXPECT_LE(bar->model().scroll(), bar->tabCount() - 1);
  EXPECT_GT(bar->model().scroll(), 1);
  EXPECT_EQ(bar->selectedTab(), 0);

  // A resize re-lays out: wide enough, everything shows from the first tab.
  bar->SetSize(wxSize(700, kTabBarHeight));
  test::settle();
  EXPECT_EQ(bar->model().scroll(), 0);
  EXPECT_FALSE(bar->model().leftArrow().shown);
}

wxColour pixel(const wxImage& image, wxPoint p) {
  return wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y));
}

TEST_F(TabBarTest, ScreenshotOfTheMainWindowsBarsAndNarrowOnes) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  std::vector<TabBar*> bars;
  // Each bar over a strip of page colour, as above its page in the main window.
  auto addRow = [&](TabBar* bar) {
    auto* page = new wxPanel(m_frame, wxID_ANY, wxDefaultPosition, wxSize(-1, 14));
    page->SetBackgroundColour(kPageBackground);
    sizer->Add(bar, 0, wxLEFT, 0);
    sizer->Add(page, 0, wxEXPAND | wxBOTTOM, 12);
    bars.push_back(bar);
  };
  addRow(makeUpperBar(m_frame, 690));      // W(10) - 30, room for the busy animation
  addRow(makeLowerBar(m_frame, 720));      // the fifth tab selected, all fit
  addRow(makeLowerBar(m_frame, 200));      // fifth selected into view: left arrow
  addRow(makeLowerBar(m_frame, 200, 2));   // middle selected: both arrows
  addRow(makeUpperBar(m_frame, 200));      // nothing selected: right arrow
  m_frame->SetSizer(sizer);
  m_frame->Layout();
  m_frame->Show();
  test::settle();
  // The right arrow of the fourth bar under the mouse.
  send(bars[3], wxEVT_MOTION, 195, bars[3]->model().arrowCentreY(kTabBarHeight));
  ASSERT_TRUE(bars[3]->model().rightArrow().hot);

  const wxImage shot = test::screenshot(m_frame);
  ASSERT_TRUE(shot.IsOk());
  test::saveScreenshot(shot, "tab_bars.png");
  // Three times the size, pixels kept sharp, for a closer look.
  test::saveScreenshot(shot.Scale(shot.GetWidth() * 3, shot.GetHeight() * 3, wxIMAGE_QUALITY_NEAREST), "tab_bars_x3.png");

  auto at = [&](const TabBar* bar, int x, int y) { return pixel(shot, bar->GetPosition() + wxPoint(x, y)); };
  for (std::size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE(i);
    const TabBar* bar = bars[i];
    EXPECT_GT(test::distinctColours(shot, wxRect(bar->GetPosition(), bar->GetSize())), 8);
    for (const int index : bar->model().drawOrder()) {
      const TabBarTab& tab = bar->model().tabs()[index];
      if (tab.x < 50 || tab.x + tab.width > bar->GetSize().x - 50) continue;  // under a fade
      const wxColour face = index == bar->selectedTab() ? kPageBackground : wxColour(45, 45, 45);
      EXPECT_EQ(at(bar, tab.x + 2, 1), face) << "tab " << index;
    }
  }
  // The wide lower bar: its selected tab joins the page; the free area is bar background.
  EXPECT_EQ(at(bars[1], 715, 12), kBarBackground);
  EXPECT_EQ(at(bars[1], bars[1]->model().tabs()[4].x + 2, kTabBarHeight - 1), kPageBackground);
  // Arrows are drawn where they are shown.
  EXPECT_GT(test::distinctColours(shot, wxRect(bars[2]->GetPosition() + wxPoint(0, 8), wxSize(10, 12))), 1);
  EXPECT_GT(test::distinctColours(shot, wxRect(bars[4]->GetPosition() + wxPoint(190, 8), wxSize(10, 12))), 1);
}

} // namespace
} // namespace korvane::ui
