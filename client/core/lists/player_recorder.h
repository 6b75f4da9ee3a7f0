// The players database as the players reply sees it: every player shown is recorded.
#pragma once

#include "lists/list_entries.h"

#include <string>

namespace korvane::lists {

// Records each player a "players" reply shows; the players database implements it.
class PlayerRecorder {
public:
  virtual ~PlayerRecorder() = default;
  // Whether the players database is enabled; when false, nothing is stored.
  virtual bool enabled() const = 0;
  // Stores or updates the player seen on `server` (host + ":" + port) at `date`
  // ("%yyyy-%mm-%ddT%hh:%ii"). True when a new record was made.
  virtual bool storePlayer(const PlayerEntry &player, std::string server, std::string date) = 0;
  // The stores of one players reply come between these two calls, so they can be kept as one batch.
  virtual void beginRefresh() {}
  virtual void endRefresh() {}
};

} // namespace korvane::lists
