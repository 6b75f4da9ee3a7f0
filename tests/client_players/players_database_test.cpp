/*
 * Tests PlayersDatabase against real SQLite files in a temporary folder. It covers how files are
 * created and their mode, insert-or-update of sightings, opening files laid out by
 * writeOriginalFile and gaining the index, and read-only and non-database files. It also covers
 * refreshes committed as one transaction, the 255-unit cut applied only to the cache, and a store
 * that waits for an open marked as in progress. A record is keyed by name, GUID, IP and server; a
 * repeat sighting only moves its date. The helpers fileRecords and queryRows read the file through
 * another connection and so see only committed rows.
 */
#include "players/players_database.h"

#include "players_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>

using namespace korvane::players;
using namespace korvane::players::testing;

namespace {

const std::string kGuid1 = "0123456789abcdef0123456789abcdef";
const std::string kGuid2 = "fedcba9876543210fedcba9876543210";

class PlayersDatabaseTest : public ::testing::Test {
protected:
  TempDir dir;
  // Members are initialised in declaration order, so dir already exists when the path inside it is
  // built.
  std::string dbPath = dir.file("db.db");
};

// Masks with 07777 so only the permission and special bits remain and the result compares directly
// with 0600. EXPECT is used because ASSERT cannot appear in a function that returns a value.
mode_t fileMode(const std::string &path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

} // namespace

TEST_F(PlayersDatabaseTest, CreatesAnEmptyOwnerOnlyFileAndLeavesAnExistingOne) {
  PlayersDatabase db(dbPath);
  ASSERT_TRUE(db.createFileIfMissing());
  EXPECT_EQ(fileMode(dbPath), 0600u);
  EXPECT_EQ(readBytes(dbPath), "");

  writeBytes(dbPath, "kept");
  EXPECT_TRUE(db.createFileIfMissing());
  EXPECT_EQ(readBytes(dbPath), "kept");

  // Opening a missing file creates it the same way.
  PlayersDatabase other(dir.file("other.db"));
  ASSERT_TRUE(other.open());
  EXPECT_EQ(fileMode(dir.file("other.db")), 0600u);

  // A missing parent folder gives false; the folders are not created.
  EXPECT_FALSE(PlayersDatabase(dir.file("no/such/folder/db.db")).createFileIfMissing());
}

// The first sighting of a name, GUID, IP and server inserts a row and returns true. A repeat
// returns false and only replaces the date. The values with quotes check that values are stored as
// given.
TEST_F(PlayersDatabaseTest, SightingsInsertOnceThenUpdateOnlyTheDate) {
  struct Sighting {
    const char *what;
    PlayerRecord record;
    bool inserted;
  };
  const Sighting sightings[] = {
      {"first sighting", {"Peter", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2024-05-01T13:45"}, true},
      {"same server later", {"Peter", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2024-05-02T08:00"}, false},
      {"new IP", {"Peter", kGuid1, "10.0.0.9", "1.2.3.4:2302", "2024-05-02T08:01"}, true},
      {"other server", {"Peter", kGuid1, "10.0.0.1", "5.6.7.8:2402", "2024-05-02T08:02"}, true},
      {"other name, same GUID", {"Pete", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2024-05-02T08:03"}, true},
      {"quotes and accent", {"Renée \"O'Neil\" ''", kGuid2, "10.0.0.2", "1.2.3.4:2302", "2024-05-02T09:00"}, true},
      {"quotes found again", {"Renée \"O'Neil\" ''", kGuid2, "10.0.0.2", "1.2.3.4:2302", "2024-05-03T10:00"}, false},
      {"update of the first again", {"Peter", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2024-05-04T00:00"}, false},
  };
  PlayersDatabase db(dbPath);
  ASSERT_TRUE(db.open());
  for (const Sighting &s : sightings) {
    SCOPED_TRACE(s.what);
    const PlayerRecord &r = s.record;
    EXPECT_EQ(db.storePlayerRecord(r.name, r.guid, r.ip, r.server, r.date), s.inserted);
  }
  // Rows keep the order of their first insertion, with dates updated in place; for example, the
  // first row ends with the last date it was given.
  const std::vector<PlayerRecord> expected = {
      {"Peter", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2024-05-04T00:00"},
      {"Peter", kGuid1, "10.0.0.9", "1.2.3.4:2302", "2024-05-02T08:01"},
      {"Peter", kGuid1, "10.0.0.1", "5.6.7.8:2402", "2024-05-02T08:02"},
      {"Pete", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2024-05-02T08:03"},
      {"Renée \"O'Neil\" ''", kGuid2, "10.0.0.2", "1.2.3.4:2302", "2024-05-03T10:00"},
  };
  EXPECT_EQ(db.records(), expected);
  EXPECT_EQ(fileRecords(dbPath), expected);

  // close() then open again: every row comes back, in file order.
  db.close();
  // close() disables the database and empties the cache.
  EXPECT_FALSE(db.enabled());
  EXPECT_TRUE(db.records().empty());
  ASSERT_TRUE(db.open());
  EXPECT_EQ(db.records(), expected);
  // After reopening, the rebuilt cache still knows the key, so this sighting updates and returns
  // false.
  EXPECT_FALSE(db.storePlayerRecord("Peter", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2024-06-01T00:00"));
}

TEST_F(PlayersDatabaseTest, OriginalFileOpensKeepsItsRowsAndGainsTheIndex) {
  writeOriginalFile(dbPath, {{"Anna", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2023-01-01T00:00"},
                             {"Bo", kGuid2, "10.0.0.2", "1.2.3.4:2302", "2023-01-02T00:00"}});
  // A row with only a GUID set: the NULL columns are expected to load as empty strings.
  runSql(dbPath, "INSERT INTO PLAYERS VALUES (NULL, '" + kGuid2 + "', NULL, NULL, NULL)");
  PlayersDatabase db(dbPath);
  ASSERT_TRUE(db.open());

  const std::vector<PlayerRecord> loaded = {{"Anna", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2023-01-01T00:00"},
                                            {"Bo", kGuid2, "10.0.0.2", "1.2.3.4:2302", "2023-01-02T00:00"},
                                            {"", kGuid2, "", "", ""}};
  EXPECT_EQ(db.records(), loaded);
  EXPECT_EQ(queryRows(dbPath, "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'PLAYERS'"),
            (std::vector<std::vector<std::string>>{
                {"CREATE INDEX PLAYERS_RECORD ON PLAYERS (NAME, GUID, IP, SERVER)"}}));
  // The table is still the one the file had, and the index finds a known record.
  EXPECT_EQ(queryRows(dbPath, "SELECT sql FROM sqlite_master WHERE type = 'table'"),
            (std::vector<std::vector<std::string>>{{kOriginalTable}}));
  // The update finds Bo through the key and rewrites the date of the second row in the file.
  EXPECT_FALSE(db.storePlayerRecord("Bo", kGuid2, "10.0.0.2", "1.2.3.4:2302", "2024-01-01T00:00"));
  EXPECT_EQ(fileRecords(dbPath)[1].date, "2024-01-01T00:00");
}

TEST_F(PlayersDatabaseTest, ReadOnlyFileRefusesStoresAndTheCacheStaysAsTheFile) {
  writeOriginalFile(dbPath, {{"Anna", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2023-01-01T00:00"}});
  ::chmod(dbPath.c_str(), 0400);
  ObeyFilePermissions permissions;
  if (!permissions.active()) GTEST_SKIP() << "file permissions cannot be enforced here";

  PlayersDatabase db(dbPath);
  ASSERT_TRUE(db.open());
  const std::vector<PlayerRecord> before = db.records();
  ASSERT_EQ(before.size(), 1u);
  db.beginRefresh();
  // Both the update and the new row fail, and neither reaches the cache, which still equals the
  // file afterwards.
  EXPECT_FALSE(db.storePlayerRecord("Anna", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2024-05-01T00:00"));
  EXPECT_FALSE(db.storePlayerRecord("New", kGuid2, "10.0.0.2", "1.2.3.4:2302", "2024-05-01T00:00"));
  db.endRefresh();
  EXPECT_EQ(db.records(), before);
  EXPECT_EQ(fileRecords(dbPath), before);
}

TEST_F(PlayersDatabaseTest, FileThatIsNoDatabaseIsNotOpenedAndStoresNothing) {
  writeBytes(dbPath, "NAME;GUID\nnot a database at all, but long enough to have a header\n");
  PlayersDatabase db(dbPath);
  // A file that is not a database fails to open and leaves the database disabled, so storePlayer
  // returns false and the cache stays empty.
  EXPECT_FALSE(db.open());
  EXPECT_FALSE(db.enabled());
  EXPECT_FALSE(db.storePlayer({0, "10.0.0.1", 2304, 10, kGuid1, "Anna"}, "1.2.3.4:2302", "2024-05-01T00:00"));
  EXPECT_TRUE(db.records().empty());
}

TEST_F(PlayersDatabaseTest, RefreshIsOneTransactionVisibleToOthersOnlyAtItsEnd) {
  PlayersDatabase db(dbPath);
  ASSERT_TRUE(db.open());
  ASSERT_TRUE(db.storePlayerRecord("Anna", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2024-05-01T00:00"));

  db.beginRefresh();
  // Inside a refresh the return values still tell an update from an insert, even though nothing is
  // committed yet.
  EXPECT_FALSE(db.storePlayerRecord("Anna", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2024-05-01T00:10"));
  EXPECT_TRUE(db.storePlayerRecord("Bo", kGuid2, "10.0.0.2", "1.2.3.4:2302", "2024-05-01T00:10"));
  // Another connection still reads the state before the refresh.
  EXPECT_EQ(queryRows(dbPath, "SELECT NAME, DATE FROM PLAYERS"),
            (std::vector<std::vector<std::string>>{{"Anna", "2024-05-01T00:00"}}));
  // endRefresh commits, and only then does the other connection see both the new date and the new
  // row.
  db.endRefresh();
  EXPECT_EQ(queryRows(dbPath, "SELECT NAME, DATE FROM PLAYERS"),
            (std::vector<std::vector<std::string>>{{"Anna", "2024-05-01T00:10"}, {"Bo", "2024-05-01T00:10"}}));
}

TEST_F(PlayersDatabaseTest, FailedStatementInARefreshLeavesTheCacheAndTheOtherStores) {
  PlayersDatabase db(dbPath);
  // The file is created first and then given the table and a refusing trigger, so open() finds an
  // existing table that has the trigger.
  ASSERT_TRUE(db.createFileIfMissing());
  // A file whose owner refuses some rows: the insert of "Mallory" fails inside the batch.
  runSql(dbPath, std::string(kOriginalTable) +
                     "; CREATE TRIGGER refuse BEFORE INSERT ON PLAYERS WHEN NEW.NAME = 'Mallory'"
                     " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  ASSERT_TRUE(db.open());
  db.beginRefresh();
  EXPECT_TRUE(db.storePlayerRecord("Anna", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2024-05-01T00:00"));
  // The aborted insert returns false. The batch still commits Anna and Bo, and the cache never
  // holds Mallory.
  EXPECT_FALSE(db.storePlayerRecord("Mallory", kGuid2, "10.0.0.2", "1.2.3.4:2302", "2024-05-01T00:00"));
  EXPECT_TRUE(db.storePlayerRecord("Bo", kGuid2, "10.0.0.3", "1.2.3.4:2302", "2024-05-01T00:00"));
  db.endRefresh();
  const std::vector<PlayerRecord> expected = {{"Anna", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2024-05-01T00:00"},
                                              {"Bo", kGuid2, "10.0.0.3", "1.2.3.4:2302", "2024-05-01T00:00"}};
  EXPECT_EQ(db.records(), expected);
  EXPECT_EQ(fileRecords(dbPath), expected);
}

TEST_F(PlayersDatabaseTest, LongValuesAreCutInTheCacheOnlyAndStillFound) {
  const std::string longName(300, 'x');
  PlayersDatabase db(dbPath);
  ASSERT_TRUE(db.open());
  // The 300-character name is stored whole in the file. The cache shows it cut to 255 units, yet
  // the second sighting still matches it and only updates the date.
  ASSERT_TRUE(db.storePlayerRecord(longName, kGuid1, "10.0.0.1", "1.2.3.4:2302", "2024-05-01T00:00"));
  EXPECT_FALSE(db.storePlayerRecord(longName, kGuid1, "10.0.0.1", "1.2.3.4:2302", "2024-05-02T00:00"));
  ASSERT_EQ(db.records().size(), 1u);
  EXPECT_EQ(db.records()[0].name, std::string(255, 'x'));
  EXPECT_EQ(db.records()[0].date, "2024-05-02T00:00");
  EXPECT_EQ(fileRecords(dbPath)[0].name, longName);
}

// Two names alike in their first 255 units are two records: a sighting of one leaves the other's
// date alone, in the cache as in the file, whether stored or imported.
TEST_F(PlayersDatabaseTest, NamesAlikeUpToTheCutAreDifferentRecords) {
  const std::string prefix(255, 'x');
  const PlayerRecord a2020{prefix + "A", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2020-01-01T00:00"};
  const PlayerRecord b2020{prefix + "B", kGuid1, "10.0.0.1", "1.2.3.4:2302", "2020-01-01T00:00"};
  PlayerRecord a2030 = a2020;
  a2030.date = "2030-01-01T00:00";
  const std::vector<PlayerRecord> inFile = {a2030, b2020};
  const std::vector<PlayerRecord> shown = {{prefix, kGuid1, "10.0.0.1", "1.2.3.4:2302", "2030-01-01T00:00"},
                                           {prefix, kGuid1, "10.0.0.1", "1.2.3.4:2302", "2020-01-01T00:00"}};
  // The same three sightings are run through storePlayerRecord and then through
  // importPlayerRecords, in a fresh folder each time.
  for (const bool imported : {false, true}) {
    SCOPED_TRACE(imported ? "imported" : "stored");
    TempDir caseDir;
    PlayersDatabase db(caseDir.file("db.db"));
    ASSERT_TRUE(db.open());
    if (imported) {
      // a2020 and a2030 share a key, so the file is expected to keep one row for it with the 2030
      // date, beside b2020.
      writeOriginalFile(caseDir.file("in.db"), {a2020, b2020, a2030});
      ASSERT_EQ(db.importPlayerRecords(caseDir.file("in.db")), 1);
    } else {
      for (const PlayerRecord &r : {a2020, b2020, a2030}) db.storePlayerRecord(r.name, r.guid, r.ip, r.server, r.date);
    }
    EXPECT_EQ(db.records(), shown);
    EXPECT_EQ(fileRecords(caseDir.file("db.db")), inFile);
    // Loaded again from the file, the two stay apart too.
    db.close();
    ASSERT_TRUE(db.open());
    // After reopening, B's sighting updates only the second cached row; the first keeps 2030, so
    // the cut names did not merge the keys.
    EXPECT_FALSE(db.storePlayerRecord(b2020.name, b2020.guid, b2020.ip, b2020.server, "2025-01-01T00:00"));
    EXPECT_EQ(db.records()[0].date, "2030-01-01T00:00");
    EXPECT_EQ(db.records()[1].date, "2025-01-01T00:00");
  }
}

// Counts UTF-16 units and never splits a character. For example, "é" followed by "a"s with a limit
// of 3 keeps é (one unit) and "aa". A 4-byte character takes two units and is dropped whole. A
// stray byte counts as one unit, and "a\xE2\x82" fits within 5 units, so it is kept unchanged.
TEST(CutToUtf16Units, KeepsWholeCharactersWithinTheLimit) {
  struct Case {
    const char *what;
    std::string value;
    std::size_t units;
    std::string expected;
  };
  const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units
  const Case cases[] = {
      {"at the limit", std::string(255, 'a'), 255, std::string(255, 'a')},
      {"one over", std::string(256, 'a'), 255, std::string(255, 'a')},
      {"two-byte letters count one unit", std::string(300, 'a').replace(0, 2, "\xC3\xA9"), 3, "\xC3\xA9" "aa"},
      {"a pair is not split", "ab" + smile, 3, "ab"},
      {"a pair that fits", "ab" + smile, 4, "ab" + smile},
      {"an invalid byte is one unit", "a\xFF" "bc", 3, "a\xFF" "b"},
      {"a truncated sequence", "a\xE2\x82", 5, "a\xE2\x82"},
      {"empty", "", 255, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cutToUtf16Units(c.value, c.units), c.expected);
  }
}

// A database opened on a loader thread: a player the pump records before that open has ended waits
// for its outcome instead of being dropped, both when the file opens and when it cannot.
TEST_F(PlayersDatabaseTest, RecorderAskedDuringAMarkedOpenWaitsForItsOutcome) {
  for (const bool usable : {true, false}) {
    SCOPED_TRACE(usable ? "opens" : "no database");
    TempDir caseDir;
    const std::string path = caseDir.file("db.db");
    if (!usable) writeBytes(path, "NAME;GUID\nnot a database at all, but long enough to have a header\n");
    PlayersDatabase db(path);
    // Marked before the pump thread starts, so the pump's enabled() call sees an open in progress
    // and waits.
    db.markOpening();
    std::promise<bool> stored;
    std::future<bool> outcome = stored.get_future();
    std::thread pump([&] {
      stored.set_value(db.enabled() &&
                       db.storePlayer({0, "10.0.0.1", 2304, 10, kGuid1, "Anna"}, "1.2.3.4:2302", "2024-05-01T00:00"));
    });
    // A timeout after 100 ms shows that the pump is still blocked rather than having given up.
    EXPECT_EQ(outcome.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "the recorder answered before the open ended";
    EXPECT_EQ(db.open(), usable);
    // The pump's result follows the open: a stored row if the file opened, false if it did not.
    EXPECT_EQ(outcome.get(), usable);
    pump.join();
    EXPECT_EQ(db.records().size(), usable ? 1u : 0u);
  }
}
