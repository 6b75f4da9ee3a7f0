// Saved servers: "favs.dat", Add, Update, Remove and what they tell the windows.
#include "config/saved_servers.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace korvane::config {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Records every call and keeps a model of the toolbar's buttons.
class RecordingView : public SavedServersView {
public:
  // Ids start at 100 and rise by one per insert, so a test can tell which button a later change or
  // remove refers to.
  int32_t insertServerButton(const std::string &text) override {
    calls.push_back("insert " + text);
    buttons.push_back({m_next, text});
    return m_next++;
  }
  // Finds the button by id, not by position, and changes only its text.
  void changeServerButton(int32_t button, const std::string &text) override {
    calls.push_back("change " + std::to_string(button) + " " + text);
    for (auto &b : buttons) {
      if (b.first == button) b.second = text;
    }
  }
  // Removes by position. ASSERT_LT fails the test before erase when the index is past the model's
  // end.
  void removeServerButton(size_t index) override {
    calls.push_back("remove " + std::to_string(index));
    ASSERT_LT(index, buttons.size());
    buttons.erase(buttons.begin() + static_cast<std::ptrdiff_t>(index));
  }
  void showServersBand(bool show) override { calls.push_back(show ? "band shown" : "band hidden"); }
  void fillServerManagerList(const std::vector<std::string> &descriptions) override {
    std::string all;
    // Joins with commas, so "fill " followed by nothing means the list was emptied.
    for (const auto &d : descriptions) all += (all.empty() ? "" : ",") + d;
    calls.push_back("fill " + all);
  }
  void selectServerManagerItem(size_t index) override { calls.push_back("select " + std::to_string(index)); }
  void setServerManagerItemText(size_t index, const std::string &text) override {
    calls.push_back("item " + std::to_string(index) + " " + text);
  }
  void postServerManagerSelection() override { calls.push_back("post"); }

  // Every view call in order, as text.
  std::vector<std::string> calls;
  // Buttons as (id, text) pairs in toolbar order.
  std::vector<std::pair<int32_t, std::string>> buttons;

private:
  int32_t m_next = 100;
};

std::vector<std::string> descriptions(const std::vector<SavedServer> &servers) {
  std::vector<std::string> out;
  for (const auto &s : servers) out.push_back(s.description);
  return out;
}

mode_t fileMode(const std::string &path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// Each record is four lines: description, host, port and password. Lines may end in CRLF, LF or a
// lone CR. A short last record gets "" and port 0 for its missing fields, and a trailing empty
// line counts as a record. The port takes leading digits after spaces, gives 0 for non-numbers and
// saturates at 2147483647.
TEST(FavsFile, ReadsFourLinesPerServerWhileThereIsData) {
  struct Case {
    const char *name;
    std::string bytes;
    std::vector<std::vector<std::string>> want; // description, host, port, password
  } cases[] = {
      {"two records", "Main\r\n10.0.0.1\r\n2302\r\npw\r\nTest\r\nhost.invalid\r\n2402\r\nsecret\r\n",
       {{"Main", "10.0.0.1", "2302", "pw"}, {"Test", "host.invalid", "2402", "secret"}}},
      {"lf only", "Main\n10.0.0.1\n2302\npw\n", {{"Main", "10.0.0.1", "2302", "pw"}}},
      {"cr only, no final break", "Main\r10.0.0.1\r2302\rpw", {{"Main", "10.0.0.1", "2302", "pw"}}},
      {"truncated last record", "Main\r\nh\r\n1\r\np\r\nCut\r\nhost\r\n",
       {{"Main", "h", "1", "p"}, {"Cut", "host", "0", ""}}},
      {"trailing empty line", "Main\r\nh\r\n1\r\np\r\n\r\n", {{"Main", "h", "1", "p"}, {"", "", "0", ""}}},
      {"port not a number", "Main\r\nh\r\nport\r\np\r\n", {{"Main", "h", "0", "p"}}},
      {"port then text", "Main\r\nh\r\n 2303x\r\np\r\n", {{"Main", "h", "2303", "p"}}},
      {"port saturates", "Main\r\nh\r\n99999999999\r\np\r\n", {{"Main", "h", "2147483647", "p"}}},
      {"utf-8 description", "S\xC3\xA9rveur \xE2\x82\xAC\r\nh\r\n1\r\np\xC3\xA4ss\r\n",
       {{"S\xC3\xA9rveur \xE2\x82\xAC", "h", "1", "p\xC3\xA4ss"}}},
      {"empty file", "", {}},
  };
  TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(dir.file("favs.dat"), c.bytes);
    std::vector<SavedServer> servers;
    ASSERT_EQ(readSavedServers(dir.file("favs.dat"), servers), Status::Ok);
    ASSERT_EQ(servers.size(), c.want.size());
    for (size_t i = 0; i < servers.size(); ++i) {
      EXPECT_EQ(servers[i].description, c.want[i][0]);
      EXPECT_EQ(servers[i].host, c.want[i][1]);
      // The port is compared through to_string so that each case can give all four fields as text.
      EXPECT_EQ(std::to_string(servers[i].port), c.want[i][2]);
      EXPECT_EQ(servers[i].password, c.want[i][3]);
    }
  }
  std::vector<SavedServer> none;
  // A missing file gives NotFound and adds nothing to the vector.
  EXPECT_EQ(readSavedServers(dir.file("missing.dat"), none), Status::NotFound);
  EXPECT_TRUE(none.empty());
}

