// Helpers of the dialog tests.
#include "dialog_test_support.h"

#include "config/class_config_files.h"
#include "config/file_io.h"
#include "dialogs/server_manager_dialog.h"
#include "fixtures.h"
#include "layer/screenshot.h"
#include "layer/ui_ids.h"
#include "layer/ui_jobs.h"
#include "layer/window_registry.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <stdlib.h>

namespace korvane::ui::dialogs::testing {
namespace {

// Upper bound for pumpUntil: each step pumps once and sleeps one simulated millisecond, so a wait
// gives up after 20000 simulated ms, which with kRealYieldUs is 20000 × 200 µs = 4 s of real
// yielding plus the pumping itself.
constexpr int kMaxPumpSteps = 20000;
// Each simulated millisecond of a wait yields this long in real time, so the server can answer.
constexpr std::int64_t kRealYieldUs = 200;

// Written to settings.ini by writeFixtures and read back by config::readSettings in init; the
// reader gets CRLF line ends and ';' comment lines, one of them between keys of [GUI].
const char kSettingsIni[] = "; Korvane settings\r\n"
                            "[General]\r\n"
                            "AutoRefreshEnable = 1\r\n"
                            "AutoRefreshTime = 30\r\n"
                            "ReConnect = 1\r\n"
                            "ReConnectDelay = 5\r\n"
                            "NetworkModule = 1\r\n"
                            "AdminName = Boss\r\n"
                            "DebugMode = 0\r\n"
                            "CheckForUpdates = 1\r\n"
                            "[Database]\r\n"
                            "Enable = 0\r\n"
                            "[GUI]\r\n"
                            "; layout of the main window\r\n"
                            "EnableGrid = 1\r\n"
                            "ShowPlayerID = 0\r\n"
                            "SplitterVertical = 1\r\n"
                            "WindowWidth = 1024\r\n";

// Nested class blocks written to advsettings.ini; init reads them with
// config::readBanReasonPresets into the dialogs' ban reasons, two presets in this order.
const char kAdvSettings[] = "class kvRConSettings{\r\n"
                            "  class BanReasons{\r\n"
                            "    class reason0{\r\n"
                            "      Display = \"Cheating\"\r\n"
                            "    }\r\n"
                            "    class reason1{\r\n"
                            "      Display = \"Team killing\"\r\n"
                            "    }\r\n"
                            "  }\r\n"
                            "}\r\n";

// Written to kvspysettings.ini and read by config::readSpySettings: a Log block with file, date
// and time masks, and two triggers of different Type, each leaving some of Call, Sound and Script
// empty.
const char kSpySettings[] = "class kvSpySettings{\r\n"
                            "  class Log{\r\n"
                            "    Enable = \"1\"\r\n"
                            "    LogPath = \"/tmp/korvane-logs/\"\r\n"
                            "    FileMask = \"<ServerDescription>_<Type>_<Date>.log\"\r\n"
                            "    DateMask = \"%yyyy-%mm-%dd\"\r\n"
                            "    TimeMask = \"[%hh:%ii:%ss] \"\r\n"
                            "  }\r\n"
                            "  class Triggers{\r\n"
                            "    class trigger0{\r\n"
                            "      Type = \"Chat\"\r\n"
                            "      Pattern = \"admin|help\"\r\n"
                            "      Call = \"http://example.invalid/?c=<Base64Content>\"\r\n"
                            "      Sound = \"/sounds/ding.wav\"\r\n"
                            "      Script = \"\"\r\n"
                            "    }\r\n"
                            "    class trigger1{\r\n"
                            "      Type = \"Log\"\r\n"
                            "      Pattern = \"connected\"\r\n"
                            "      Call = \"\"\r\n"
                            "      Sound = \"\"\r\n"
                            "      Script = \"/scripts/welcome.bs\"\r\n"
                            "    }\r\n"
                            "  }\r\n"
                            "}\r\n";

// Sets the event's source to the gadget, then runs it through the gadget's own handler chain at
// once, so handlers see the object and id a real action would give; nothing is queued.
void send(wxWindow *target, wxEvent &event) {
  event.SetEventObject(target);
  target->ProcessWindowEvent(event);
}

} // namespace

void settle() { settleEvents(); }

// Destroy on a top-level window only schedules deletion, which settle's idle processing carries
// out; the list is copied first because destroying changes wxTopLevelWindows, windows already on
// their way out are skipped, and repeating the round three times catches windows still alive after
// one.
void destroyAllWindows() {
  for (int round = 0; round < 3; ++round) {
    std::vector<wxWindow *> windows(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow *w : windows) {
      if (!w->IsBeingDeleted()) w->Destroy();
    }
    settle();
  }
}

void screenshot(wxTopLevelWindow &window, const std::string &name) {
  // Reading the picture back needs the PNG reader, which nothing else may have registered yet.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  // create_directories does nothing when the folder already exists, so every screenshot goes into
  // the one folder.
  const std::filesystem::path folder(KORVANE_SCREENSHOT_DIR);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / (name + ".png")).string();
  // ASSERT in a void helper returns from screenshot only; the test itself goes on with the failure
  // recorded.
  ASSERT_TRUE(saveWindowPng(window, path)) << path;
  wxImage image;
  ASSERT_TRUE(image.LoadFile(path, wxBITMAP_TYPE_PNG)) << path;
  EXPECT_EQ(image.GetWidth(), window.GetClientSize().x) << path;
  EXPECT_EQ(image.GetHeight(), window.GetClientSize().y) << path;
  // Samples every 97th pixel and stops at the second distinct colour; each pixel's three bytes R,
  // G, B are packed into one 24-bit value, so a picture of a single colour keeps one entry and
  // fails. For 300 × 200 pixels that is at most 619 samples.
  std::set<unsigned> colours;
  const unsigned char *data = image.GetData();
  for (int i = 0; i < image.GetWidth() * image.GetHeight() && colours.size() < 2; i += 97) {
    colours.insert((data[3 * i] << 16) | (data[3 * i + 1] << 8) | data[3 * i + 2]);
  }
  EXPECT_GT(colours.size(), 1u) << path << " shows one colour only";
}

