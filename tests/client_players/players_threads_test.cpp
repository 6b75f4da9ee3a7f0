// The pump's stores on one thread while the database page searches, imports and exports on another.
#include "players/players_database.h"

#include "players_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace korvane::players;
using namespace korvane::players::testing;

namespace {

// 30 refreshes of 20 new names each give 600 stored names; with the 50 imported ones,
// expectEverything expects 650.
constexpr int kRefreshes = 30;
constexpr int kPlayersPerRefresh = 20;

std::string playerName(int refresh, int player) {
  return "p" + std::to_string(refresh) + "-" + std::to_string(player);
}

// Refreshes as the pump makes them: a batch of new and known players per round.
void storeRefreshes(PlayersDatabase &db, std::atomic<bool> &done) {
  for (int refresh = 0; refresh < kRefreshes; ++refresh) {
    db.beginRefresh();
    for (int player = 0; player < kPlayersPerRefresh; ++player) {
      db.storePlayerRecord(playerName(refresh, player), "guid", "10.0.0.1", "1.2.3.4:2302", "2024-05-01T00:00");
      // From the second round on, each player of the previous round is stored again with a later
      // date, so updates of known players interleave with inserts of new ones.
      if (refresh > 0) db.storePlayerRecord(playerName(refresh - 1, player), "guid", "10.0.0.1", "1.2.3.4:2302",
                                            "2024-05-01T00:01");
    }
    db.endRefresh();
  }
  // Set only after the last endRefresh, so the other thread keeps working until every refresh is
  // closed.
  done = true;
}

std::set<std::string> names(const std::vector<PlayerRecord> &records) {
  std::set<std::string> out;
  for (const PlayerRecord &r : records) out.insert(r.name);
  return out;
}

class PlayersThreadsTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::vector<PlayerRecord> imported;
    for (int i = 0; i < 50; ++i) imported.push_back({"imported-" + std::to_string(i), "guid", "10.0.0.2", "1.2.3.4:2302", "2024-01-01T00:00"});
    // The import file is written before open, and each test imports this same file, possibly many
    // times.
    writeOriginalFile(importPath, imported);
    ASSERT_TRUE(db.open());
  }

  // Every stored and imported player is in the cache and the file, each exactly once.
  void expectEverything() {
    std::set<std::string> expected;
    for (int refresh = 0; refresh < kRefreshes; ++refresh) {
      for (int player = 0; player < kPlayersPerRefresh; ++player) expected.insert(playerName(refresh, player));
    }
    for (int i = 0; i < 50; ++i) expected.insert("imported-" + std::to_string(i));
    const std::vector<PlayerRecord> cached = db.records();
    // Size and set must both match: a player stored twice by racing stores or repeated imports
    // would raise the size above the set's.
    EXPECT_EQ(cached.size(), expected.size());
    EXPECT_EQ(names(cached), expected);
    EXPECT_EQ(fileRecords(dir.file("db.db")).size(), expected.size());
  }

  TempDir dir;
  std::string importPath = dir.file("import.db");
  PlayersDatabase db{dir.file("db.db")};
};

} // namespace

TEST_F(PlayersThreadsTest, StoresDuringSearchAndImport) {
  std::atomic<bool> done{false};
  std::thread pump(storeRefreshes, std::ref(db), std::ref(done));
  int imports = 0;
  while (!done) {
    // The check below lowercases each name, so every result must contain "p1" in some mix of case.
    const std::vector<PlayerRecord> found = db.searchPlayerRecords(RecordColumn::Name, "P1", false);
    for (const PlayerRecord &r : found) ASSERT_NE(lowerCase(r.name).find("p1"), std::string::npos);
    db.showAllPlayerRecords();
    // The same 50 players are imported again and again; each import still gives 1, and the final
    // checks show no duplicates were added.
    EXPECT_EQ(db.importPlayerRecords(importPath), 1);
    ++imports;
  }
  pump.join();
  EXPECT_GT(imports, 0);
  expectEverything();
}

TEST_F(PlayersThreadsTest, ExportsWhileStoringAreCompleteAndIntact) {
  ASSERT_EQ(db.importPlayerRecords(importPath), 1);
  std::atomic<bool> done{false};
  std::thread pump(storeRefreshes, std::ref(db), std::ref(done));
  int exports = 0;
  // Runs at least once even if the pump finishes before the first check.
  while (!done || exports == 0) {
    // Taken before the export starts; the pump may add more players meanwhile, so the copy is
    // checked only for these names.
    const std::set<std::string> before = names(db.records());
    const std::string target = dir.file("export" + std::to_string(exports++) + ".db");
    ASSERT_TRUE(db.exportDatabase(target));
    EXPECT_EQ(queryRows(target, "PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
    // Every record cached before the export began is in the copy.
    const std::set<std::string> copied = names(fileRecords(target));
    for (const std::string &name : before) ASSERT_TRUE(copied.count(name)) << name;
  }
  pump.join();
  expectEverything();
}
