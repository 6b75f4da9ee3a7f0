// The players database: table PLAYERS in "db.db", its in-memory cache and the rows of the database
// page. Every player a "players" reply shows is recorded through lists::PlayerRecorder.
#pragma once

#include "lists/player_recorder.h"
#include "players/player_record.h"
#include "players/record_cache.h"
#include "players/sqlite_handle.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::players {

// Thread rules: one mutex serialises the connection, the cache and the shows-all flag, so the pump
// may store while the GUI thread searches, imports or exports. It is never held while calling out
// (only SQLite runs under it). Lock order: the session's NetworkMutex (held by stores) before it.
class PlayersDatabase final : public lists::PlayerRecorder {
public:
  // `path`: the "db.db" file in the data folder. Nothing is opened yet.
  explicit PlayersDatabase(std::string path);
  ~PlayersDatabase() override;
  PlayersDatabase(const PlayersDatabase &) = delete;
  PlayersDatabase &operator=(const PlayersDatabase &) = delete;

  const std::string &path() const { return m_path; }

  // Initialisation: creates the file empty with mode 0600 (it holds players' IPs) when it does not
  // exist. False when it neither exists nor can be created.
  bool createFileIfMissing() const;

  // Start-up, when "Database"/"Enable" is on: opens the file (creating it as above when missing),
  // creates table PLAYERS when it has none, adds the index on (NAME, GUID, IP, SERVER) when the file
  // can be written, and loads every row into the cache. False when the file is no usable database;
  // then nothing is stored. The DatabaseView is then filled from showAllPlayerRecords().
  bool open();
  // Start-up, before open() runs on a loader thread: until that open() has ended, enabled() waits
  // for its outcome, so a player recorded meanwhile is stored rather than dropped.
  void markOpening();
  // Quit sequence: ends a pending batch, closes the file and empties the cache.
  void close();
  bool isOpen() const;

  // lists::PlayerRecorder: enabled() is isOpen() once a marked open has ended; storePlayer() is
  // storePlayerRecord().
  bool enabled() const override;
  bool storePlayer(const lists::PlayerEntry &player, std::string server, std::string date) override;
  // The stores between these two calls form one transaction, committed by endRefresh(). When the
  // commit fails the batch is rolled back and the cache loses the batch's changes too.
  void beginRefresh() override;
  void endRefresh() override;

  // Updates DATE of a known record (identified by the other four values) or inserts a new one. True
  // only when a new record was inserted. The cache changes only after the statement succeeded.
  bool storePlayerRecord(std::string_view name, std::string_view guid, std::string_view ip,
                         std::string_view server, std::string_view date);

  // The shows-all flag: true while the DatabaseView lists every record, so that addDatabaseRow adds
  // new records to it. Starts true.
  bool showsAll() const;

  // Database page (GUI thread). Each returns the DatabaseView's new rows in cache order, values cut
  // as cached, and sets the shows-all flag as its comment says.
  // Every cached record; flag true.
  std::vector<PlayerRecord> showAllPlayerRecords();
  // Records whose `column` holds `text`, ignoring letter case: the whole value when `exact`, else
  // anywhere in it; flag false. An empty text is showAllPlayerRecords().
  std::vector<PlayerRecord> searchPlayerRecords(RecordColumn column, std::string_view text, bool exact);
  // "Show associations": the records whose GUID equals `guid` exactly; flag false.
  std::vector<PlayerRecord> playerAssociations(std::string_view guid);
  // A copy of the cache, for callers that only read it (the shows-all flag is not touched).
  std::vector<PlayerRecord> records() const;
  // The cached records from index `first` on (none when the cache is not that long).
  std::vector<PlayerRecord> recordsFrom(std::size_t first) const;

  // Merges the table PLAYERS of the database file `path` (opened read-only, never created, its
  // schema untrusted): each of its rows is stored as by storePlayerRecord as it is read, all in one
  // transaction; a known record takes the imported date. 1 when the file is a database (also when it
  // has no PLAYERS), 0 when it is missing or no database, its PLAYERS is a view, a virtual table or
  // has a column worked out on reading, it is the players database file itself, the players
  // database is not open, or a read or a store fails (then nothing of the file is kept, in the
  // database or the cache).
  int importPlayerRecords(const std::string &path);

  // Copies the players database to `target` (overwritten when it exists): a consistent snapshot of
  // the open connection, written to a temporary file beside `target` and renamed over it; the file
  // itself when the database is not open. False, with `target` untouched, when the copy fails or
  // `target` is the database file itself.
  bool exportDatabase(const std::string &target);

private:
  enum class StoreResult { Inserted, Updated, Failed };
  // What a transaction changed in the cache, so a rollback can take it back.
  struct UndoLog {
    std::size_t cacheSize = 0;
    std::vector<std::pair<std::size_t, std::string>> oldDates;
  };

  // The helpers below expect m_mutex held.
  StoreResult storeLocked(std::string_view name, std::string_view guid, std::string_view ip,
                          std::string_view server, std::string_view date);
  bool openLocked();
  bool loadLocked();
  void closeLocked();
  bool beginTransaction();
  // Commits an open transaction; on failure rolls it back. False when a commit failed.
  bool commitTransaction();
  void rollbackTransaction();
  // After a failed statement: SQLite may have rolled the whole transaction back by itself.
  void noticeAutomaticRollback();
  std::vector<PlayerRecord> showAllLocked();
  bool exportOpenLocked(const std::string &temp);

  const std::string m_path;
  mutable std::mutex m_mutex;
  Connection m_db;
  Statement m_update;
  Statement m_insert;
  RecordCache m_cache;
  bool m_showsAll = true;
  bool m_opening = false;       // markOpening() called, open() not yet ended
  mutable std::condition_variable m_opened;
  int m_batchDepth = 0;         // beginRefresh() calls not yet ended
  bool m_inTransaction = false; // a BEGIN of ours is open
  UndoLog m_undo;
};

} // namespace korvane::players
