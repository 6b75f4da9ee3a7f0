// Quick Connect (window 3) and Server Manager (window 4) against the loopback server.
#include "dialog_test_support.h"

#include "config/file_io.h"
#include "layer/ui_ids.h"
#include "layer/window_registry.h"

#include <wx/toplevel.h>

namespace korvane::ui::dialogs::testing {
namespace {

using QuickConnect = DialogTest;
using ServerManager = DialogTest;

// The fixture server's port as text, for comparing with fields and with the written file.
std::string port(const rcon_server::RconServer &server) { return std::to_string(server.port()); }

// Index 1 is the fixture's second entry ("Training"). The server requires the password only from
// the setPassword call on, so the login uses the text placed in the field by the choice.
TEST_F(QuickConnect, ChosenServerFillsTheFieldsAndConnectLogsInWithItsPassword) {
  openByMenu(kMenuQuickConnect);
  ASSERT_TRUE(isDialogOpen(kQuickConnectWindow));
  EXPECT_FALSE(m_main->IsEnabled());

  chooseItem(kQuickConnectWindow, kQuickConnectHost, 1);
  EXPECT_EQ(textOf(kQuickConnectWindow, kQuickConnectHost), "127.0.0.1");
  EXPECT_EQ(textOf(kQuickConnectWindow, kQuickConnectPort), port(m_server));
  EXPECT_EQ(textOf(kQuickConnectWindow, kQuickConnectPassword), "train");
  screenshot(*win(kQuickConnectWindow), "quick_connect");

  m_server.setPassword("train");
  click(kQuickConnectWindow, kQuickConnectConnect);
  EXPECT_TRUE(m_session.connected());
  EXPECT_EQ(m_server.acceptedLogins(), 1u);
  EXPECT_FALSE(isDialogOpen(kQuickConnectWindow));
  EXPECT_TRUE(m_main->IsEnabled());
  // No message box means no error was reported on the way to the connection.
  EXPECT_TRUE(m_boxes.empty());
}

// With port 9 the connection fails. The error box appears, and the dialog stays open and modal
// over the main window.
TEST_F(QuickConnect, FailedConnectReportsAndKeepsTheWindow) {
  openByMenu(kMenuQuickConnect);
  chooseItem(kQuickConnectWindow, kQuickConnectHost, 0);
  setText(kQuickConnectWindow, kQuickConnectPort, "9");
  click(kQuickConnectWindow, kQuickConnectConnect);
  EXPECT_FALSE(m_session.connected());
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "Could not connect!");
  EXPECT_EQ(m_boxes[0].title, "Error");
  EXPECT_TRUE(isDialogOpen(kQuickConnectWindow));
  EXPECT_FALSE(m_main->IsEnabled());
}

// Choosing the same index again does not refill the fields, so the typed password survives;
// another index refills all of them. After the dialog is closed and reopened, the stored password
// comes back, not the typed one.
TEST_F(QuickConnect, TheSameIndexAgainLeavesTheFieldsAndEachOpeningStartsAfresh) {
  openByMenu(kMenuQuickConnect);
  chooseItem(kQuickConnectWindow, kQuickConnectHost, 1);
  setText(kQuickConnectWindow, kQuickConnectPassword, "typed");
  chooseItem(kQuickConnectWindow, kQuickConnectHost, 1);
  EXPECT_EQ(textOf(kQuickConnectWindow, kQuickConnectPassword), "typed");
  chooseItem(kQuickConnectWindow, kQuickConnectHost, 2);
  EXPECT_EQ(textOf(kQuickConnectWindow, kQuickConnectHost), "192.0.2.1");
  EXPECT_EQ(textOf(kQuickConnectWindow, kQuickConnectPort), "2310");
  EXPECT_EQ(textOf(kQuickConnectWindow, kQuickConnectPassword), "ev");

  closeBox(kQuickConnectWindow);
  EXPECT_FALSE(isDialogOpen(kQuickConnectWindow));
  EXPECT_TRUE(m_main->IsEnabled());
  openByMenu(kMenuQuickConnect);
  chooseItem(kQuickConnectWindow, kQuickConnectHost, 2);
  EXPECT_EQ(textOf(kQuickConnectWindow, kQuickConnectPassword), "ev");
}

// Two entries share one description. Index 1 must yield the second one's password, so the lookup
// goes by position, not by description. writeFixtures replaces the list and init() loads it again.
TEST_F(QuickConnect, DuplicateDescriptionsEachKeepTheirOwnPassword) {
  writeFixtures(
      {{"Same", "127.0.0.1", m_server.port(), "first", -1}, {"Same", "127.0.0.1", m_server.port(), "second", -1}});
  init();
  openByMenu(kMenuQuickConnect);
  chooseItem(kQuickConnectWindow, kQuickConnectHost, 1);
  EXPECT_EQ(textOf(kQuickConnectWindow, kQuickConnectPassword), "second");
  m_server.setPassword("second");
  click(kQuickConnectWindow, kQuickConnectConnect);
  EXPECT_TRUE(m_session.connected());
}

// Each refused with a box naming the field; nothing is sent or written.
TEST_F(QuickConnect, BadInputIsRefusedWithABox) {
  struct Case {
    int field;
    std::string text;
    const char *box;
  };
  const Case cases[] = {
      {kQuickConnectPort, "", "Please enter a port between 1 and 65535!"},
      {kQuickConnectPort, "0", "Please enter a port between 1 and 65535!"},
      {kQuickConnectPort, "70000", "Please enter a port between 1 and 65535!"},
      {kQuickConnectHost, "", "Please enter a host name!"},
      {kQuickConnectHost, "127.0.0.1\r\nx", "The host name must not contain a line break!"},
      {kQuickConnectPassword, "secret\n", "The password must not contain a line break!"},
  };
  openByMenu(kMenuQuickConnect);
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    // Switching to index 0 and back to 1 refills every field from the list, so the previous case's
    // bad text never carries over.
    chooseItem(kQuickConnectWindow, kQuickConnectHost, 0);
    chooseItem(kQuickConnectWindow, kQuickConnectHost, 1); // another index, so the fields fill again
    setText(kQuickConnectWindow, c.field, c.text);
    // Boxes are cleared right before the click, so only the boxes from this click are compared.
    m_boxes.clear();
    click(kQuickConnectWindow, kQuickConnectConnect);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{c.box});
    EXPECT_TRUE(isDialogOpen(kQuickConnectWindow));
  }
  // Across all cases no login attempt reached the server.
  EXPECT_EQ(m_server.loginAttempts(), 0u);
}