// Binary mode keeps CRLF as written; a file that cannot be opened reads as an empty string.
std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates, so the file holds exactly `bytes`; a failed write fails the test through the
// assertion but only returns from this helper.
void writeFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// Each player becomes a row of number, an address whose last part is the player number and port
// 2304, ping 25, GUID marked (OK) and name; two players give two rows and a closing "(2 players in
// total)" with no newline after it.
std::string playersReply(const std::vector<FixturePlayer> &players) {
  // The three header lines the parser drops (115 characters).
  std::string reply = rcon_server::playersFixture().substr(0, 115);
  for (const FixturePlayer &p : players) {
    reply += std::to_string(p.number) + "   10.0.0." + std::to_string(p.number) + ":2304   25   " + p.guid + "(OK) " +
             p.name + "\n";
  }
  return reply + "(" + std::to_string(players.size()) + " players in total)";
}

// --- The layer's windows as the program's objects drive them ---

void TestSessionWindow::showMessageBox(std::string_view text, std::string_view title) {
  // Goes through the layer's messageBox with window 0 as owner, no icon and a single Ok button; in
  // these tests the hook set in SetUp records the request in m_boxes.
  messageBox(
      MessageBoxRequest{std::string(text), std::string(title), MessageIcon::None, MessageButtons::Ok, kMainWindow});
}
void TestSessionWindow::enableMainWindow(bool enable) { enableWindow(kMainWindow, enable); }
// Qualified as ui::closeWindow, since an unqualified call here would find this member and call
// itself.
void TestSessionWindow::closeWindow(int windowNumber) { ui::closeWindow(windowNumber); }

