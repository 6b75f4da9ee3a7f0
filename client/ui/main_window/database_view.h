// The database page's list: the rows it shows and how records the pump adds reach it.
#pragma once

#include "lists/lists_window.h"
#include "players/player_record.h"

#include <string>
#include <vector>

namespace korvane::players {
class PlayersDatabase;
}

namespace korvane::ui {

// The players database whose cache backs the list, or null (then added rows are shown as given).
// GUI thread, as are the calls below.
void attachDatabaseView(players::PlayersDatabase *database);
// Replaces the list's rows (every record, a search result, a player's associations).
void setDatabaseViewRecords(const std::vector<players::PlayerRecord> &records);
// The list's rows of records; any thread, so that a large start-up list is made off the GUI thread.
std::vector<lists::ListRow> databaseRowsOf(const std::vector<players::PlayerRecord> &records);
// Start-up, once the database is attached: every record as made by databaseRowsOf from a copy of
// the cache, and the records cached since that copy.
void showAllDatabaseRows(std::vector<lists::ListRow> rows);
// A record was added to the cache (posted by the pump). While the list shows every record it gets
// the cached records it does not show yet, so a row posted before a Reset is not shown twice; while
// it shows a search result or associations nothing is added. Decided when this runs, not when the
// row was posted.
void databaseRecordAdded(std::vector<std::string> columns);

} // namespace korvane::ui