TEST_F(ServerManager, BadInputIsRefusedWithABox) {
  struct Case {
    int field;
    std::string text;
    const char *box;
  };
  // Each entry is stored as four CRLF-separated lines (see the file compared in the next test), so
  // a description holding CR LF would add lines of its own.
  const Case cases[] = {
      {kServerManagerPort, "0", "Please enter a port between 1 and 65535!"},
      {kServerManagerPort, "70000", "Please enter a port between 1 and 65535!"},
      {kServerManagerDescription, "Main\r\nevil.example\r\n1\r\npw", "The description must not contain a line break!"},
      {kServerManagerHost, "h\n", "The host name must not contain a line break!"},
      {kServerManagerPassword, "p\r", "The password must not contain a line break!"},
  };
  const std::string before = readFile(m_favsPath);
  openByMenu(kMenuServerManager);
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    selectRow(kServerManagerWindow, kServerManagerList, 1);
    setText(kServerManagerWindow, c.field, c.text);
    m_boxes.clear();
    click(kServerManagerWindow, kServerManagerSave);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{c.box});
  }
  // Both the file and the in-memory list are unchanged after all refusals.
  EXPECT_EQ(readFile(m_favsPath), before);
  EXPECT_EQ(m_servers->servers()[1].description, "Training");
}

