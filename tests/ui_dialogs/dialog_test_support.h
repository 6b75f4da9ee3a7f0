// Helpers of the dialog tests: a stand-in window 0 with a player list, a real Session logged into the
// loopback test server, a temporary data folder with fixture files, recorded hooks, gadget drivers
// by number, and screenshots.
#pragma once

#include "config/saved_servers.h"
#include "config/settings.h"
#include "dialogs/dialogs.h"
#include "layer/dispatch.h"
#include "layer/ui_hooks.h"
#include "lists/pending_actions.h"
#include "lists/server_lists.h"
#include "rcon_server.h"
#include "session/clock.h"
#include "session/session.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxListCtrl;
class wxTopLevelWindow;
class wxWindow;

namespace korvane::ui::dialogs::testing {

// Runs pending events, idle handlers and posted jobs a few rounds.
void settle();
void destroyAllWindows();
// Saves a window's inside as <build>/screenshots/<name>.png and checks the picture: the window's
// size and more than one colour.
void screenshot(wxTopLevelWindow &window, const std::string &name);

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);

// The player list the tests start with: Anna is player 1, Peter player 2 (the selected row).
inline constexpr char kAnnaGuid[] = "0123456789abcdef0123456789abcdef";
inline constexpr char kPeterGuid[] = "fedcba9876543210fedcba9876543210";
// A "players" reply with these players (name, number, GUID).
struct FixturePlayer {
  std::string name;
  int number;
  std::string guid;
};
std::string playersReply(const std::vector<FixturePlayer> &players);

// The session's window: log lines recorded, boxes through the layer's hook, windows closed and
// enabled through the layer, as the program's object does.
class TestSessionWindow : public session::SessionWindow {
public:
  void addLogLine(std::string_view line) override { logLines.emplace_back(line); }
  void clearChat() override {}
  void appendChatLine(std::string_view, session::Rgb, session::Rgb) override {}
  void setTitle(std::string_view) override {}
  void setStatusField(int, std::string_view) override {}
  void showMessageBox(std::string_view text, std::string_view title) override;
  void setConnectionControls(bool) override {}
  void enableMainWindow(bool enable) override;
  void closeWindow(int windowNumber) override;
  void runConnectScript() override {}
  std::vector<std::string> logLines;
};

// The lists layer's window: the dialog steps act on the layer; everything else is recorded.
class TestListsWindow : public lists::ListsWindow {
public:
  void showBusy(bool) override {}
  void fillPlayerView(lists::PlayerViewUpdate) override { ++playerViews; }
  void fillBanView(lists::BanViewUpdate) override {}
  void fillMissionView(std::vector<std::string>) override {}
  void fillAdminView(std::vector<lists::ListRow>) override {}
  void removeBanRow(std::string) override {}
  void addDatabaseRow(std::vector<std::string>) override {}
  void clearListViews() override {}
  std::optional<std::string> askText(std::string, std::string) override { return std::nullopt; }
  void removeSelectedPlayerRow() override;
  void closeBanPlayerWindow() override;
  void disableBanButton() override;
  void closeKickPlayerWindow() override;
  void disableKickButton() override;
  int playerViews = 0;
};

// The saved servers' view: no toolbar; the Server Manager methods act on window 4.
class TestServersView : public config::SavedServersView {
public:
  int32_t insertServerButton(const std::string &) override { return m_next--; }
  void changeServerButton(int32_t, const std::string &) override {}
  void removeServerButton(size_t) override {}
  void showServersBand(bool) override {}
  void fillServerManagerList(const std::vector<std::string> &descriptions) override;
  void selectServerManagerItem(size_t index) override;
  void setServerManagerItemText(size_t index, const std::string &text) override;
  void postServerManagerSelection() override;

private:
  int32_t m_next = 65535;
};

class DialogTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // The data folder's files; favs.dat holds these servers.
  void writeFixtures(const std::vector<config::SavedServer> &servers);
  // Loads the fixture files and hands the services to the dialogs (SetUp does it once).
  void init();
  // Logs the session in and pumps until the first replies were handled.
  void connect();
  // Pumps the session as the network thread does until the condition holds.
  bool pumpUntil(const std::function<bool()> &done);
  // The commands the server received after the login's four.
  std::vector<std::string> commandsAfterLogin() const;

  // Opens a window as its menu command does.
  void openByMenu(int menuNumber);

  // Gadget drivers: real wx events sent to the gadget, so Bind, dispatch and handler all run.
  wxWindow *gadgetOf(int window, int number);
  void click(int window, int number);
  void setText(int window, int number, const std::string &text);
  std::string textOf(int window, int number);
  void chooseItem(int window, int number, int index); // combo box or choice
  void chooseOption(int window, int number);          // radio button
  void setCheck(int window, int number, bool checked);
  void selectRow(int window, int number, long row); // list control; -1 clears the selection
  void activateRow(int window, int number, long row);
  bool enabled(int window, int number);
  void closeBox(int window);
  wxTopLevelWindow *win(int number);

  std::vector<std::string> boxTexts() const;

  std::string m_dir;
  std::string m_settingsPath, m_spyPath, m_advPath, m_favsPath;
  wxFrame *m_main = nullptr;
  wxListCtrl *m_players = nullptr;

  rcon_server::RconServer m_server;
  session::ManualClock m_clock;
  TestSessionWindow m_sessionWindow;
  TestListsWindow m_listsWindow;
  lists::ServerLists m_lists{m_listsWindow, lists::ListsSettings{}};
  session::Session m_session{sessionSettings(), m_clock, m_sessionWindow};
  lists::ActionQueue m_queue{m_session, m_lists};
  TestServersView m_view;
  std::unique_ptr<config::SavedServers> m_servers;
  std::mutex m_serversGuard;

  std::vector<MessageBoxRequest> m_boxes;
  std::vector<PathRequest> m_pathRequests;
  std::vector<FileRequest> m_fileRequests;
  std::vector<PopupRequest> m_popups;
  std::vector<std::string> m_pathAnswers, m_fileAnswers;
  int m_popupAnswer = -1;

private:
  static session::SessionSettings sessionSettings();
};

} // namespace korvane::ui::dialogs::testing
