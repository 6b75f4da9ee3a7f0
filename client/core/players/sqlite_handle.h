// Small owners of SQLite connections and prepared statements.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace korvane::players {

struct ConnectionCloser {
  void operator()(sqlite3 *db) const;
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// How long a statement waits for another connection's lock on the same file before failing.
inline constexpr int kBusyTimeoutMs = 5000;

// Opens `path` with the given SQLITE_OPEN_* flags (a path is never read as a "file:" URI) and sets
// the busy timeout. Null on failure.
Connection openConnection(const std::string &path, int flags);

// Runs SQL without results; true on success.
bool execute(sqlite3 *db, const char *sql);

class Statement {
public:
  Statement() = default;
  Statement(sqlite3 *db, std::string_view sql);  // check valid() afterwards
  ~Statement();
  Statement(Statement &&other) noexcept : m_stmt(other.m_stmt) { other.m_stmt = nullptr; }
  Statement &operator=(Statement &&other) noexcept;
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  bool valid() const { return m_stmt != nullptr; }
  // Binds `value` as text to parameter `index` (from 1); the text is copied.
  void bind(int index, std::string_view value);
  // One step: SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // Ready for the next run; bindings are kept until rebound.
  void reset();
  // Column `index` of the current row as text; NULL reads "".
  std::string text(int index) const;

private:
  sqlite3_stmt *m_stmt = nullptr;
};

} // namespace korvane::players