TEST_F(ServerManager, AddEditSaveWriteTheFileAndSelectingFillsTheFields) {
  openByMenu(kMenuServerManager);
  ASSERT_TRUE(isDialogOpen(kServerManagerWindow));
  // With no row selected, every field and button except Add is disabled.
  for (int number : {kServerManagerDescription, kServerManagerHost, kServerManagerPort, kServerManagerPassword,
                     kServerManagerConnect, kServerManagerSave, kServerManagerRemove}) {
    EXPECT_FALSE(enabled(kServerManagerWindow, number)) << number;
  }
  EXPECT_TRUE(enabled(kServerManagerWindow, kServerManagerAdd));

  selectRow(kServerManagerWindow, kServerManagerList, 2);
  EXPECT_EQ(textOf(kServerManagerWindow, kServerManagerDescription), "Events");
  EXPECT_EQ(textOf(kServerManagerWindow, kServerManagerHost), "192.0.2.1");
  EXPECT_EQ(textOf(kServerManagerWindow, kServerManagerPort), "2310");
  EXPECT_EQ(textOf(kServerManagerWindow, kServerManagerPassword), "ev");
  EXPECT_TRUE(enabled(kServerManagerWindow, kServerManagerConnect));
  EXPECT_TRUE(enabled(kServerManagerWindow, kServerManagerRemove));
  // Save stays disabled until a field differs from the stored entry.
  EXPECT_FALSE(enabled(kServerManagerWindow, kServerManagerSave));
  screenshot(*win(kServerManagerWindow), "server_manager");

  const std::string before = readFile(m_favsPath);
  click(kServerManagerWindow, kServerManagerAdd);
  // Add appends a default entry at once, with empty host and password and port 2302, and writes
  // the file.
  EXPECT_EQ(readFile(m_favsPath), before + "New Server (0)\r\n\r\n2302\r\n\r\n");
  EXPECT_EQ(textOf(kServerManagerWindow, kServerManagerDescription), "New Server (0)");
  EXPECT_EQ(textOf(kServerManagerWindow, kServerManagerPort), "2302");

  setText(kServerManagerWindow, kServerManagerHost, "203.0.113.9");
  setText(kServerManagerWindow, kServerManagerPassword, "pw9");
  EXPECT_TRUE(enabled(kServerManagerWindow, kServerManagerSave));
  click(kServerManagerWindow, kServerManagerSave);
  EXPECT_TRUE(m_boxes.empty());
  // The whole file is rewritten as four CRLF lines per entry, in list order.
  EXPECT_EQ(readFile(m_favsPath), "Main\r\n127.0.0.1\r\n" + port(m_server) + "\r\nsecret\r\n" +
                                      "Training\r\n127.0.0.1\r\n" + port(m_server) + "\r\ntrain\r\n" +
                                      "Events\r\n192.0.2.1\r\n2310\r\nev\r\n" +
                                      "New Server (0)\r\n203.0.113.9\r\n2302\r\npw9\r\n");
  EXPECT_FALSE(enabled(kServerManagerWindow, kServerManagerSave));
  EXPECT_EQ(m_servers->servers().back().host, "203.0.113.9");
}

// Each case selects row 0 again to restore the other fields and then empties just one. The box
// names that field, under the title "Korvane".
TEST_F(ServerManager, SaveNamesTheFirstEmptyFieldAndTheSaveRuleFollowsTheDescription) {
  openByMenu(kMenuServerManager);
  selectRow(kServerManagerWindow, kServerManagerList, 0);
  const std::string before = readFile(m_favsPath);
  struct Case {
    int field;
    const char *box;
  };
  const Case cases[] = {{kServerManagerDescription, "Please enter a description!"},
                        {kServerManagerHost, "Please enter a host name!"},
                        {kServerManagerPort, "Please enter a port!"},
                        {kServerManagerPassword, "Please enter a password!"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.box);
    selectRow(kServerManagerWindow, kServerManagerList, 0);
    setText(kServerManagerWindow, c.field, "");
    m_boxes.clear();
    click(kServerManagerWindow, kServerManagerSave);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, c.box);
    EXPECT_EQ(m_boxes[0].title, "Korvane");
    EXPECT_EQ(readFile(m_favsPath), before);
  }

  selectRow(kServerManagerWindow, kServerManagerList, 0);
  // Another entry's description disables Save and a new name enables it. Going back to the entry's
  // own name disables it again, since nothing differs any more.
  setText(kServerManagerWindow, kServerManagerDescription, "Training");
  EXPECT_FALSE(enabled(kServerManagerWindow, kServerManagerSave));
  setText(kServerManagerWindow, kServerManagerDescription, "Renamed");
  EXPECT_TRUE(enabled(kServerManagerWindow, kServerManagerSave));
  setText(kServerManagerWindow, kServerManagerDescription, "Main");
  EXPECT_FALSE(enabled(kServerManagerWindow, kServerManagerSave));
}

