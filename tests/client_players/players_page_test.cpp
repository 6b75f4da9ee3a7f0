/*
 * Tests the listing side of PlayersDatabase over a file pre-filled with six records. It covers
 * searches of one column with case folding, the showsAll flag that tells whether the last listing
 * was unfiltered, the listing of every record of one GUID, and the text copyPlayerRecord builds
 * from a row. Results are compared as positions in kRecords, so both the order of the returned
 * rows and any extra rows are checked.
 */
#include "players/players_database.h"

#include "players_test_support.h"

#include <gtest/gtest.h>

using namespace korvane::players;
using namespace korvane::players::testing;

namespace {

// kGuidA mixes letter cases. Searches fold case, but the GUID listing compares it exactly.
const std::string kGuidA = "0123456789ABCDEF0123456789abcdef";
const std::string kGuidB = "fedcba9876543210fedcba9876543210";

// Six records of four players on two servers, in cache order.
const std::vector<PlayerRecord> kRecords = {
    {"Peter Smith", kGuidA, "10.0.0.1", "1.2.3.4:2302", "2024-05-01T13:45"},
    {"Ærø Ölund", kGuidB, "10.0.0.2", "1.2.3.4:2302", "2024-05-01T13:46"},
    {"peter", "11112222333344445555666677778888", "192.168.0.10", "5.6.7.8:2402", "2024-04-30T09:00"},
    {"Peter Smith", kGuidA, "10.0.0.1", "5.6.7.8:2402", "2024-05-02T20:15"},
    {"Zoë", "aaaabbbbccccddddeeeeffff00001111", "10.0.0.20", "5.6.7.8:2402", "2024-05-02T21:00"},
    {"PS", kGuidA, "172.16.0.1", "1.2.3.4:2302", "2023-12-31T23:59"},
};

class PlayersPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The file is written before open() so the cache loads all six records. db can name the path
    // because dir is declared before it.
    writeOriginalFile(dir.file("db.db"), kRecords);
    ASSERT_TRUE(db.open());
  }

  // Rows are mapped in their returned order, and no two entries of kRecords are equal, so each row
  // gives one position.
  static std::vector<std::size_t> positions(const std::vector<PlayerRecord> &rows) {
    std::vector<std::size_t> out;
    for (const PlayerRecord &row : rows) {
      for (std::size_t i = 0; i < kRecords.size(); ++i) {
        if (kRecords[i] == row) out.push_back(i);
      }
    }
    return out;
  }

  TempDir dir;
  PlayersDatabase db{dir.file("db.db")};
};

} // namespace

TEST_F(PlayersPageTest, SearchFiltersOneColumnIgnoringCase) {
  struct Case {
    const char *what;
    RecordColumn column;
    std::string text;
    bool exact;
    std::vector<std::size_t> expected;  // positions in kRecords
  };
  // Exact matching still folds case: "Peter" matches only "peter", not "Peter Smith". Folding also
  // covers non-ASCII letters such as Æ, Ö and Ë.
  const Case cases[] = {
      {"part of a GUID in other case", RecordColumn::Guid, "89abCDEF0123", false, {0, 3, 5}},
      {"GUID exact needs the whole value", RecordColumn::Guid, "89abCDEF0123", true, {}},
      {"whole GUID exact in other case", RecordColumn::Guid, "0123456789abcdef0123456789ABCDEF", true, {0, 3, 5}},
      {"name containment", RecordColumn::Name, "PETER", false, {0, 2, 3}},
      {"name exact", RecordColumn::Name, "Peter", true, {2}},
      {"non-ASCII letters fold", RecordColumn::Name, "ærø ö", false, {1}},
      {"ë in capitals", RecordColumn::Name, "ZOË", true, {4}},
      {"IP", RecordColumn::Ip, "10.0.0.2", false, {1, 4}},
      {"IP exact", RecordColumn::Ip, "10.0.0.2", true, {1}},
      {"server", RecordColumn::Server, ":2402", false, {2, 3, 4}},
      {"date", RecordColumn::Date, "2024-05-02t", false, {3, 4}},
      {"nothing matches", RecordColumn::Name, "nobody", false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(positions(db.searchPlayerRecords(c.column, c.text, c.exact)), c.expected);
    EXPECT_FALSE(db.showsAll());
  }
}

TEST_F(PlayersPageTest, EmptySearchAndResetListEveryRecordAndSetTheFlag) {
  const std::vector<std::size_t> all = {0, 1, 2, 3, 4, 5};
  EXPECT_TRUE(db.showsAll());  // as opened
  db.searchPlayerRecords(RecordColumn::Name, "peter", false);
  ASSERT_FALSE(db.showsAll());
  // An empty search text returns every record whatever the column and mode, and it sets showsAll
  // again.
  EXPECT_EQ(positions(db.searchPlayerRecords(RecordColumn::Guid, "", true)), all);
  EXPECT_TRUE(db.showsAll());

  db.searchPlayerRecords(RecordColumn::Name, "peter", false);
  EXPECT_EQ(positions(db.showAllPlayerRecords()), all);
  EXPECT_TRUE(db.showsAll());
}

TEST_F(PlayersPageTest, AssociationsListEveryRecordOfTheGuidExactly) {
  EXPECT_EQ(positions(db.playerAssociations(kGuidA)), (std::vector<std::size_t>{0, 3, 5}));
  EXPECT_FALSE(db.showsAll());
  EXPECT_TRUE(db.playerAssociations("0123456789abcdef0123456789abcdef").empty());  // letter case counts

  // A new record of that GUID reaches the cache and so the next listing.
  ASSERT_TRUE(db.storePlayerRecord("Smithy", kGuidA, "10.0.0.1", "9.9.9.9:2302", "2024-06-01T10:00"));
  EXPECT_EQ(db.playerAssociations(kGuidA).size(), 4u);
}

TEST(CopyPlayerRecord, GivesTheRowOrOneColumn) {
  const std::vector<std::string> row = {"Peter", kGuidA, "10.0.0.1", "1.2.3.4:2302", "2024-05-01T13:45"};
  struct Case {
    int what;
    std::string expected;
  };
  // 0 joins the five columns with CRLF, and 1 to 4 pick the name, GUID, IP and server. The other
  // values tested, 5 and -1, are expected to give the server as well.
  const Case cases[] = {
      {0, "Peter\r\n" + kGuidA + "\r\n10.0.0.1\r\n1.2.3.4:2302\r\n2024-05-01T13:45"},
      {1, "Peter"},
      {2, kGuidA},
      {3, "10.0.0.1"},
      {4, "1.2.3.4:2302"},
      {5, "1.2.3.4:2302"},
      {-1, "1.2.3.4:2302"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(copyPlayerRecord(row, c.what), c.expected);
  }
  // An empty row gives five empty fields joined by four CRLFs.
  EXPECT_EQ(copyPlayerRecord({}, 0), "\r\n\r\n\r\n\r\n");
}
