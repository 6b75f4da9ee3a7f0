/*
 * Checks importing another players file into an open PlayersDatabase and exporting it to a file.
 * Each case starts from a db.db holding the original table with Anna and Bo. Imports must merge
 * rows by column name and keep either all of a file's rows or none, returning the 1 or 0 each case
 * expects. Exports must write a complete, intact copy, or else leave the target and its folder as
 * they were. Each case compares both the cache from records() and the file read with plain SQLite,
 * so a change kept in only one of them fails.
 */
#include "players/players_database.h"

#include "players_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane::players;
using namespace korvane::players::testing;

namespace {

const std::string kGuidA = "0123456789abcdef0123456789abcdef";
const std::string kGuidB = "fedcba9876543210fedcba9876543210";
const std::string kGuidC = "00112233445566778899aabbccddeeff";

const PlayerRecord kAnna{"Anna", kGuidA, "10.0.0.1", "1.2.3.4:2302", "2024-05-01T10:00"};
// Bo's name holds both kinds of quote, so the quote doubling in writeOriginalFile and the import's
// handling of such names are both exercised.
const PlayerRecord kBo{"Bo 'the' \"Bold\"", kGuidB, "10.0.0.2", "1.2.3.4:2302", "2024-05-01T11:00"};
// Cléo has a non-ASCII name and another server and date; she is the record that successful imports
// are expected to append.
const PlayerRecord kCleo{"Cléo", kGuidC, "10.0.0.3", "5.6.7.8:2402", "2024-05-03T12:00"};

PlayerRecord withDate(PlayerRecord record, std::string date) {
  record.date = std::move(date);
  return record;
}

bool exists(const std::string &path) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // missing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> folderEntries(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A file's bytes, or a folder's entries.
std::string contents(const std::string &path) {
  // For a folder only the sorted entry names are compared, so a folder target can be checked
  // before and after a failed export.
  if (!std::filesystem::is_directory(path)) return readBytes(path);
  std::string names = "folder:";
  for (const std::string &name : folderEntries(path)) names += name + "/";
  return names;
}

class PlayersTransferTest : public ::testing::Test {
protected:
  void SetUp() override {
    writeOriginalFile(dbPath, {kAnna, kBo});
    ASSERT_TRUE(db.open());
  }

  TempDir dir;
  std::string dbPath = dir.file("db.db");
  PlayersDatabase db{dbPath};
};

} // namespace