void TestListsWindow::removeSelectedPlayerRow() {
  // Window 0's player list; the first selected row is found by searching from -1, and with no list
  // or no selection nothing is deleted.
  auto *list = gadgetAs<wxListCtrl>(kMainWindow, kPlayerList);
  const long row = list ? list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
  if (row >= 0) list->DeleteItem(row);
}
void TestListsWindow::closeBanPlayerWindow() {
  // Window 0 is enabled again before the ban window closes; closeKickPlayerWindow below keeps the
  // same order for the kick window.
  enableWindow(kMainWindow, true);
  closeWindow(kBanPlayerWindow);
}
void TestListsWindow::disableBanButton() {
  // A window or button that is not open is ignored.
  if (wxWindow *b = gadget(kBanPlayerWindow, kBanPlayerButton)) b->Disable();
}
void TestListsWindow::closeKickPlayerWindow() {
  enableWindow(kMainWindow, true);
  closeWindow(kKickPlayerWindow);
}
void TestListsWindow::disableKickButton() {
  if (wxWindow *b = gadget(kKickPlayerWindow, kKickButton)) b->Disable();
}

void TestServersView::fillServerManagerList(const std::vector<std::string> &descriptions) {
  dialogs::fillServerManagerList(descriptions);
}
void TestServersView::selectServerManagerItem(size_t index) { dialogs::selectServerManagerItem(index); }
void TestServersView::setServerManagerItemText(size_t index, const std::string &text) {
  dialogs::setServerManagerItemText(index, text);
}
void TestServersView::postServerManagerSelection() {
  // The click is posted as a job, so the Server Manager's list handler runs later, when settle
  // runs the jobs, not inside this call; the job dispatches a left click on window 4's list.
  post(kServerManagerWindow, [] {
    dispatch(UiEvent{EventKind::Control, kServerManagerWindow, kServerManagerList, kLeftClick});
  });
}

// --- The fixture ---

session::SessionSettings DialogTest::sessionSettings() {
  session::SessionSettings s;
  // No pause between sent commands, so the login's commands reach the test server back to back.
  s.sendPauseMs = 0;
  return s;
}

