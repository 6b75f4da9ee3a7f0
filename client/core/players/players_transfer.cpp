// Import of another players database file and export of the players database.
#include "players/players_database.h"

#include "platform/write_all.h"

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace korvane::players {
namespace {

enum class ImportSource { Rows, NoTable, Refused };

// Opens the database file `path` for an import and prepares the read of its PLAYERS rows into
// `select`. Rows: `select` is ready; NoTable: the file is a database without PLAYERS; Refused: it is
// missing, no database, or its PLAYERS is not a table whose rows are stored in the file (a view or a
// column worked out on every read could produce rows or values without end).
// Columns are taken by name, so a file whose table orders them otherwise imports correctly.
ImportSource openImportSource(const std::string &path, Connection &source, Statement &select) {
  // Read-only and without SQLITE_OPEN_CREATE: a missing path stays missing.
  source = openConnection(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!source) return ImportSource::Refused;
  // The file comes from anywhere: its schema may neither change the file nor call functions with
  // side effects.
  sqlite3_db_config(source.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(source.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  // The first read of the schema tells a database from any other file.
  Statement kind(source.get(),
                 "SELECT type FROM pragma_table_list WHERE schema = 'main' AND name = 'PLAYERS' COLLATE NOCASE");
  if (!kind.valid()) return ImportSource::Refused;
  const int found = kind.step();
  if (found == SQLITE_DONE) return ImportSource::NoTable;
  if (found != SQLITE_ROW || kind.text(0) != "table") return ImportSource::Refused;
  Statement computed(source.get(), "SELECT 1 FROM pragma_table_xinfo('PLAYERS') WHERE hidden = 2");
  if (!computed.valid() || computed.step() != SQLITE_DONE) return ImportSource::Refused;

  select = Statement(source.get(), "SELECT NAME, GUID, IP, SERVER, DATE FROM PLAYERS");
  return select.valid() ? ImportSource::Rows : ImportSource::Refused;
}

std::string folderOf(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool sameFile(const std::string &a, const std::string &b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Copies the bytes of `source` into the open file `fd` and syncs it.
bool copyBytes(const std::string &source, int fd) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::array<char, 64 * 1024> buffer;
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!platform::writeAll(fd, buffer.data(), static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  return ok && ::fsync(fd) == 0;
}

} // namespace

int PlayersDatabase::importPlayerRecords(const std::string &path) {
  // db.db itself would be read while this import's transaction writes it.
  if (sameFile(path, m_path)) return 0;
  Connection source;
  Statement select;
  const ImportSource found = openImportSource(path, source, select);
  if (found == ImportSource::Refused) return 0;

  std::lock_guard lock(m_mutex);
  if (!m_db) return 0;
  if (found == ImportSource::NoTable) return 1;
  commitTransaction();  // a refresh batch in progress ends here; its next store begins a new one
  if (!beginTransaction()) return 0;
  // Each row is stored as it is read: nothing of the file is held beside the cache.
  int rc;
  while ((rc = select.step()) == SQLITE_ROW) {
    if (storeLocked(select.text(0), select.text(1), select.text(2), select.text(3), select.text(4)) ==
        StoreResult::Failed) {
      break;
    }
  }
  if (rc != SQLITE_DONE) {
    rollbackTransaction();
    return 0;
  }
  return commitTransaction() ? 1 : 0;
}

bool PlayersDatabase::exportDatabase(const std::string &target) {
  if (target.empty()) return false;
  std::lock_guard lock(m_mutex);
  if (sameFile(target, m_path)) return false;

  std::string temp = folderOf(target) + "/.korvane-export-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok;
  if (m_db) {
    ::close(fd);
    commitTransaction();  // the snapshot holds what is committed
    ok = exportOpenLocked(temp);
  } else {
    ok = copyBytes(m_path, fd);
    ok = ::close(fd) == 0 && ok;
  }
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool PlayersDatabase::exportOpenLocked(const std::string &temp) {
  Connection copy = openConnection(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  if (!copy) return false;
  sqlite3_backup *backup = sqlite3_backup_init(copy.get(), "main", m_db.get(), "main");
  if (backup == nullptr) return false;
  const int stepped = sqlite3_backup_step(backup, -1);  // every page in one step: one consistent read
  const int finished = sqlite3_backup_finish(backup);
  return stepped == SQLITE_DONE && finished == SQLITE_OK;
}

} // namespace korvane::players