TEST(SavedServers, StartupButtonsAndExistsCheck) {
  TempDir dir;
  writeBytes(dir.file("favs.dat"), "Main\r\nh\r\n1\r\np\r\nTest\r\nh\r\n2\r\np\r\n");
  RecordingView view;
  SavedServers list(dir.file("favs.dat"), view);
  ASSERT_EQ(list.load(), Status::Ok);
  // Inserts one button per server, in list order, and stores the returned id in that server's
  // entry.
  list.buildServerButtons();
  // In the literal, "\\c" and "\\n" are backslash-letter pairs, not control characters. Startup
  // buttons carry the "CCCCCC" code.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"insert \\cCCCCCCMain\\n", "insert \\cCCCCCCTest\\n"}));
  EXPECT_EQ(list.servers()[0].button, 100);
  EXPECT_EQ(list.servers()[1].button, 101);

  EXPECT_TRUE(list.savedServerExists("Main"));
  // Trims the name it is given, but matches whole and with case: "  Test  " is found, "main" and
  // "Mai" are not.
  EXPECT_TRUE(list.savedServerExists("  Test  "));
  EXPECT_FALSE(list.savedServerExists("main"));
  EXPECT_FALSE(list.savedServerExists("Mai"));
}

// Add names the entry "New Server (n)" with the smallest n no description holds in exactly that
// case. For example, with only 1 taken it picks 0, and "new server (0)" does not block 0.
TEST(SavedServers, AddTakesTheLowestFreeNumber) {
  struct Case {
    const char *name;
    std::string file;
    std::string want;
  } cases[] = {
      {"empty list", "", "New Server (0)"},
      {"0 and 1 taken", "New Server (0)\r\n\r\n2302\r\n\r\nNew Server (1)\r\n\r\n2302\r\n\r\n", "New Server (2)"},
      {"only 1 taken", "New Server (1)\r\n\r\n2302\r\n\r\n", "New Server (0)"},
      {"letter case differs", "new server (0)\r\n\r\n2302\r\n\r\n", "New Server (0)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeBytes(dir.file("favs.dat"), c.file);
    RecordingView view;
    SavedServers list(dir.file("favs.dat"), view);
    ASSERT_EQ(list.load(), Status::Ok);
    ASSERT_EQ(list.addSavedServer(), Status::Ok);
    const SavedServer &added = list.servers().back();
    EXPECT_EQ(added.description, c.want);
    EXPECT_EQ(added.port, 2302);
    // The old bytes stay as they were and the new record follows them.
    EXPECT_EQ(readBytes(dir.file("favs.dat")), c.file + c.want + "\r\n\r\n2302\r\n\r\n");
  }
}

TEST(SavedServers, FirstAddCreatesAnOwnerOnlyFileAndShowsTheBand) {
  TempDir dir;
  RecordingView view;
  SavedServers list(dir.file("favs.dat"), view);
  // Load reports NotFound, yet Add still works and creates the file.
  EXPECT_EQ(list.load(), Status::NotFound);
  ASSERT_EQ(list.addSavedServer(), Status::Ok);
  EXPECT_EQ(fileMode(dir.file("favs.dat")), 0600u);
  EXPECT_EQ(readBytes(dir.file("favs.dat")), "New Server (0)\r\n\r\n2302\r\n\r\n");
  // A new button uses the "ffffff" code without the trailing "\\n" of startup buttons. Then the
  // manager list is refilled, the new entry selected, the band shown and the selection posted.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"insert \\cffffffNew Server (0)", "fill New Server (0)", "select 0",
                                                  "band shown", "post"}));
  EXPECT_EQ(list.servers()[0].button, 100);

  view.calls.clear();
  // Removing the only entry removes its button, empties the list and hides the band. It leaves an
  // empty file that keeps mode 0600.
  ASSERT_EQ(list.removeSavedServer(0), Status::Ok);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"remove 0", "fill ", "band hidden", "post"}));
  EXPECT_EQ(readBytes(dir.file("favs.dat")), "");
  EXPECT_EQ(fileMode(dir.file("favs.dat")), 0600u);
}