void DialogTest::SetUp() {
  // Leftovers of an earlier test are cleared before the hooks are set, in the same order TearDown
  // uses.
  destroyAllWindows();
  clearDispatchRows();
  resetRegistry();
  resetUiJobs();
  resetUiHooks();
  UiHooks &hooks = uiHooks();
  // Every box is recorded and answered as if Ok were pressed.
  hooks.messageBox = [this](const MessageBoxRequest &r) {
    m_boxes.push_back(r);
    return MessageAnswer::Ok;
  };
  hooks.pathRequester = [this](const PathRequest &r) {
    m_pathRequests.push_back(r);
    // Path answers are used first in, first out; when m_pathAnswers is empty the requester answers
    // with an empty string.
    if (m_pathAnswers.empty()) return std::string();
    std::string answer = m_pathAnswers.front();
    m_pathAnswers.erase(m_pathAnswers.begin());
    return answer;
  };
  hooks.fileRequester = [this](const FileRequest &r) {
    m_fileRequests.push_back(r);
    // Same queue rule for file requests, with m_fileAnswers.
    if (m_fileAnswers.empty()) return std::string();
    std::string answer = m_fileAnswers.front();
    m_fileAnswers.erase(m_fileAnswers.begin());
    return answer;
  };
  hooks.popupMenu = [this](const PopupRequest &r) {
    // Returns m_popupAnswer for every popup, -1 unless a test sets it.
    m_popups.push_back(r);
    return m_popupAnswer;
  };

  std::string pattern = (std::filesystem::temp_directory_path() / "korvane-dialogs-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer and creates the folder with owner-only access, so each
  // test gets a folder of its own.
  m_dir = ::mkdtemp(pattern.data());
  m_settingsPath = m_dir + "/settings.ini";
  m_spyPath = m_dir + "/kvspysettings.ini";
  m_advPath = m_dir + "/advsettings.ini";
  m_favsPath = m_dir + "/favs.dat";

  ASSERT_TRUE(m_server.start());
  // Anna is player 1 and Peter player 2, matching the two rows of window 0's list below.
  m_server.setReply("players", playersReply({{"Anna", 1, kAnnaGuid}, {"Peter", 2, kPeterGuid}}));
  // Each simulated millisecond the session waits also sleeps kRealYieldUs of real time.
  m_clock.setRealSleepUs(kRealYieldUs);
  m_session.setSessionLists(&m_lists);
  m_session.setPendingActionSource(&m_queue);

  // Window 0: a frame with the player list, Peter's row selected.
  m_main = new wxFrame(nullptr, wxID_ANY, "Korvane", wxPoint(0, 0), wxSize(900, 700));
  registerWindow(kMainWindow, m_main);
  m_players = new wxListCtrl(m_main, wxIdOf(kPlayerList), wxPoint(0, 0), wxSize(900, 300), wxLC_REPORT);
  for (const char *column : {"Name", "Score", "Deaths", "Team", "Ping", "IP", "GUID"}) {
    m_players->AppendColumn(column);
  }
  const std::pair<const char *, const char *> rows[] = {{"Anna", kAnnaGuid}, {"Peter", kPeterGuid}};
  for (const auto &[name, guid] : rows) {
    const long row = m_players->InsertItem(m_players->GetItemCount(), name);
    // Column 6 is GUID in the column list above, counting Name as 0.
    m_players->SetItem(row, 6, guid);
  }
  // Row 1 is Peter.
  m_players->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  m_main->Show();

  // Two saved servers point at the test server's port with different passwords; the third names
  // another host and port. The files must exist before init loads them.
  writeFixtures({{"Main", "127.0.0.1", m_server.port(), "secret", -1},
                 {"Training", "127.0.0.1", m_server.port(), "train", -1},
                 {"Events", "192.0.2.1", 2310, "ev", -1}});
  init();

  // The menu commands that open the windows, until the program's own menu table exists.
  const DispatchRow menus[] = {
      {EventKind::Menu, kAnyWindow, kMenuQuickConnect, [](const UiEvent &) { openQuickConnect(); }},
      {EventKind::Menu, kAnyWindow, kMenuServerManager, [](const UiEvent &) { openServerManager(); }},
      {EventKind::Menu, kAnyWindow, kMenuAbout, [](const UiEvent &) { openAbout(); }},
      {EventKind::Menu, kAnyWindow, kMenuKick, [](const UiEvent &) { openKickPlayer(); }},
      {EventKind::Menu, kAnyWindow, kMenuBan, [](const UiEvent &) { openBanPlayer(); }},
      {EventKind::Menu, kAnyWindow, kMenuAddBan, [](const UiEvent &) { openAddBan(); }},
      {EventKind::Menu, kAnyWindow, kMenuSettings, [](const UiEvent &) { openSettings(); }},
  };
  // Each menu row matches any window, so openByMenu's event from window 0 reaches it.
  registerDispatchRows(menus);
  settle();
}

void DialogTest::TearDown() {
  config::failNthWriteForTests(0);
  // Windows go before the session disconnects and the server stops.
  destroyAllWindows();
  clearDispatchRows();
  resetRegistry();
  resetUiJobs();
  resetUiHooks();
  m_session.disconnectServer();
  m_server.stop();
  std::error_code ec;
  // Owner rights are restored first so remove_all can enter and delete a folder whose rights were
  // narrowed; both calls take an error_code, so teardown does not throw.
  std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(m_dir, ec);
}

void DialogTest::writeFixtures(const std::vector<config::SavedServer> &servers) {
  // All four files are rewritten whole each time; favs.dat gets the given servers in
  // config::formatSavedServers' format.
  writeFile(m_settingsPath, kSettingsIni);
  writeFile(m_spyPath, kSpySettings);
  writeFile(m_advPath, kAdvSettings);
  writeFile(m_favsPath, config::formatSavedServers(servers));
}

void DialogTest::init() {
  // A fresh SavedServers replaces any earlier one; it reports to m_view and must load Ok before
  // the services are built.
  m_servers = std::make_unique<config::SavedServers>(m_favsPath, m_view);
  ASSERT_EQ(m_servers->load(), config::Status::Ok);
  DialogServices s;
  s.session = &m_session;
  s.lists = &m_lists;
  s.actions = &m_queue;
  s.savedServers = m_servers.get();
  s.savedServersGuard = &m_serversGuard;
  s.settings = config::readSettings(m_settingsPath);
  s.spySettings = config::readSpySettings(m_spyPath);
  s.banReasons = config::readBanReasonPresets(m_advPath);
  s.settingsPath = m_settingsPath;
  s.spySettingsPath = m_spyPath;
  s.dataFolder = m_dir + "/";
  initDialogs(std::move(s));
}

void DialogTest::connect() {
  // Logs in with the "Main" fixture's password, then pumps until the player view has been filled
  // at least once.
  m_session.setCurrentServer({"127.0.0.1", m_server.port(), "secret"});
  m_session.connectServer(session::ConnectOrigin::ScriptOrReconnect);
  ASSERT_TRUE(m_session.connected());
  ASSERT_TRUE(pumpUntil([&] { return m_listsWindow.playerViews > 0; }));
  // The players reply can come before the server has taken in "missions", the login's last command.
  ASSERT_TRUE(m_server.waitForCommands(4, std::chrono::seconds(10)));
}

// Takes the network mutex for each pump as the network thread would; done is checked outside the
// lock after every pump, and the manual clock then moves on one millisecond. Returns false after
// kMaxPumpSteps steps without success.
bool DialogTest::pumpUntil(const std::function<bool()> &done) {
  for (int step = 0; step < kMaxPumpSteps; ++step) {
    {
      std::lock_guard lock(m_session.networkMutex());
      m_session.pumpNetwork();
    }
    if (done()) return true;
    m_clock.sleepMs(1);
  }
  return false;
}

std::vector<std::string> DialogTest::commandsAfterLogin() const {
  // Six commands received give the last two; four or fewer give none.
  std::vector<std::string> all = m_server.commandTexts();
  // "version", "maxping", "players", "missions"
  if (all.size() <= 4) return {};
  return {all.begin() + 4, all.end()};
}

void DialogTest::openByMenu(int menuNumber) {
  // Menu event from window 0 with no extra value; settle lets the opened window finish showing.
  dispatch(UiEvent{EventKind::Menu, kMainWindow, menuNumber, 0});
  settle();
}

wxTopLevelWindow *DialogTest::win(int number) { return window(number); }

wxWindow *DialogTest::gadgetOf(int windowNumber, int number) {
  wxWindow *g = gadget(windowNumber, number);
  // EXPECT rather than ASSERT, so a missing gadget is reported and the caller gets null to check.
  EXPECT_NE(g, nullptr) << "gadget " << number << " of window " << windowNumber;
  return g;
}

void DialogTest::click(int windowNumber, int number) {
  wxWindow *g = gadgetOf(windowNumber, number);
  if (!g) return;
  if (!g->IsEnabled()) return; // a disabled button cannot be pressed
  // The event id is the gadget's own id, so handlers bound to that id receive it.
  wxCommandEvent event(wxEVT_BUTTON, g->GetId());
  send(g, event);
  settle();
}

void DialogTest::setText(int windowNumber, int number, const std::string &text) {
  wxWindow *g = gadgetOf(windowNumber, number);
  // SetValue, unlike ChangeValue, emits a text event itself, so the field's handler runs without a
  // separate send.
  if (auto *field = dynamic_cast<wxTextCtrl *>(g))
    field->SetValue(wxString::FromUTF8(text));
  else if (auto *combo = dynamic_cast<wxComboBox *>(g))
    combo->SetValue(wxString::FromUTF8(text));
  else
    ADD_FAILURE() << "no text gadget " << number;
  settle();
}

std::string DialogTest::textOf(int windowNumber, int number) {
  wxWindow *g = gadgetOf(windowNumber, number);
  if (auto *field = dynamic_cast<wxTextCtrl *>(g)) return field->GetValue().utf8_string();
  if (auto *combo = dynamic_cast<wxComboBox *>(g)) return combo->GetValue().utf8_string();
  // A choice gives its selected string; any other gadget, or none, gives an empty string.
  if (auto *choice = dynamic_cast<wxChoice *>(g)) return choice->GetStringSelection().utf8_string();
  return {};
}

void DialogTest::chooseItem(int windowNumber, int number, int index) {
  wxWindow *g = gadgetOf(windowNumber, number);
  if (auto *combo = dynamic_cast<wxComboBox *>(g)) {
    // SetSelection sends no event of its own, so one is sent with the index in its int, as a
    // user's choice would carry.
    combo->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, g->GetId());
    event.SetInt(index);
    send(g, event);
  } else if (auto *choice = dynamic_cast<wxChoice *>(g)) {
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, g->GetId());
    event.SetInt(index);
    send(g, event);
  } else {
    ADD_FAILURE() << "no list gadget " << number;
  }
  settle();
}

