// The database page's list over the players database's cache.
#include "main_window/database_view.h"

#include "main_window/main_window.h"
#include "main_window/report_list.h"
#include "players/players_database.h"

#include <wx/thread.h>

namespace korvane::ui {

namespace {

// Set by attachDatabaseView. While it is null, databaseRecordAdded shows the columns it is given.
players::PlayersDatabase *g_database = nullptr;

// Only the columns are filled; the row's other two members stay empty.
lists::ListRow rowOf(const players::PlayerRecord &record) { return {record.columns(), {}, {}}; }

// Showing every record, the list holds the cache's first rowCount() records: add the rest.
void appendNewRecords(MainWindow &w) {
  // This relies on the list rows matching the cache's first records in order. For example, with
  // 100 rows shown and 103 cached records, records 100 to 102 are appended.
  for (const players::PlayerRecord &record : g_database->recordsFrom(static_cast<std::size_t>(w.databaseList->rowCount()))) {
    w.databaseList->appendRow(rowOf(record));
  }
}

} // namespace

void attachDatabaseView(players::PlayersDatabase *database) {
  wxASSERT(wxIsMainThread());
  g_database = database;
}

std::vector<lists::ListRow> databaseRowsOf(const std::vector<players::PlayerRecord> &records) {
  std::vector<lists::ListRow> rows;
  rows.reserve(records.size());
  for (const players::PlayerRecord &record : records) rows.push_back(rowOf(record));
  return rows;
}

void setDatabaseViewRecords(const std::vector<players::PlayerRecord> &records) {
  // The attached database is not consulted, so the given records replace the rows even without
  // one.
  if (MainWindow *w = mainWindow()) w->databaseList->setRows(databaseRowsOf(records));
}

void showAllDatabaseRows(std::vector<lists::ListRow> rows) {
  wxASSERT(wxIsMainThread());
  MainWindow *w = mainWindow();
  if (!w || !g_database) return;
  w->databaseList->setRows(std::move(rows));
  // The rows came from an earlier copy of the cache, so records cached since then are appended by
  // row count.
  if (g_database->showsAll()) appendNewRecords(*w);
}

void databaseRecordAdded(std::vector<std::string> columns) {
  wxASSERT(wxIsMainThread());
  MainWindow *w = mainWindow();
  if (!w) return;
  if (!g_database) {
    w->databaseList->appendRow(lists::ListRow{std::move(columns), {}, {}});
    return;
  }
  // With a database attached, the posted columns are ignored and rows come only from the cache.
  // While a search result or associations is shown, nothing is added.
  if (g_database->showsAll()) appendNewRecords(*w);
}

} // namespace korvane::ui
