// Helpers of the players database tests: a temporary folder, database files made and read with
// plain SQLite (as another program would), and file permissions that hold for root as well.
#pragma once

#include "players/player_record.h"
#include "support/file_permissions.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace korvane::players {

// Readable records in gtest's messages.
inline void PrintTo(const PlayerRecord &r, std::ostream *os) {
  *os << "{" << r.name << " | " << r.guid << " | " << r.ip << " | " << r.server << " | " << r.date << "}";
}

} // namespace korvane::players

namespace korvane::players::testing {

using test_support::ObeyFilePermissions;
using test_support::TempDir;

// The table as the first versions of the program made it: no index.
inline constexpr char kOriginalTable[] =
    "CREATE TABLE PLAYERS (NAME VARCHAR(32), GUID CHAR(32), IP CHAR(15), SERVER VARCHAR(50), DATE CHAR(16))";

// Runs SQL on the database file `path` (created when missing) through a connection of its own.
inline void runSql(const std::string &path, const std::string &sql) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char *error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message << "\n" << sql;
}

// The rows of a query on `path`, each value as text (NULL as "<null>"); read-only.
inline std::vector<std::vector<std::string>> queryRows(const std::string &path, const std::string &sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path;
    return rows;
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
  } else {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const auto *text = sqlite3_column_text(stmt, i);
        row.emplace_back(text != nullptr ? reinterpret_cast<const char *>(text) : "<null>");
      }
      rows.push_back(std::move(row));
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

// Table PLAYERS of a file as records, in rowid order.
inline std::vector<PlayerRecord> fileRecords(const std::string &path) {
  std::vector<PlayerRecord> records;
  for (const auto &row : queryRows(path, "SELECT NAME, GUID, IP, SERVER, DATE FROM PLAYERS ORDER BY rowid")) {
    records.push_back({row[0], row[1], row[2], row[3], row[4]});
  }
  return records;
}

inline std::string sqlQuote(const std::string &value) {
  std::string out = "'";
  for (char c : value) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Creates `path` with the original table and the records, as the earlier program left it.
inline void writeOriginalFile(const std::string &path, const std::vector<PlayerRecord> &records) {
  std::string sql = "BEGIN;" + std::string(kOriginalTable) + ";";
  for (const PlayerRecord &r : records) {
    sql += "INSERT INTO PLAYERS VALUES (" + sqlQuote(r.name) + "," + sqlQuote(r.guid) + "," + sqlQuote(r.ip) + "," +
           sqlQuote(r.server) + "," + sqlQuote(r.date) + ");";
  }
  runSql(path, sql + "COMMIT;");
}

inline void writeBytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string readBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace korvane::players::testing