void DialogTest::chooseOption(int windowNumber, int number) {
  auto *option = dynamic_cast<wxRadioButton *>(gadgetOf(windowNumber, number));
  ASSERT_NE(option, nullptr);
  // SetValue on a radio button sends nothing either, so the event is sent with int 1.
  option->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, option->GetId());
  event.SetInt(1);
  send(option, event);
  settle();
}

void DialogTest::setCheck(int windowNumber, int number, bool checked) {
  auto *box = dynamic_cast<wxCheckBox *>(gadgetOf(windowNumber, number));
  ASSERT_NE(box, nullptr);
  box->SetValue(checked);
  wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
  event.SetInt(checked ? 1 : 0);
  send(box, event);
  settle();
}

void DialogTest::selectRow(int windowNumber, int number, long row) {
  auto *list = dynamic_cast<wxListCtrl *>(gadgetOf(windowNumber, number));
  ASSERT_NE(list, nullptr);
  // Every row gets its state written, so afterwards only `row` is selected; -1 selects none and
  // sends a deselect event instead.
  for (long i = 0; i < list->GetItemCount(); ++i) {
    list->SetItemState(i, i == row ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  }
  wxListEvent event(row >= 0 ? wxEVT_LIST_ITEM_SELECTED : wxEVT_LIST_ITEM_DESELECTED, list->GetId());
  event.m_itemIndex = row;
  send(list, event);
  settle();
}

void DialogTest::activateRow(int windowNumber, int number, long row) {
  // Selecting first means the activate handler finds the row already selected.
  selectRow(windowNumber, number, row);
  auto *list = dynamic_cast<wxListCtrl *>(gadgetOf(windowNumber, number));
  ASSERT_NE(list, nullptr);
  wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
  event.m_itemIndex = row;
  send(list, event);
  settle();
}

bool DialogTest::enabled(int windowNumber, int number) {
  wxWindow *g = gadgetOf(windowNumber, number);
  // A missing gadget counts as disabled and is also reported by gadgetOf.
  return g && g->IsEnabled();
}

void DialogTest::closeBox(int windowNumber) {
  wxTopLevelWindow *w = window(windowNumber);
  ASSERT_NE(w, nullptr) << "window " << windowNumber;
  // Close sends a close event that handlers may veto; settle then runs the deferred destroy.
  w->Close();
  settle();
}

std::vector<std::string> DialogTest::boxTexts() const {
  std::vector<std::string> texts;
  // Texts in the order the boxes were requested.
  for (const MessageBoxRequest &r : m_boxes) texts.push_back(r.text);
  return texts;
}

} // namespace korvane::ui::dialogs::testing
