// Players database: opening "db.db", storing players in batches, the cache and the page's rows.
#include "players/players_database.h"

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::players {
namespace {

// The file holds players' IP addresses: owner only.
constexpr mode_t kDatabaseFileMode = 0600;

// The table as every version of the file defines it; it fails harmlessly when the table exists.
constexpr char kCreateTable[] =
    "CREATE TABLE PLAYERS (NAME VARCHAR(32), GUID CHAR(32), IP CHAR(15), SERVER VARCHAR(50), DATE CHAR(16))";
// A record is found by these four values; older files gain the index when they are opened.
constexpr char kCreateIndex[] = "CREATE INDEX IF NOT EXISTS PLAYERS_RECORD ON PLAYERS (NAME, GUID, IP, SERVER)";
// No ORDER BY, so the cache takes whatever row order SQLite returns.
constexpr char kSelectAll[] = "SELECT NAME, GUID, IP, SERVER, DATE FROM PLAYERS";
// DATE is ?1 here, matching the bind order in storeLocked.
constexpr char kUpdateDate[] = "UPDATE PLAYERS SET DATE = ?1 WHERE NAME = ?2 AND GUID = ?3 AND IP = ?4 AND SERVER = ?5";
constexpr char kInsert[] = "INSERT INTO PLAYERS (NAME, GUID, IP, SERVER, DATE) VALUES (?1, ?2, ?3, ?4, ?5)";

} // namespace

PlayersDatabase::PlayersDatabase(std::string path) : m_path(std::move(path)) {}

PlayersDatabase::~PlayersDatabase() { close(); }

// An existing path passes only when stat, which follows links, finds a regular file. Any other
// open error, such as a missing folder, gives false.
bool PlayersDatabase::createFileIfMissing() const {
  // O_EXCL: an existing file (or a link in its place) is left as it is.
  const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kDatabaseFileMode);
  // The new file stays empty; SQLite treats an empty file as a new database.
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno != EEXIST) return false;
  struct stat st {};
  return ::stat(m_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void PlayersDatabase::markOpening() {
  std::lock_guard lock(m_mutex);
  m_opening = true;
}

bool PlayersDatabase::open() {
  std::unique_lock lock(m_mutex);
  const bool opened = openLocked();
  // The flag is cleared whether or not the open succeeded, so enabled() cannot wait forever.
  // Unlocking before the notify lets waiters take the mutex at once.
  if (m_opening) {
    m_opening = false;
    lock.unlock();
    m_opened.notify_all();
  }
  return opened;
}

bool PlayersDatabase::openLocked() {
  // Already open: returns true without reloading the cache.
  if (m_db) return true;
  if (!createFileIfMissing()) return false;
  // No SQLITE_OPEN_CREATE flag; the file was created just above if it was missing.
  Connection db = openConnection(m_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  if (!db) return false;
  execute(db.get(), kCreateTable);
  execute(db.get(), kCreateIndex);  // fails when the file is read-only: searches then scan
  // Declared after db, so on an early return these statements are destroyed before the connection
  // they belong to.
  Statement update(db.get(), kUpdateDate);
  Statement insert(db.get(), kInsert);
  if (!update.valid() || !insert.valid()) return false;
  // Members are set before loadLocked, which reads m_db.
  m_db = std::move(db);
  m_update = std::move(update);
  m_insert = std::move(insert);
  if (!loadLocked()) {
    // A failed load closes again, leaving no connection and an empty cache.
    closeLocked();
    return false;
  }
  return true;
}

bool PlayersDatabase::loadLocked() {
  // Cleared first so that a load never adds to old rows.
  m_cache.clear();
  Statement select(m_db.get(), kSelectAll);
  if (!select.valid()) return false;
  int rc;
  while ((rc = select.step()) == SQLITE_ROW) {
    m_cache.append({select.text(0), select.text(1), select.text(2), select.text(3), select.text(4)});
  }
  // A read error ends the loop with another code; only SQLITE_DONE means every row was read.
  return rc == SQLITE_DONE;
}

void PlayersDatabase::close() {
  std::lock_guard lock(m_mutex);
  closeLocked();
}

void PlayersDatabase::closeLocked() {
  // A pending batch is committed before the statements and the connection go.
  if (m_db) commitTransaction();
  m_update = Statement();
  m_insert = Statement();
  m_db.reset();
  m_cache.clear();
}

bool PlayersDatabase::isOpen() const {
  std::lock_guard lock(m_mutex);
  return m_db != nullptr;
}

bool PlayersDatabase::enabled() const {
  std::unique_lock lock(m_mutex);
  // Without markOpening() m_opening is false and this returns at once.
  m_opened.wait(lock, [this] { return !m_opening; });
  return m_db != nullptr;
}

bool PlayersDatabase::storePlayer(const lists::PlayerEntry &player, std::string server, std::string date) {
  return storePlayerRecord(player.name, player.guid, player.ip, server, date);
}

void PlayersDatabase::beginRefresh() {
  std::lock_guard lock(m_mutex);
  ++m_batchDepth;  // the transaction begins with the batch's first store
}

void PlayersDatabase::endRefresh() {
  std::lock_guard lock(m_mutex);
  // An unmatched endRefresh() at depth 0 does nothing; only the outermost end commits.
  if (m_batchDepth > 0 && --m_batchDepth == 0 && m_db) commitTransaction();
}

bool PlayersDatabase::storePlayerRecord(std::string_view name, std::string_view guid, std::string_view ip,
                                        std::string_view server, std::string_view date) {
  std::lock_guard lock(m_mutex);
  // Updated and Failed both give false.
  return storeLocked(name, guid, ip, server, date) == StoreResult::Inserted;
}

PlayersDatabase::StoreResult PlayersDatabase::storeLocked(std::string_view name, std::string_view guid,
                                                          std::string_view ip, std::string_view server,
                                                          std::string_view date) {
  if (!m_db) return StoreResult::Failed;
  // Without the transaction (BEGIN failed) each statement commits on its own.
  if (m_batchDepth > 0 && !m_inTransaction) beginTransaction();

  m_update.reset();
  // Binds date, name, guid, ip, server to ?1..?5; the pre-increment starts i at 1.
  for (int i = 0; std::string_view value : {date, name, guid, ip, server}) m_update.bind(++i, value);
  const int updated = m_update.step();
  // Resetting right after the step ends the statement, so it does not hold its read open.
  m_update.reset();
  if (updated != SQLITE_DONE) {
    noticeAutomaticRollback();
    return StoreResult::Failed;
  }
  // Any changed row means the record is known. The update touches every matching row, so every
  // matching cache element gets the date.
  if (sqlite3_changes(m_db.get()) > 0) {
    for (std::size_t index : m_cache.find(name, guid, ip, server)) {
      // Old dates are kept only inside a transaction, where a rollback can restore them.
      if (m_inTransaction) m_undo.oldDates.emplace_back(index, m_cache[index].date);
      m_cache.setDate(index, date);
    }
    return StoreResult::Updated;
  }

  m_insert.reset();
  for (int i = 0; std::string_view value : {name, guid, ip, server, date}) m_insert.bind(++i, value);
  const int inserted = m_insert.step();
  m_insert.reset();
  if (inserted != SQLITE_DONE) {
    noticeAutomaticRollback();
    return StoreResult::Failed;
  }
  // Appended only after the insert succeeded; append cuts the values.
  m_cache.append({std::string(name), std::string(guid), std::string(ip), std::string(server), std::string(date)});
  return StoreResult::Inserted;
}

bool PlayersDatabase::beginTransaction() {
  if (!execute(m_db.get(), "BEGIN")) return false;
  m_inTransaction = true;
  // The cache size at BEGIN is where a rollback truncates back to.
  m_undo = UndoLog{m_cache.size(), {}};
  return true;
}

bool PlayersDatabase::commitTransaction() {
  if (!m_inTransaction) return true;
  if (execute(m_db.get(), "COMMIT")) {
    m_inTransaction = false;
    m_undo = UndoLog{};
    return true;
  }
  // A failed COMMIT also drops the batch's changes from the cache.
  rollbackTransaction();
  return false;
}

void PlayersDatabase::rollbackTransaction() {
  if (!m_inTransaction) return;
  // Issues ROLLBACK only while SQLite still has the transaction open; if SQLite already rolled
  // back, only the cache is restored.
  if (sqlite3_get_autocommit(m_db.get()) == 0) execute(m_db.get(), "ROLLBACK");
  // Newest change first, so a record updated twice gets its first date back.
  for (auto it = m_undo.oldDates.rbegin(); it != m_undo.oldDates.rend(); ++it) {
    // Entries for records appended in this transaction are skipped; truncate removes those records
    // anyway. Example: cacheSize 10, record 12 inserted then updated: its entry is skipped and
    // truncate(10) drops it.
    if (it->first < m_undo.cacheSize) m_cache.setDate(it->first, it->second);
  }
  m_cache.truncate(m_undo.cacheSize);
  m_inTransaction = false;
  m_undo = UndoLog{};
}

void PlayersDatabase::noticeAutomaticRollback() {
  // Errors such as a full disk end the transaction inside SQLite; the cache must follow.
  if (m_inTransaction && sqlite3_get_autocommit(m_db.get()) != 0) rollbackTransaction();
}

bool PlayersDatabase::showsAll() const {
  std::lock_guard lock(m_mutex);
  return m_showsAll;
}

std::vector<PlayerRecord> PlayersDatabase::showAllLocked() {
  m_showsAll = true;
  return m_cache.records();
}

std::vector<PlayerRecord> PlayersDatabase::showAllPlayerRecords() {
  std::lock_guard lock(m_mutex);
  return showAllLocked();
}

std::vector<PlayerRecord> PlayersDatabase::searchPlayerRecords(RecordColumn column, std::string_view text, bool exact) {
  // Lowered before taking the lock, since it touches only the argument.
  const std::string wanted = lowerCase(text);
  std::lock_guard lock(m_mutex);
  if (wanted.empty()) return showAllLocked();
  m_showsAll = false;
  std::vector<PlayerRecord> rows;
  std::string value;
  for (const PlayerRecord &record : m_cache.records()) {
    value.clear();
    // Matches against the cut cached values, so text lying past the cut is not found.
    appendLowerCase(record.field(column), value);
    // Example: non-exact "Ab" lowers to "ab" and matches the value "xABy".
    if (exact ? value == wanted : value.find(wanted) != std::string::npos) rows.push_back(record);
  }
  return rows;
}

std::vector<PlayerRecord> PlayersDatabase::playerAssociations(std::string_view guid) {
  std::lock_guard lock(m_mutex);
  m_showsAll = false;
  std::vector<PlayerRecord> rows;
  for (const PlayerRecord &record : m_cache.records()) {
    // A byte-exact, case-sensitive comparison against the cached GUID.
    if (record.guid == guid) rows.push_back(record);
  }
  return rows;
}

std::vector<PlayerRecord> PlayersDatabase::records() const {
  std::lock_guard lock(m_mutex);
  return m_cache.records();
}

std::vector<PlayerRecord> PlayersDatabase::recordsFrom(std::size_t first) const {
  std::lock_guard lock(m_mutex);
  const std::vector<PlayerRecord> &all = m_cache.records();
  // Guards the iterator arithmetic below against going past the end.
  if (first >= all.size()) return {};
  return {all.begin() + static_cast<std::ptrdiff_t>(first), all.end()};
}

} // namespace korvane::players
