// The actions that the interface queues for the pump, each with its own copy of its inputs, and
// the first-in-first-out queue that the pump takes them from, one per step in which no datagram waits.
#pragma once

#include "lists/server_lists.h"
#include "session/session_hooks.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace korvane::lists {

enum class ActionCode : std::int32_t {
  RequestPlayers = 1,
  Reassign = 2,
  Restart = 3,
  Shutdown = 4,
  Kick = 5,
  Ban = 6,
  RequestBans = 7,
  RemoveBan = 8,
  MaxPing = 9,
  Lock = 10,
  Unlock = 11,
  AddBan = 12,
  LoadBans = 13,
  RequestMissions = 14,
  LoadMission = 15,
  SayToAll = 16,
  LoadScripts = 17,
  LoadEvents = 18,
  ConsoleCommand = 19,
  RequestAdmins = 20,
};

// One queued action. The GUI thread fills every input the action needs when it queues it; the pump
// never reads a widget.
struct PendingAction {
  ActionCode code = ActionCode::RequestPlayers;
  std::int32_t playerNumber = 0;  // kick, ban
  std::int32_t banMinutes = 0;    // ban, add ban; 0 = permanent
  std::string reason{};             // kick, ban, add ban
  std::string guidOrIp{};           // add ban; remove ban: the selected row's first column
  std::int32_t banNumber = 0;     // remove ban
  std::int32_t maxPing = 0;       // maximum ping, greater than 0
  std::string mission{};            // mission name, without the file's extension
  std::string consoleText{};        // say to all: "[" + admin + "] " + text; console: the typed text

  bool operator==(const PendingAction &) const = default;
};

// Builders of the actions with inputs typed into the windows.
PendingAction kickAction(std::int32_t playerNumber, std::string reason);
PendingAction banAction(std::int32_t playerNumber, std::int32_t banMinutes, std::string reason);
PendingAction addBanAction(std::string guidOrIp, std::int32_t banMinutes, std::string reason);
// A chat message to all players, sent as "[" + admin name + "] " + text.
PendingAction sayToAllAction(std::string_view adminName, std::string_view text);
// A console command: the typed text with its leading marker character, which is not sent.
PendingAction consoleCommandAction(std::string typedText);

// Builders of the actions whose inputs come from the views or an input box; they run on the GUI
// thread. nullopt means nothing is queued (and nothing will be sent).
// Remove ban: the first ban of the model whose GUID or IP equals the selected row's first column.
std::optional<PendingAction> removeBanAction(const ListModels &models, std::string_view selectedGuidOrIp);
// Maximum ping: the number read from the answer, when it is greater than 0.
std::optional<PendingAction> maxPingAction(std::string_view answer);
// Asks for the value ("Set MaxPing") and builds the action from the answer.
std::optional<PendingAction> askMaxPingAction(ListsWindow &window);
// Load mission: the selected mission file's name without its extension; no selection sends nothing.
std::optional<PendingAction> loadMissionAction(const std::optional<std::string> &selectedMission);

// Carries out one action on the session; the caller holds the NetworkMutex.
void runPendingAction(Session &session, ServerLists &lists, const PendingAction &action);

// The locked FIFO of actions. Any thread may queue, which wakes the network thread; the pump takes
// them. Actions belong to the session generation in which they were queued: a login or a
// disconnect empties the queue, so an action never reaches another server.
class ActionQueue final : public session::PendingActionSource {
public:
  ActionQueue(Session &session, ServerLists &lists);

  void queue(PendingAction action);
  void queue(ActionCode code) { queue(PendingAction{.code = code}); }
  void clear();
  std::size_t size() const;

  // PendingActionSource: the pump's step and the auto refresh.
  bool runOne(Session &session) override;
  bool hasAction() const override;
  bool playersRequestQueued() const override;
  void queuePlayersRequest() override;

private:
  struct Entry {
    PendingAction action;
    std::uint64_t generation = 0;
  };

  Session &m_session;
  ServerLists &m_lists;
  mutable std::mutex m_mutex;
  std::deque<Entry> m_actions;
};

} // namespace korvane::lists
