// SQLite owners.
#include "players/sqlite_handle.h"

#include <sqlite3.h>

namespace korvane::players {

void ConnectionCloser::operator()(sqlite3 *db) const { sqlite3_close_v2(db); }

Connection openConnection(const std::string &path, int flags) {
  // This SQLite reads a name starting "file:" as a URI and ":memory:" as no file at all; such
  // relative names are spelt from the current folder so they name the file they say.
  const bool reservedForm = path.rfind("file:", 0) == 0 || path.rfind(':', 0) == 0;
  const std::string name = reservedForm ? "./" + path : path;
  sqlite3 *raw = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) return nullptr;
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  return db;
}

bool execute(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

Statement::Statement(sqlite3 *db, std::string_view sql) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
  }
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement &Statement::operator=(Statement &&other) noexcept {
  if (this != &other) {
    sqlite3_finalize(m_stmt);
    m_stmt = other.m_stmt;
    other.m_stmt = nullptr;
  }
  return *this;
}

void Statement::bind(int index, std::string_view value) {
  // A null pointer would bind NULL; an empty value stays an empty text.
  const char *data = value.data() != nullptr ? value.data() : "";
  sqlite3_bind_text(m_stmt, index, data, static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

int Statement::step() { return sqlite3_step(m_stmt); }

void Statement::reset() { sqlite3_reset(m_stmt); }

std::string Statement::text(int index) const {
  const auto *bytes = sqlite3_column_text(m_stmt, index);
  if (bytes == nullptr) return {};
  return std::string(reinterpret_cast<const char *>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, index)));
}

} // namespace korvane::players