TEST(SavedServers, AddAfterAFileWithoutFinalLineBreakStartsANewLine) {
  TempDir dir;
  writeBytes(dir.file("favs.dat"), "Main\r\nh\r\n1\r\npw");
  RecordingView view;
  SavedServers list(dir.file("favs.dat"), view);
  ASSERT_EQ(list.load(), Status::Ok);
  ASSERT_EQ(list.addSavedServer(), Status::Ok);
  // The file lacked a final line break, so CRLF is added first; otherwise "pw" and the new
  // description would merge into one line.
  EXPECT_EQ(readBytes(dir.file("favs.dat")), "Main\r\nh\r\n1\r\npw\r\nNew Server (0)\r\n\r\n2302\r\n\r\n");

  std::vector<SavedServer> again;
  ASSERT_EQ(readSavedServers(dir.file("favs.dat"), again), Status::Ok);
  EXPECT_EQ(descriptions(again), (std::vector<std::string>{"Main", "New Server (0)"}));
  EXPECT_EQ(again[0].password, "pw");
}

TEST(SavedServers, AddAfterAnIncompleteLastRecordKeepsTheFileInStepWithTheList) {
  // The reader takes a short last record, or an empty line after the last one, as a whole entry; the
  // added record must not slide into that entry's missing fields on the next start. A lone CR already
  // ends a line, so nothing is put between it and the new record.
  const std::string record = "New Server (0)\r\n\r\n2302\r\n\r\n";
  struct Case {
    const char *name;
    std::string file;
    std::string want;
  } cases[] = {
      {"truncated last record", "Main\r\nh\r\n1\r\np\r\nCut\r\nhost\r\n",
       "Main\r\nh\r\n1\r\np\r\nCut\r\nhost\r\n\r\n\r\n" + record},
      {"trailing empty line", "Main\r\nh\r\n1\r\np\r\n\r\n", "Main\r\nh\r\n1\r\np\r\n\r\n\r\n\r\n\r\n" + record},
      {"truncated, no final break", "Main\nh", "Main\nh\r\n\r\n\r\n" + record},
      {"complete record ending in a lone CR", "Main\r\nh\r\n1\r\npw\r", "Main\r\nh\r\n1\r\npw\r" + record},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeBytes(dir.file("favs.dat"), c.file);
    RecordingView view;
    SavedServers list(dir.file("favs.dat"), view);
    ASSERT_EQ(list.load(), Status::Ok);
    ASSERT_EQ(list.addSavedServer(), Status::Ok);
    EXPECT_EQ(readBytes(dir.file("favs.dat")), c.want);

    std::vector<SavedServer> again;
    ASSERT_EQ(readSavedServers(dir.file("favs.dat"), again), Status::Ok);
    // Reading back must give the same entries as the list in memory, field by field.
    ASSERT_EQ(again.size(), list.servers().size());
    for (size_t i = 0; i < again.size(); ++i) {
      EXPECT_EQ(again[i].description, list.servers()[i].description);
      EXPECT_EQ(again[i].host, list.servers()[i].host);
      EXPECT_EQ(again[i].port, list.servers()[i].port);
      EXPECT_EQ(again[i].password, list.servers()[i].password);
    }
  }
}

// With an unopenable path, Add returns WriteError before touching the list or calling the view.
TEST(SavedServers, AddChangesNothingWhenTheFileCannotBeOpened) {
  TempDir dir;
  RecordingView view;
  SavedServers list(dir.file("missing-folder/favs.dat"), view);
  EXPECT_EQ(list.addSavedServer(), Status::WriteError);
  EXPECT_TRUE(list.servers().empty());
  EXPECT_TRUE(view.calls.empty());
}

