// The players database behind a real players reply.
#include "players/players_database.h"

#include "../client_lists/list_test_support.h"
#include "../client_lists/reply_fixtures.h"
#include "players_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace korvane;
using namespace korvane::players::testing;
namespace fx = korvane::lists::fixtures;

TEST(PlayersDatabaseInLists, PlayersReplyRecordsEveryPlayerAndReportsOnlyNewOnes) {
  // Fixes the time zone so the date taken from the manual clock formats the same on every machine.
  setenv("TZ", "UTC", 1);
  tzset();
  TempDir dir;
  players::PlayersDatabase db(dir.file("db.db"));
  ASSERT_TRUE(db.open());
  // Anna already has the name, GUID, IP and server that the reply gives her, so the reply only
  // moves her date and does not report her as new.
  ASSERT_TRUE(db.storePlayerRecord("Anna (Lobby)", fx::kGuidB, "10.0.0.2", "10.1.2.3:2302", "2024-04-01T00:00"));

  session::ManualClock clock;  // local time 2024-05-01 13:45
  lists::testing::RecordingSessionWindow sessionWindow;
  lists::testing::RecordingListsWindow window;
  lists::ServerLists lists(window, {}, &db);
  session::Session session({}, clock, sessionWindow);
  session.setCurrentServer({"10.1.2.3", 2302, "secret"});

  lists.parsePlayersReply(session, fx::kThreePlayers, lists::kRefreshView);
  const std::vector<players::PlayerRecord> expected = {
      {"Anna (Lobby)", fx::kGuidB, "10.0.0.2", "10.1.2.3:2302", "2024-05-01T13:45"},
      {"Peter Smith", fx::kGuidA, "10.0.0.1", "10.1.2.3:2302", "2024-05-01T13:45"},
      {"Zoë", fx::kGuidC, "192.168.100.200", "10.1.2.3:2302", "2024-05-01T13:45"},
  };
  EXPECT_EQ(fileRecords(dir.file("db.db")), expected);
  EXPECT_EQ(db.records(), expected);
  // Only the two players not yet in the database reach the window, as the columns of expected[1]
  // and expected[2].
  ASSERT_EQ(window.databaseRows.size(), 2u);
  EXPECT_EQ(window.databaseRows[0], expected[1].columns());
  EXPECT_EQ(window.databaseRows[1], expected[2].columns());

  // The next refresh finds every player known.
  lists.parsePlayersReply(session, fx::kThreePlayers, lists::kRefreshView);
  EXPECT_EQ(window.databaseRows.size(), 2u);
  EXPECT_EQ(db.records().size(), 3u);
}