TEST(PlayersImport, MergesByColumnNameInOneTransaction) {
  struct Case {
    const char *what;
    std::function<std::string(const TempDir &)> makeFile;  // returns the path to import
    int result;
    std::vector<PlayerRecord> after;
  };
  const Case cases[] = {
      {"all records known: only dates change, the imported date wins",
       [](const TempDir &d) {
         // Anna gets an older date and Bo a newer one, and both end with the imported date, so the
         // merge does not keep the later of the two.
         writeOriginalFile(d.file("known.db"), {withDate(kAnna, "2020-01-01T00:00"), withDate(kBo, "2025-01-01T00:00")});
         return d.file("known.db");
       },
       1, {withDate(kAnna, "2020-01-01T00:00"), withDate(kBo, "2025-01-01T00:00")}},
      {"reordered and extra columns, NULL as empty",
       [](const TempDir &d) {
         const std::string path = d.file("reordered.db");
         // The columns are lower-case, reordered and joined by an extra NOTE column. Anna's date
         // is updated and Cléo is appended. The NULL row named "Bo" differs from kBo's name even
         // though it shares kBo's GUID, so it becomes a fourth record with NULLs read as empty
         // text.
         runSql(path, "CREATE TABLE players (DATE TEXT, NOTE TEXT, SERVER TEXT, IP TEXT, GUID TEXT, NAME TEXT);"
                      "INSERT INTO players VALUES ('2024-05-03T12:00', 'x', '5.6.7.8:2402', '10.0.0.3', '" + kGuidC +
                          "', 'Cléo');"
                      "INSERT INTO players VALUES ('2024-06-01T00:00', 'y', '1.2.3.4:2302', '10.0.0.1', '" + kGuidA +
                          "', 'Anna');"
                      "INSERT INTO players VALUES (NULL, NULL, NULL, NULL, '" + kGuidB + "', 'Bo');");
         return path;
       },
       1, {withDate(kAnna, "2024-06-01T00:00"), kBo, kCleo, {"Bo", kGuidB, "", "", ""}}},
      {"missing path",
       [](const TempDir &d) { return d.file("missing.db"); },
       0, {kAnna, kBo}},
      {"text file",
       [](const TempDir &d) {
         // Text that is not an SQLite database must give 0 and change nothing.
         writeBytes(d.file("notes.db"), std::string("NAME,GUID,IP\nAnna,x,y\n") + std::string(200, '-'));
         return d.file("notes.db");
       },
       0, {kAnna, kBo}},
      {"no table PLAYERS",
       [](const TempDir &d) {
         // A database without a PLAYERS table gives 1 but adds nothing.
         runSql(d.file("other.db"), "CREATE TABLE BANS (GUID TEXT); INSERT INTO BANS VALUES ('x');");
         return d.file("other.db");
       },
       1, {kAnna, kBo}},
      {"a view named PLAYERS, here one without end",
       [](const TempDir &d) {
         // The recursive view yields rows without end, so an import that read it row by row would
         // never return; the case finishing at all is part of the check.
         runSql(d.file("view.db"), "CREATE VIEW PLAYERS AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c)"
                                   " SELECT x AS NAME,'g' AS GUID,'i' AS IP,'s' AS SERVER,'d' AS DATE FROM c;");
         return d.file("view.db");
       },
       0, {kAnna, kBo}},
      {"a column worked out on every read",
       [](const TempDir &d) {
         // Each row would read as a 100 MB name and be stored so in db.db.
         runSql(d.file("generated.db"),
                "CREATE TABLE PLAYERS (N INTEGER, NAME AS (printf('%.*c', 100000000, 'x')) VIRTUAL, GUID, IP, SERVER, DATE);"
                "INSERT INTO PLAYERS (N, GUID, IP, SERVER, DATE) VALUES (1, 'g', 'i', 's', 'd'), (2, 'h', 'i', 's', 'd');");
         return d.file("generated.db");
       },
       0, {kAnna, kBo}},
      {"a virtual table",
       [](const TempDir &d) {
         // This fts5 table has the right column names, yet it must still be refused.
         runSql(d.file("virtual.db"), "CREATE VIRTUAL TABLE PLAYERS USING fts5(NAME, GUID, IP, SERVER, DATE);"
                                      "INSERT INTO PLAYERS VALUES ('Cléo', '" + kGuidC + "', '10.0.0.3', '5.6.7.8:2402', 'd');");
         return d.file("virtual.db");
       },
       0, {kAnna, kBo}},
      {"db.db itself", [](const TempDir &d) { return d.file("db.db"); }, 0, {kAnna, kBo}},
      {"a link to db.db",
       [](const TempDir &d) {
         // A hard link shares db.db's file, so it cannot be told apart by path; it must be refused
         // like db.db itself.
         EXPECT_EQ(::link(d.file("db.db").c_str(), d.file("same.db").c_str()), 0);
         return d.file("same.db");
       },
       0, {kAnna, kBo}},
      {"a page damaged after the first rows",
       [](const TempDir &d) {
         const std::string path = d.file("damaged.db");
         std::vector<PlayerRecord> many;
         // With 400 rows the table spans several pages, so the damaged last page is reached only
         // after earlier rows were read.
         for (int i = 0; i < 400; ++i) many.push_back({"P" + std::to_string(i), kGuidC, "10.0.0.3", "x:1", "d"});
         writeOriginalFile(path, many);
         // The table's last leaf page: its rows are read after the earlier pages' rows were stored.
         std::string bytes = readBytes(path);
         // The last 4096 bytes are overwritten with one repeated fill byte; result 0 and the
         // unchanged records show the rows read before the damage were not kept.
         bytes.replace(bytes.size() - 4096, 4096, std::string(4096, '\xA5'));
         writeBytes(path, bytes);
         return path;
       },
       0, {kAnna, kBo}},
      {"a store fails: nothing of the file is kept",
       [](const TempDir &d) {
         // The trigger aborts only Mallory, who is the last row in poisoned.db after Cléo and an
         // Anna update. Result 0 with Anna and Bo unchanged, in cache and file, shows both earlier
         // changes were rolled back.
         runSql(d.file("db.db"), "CREATE TRIGGER refuse BEFORE INSERT ON PLAYERS WHEN NEW.NAME = 'Mallory'"
                                 " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
         writeOriginalFile(d.file("poisoned.db"), {kCleo, withDate(kAnna, "2024-07-01T00:00"),
                                                   {"Mallory", kGuidC, "10.6.6.6", "1.2.3.4:2302", "2024-07-01T00:00"}});
         return d.file("poisoned.db");
       },
       0, {kAnna, kBo}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folder and database, so a trigger or link made by one case cannot
    // reach the others.
    TempDir caseDir;
    writeOriginalFile(caseDir.file("db.db"), {kAnna, kBo});
    PlayersDatabase caseDb(caseDir.file("db.db"));
    ASSERT_TRUE(caseDb.open());
    const std::string path = c.makeFile(caseDir);
    const bool existed = exists(path);

    EXPECT_EQ(caseDb.importPlayerRecords(path), c.result);
    EXPECT_EQ(caseDb.records(), c.after);
    EXPECT_EQ(fileRecords(caseDir.file("db.db")), c.after);
    // Compared with the state before the import, so no case, least of all the missing path, may
    // leave a new file at the path.
    EXPECT_EQ(exists(path), existed);  // never created
  }
}

TEST_F(PlayersTransferTest, ImportWithoutAnOpenDatabaseGivesZero) {
  writeOriginalFile(dir.file("in.db"), {kCleo});
  db.close();
  // A closed database must refuse the import and leave db.db's rows as they were.
  EXPECT_EQ(db.importPlayerRecords(dir.file("in.db")), 0);
  EXPECT_EQ(fileRecords(dbPath), (std::vector<PlayerRecord>{kAnna, kBo}));
}

TEST_F(PlayersTransferTest, ExportWritesACompleteCopyOrLeavesTheTargetAlone) {
  // Cléo is stored through this program, so every export must also contain a record that was never
  // in the original file.
  ASSERT_TRUE(db.storePlayerRecord(kCleo.name, kCleo.guid, kCleo.ip, kCleo.server, kCleo.date));
  const std::vector<PlayerRecord> all = {kAnna, kBo, kCleo};
  // These bytes are compared again at the end to show that no export case wrote to db.db.
  const std::string dbBytes = readBytes(dbPath);
  struct Case {
    const char *what;
    std::function<std::string(const TempDir &)> prepare;  // returns the target
    bool result;
  };
  const Case cases[] = {
      {"new file", [](const TempDir &d) { return d.file("export.db"); }, true},
      {"over an existing file",
       [](const TempDir &d) {
         writeBytes(d.file("old.db"), "an older export");
         return d.file("old.db");
       },
       true},
      {"onto db.db", [&](const TempDir &) { return dbPath; }, false},
      {"onto a link to db.db",
       [&](const TempDir &d) {
         // Refused like db.db itself; because exists uses lstat, the link left in place still
         // counts as existing.
         EXPECT_EQ(::symlink(dbPath.c_str(), d.file("link.db").c_str()), 0);
         return d.file("link.db");
       },
       false},
      {"into a missing folder", [](const TempDir &d) { return d.file("missing/export.db"); }, false},
      // The copy is written and only its rename fails.
      {"onto an existing folder",
       [](const TempDir &d) {
         std::filesystem::create_directory(d.file("folder.db"));
         writeBytes(d.file("folder.db/inside"), "kept");
         return d.file("folder.db");
       },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh target folder per case lets the entry comparisons show that no temporary copy was
    // left behind.
    TempDir target;
    const std::string path = c.prepare(target);
    const bool existed = exists(path);
    const std::string before = existed ? contents(path) : "";
    const std::vector<std::string> entriesBefore = folderEntries(target.path());

    ASSERT_EQ(db.exportDatabase(path), c.result);
    if (c.result) {
      EXPECT_EQ(fileRecords(path), all);
      EXPECT_EQ(queryRows(path, "PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
      // After a success the folder holds only the target, so any intermediate file was renamed or
      // removed.
      EXPECT_EQ(folderEntries(target.path()), std::vector<std::string>{std::filesystem::path(path).filename()});
    } else {
      EXPECT_EQ(exists(path), existed);
      if (existed) {
        EXPECT_EQ(contents(path), before);
      }
      EXPECT_EQ(folderEntries(target.path()), entriesBefore);
    }
  }
  EXPECT_EQ(readBytes(dbPath), dbBytes);
  EXPECT_EQ(db.records(), all);
}

TEST_F(PlayersTransferTest, ExportIntoAnUnwritableFolderFailsAndLeavesNoFile) {
  TempDir target;
  ::chmod(target.path().c_str(), 0500);
  ObeyFilePermissions permissions;
  if (!permissions.active()) GTEST_SKIP() << "file permissions cannot be enforced here";
  EXPECT_FALSE(db.exportDatabase(target.file("export.db")));
  EXPECT_TRUE(folderEntries(target.path()).empty());
}

TEST_F(PlayersTransferTest, ExportWithoutAnOpenDatabaseCopiesTheFile) {
  db.close();
  const std::string target = dir.file("copy.db");
  ASSERT_TRUE(db.exportDatabase(target));
  // With the database closed, the export is a byte-for-byte copy of db.db.
  EXPECT_EQ(readBytes(target), readBytes(dbPath));
  // Exporting onto db.db is refused even while the database is closed.
  EXPECT_FALSE(db.exportDatabase(dbPath));
  // Copied, then not renamed onto a folder: the copy goes again.
  std::filesystem::create_directory(dir.file("folder.db"));
  const std::vector<std::string> before = folderEntries(dir.path());
  // The rename onto the folder fails, and the unchanged entries show the copy made first was
  // removed.
  EXPECT_FALSE(db.exportDatabase(dir.file("folder.db")));
  EXPECT_EQ(folderEntries(dir.path()), before);
}

TEST_F(PlayersTransferTest, ImportTakesANameStartingWithFileAsAFileName) {
  // Read as a URI, "file:other.db" would name "other.db".
  writeOriginalFile(dir.file("file:other.db"), {kCleo});
  // The working directory changes so the relative name resolves inside dir, and it is restored
  // before any check runs.
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const int result = db.importPlayerRecords("file:other.db");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(result, 1);
  // Cléo is appended after the existing records.
  EXPECT_EQ(db.records(), (std::vector<PlayerRecord>{kAnna, kBo, kCleo}));
}
