/*
 * Feeds fixture replies to the list reply handlers and checks the models, the recording window and
 * the player recorder. Each handler parses its reply and rebuilds its model. When asked to refresh
 * the view, it also sends one view update with rows, colours and status texts. The busy animation
 * is shown before and hidden after every call, whatever the reply. The players handler also stores
 * every player in one recorder batch and shows first sightings in the database view. Disconnecting
 * clears the window and every model except the bans.
 */
#include "lists/server_lists.h"

#include "list_test_support.h"
#include "reply_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace korvane::lists;
using namespace korvane::lists::testing;
namespace fx = korvane::lists::fixtures;

namespace {

// The manual clock's local date is 2024-05-01 13:45:07; ban expiries are computed in this zone.
class ListHandlers : public ::testing::Test {
protected:
  // Pins local time to UTC so expiry and time texts do not depend on the machine's zone.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// Busy shown first and hidden last, exactly once.
void expectBusyBracket(const RecordingListsWindow &window) {
  EXPECT_EQ(window.busy, (std::vector<bool>{true, false}));
}

} // namespace

TEST_F(ListHandlers, PlayersReplyFillsViewStatusAndDatabase) {
  // With showPlayerId each row gets an eighth column holding the player number.
  ListsRig rig(ListsSettings{.showPlayerId = true});
  // A GUID the recorder already knows is stored again but is not shown as a new database row.
  rig.recorder.known.push_back(fx::kGuidB);  // Anna was seen before
  rig.lists.parsePlayersReply(rig.session, fx::kThreePlayers, kRefreshView);

  expectBusyBracket(rig.window);
  EXPECT_TRUE(rig.lists.models().playersReceived());
  ASSERT_EQ(rig.lists.models().players().size(), 3u);
  ASSERT_EQ(rig.window.playerViews.size(), 1u);
  const PlayerViewUpdate &view = rig.window.playerViews[0];
  ASSERT_EQ(view.rows.size(), 3u);
  // Columns are name, three "?" placeholders, ping, IP, GUID and number; an ordinary player gets
  // no row or cell colour.
  EXPECT_EQ(view.rows[0], (ListRow{{"Peter Smith", "?", "?", "?", "25", "10.0.0.1", fx::kGuidA, "0"}, {}, {}}));
  EXPECT_EQ(view.rows[1].columns[0], "Anna (Lobby)");
  // Only the lobby player's row gets the lobby colour.
  EXPECT_EQ(view.rows[1].rowColour, kLobbyRowColour);
  EXPECT_FALSE(view.rows[2].rowColour.has_value());
  EXPECT_EQ(view.rows[2].columns[7], "12");
  EXPECT_EQ(view.playersStatus, "Players: 3");
  // The time comes from the rig's manual clock.
  EXPECT_EQ(view.lastRefreshStatus, "Last Refresh: 13:45");

  // Every player is stored with the current server; only first sightings reach the database view.
  EXPECT_EQ(rig.recorder.stored,
            (std::vector<std::string>{"Peter Smith|10.1.2.3:2302|2024-05-01T13:45",
                                      "Anna (Lobby)|10.1.2.3:2302|2024-05-01T13:45",
                                      "Zoë|10.1.2.3:2302|2024-05-01T13:45"}));
  // Two rows, because Anna's GUID was already known and only the other two are first sightings.
  ASSERT_EQ(rig.window.databaseRows.size(), 2u);
  EXPECT_EQ(rig.window.databaseRows[0],
            (std::vector<std::string>{"Peter Smith", fx::kGuidA, "10.0.0.1", "10.1.2.3:2302", "2024-05-01T13:45"}));
}

TEST_F(ListHandlers, PlayerViewHasSevenColumnsWithoutPlayerIdAndNoDatabaseWhenDisabled) {
  ListsRig rig;
  // With the recorder off, nothing is stored and no database rows appear.
  rig.recorder.on = false;
  rig.lists.parsePlayersReply(rig.session, fx::kThreePlayers, kRefreshView);
  ASSERT_EQ(rig.window.playerViews.size(), 1u);
  // Without showPlayerId the number column is left out, so seven remain.
  EXPECT_EQ(rig.window.playerViews[0].rows[0].columns.size(), 7u);
  EXPECT_TRUE(rig.recorder.stored.empty());
  EXPECT_TRUE(rig.window.databaseRows.empty());
}

TEST_F(ListHandlers, PlayersReplyStoresAsOneBatchOnlyWhenRecording) {
  ListsRig rig;
  rig.lists.parsePlayersReply(rig.session, fx::kThreePlayers, kRefreshView);
  EXPECT_EQ(rig.recorder.batchEvents,
            (std::vector<std::string>{"begin", "Peter Smith", "Anna (Lobby)", "Zoë", "end"}));

  // An empty list is still one (empty) batch; a disabled database or a model-only reply none.
  rig.recorder.batchEvents.clear();
  // Header plus total line parses to no players, yet still opens and closes a batch.
  rig.lists.parsePlayersReply(rig.session, fx::kPlayersHeader + "(0 players in total)", kRefreshView);
  EXPECT_EQ(rig.recorder.batchEvents, (std::vector<std::string>{"begin", "end"}));
  rig.recorder.batchEvents.clear();
  // Neither a model-only call nor a call with the recorder off opens a batch, so the log stays
  // empty across both.
  rig.lists.parsePlayersReply(rig.session, fx::kThreePlayers, kModelOnly);
  rig.recorder.on = false;
  rig.lists.parsePlayersReply(rig.session, fx::kThreePlayers, kRefreshView);
  EXPECT_TRUE(rig.recorder.batchEvents.empty());
}

TEST_F(ListHandlers, BansReplyColoursFirstCellByGuidLength) {
  ListsRig rig;
  rig.lists.parseBansReply(rig.session, fx::kTwoSectionBans, kRefreshView);

  expectBusyBracket(rig.window);
  EXPECT_TRUE(rig.lists.models().bansReceived());
  ASSERT_EQ(rig.window.banViews.size(), 1u);
  const BanViewUpdate &view = rig.window.banViews[0];
  ASSERT_EQ(view.rows.size(), 3u);
  // The third ListRow member colours the first cell: a full GUID gets the GUID-ban colour, an IP
  // address the IP-ban colour.
  EXPECT_EQ(view.rows[0], (ListRow{{fx::kGuidA, "permanently", "Cheating"}, {}, kGuidBanColour}));
  EXPECT_EQ(view.rows[1], (ListRow{{fx::kGuidB, "01.05.2024 - 14:45", "Team killing in base"}, {}, kGuidBanColour}));
  EXPECT_EQ(view.rows[2], (ListRow{{"10.0.0.9", "permanently", "VPN"}, {}, kIpBanColour}));
  EXPECT_EQ(view.bansStatus, "Bans: 3");
}

TEST_F(ListHandlers, ArgumentZeroRebuildsTheModelsOnly) {
  ListsRig rig;
  rig.lists.parsePlayersReply(rig.session, fx::kThreePlayers, kModelOnly);
  rig.lists.parseBansReply(rig.session, fx::kTwoSectionBans, kModelOnly);

  EXPECT_EQ(rig.lists.models().playerCount(), 3u);
  EXPECT_EQ(rig.lists.models().banCount(), 3u);
  EXPECT_TRUE(rig.lists.models().playersReceived());
  EXPECT_TRUE(rig.lists.models().bansReceived());
  EXPECT_TRUE(rig.window.playerViews.empty());
  EXPECT_TRUE(rig.window.banViews.empty());
  EXPECT_TRUE(rig.recorder.stored.empty());
  EXPECT_TRUE(rig.window.databaseRows.empty());
  // The busy bracket appears once per call even though no view is sent.
  EXPECT_EQ(rig.window.busy, (std::vector<bool>{true, false, true, false}));
}

TEST_F(ListHandlers, MissionsAndAdminsFillTheirViews) {
  ListsRig rig;
  // Missions and admins are passed 0 and still update their views.
  rig.lists.parseMissionsReply(rig.session, fx::kMissions, 0);
  expectBusyBracket(rig.window);
  ASSERT_EQ(rig.window.missionViews.size(), 1u);
  EXPECT_EQ(rig.window.missionViews[0], (std::vector<std::string>{"co10_escape.Altis", "wasteland.Stratis", ""}));
  EXPECT_EQ(rig.lists.models().missions(), rig.window.missionViews[0]);

  rig.lists.parseAdminsReply(rig.session, fx::kAdmins, 0);
  ASSERT_EQ(rig.window.adminViews.size(), 1u);
  EXPECT_EQ(rig.window.adminViews[0],
            (std::vector<ListRow>{{{"127.0.0.1", "2306"}, {}, {}}, {{"10.0.0.5", "51234"}, {}, {}}}));
}

TEST_F(ListHandlers, GarbageRepliesGiveEmptyViewsAndStillHideTheBusyAnimation) {
  ListsRig rig;
  // Eleven bytes, including a zero byte, so the whole text reaches the parsers.
  const std::string garbage("\xff\x00\x01 garbage", 11);
  rig.lists.parsePlayersReply(rig.session, garbage, kRefreshView);
  rig.lists.parseBansReply(rig.session, garbage, kRefreshView);
  rig.lists.parseMissionsReply(rig.session, garbage, 0);
  rig.lists.parseAdminsReply(rig.session, garbage, 0);
  // Each of the four handlers brackets busy once and still sends an empty view with zero counts.
  EXPECT_EQ(rig.window.busy, (std::vector<bool>{true, false, true, false, true, false, true, false}));
  EXPECT_EQ(rig.window.playerViews.at(0).playersStatus, "Players: 0");
  EXPECT_EQ(rig.window.banViews.at(0).bansStatus, "Bans: 0");
  EXPECT_TRUE(rig.window.missionViews.at(0).empty());
  EXPECT_TRUE(rig.window.adminViews.at(0).empty());
}

TEST_F(ListHandlers, DisconnectEmptiesPlayersMissionsAndAdminsButKeepsBans) {
  ListsRig rig;
  rig.connect();
  rig.lists.parsePlayersReply(rig.session, fx::kThreePlayers, kRefreshView);
  rig.lists.parseBansReply(rig.session, fx::kTwoSectionBans, kRefreshView);
  rig.lists.parseMissionsReply(rig.session, fx::kMissions, 0);
  rig.lists.parseAdminsReply(rig.session, fx::kAdmins, 0);
  // The window is cleared exactly once; players, missions and admins are emptied while the bans
  // survive.
  rig.session.disconnectServer();
  EXPECT_EQ(rig.window.clears, 1);
  EXPECT_EQ(rig.lists.models().playerCount(), 0u);
  EXPECT_TRUE(rig.lists.models().missions().empty());
  EXPECT_TRUE(rig.lists.models().admins().empty());
  EXPECT_EQ(rig.lists.models().banCount(), 3u);
}
