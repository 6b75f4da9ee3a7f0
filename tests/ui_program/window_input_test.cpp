// Window 0 under the openbox window manager with real pointer and keys from xdotool and window
// moves from wmctrl: the click after a context menu reaches its target, a command-box history entry
// picked with the mouse runs on Return, and the window keeps where it was moved through maximising,
// quitting and restarts.
#include "program_test_support.h"

#include "config/settings.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"
#include "main_window/chat_view.h"
#include "main_window/log_view.h"
#include "main_window/main_window.h"
#include "main_window/report_list.h"
#include "rcon_server.h"
#include "tab_bar/tab_bar.h"

#include <wx/bmpcbox.h>
#include <wx/clipbrd.h>
#include <wx/stc/stc.h>

#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

extern char **environ;

namespace korvane::ui::testing {
namespace {

constexpr char kSettings[] = "[General]\r\nAdminName=Tester\r\nCheckForUpdates=0\r\n"
                             "[GUI]\r\nWindowX=40\r\nWindowY=30\r\nWindowWidth=900\r\nWindowHeight=600\r\n";

// Starts a program; its process id, or -1.
pid_t start(std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

std::string number(int value) { return std::to_string(value); }

// The screen point at `offset` inside a window.
wxPoint onScreen(const wxWindow *window, wxPoint offset) { return window->GetScreenPosition() + offset; }

wxPoint tabCentre(const TabBar &bar, int index) {
  const TabBarTab &tab = bar.model().tabs().at(index);
  return onScreen(&bar, wxPoint(tab.x + tab.width / 2, bar.GetSize().y / 2));
}

// Lets the window manager and GTK finish what the last input started.
void pause(int ms) { waitUntil([] { return false; }, ms); }

// Window 0 once it is shown, active and placed by the window manager.
wxFrame *shownMainWindow() {
  wxFrame *frame = mainWindow()->frame;
  EXPECT_TRUE(waitUntil([&] { return frame->IsShownOnScreen() && frame->IsActive(); }));
  pause(300);
  return frame;
}

TEST(WindowInput, ClickAfterAContextMenuReachesItsTarget) {
  // Each popup is closed by Escape or by choosing its first item; then one click on the "Bans" or
  // "Players" tab must select it.
  struct Case {
    const char *name;
    std::function<wxWindow *(MainWindow &)> prepare; // shows the view, selects something in it
    bool choose;
  };
  const auto logView = [](MainWindow &w) -> wxWindow * {
    w.lowerTabs->selectTab(0);
    showPage(kLowerTabBar, 0);
    w.logView->SetSelection(0, 7);
    return w.logView;
  };
  const auto chatView = [](MainWindow &w) -> wxWindow * {
    w.chatView->appendLine("(Global) Anna: hello there", {30, 30, 30}, {204, 204, 204});
    w.lowerTabs->selectTab(1);
    showPage(kLowerTabBar, 1);
    w.chatView->control()->SetSelection(0, 8);
    return w.chatView->control();
  };
  const auto playerList = [](MainWindow &w) -> wxWindow * {
    w.playerList->setRows({{{"Anna", "?", "?", "?", "31", "10.0.0.8:2304", "0123"}, std::nullopt, std::nullopt}});
    w.playerList->selectRow(0);
    return w.playerList->itemWindow();
  };
  const Case cases[] = {
      {"log view, Escape", logView, false},   {"log view, Copy to Clipboard", logView, true},
      {"chat view, Escape", chatView, false}, {"chat view, Copy to Clipboard", chatView, true},
      {"player list, Escape", playerList, false},
  };
  ProgramRig rig;
  rig.writeProgramFile("settings.ini", kSettings);
  EXPECT_EQ(rig.run([&] {
              MainWindow &w = *mainWindow();
              ASSERT_TRUE(waitUntil([&] { return w.frame->IsShownOnScreen() && w.frame->IsActive(); }));
              for (const Case &c : cases) {
                SCOPED_TRACE(c.name);
                wxWindow *view = c.prepare(w);
                pause(200);
                const int target = w.upperTabs->selectedTab() == 1 ? 0 : 1;
                const wxPoint right = onScreen(view, wxPoint(12, 8));
                const wxPoint tab = tabCentre(*w.upperTabs, target);
                // One xdotool run: the popup's loop holds this thread until the menu closes.
                ASSERT_TRUE(runTool({"xdotool", "mousemove", "--sync", number(right.x), number(right.y), "click", "3",
                                     "sleep", "0.6", "key", c.choose ? "Down" : "Escape", c.choose ? "Return" : "Escape", "sleep", "0.4",
                                     "mousemove", "--sync", number(tab.x), number(tab.y), "click", "1"}));
                EXPECT_TRUE(waitUntil([&] { return w.upperTabs->selectedTab() == target; }, 3000))
                    << "the click on tab " << target << " was lost";
                if (c.choose) {
                  wxTheClipboard->Open();
                  wxTextDataObject text;
                  wxTheClipboard->GetData(text);
                  wxTheClipboard->Close();
                  EXPECT_FALSE(text.GetText().empty());
                }
              }
              screenshot(*w.frame, "wm_after_context_menus");
            }),
            0);
}

// The open menu that holds the grab (a combo box's list), or null.
GtkWidget *openMenu() {
  GtkWidget *grab = gtk_grab_get_current();
  if (grab && GTK_IS_WINDOW(grab)) grab = gtk_bin_get_child(GTK_BIN(grab));
  return grab && GTK_IS_MENU(grab) ? grab : nullptr;
}

// The screen centre of the open menu's item with this label.
std::optional<wxPoint> menuItemCentre(GtkWidget *menu, const char *label) {
  std::optional<wxPoint> found;
  GList *items = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList *i = items; i; i = i->next) {
    GtkWidget *item = GTK_WIDGET(i->data);
    GtkWidget *child = gtk_bin_get_child(GTK_BIN(item));
    // A combo box's menu items show their text through a cell view.
    gchar *text = nullptr;
    if (GTK_IS_CELL_VIEW(child)) {
      GtkTreePath *path = gtk_cell_view_get_displayed_row(GTK_CELL_VIEW(child));
      GtkTreeModel *model = gtk_cell_view_get_model(GTK_CELL_VIEW(child));
      GtkTreeIter iter;
      if (path && model && gtk_tree_model_get_iter(model, &iter, path)) {
        for (int column = 0; column < gtk_tree_model_get_n_columns(model) && !text; ++column) {
          if (gtk_tree_model_get_column_type(model, column) == G_TYPE_STRING) gtk_tree_model_get(model, &iter, column, &text, -1);
        }
      }
      if (path) gtk_tree_path_free(path);
    }
    if (text && std::string(text) == label) {
      GtkAllocation a;
      gtk_widget_get_allocation(item, &a);
      int x = 0, y = 0;
      gdk_window_get_origin(gtk_widget_get_window(item), &x, &y);
      found = wxPoint(x + a.x + a.width / 2, y + a.y + a.height / 2);
    }
    g_free(text);
  }
  g_list_free(items);
  return found;
}

TEST(WindowInput, HistoryEntryPickedWithTheMouseRunsOnReturn) {
  rcon_server::RconServer server;
  ASSERT_TRUE(server.start());
  ProgramRig rig;
  rig.writeProgramFile("settings.ini", kSettings);
  rig.writeFavs("Test\r\n127.0.0.1\r\n" + std::to_string(server.port()) + "\r\nsecret\r\n");
  rig.args = {"/c", "Test"};
  EXPECT_EQ(rig.run([&] {
              MainWindow &w = *mainWindow();
              // The command box is usable once connected.
              ASSERT_TRUE(waitUntil([&] { return w.frame->IsShownOnScreen() && w.frame->IsActive() && w.commandBox->IsEnabled(); }));
              w.lowerTabs->selectTab(0);
              showPage(kLowerTabBar, 0);
              ASSERT_FALSE(w.logView->allText().empty());
              // "!clear" runs without a session: it empties the log view.
              const wxSize box = w.commandBox->GetSize();
              const wxPoint button = onScreen(w.commandBox, wxPoint(box.x - box.y / 2, box.y / 2));
              ASSERT_TRUE(runTool({"xdotool", "mousemove", "--sync", number(button.x), number(button.y), "click", "1"}));
              ASSERT_TRUE(waitUntil([] { return openMenu() != nullptr; }, 5000));
              pause(300);
              const std::optional<wxPoint> entry = menuItemCentre(openMenu(), "!clear");
              ASSERT_TRUE(entry.has_value());
              ASSERT_TRUE(runTool({"xdotool", "mousemove", "--sync", number(entry->x), number(entry->y), "click", "1"}));
              ASSERT_TRUE(waitUntil([] { return openMenu() == nullptr; }, 5000));
              EXPECT_EQ(w.commandBox->GetValue(), "!clear");
              pause(300);
              screenshot(*w.frame, "wm_command_box_picked");
              // The text field has the keys again, the caret at the end.
              ASSERT_TRUE(runTool({"xdotool", "type", "x"}));
              EXPECT_TRUE(waitUntil([&] { return w.commandBox->GetValue() == "!clearx"; }, 3000)) << w.commandBox->GetValue();
              ASSERT_TRUE(runTool({"xdotool", "key", "BackSpace", "Return"}));
              EXPECT_TRUE(waitUntil([&] { return w.logView->allText().empty(); }, 3000)) << "Return did not run the entry";
              EXPECT_EQ(w.commandBox->GetValue(), "");
              ASSERT_TRUE(runTool({"xdotool", "type", "!admins"}));
              EXPECT_TRUE(waitUntil([&] { return w.commandBox->GetValue() == "!admins"; }, 3000)) << w.commandBox->GetValue();
              ASSERT_TRUE(runTool({"xdotool", "key", "Return"}));
              EXPECT_TRUE(waitUntil([&] {
                const auto texts = server.commandTexts();
                return std::find(texts.begin(), texts.end(), "admins") != texts.end();
              }, 5000));
            }),
            0);
}

TEST(WindowPosition, MovedThenMaximisedWindowQuitsWithTheMovedPosition) {
  ProgramRig rig;
  rig.writeProgramFile("settings.ini", kSettings);
  EXPECT_EQ(rig.run([&] {
              wxFrame *frame = shownMainWindow();
              // The window manager moves the frame's outer corner.
              ASSERT_TRUE(runTool({"wmctrl", "-r", "Korvane", "-e", "0,300,250,-1,-1"}));
              EXPECT_TRUE(waitUntil([&] { return frame->GetPosition() == wxPoint(300, 250); }, 5000)) << frame->GetPosition().x << "," << frame->GetPosition().y;
              pause(300);
              ASSERT_TRUE(runTool({"wmctrl", "-r", "Korvane", "-b", "add,maximized_vert,maximized_horz"}));
              ASSERT_TRUE(waitUntil([&] { return frame->IsMaximized(); }, 5000));
              pause(300);
              closeMainWindow();
            }),
            0);
  const config::Settings saved = config::readSettings(rig.program.file("settings.ini"));
  EXPECT_EQ(saved.windowX, 300);
  EXPECT_EQ(saved.windowY, 250);
  EXPECT_EQ(saved.windowState, config::kWindowStateMaximised);
}

TEST(WindowPosition, SmallestWindowHasAnInsideOf700By500) {
  ProgramRig rig;
  rig.writeProgramFile("settings.ini", kSettings);
  EXPECT_EQ(rig.run([&] {
              wxFrame *frame = shownMainWindow();
              GdkWindow *inside = gtk_widget_get_window(frame->GetHandle());
              Display *display = gdk_x11_display_get_xdisplay(gdk_window_get_display(inside));
              XSizeHints hints{};
              long supplied = 0;
              ASSERT_TRUE(XGetWMNormalHints(display, gdk_x11_window_get_xid(inside), &hints, &supplied));
              ASSERT_TRUE(hints.flags & PMinSize);
              EXPECT_EQ(hints.min_width, 700);
              EXPECT_EQ(hints.min_height, 500);
              // The window manager keeps a window made smaller at that size.
              ASSERT_TRUE(runTool({"wmctrl", "-r", "Korvane", "-e", "0,-1,-1,300,200"}));
              pause(500);
              EXPECT_EQ(gdk_window_get_width(inside), 700);
              EXPECT_EQ(gdk_window_get_height(inside), 500);
              screenshot(*frame, "wm_smallest_window");
            }),
            0);
}

// What a command printed (the program runs in another process: nothing here needs the event loop).
std::string outputOf(const std::string &command) {
  std::string out;
  if (FILE *pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

// Whether the process ended within the time, reaped either way.
bool endsWithin(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

TEST(WindowPosition, FiveStartsAndQuitsKeepThePosition) {
  ProgramRig rig;
  std::filesystem::copy_file(std::string(KORVANE_BIN_DIR) + "/korvane", rig.program.file("korvane"));
  rig.writeProgramFile("settings.ini", "[General]\r\nAdminName=Tester\r\nCheckForUpdates=0\r\n"
                                       "[GUI]\r\nWindowX=288\r\nWindowY=167\r\nWindowWidth=900\r\nWindowHeight=600\r\n");
  ::setenv("APPDATA", rig.appData.path().c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::setenv("NO_AT_BRIDGE", "1", 1);
  std::string firstPlace;
  for (int cycle = 1; cycle <= 5; ++cycle) {
    SCOPED_TRACE("start " + std::to_string(cycle));
    const pid_t pid = start({rig.program.file("korvane")});
    ASSERT_GT(pid, 0);
    const std::string id = outputOf("xdotool search --sync --onlyvisible --name '^Korvane$' | head -n 1");
    ASSERT_FALSE(id.empty());
    // Framed and placed by the window manager; then where the screen shows its inside.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const std::string place = outputOf("xdotool getwindowgeometry " + id + " | grep Position");
    if (cycle == 1) firstPlace = place;
    EXPECT_EQ(place, firstPlace);
    EXPECT_EQ(std::system("wmctrl -c Korvane"), 0);
    ASSERT_TRUE(endsWithin(pid, std::chrono::seconds(20)));
    const config::Settings saved = config::readSettings(rig.program.file("settings.ini"));
    EXPECT_EQ(saved.windowX, 288);
    EXPECT_EQ(saved.windowY, 167);
  }
}

} // namespace
} // namespace korvane::ui::testing