// Two entries share the description "Same". Update and remove take a position, so only the chosen
// one changes.
TEST(SavedServers, UpdateAndRemoveWorkOnTheSelectedPositionAmongEqualDescriptions) {
  TempDir dir;
  writeBytes(dir.file("favs.dat"), "Same\r\nfirst\r\n1\r\np1\r\nSame\r\nsecond\r\n2\r\np2\r\nOther\r\nthird\r\n3\r\np3\r\n");
  RecordingView view;
  SavedServers list(dir.file("favs.dat"), view);
  ASSERT_EQ(list.load(), Status::Ok);
  list.buildServerButtons();
  view.calls.clear();

  ASSERT_EQ(list.updateSavedServer(1, {"  Renamed  ", "new.host", "2405", "np"}), Status::Ok);
  // The description is trimmed to "Renamed". The view gets the manager item text, then the
  // relabelled button 101 of the second entry, then a post.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"item 1 Renamed", "change 101 \\cffffffRenamed\\n", "post"}));
  EXPECT_EQ(readBytes(dir.file("favs.dat")),
            "Same\r\nfirst\r\n1\r\np1\r\nRenamed\r\nnew.host\r\n2405\r\nnp\r\nOther\r\nthird\r\n3\r\np3\r\n");
  // Update rewrites the whole file with mode 0600.
  EXPECT_EQ(fileMode(dir.file("favs.dat")), 0600u);

  // A port "x" is stored as 0, and a description already used by another entry is accepted.
  ASSERT_EQ(list.updateSavedServer(0, {"Renamed", "h", "x", ""}), Status::Ok);
  EXPECT_EQ(list.servers()[0].port, 0);
  EXPECT_EQ(list.servers()[1].host, "new.host");

  // Removing the middle entry removes the middle button; the third keeps its own.
  view.calls.clear();
  ASSERT_EQ(list.removeSavedServer(1), Status::Ok);
  // After the button goes, the manager list is refilled from the remaining descriptions and the
  // band stays shown.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"remove 1", "fill Renamed,Other", "band shown", "post"}));
  EXPECT_EQ(view.buttons, (std::vector<std::pair<int32_t, std::string>>{{100, "\\cffffffRenamed\\n"},
                                                                         {102, "\\cCCCCCCOther\\n"}}));
  EXPECT_EQ(list.servers()[1].button, 102);
  // Entry 0 is written with port "0" and its empty password as an empty line.
  EXPECT_EQ(readBytes(dir.file("favs.dat")), "Renamed\r\nh\r\n0\r\n\r\nOther\r\nthird\r\n3\r\np3\r\n");
}

// Position 5 is past the end. Update changes no entry and calls no view method, yet rewrites the
// file from the list, turning LF into CRLF. Remove of 5 removes nothing but still refreshes the
// list, band and selection.
TEST(SavedServers, UpdateOrRemoveOfNoEntryStillRewritesTheFileFromTheList) {
  TempDir dir;
  writeBytes(dir.file("favs.dat"), "Main\nh\n1\np\n");
  RecordingView view;
  SavedServers list(dir.file("favs.dat"), view);
  ASSERT_EQ(list.load(), Status::Ok);
  ASSERT_EQ(list.updateSavedServer(5, {"X", "h", "1", "p"}), Status::Ok);
  EXPECT_EQ(view.calls, std::vector<std::string>{});
  EXPECT_EQ(readBytes(dir.file("favs.dat")), "Main\r\nh\r\n1\r\np\r\n");
  ASSERT_EQ(list.removeSavedServer(5), Status::Ok);
  EXPECT_EQ(list.servers().size(), 1u);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"fill Main", "band shown", "post"}));
}

TEST(SavedServers, FailedRewriteKeepsTheOldFileButChangesTheList) {
  TempDir dir;
  const std::string old = "Main\r\nh\r\n1\r\np\r\n";
  writeBytes(dir.file("favs.dat"), old);
  RecordingView view;
  SavedServers list(dir.file("favs.dat"), view);
  ASSERT_EQ(list.load(), Status::Ok);
  list.buildServerButtons();
  view.calls.clear();
  // Take the new file away before it is renamed into place, so the rename fails.
  list.setBeforeRenameHook([&dir] {
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename() != "favs.dat") std::filesystem::remove(entry.path());
    }
  });
  // The failed rename returns WriteError. The list and the view were already changed, while the
  // file keeps its old bytes.
  EXPECT_EQ(list.removeSavedServer(0), Status::WriteError);
  EXPECT_TRUE(list.servers().empty());
  EXPECT_EQ(view.calls, (std::vector<std::string>{"remove 0", "fill ", "band hidden", "post"}));
  EXPECT_EQ(readBytes(dir.file("favs.dat")), old);
}

TEST(SavedServersDeathTest, CrashBetweenWriteAndRenameLeavesTheOldFileWhole) {
  // The "threadsafe" style runs the death-test child in a fresh run of the test binary, not a bare
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  const std::string old = "Main\r\nh\r\n1\r\nsecret\r\nTest\r\nh2\r\n2\r\npw\r\n";
  writeBytes(dir.file("favs.dat"), old);
  // The child exits with code 7 inside the before-rename hook, so the update never reaches the
  // rename.
  EXPECT_EXIT(
      {
        RecordingView view;
        SavedServers list(dir.file("favs.dat"), view);
        if (list.load() != Status::Ok) _exit(1);
        list.setBeforeRenameHook([] { _exit(7); });
        (void)list.updateSavedServer(0, {"Changed", "x", "9", "y"});
        _exit(0);
      },
      ::testing::ExitedWithCode(7), "");
  // The old bytes remain and still parse into both original records.
  EXPECT_EQ(readBytes(dir.file("favs.dat")), old);
  std::vector<SavedServer> servers;
  ASSERT_EQ(readSavedServers(dir.file("favs.dat"), servers), Status::Ok);
  EXPECT_EQ(descriptions(servers), (std::vector<std::string>{"Main", "Test"}));
}

} // namespace
} // namespace korvane::config