// Save changes the selected row, not the first entry with that description. Remove deletes row 0
// and rewrites the file with the two entries left. Connect then uses the new row 0, the edited
// entry.
TEST_F(ServerManager, EqualDescriptionsAreTellApartByTheSelectedItem) {
  writeFixtures({{"Same", "192.0.2.1", 2302, "first", -1},
                 {"Same", "127.0.0.1", m_server.port(), "second", -1},
                 {"Other", "192.0.2.3", 2303, "third", -1}});
  init();
  openByMenu(kMenuServerManager);

  selectRow(kServerManagerWindow, kServerManagerList, 1);
  EXPECT_EQ(textOf(kServerManagerWindow, kServerManagerPassword), "second");
  setText(kServerManagerWindow, kServerManagerPassword, "changed");
  click(kServerManagerWindow, kServerManagerSave);
  EXPECT_EQ(m_servers->servers()[0].password, "first");
  EXPECT_EQ(m_servers->servers()[1].password, "changed");

  selectRow(kServerManagerWindow, kServerManagerList, 0);
  click(kServerManagerWindow, kServerManagerRemove);
  ASSERT_EQ(m_servers->servers().size(), 2u);
  EXPECT_EQ(m_servers->servers()[0].password, "changed");
  EXPECT_EQ(readFile(m_favsPath),
            "Same\r\n127.0.0.1\r\n" + port(m_server) + "\r\nchanged\r\nOther\r\n192.0.2.3\r\n2303\r\nthird\r\n");

  m_server.setPassword("changed");
  selectRow(kServerManagerWindow, kServerManagerList, 0);
  click(kServerManagerWindow, kServerManagerConnect);
  EXPECT_TRUE(m_session.connected());
  EXPECT_FALSE(isDialogOpen(kServerManagerWindow));
  EXPECT_TRUE(m_main->IsEnabled());
}

// Activating a row, as a double click does, connects just as the Connect button does and closes
// the dialog.
TEST_F(ServerManager, DoubleClickConnects) {
  openByMenu(kMenuServerManager);
  activateRow(kServerManagerWindow, kServerManagerList, 0);
  EXPECT_TRUE(m_session.connected());
  EXPECT_EQ(m_server.acceptedLogins(), 1u);
  EXPECT_FALSE(isDialogOpen(kServerManagerWindow));
  EXPECT_TRUE(m_main->IsEnabled());
}

TEST_F(ServerManager, AFailedWriteLeavesTheFileAndSaysSo) {
  openByMenu(kMenuServerManager);
  selectRow(kServerManagerWindow, kServerManagerList, 0);
  // The host change gives Save something to write; Add and Remove write the file anyway.
  setText(kServerManagerWindow, kServerManagerHost, "203.0.113.1");
  const std::string before = readFile(m_favsPath);
  for (int button : {kServerManagerSave, kServerManagerAdd, kServerManagerRemove}) {
    SCOPED_TRACE(button);
    m_boxes.clear();
    // A write failure is armed for this click and disarmed (0) afterwards, so the next button
    // starts with working writes. Each of Save, Add and Remove must leave the file as it was and
    // show one box.
    config::failNthWriteForTests(1);
    click(kServerManagerWindow, button);
    config::failNthWriteForTests(0);
    EXPECT_EQ(readFile(m_favsPath), before);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Could not save the server list!"});
  }
}

} // namespace
} // namespace korvane::ui::dialogs::testing
