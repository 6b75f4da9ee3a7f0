// The session's links to later layers: Spy log, triggers, saved servers, and the lists layer
// (requests, reply parsers, pending actions). Each is optional; without it the session does nothing there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::session {

class Session;

enum class LineKind { Chat, Log };

// Spy log and triggers.
class MessageHooks {
 public:
  virtual ~MessageHooks() = default;
  // Called only when the current server is a saved server.
  virtual void writeSpyLog(std::string_view line, LineKind kind) = 0;
  // Offers the line to the chat or log triggers; a match plays its sound and runs its script with
  // the line as argument. Runs inside the pump step with the NetworkMutex held.
  virtual void offerToTriggers(std::string_view line, LineKind kind) = 0;
};

// A saved server as the session needs it (the list itself is kept elsewhere).
struct SavedServer {
  std::string description;
  std::string host;
  int port = 2302;
  std::string password;
};

class SavedServerSource {
 public:
  virtual ~SavedServerSource() = default;
  // The saved servers in their list order.
  virtual std::vector<SavedServer> savedServers() const = 0;
};

// The actions that the interface has queued. The pump calls runOne once per step, after the
// datagrams waiting, when a command may go, with the NetworkMutex held. Whoever queues an action
// wakes the network thread (Session::wakeNetworkThread).
class PendingActionSource {
 public:
  virtual ~PendingActionSource() = default;
  // Carries out the first queued action, if any, and removes it. True when one was carried out.
  virtual bool runOne(Session& session) = 0;
  // Whether runOne has an action to carry out.
  virtual bool hasAction() const = 0;
  // Auto refresh: whether a player-list request is already queued, and queueing one.
  virtual bool playersRequestQueued() const = 0;
  virtual void queuePlayersRequest() = 0;
};

// Requests and lists that the connect and disconnect steps use.
class SessionLists {
 public:
  virtual ~SessionLists() = default;
  // The first requests after a login, with the NetworkMutex held: the player list (argument 1) and
  // the missions, each with its ticket.
  virtual void requestPlayers(Session& session, std::int32_t argument) = 0;
  virtual void requestMissions(Session& session) = 0;
  // DisconnectServer: empties the PlayerEntry list and clears the four list views.
  virtual void clearLists() = 0;
};

} // namespace korvane::session
