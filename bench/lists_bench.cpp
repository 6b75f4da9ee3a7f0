// A players reply of 200 players parsed into the model (target: under 200 microseconds), and the
// same reply also turned into player-view rows.
#include "lists/server_lists.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

using namespace korvane;

// This must agree with the literal "(200 players in total)" at the end of the reply.
constexpr int kPlayers = 200;

std::string playersReply() {
  std::string reply =
      "Players on server:\n[#] [IP Address]:[Port] [Ping] [GUID] [Name]\n" + std::string(50, '-') + "\n";
  for (int i = 0; i < kPlayers; ++i) {
    reply += std::to_string(i) + "   192.168." + std::to_string(i / 250) + "." + std::to_string(i % 250) +
             ":2304     " + std::to_string(20 + i % 80) + "   0123456789abcdef0123456789abcdef(OK) Player Name " +
             std::to_string(i) + (i % 10 == 0 ? " (Lobby)" : "") + "\n";
  }
  return reply + "(200 players in total)";
}

// Counts the rows of the last player view it was given.
class CountingListsWindow final : public lists::NullListsWindow {
public:
  std::size_t rows = 0;
  // Only the size is kept, the last update overwrites it.
  void fillPlayerView(lists::PlayerViewUpdate update) override { rows = update.rows.size(); }
};

void parsePlayers(benchmark::State &state, std::int32_t argument) {
  const std::string reply = playersReply();
  session::ManualClock clock;
  session::NullSessionWindow sessionWindow;
  CountingListsWindow window;
  session::Session session(session::SessionSettings{}, clock, sessionWindow);
  lists::ServerLists serverLists(window, lists::ListsSettings{});

  // The reply is parsed once untimed, so the checks below see real output before timing starts.
  serverLists.parsePlayersReply(session, reply, argument);
  const auto players = serverLists.models().players();
  // Player 199 has no lobby suffix since 199 % 10 is 9. The view's row count is checked only for a
  // nonzero argument.
  if (players.size() != kPlayers || players.back().name != "Player Name 199" ||
      (argument != 0 && window.rows != kPlayers)) {
    state.SkipWithError("the reply was not parsed correctly");
    return;
  }
  for (auto _ : state) {
    serverLists.parsePlayersReply(session, reply, argument);
    // Keeps the compiler from discarding the parse.
    benchmark::DoNotOptimize(serverLists.models().playerCount());
  }
  // Counting players rather than replies gives a rate in players per second.
  state.SetItemsProcessed(state.iterations() * kPlayers);
}

void BM_PlayersReplyIntoModel(benchmark::State &state) { parsePlayers(state, lists::kModelOnly); }
void BM_PlayersReplyIntoModelAndView(benchmark::State &state) { parsePlayers(state, lists::kRefreshView); }

BENCHMARK(BM_PlayersReplyIntoModel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayersReplyIntoModelAndView)->Unit(benchmark::kMicrosecond);

} // namespace
