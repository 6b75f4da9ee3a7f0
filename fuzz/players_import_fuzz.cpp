// A players database file from anywhere, imported into db.db. Afterwards the cache shows exactly the
// rows of db.db (each value cut as shown), db.db loaded again shows the same, and an import that
// failed left db.db as it was.
#include "fuzz_support.h"
#include "players/players_database.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using korvane::players::PlayerRecord;
using korvane::players::PlayersDatabase;

// Aborts with the message when a property fails, so the fuzzer keeps the input as a crash.
void check(bool holds, const char *what) {
  if (holds) return;
  std::fprintf(stderr, "players import: %s\n", what);
  std::abort();
}

// Table PLAYERS of `path` in file order, read with a connection of its own.
std::vector<PlayerRecord> fileRecords(const std::string &path) {
  std::vector<PlayerRecord> records;
  sqlite3 *db = nullptr;
  // Opened read-only, so this reader cannot change db.db while the checks inspect it.
  check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "db.db cannot be read");
  sqlite3_stmt *stmt = nullptr;
  check(sqlite3_prepare_v2(db, "SELECT NAME, GUID, IP, SERVER, DATE FROM PLAYERS ORDER BY rowid", -1, &stmt,
                           nullptr) == SQLITE_OK,
        "db.db has no table PLAYERS");
  // A NULL column reads as empty; otherwise the length from sqlite3_column_bytes keeps any zero
  // bytes inside the text.
  auto text = [&](int i) {
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
    return bytes != nullptr ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))) : "";
  };
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) records.push_back({text(0), text(1), text(2), text(3), text(4)});
  // Any step result other than a row or the end of the table aborts.
  check(rc == SQLITE_DONE, "db.db cannot be read to its end");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return records;
}

// Each field is cut by cutToUtf16Units, the form in which the cache is compared with the file's
// rows.
std::vector<PlayerRecord> shown(std::vector<PlayerRecord> records) {
  using korvane::players::cutToUtf16Units;
  for (PlayerRecord &r : records) r = {cutToUtf16Units(r.name), cutToUtf16Units(r.guid), cutToUtf16Units(r.ip),
                                       cutToUtf16Units(r.server), cutToUtf16Units(r.date)};
  return records;
}

// db.db before every import, made once: records an import can meet, two of them names alike in
// their first 255 units.
const std::string &dbBytes() {
  // Built on the first call only: the start database is written once through PlayersDatabase and
  // its bytes are kept, so every input starts from the same copy.
  static const std::string bytes = [] {
    const std::string path = korvane::fuzz::scratchFile("start.db", "");
    PlayersDatabase db(path);
    if (!db.open()) std::abort();
    // alike + "A" and alike + "B" share their first 255 characters and differ only after them.
    const std::string alike(255, 'x');
    db.beginRefresh();
    for (const PlayerRecord &r : std::vector<PlayerRecord>{
             {"Anna", "0123456789abcdef0123456789abcdef", "10.0.0.1", "1.2.3.4:2302", "2024-05-01T10:00"},
             {"Bo 'the' Bold", "fedcba9876543210fedcba9876543210", "10.0.0.2", "1.2.3.4:2302", "2024-05-01T11:00"},
             {alike + "A", "g", "i", "s", "2020-01-01T00:00"},
             {alike + "B", "g", "i", "s", "2020-01-01T00:00"},
         }) {
      db.storePlayerRecord(r.name, r.guid, r.ip, r.server, r.date);
    }
    db.endRefresh();
    db.close();
    // The finished file is read back whole, 4096 bytes at a time.
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) std::abort();
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
  }();
  return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  // db.db is rewritten from the saved bytes for each input, so no import sees what an earlier one
  // left.
  const std::string dbPath = korvane::fuzz::scratchFile("db.db", dbBytes());
  const std::string importPath = korvane::fuzz::scratchFile("import.db", bytes);
  const std::vector<PlayerRecord> before = fileRecords(dbPath);

  PlayersDatabase db(dbPath);
  check(db.open(), "db.db does not open");
  const int result = db.importPlayerRecords(importPath);
  // Only a result of 0 is followed by the check that db.db is unchanged.
  check(result == 0 || result == 1, "the result is neither 0 nor 1");
  // Taken before close, to compare with the file as it stands afterwards.
  const std::vector<PlayerRecord> inCache = db.records();
  db.close();

  const std::vector<PlayerRecord> inFile = fileRecords(dbPath);
  // The file holds full values and the cache holds cut ones, so the file's rows are cut before
  // comparing.
  check(inCache == shown(inFile), "the cache differs from db.db");
  if (result == 0) check(inFile == before, "a failed import changed db.db");
  // The same object is opened again, which loads its cache afresh from the file.
  check(db.open(), "db.db does not open again");
  check(db.records() == inCache, "db.db loaded again differs from the cache");
  return 0;
}
