// Players database on a file of 100,000 records in the temp folder: a refresh of 200 known players
// recorded with its commit (target: under 20 ms), and a search of the cache by containment (target:
// under 50 ms).
#include "players/players_database.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace korvane::players;

constexpr int kRecords = 100'000;
constexpr int kPlayersOnServer = 200;
// The server's players are spread over the whole file, each in a page of its own.
constexpr int kPlayerStride = kRecords / kPlayersOnServer;

PlayerRecord record(int i) {
  static const char *const kHex = "0123456789abcdef";
  std::string guid;
  unsigned value = static_cast<unsigned>(i) * 2654435761u;
  for (int k = 0; k < 32; ++k) guid += kHex[(value >> ((k % 8) * 4)) & 15];
  return {"Player Name " + std::to_string(i), guid,
          "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256),
          "192.168.1." + std::to_string(i % 20) + ":2302", "2024-05-01T13:45"};
}

// One database file of kRecords records for the whole run, removed at exit.
struct LargeDatabase {
  LargeDatabase() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "korvane-players-bench-XXXXXX").string();
    folder = ::mkdtemp(tmpl.data());
    db = std::make_unique<PlayersDatabase>(folder + "/db.db");
    ok = db->open();
    db->beginRefresh();
    for (int i = 0; ok && i < kRecords; ++i) {
      const PlayerRecord r = record(i);
      ok = db->storePlayerRecord(r.name, r.guid, r.ip, r.server, r.date);
    }
    db->endRefresh();
    ok = ok && db->records().size() == kRecords;
  }
  ~LargeDatabase() {
    db.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  std::string folder;
  std::unique_ptr<PlayersDatabase> db;
  bool ok = false;
};

LargeDatabase &largeDatabase() {
  static LargeDatabase instance;
  return instance;
}

// One players refresh as the reply handler records it: every player known, so only dates change.
bool recordRefresh(PlayersDatabase &db, const std::string &date) {
  bool inserted = false;
  db.beginRefresh();
  for (int p = 0; p < kPlayersOnServer; ++p) {
    const PlayerRecord r = record(p * kPlayerStride);
    inserted |= db.storePlayerRecord(r.name, r.guid, r.ip, r.server, date);
  }
  db.endRefresh();
  return !inserted;
}

void BM_RefreshOfKnownPlayersIntoLargeFile(benchmark::State &state) {
  LargeDatabase &large = largeDatabase();
  if (!large.ok || !recordRefresh(*large.db, "2024-05-02T00:00") ||
      large.db->searchPlayerRecords(RecordColumn::Date, "2024-05-02T00:00", true).size() != kPlayersOnServer) {
    state.SkipWithError("the refresh was not recorded correctly");
    return;
  }
  int minute = 0;
  for (auto _ : state) {
    const std::string date = "2024-05-03T00:" + std::to_string(10 + minute++ % 50);
    benchmark::DoNotOptimize(recordRefresh(*large.db, date));
  }
  state.SetItemsProcessed(state.iterations() * kPlayersOnServer);
}

void BM_SearchCacheByContainment(benchmark::State &state) {
  LargeDatabase &large = largeDatabase();
  // "name 4242" occurs in "Player Name 4242" and "Player Name 42420" to "... 42429".
  if (!large.ok || large.db->searchPlayerRecords(RecordColumn::Name, "NAME 4242", false).size() != 11) {
    state.SkipWithError("the search found the wrong records");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(large.db->searchPlayerRecords(RecordColumn::Name, "NAME 4242", false));
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_RefreshOfKnownPlayersIntoLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchCacheByContainment)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
