// The settings the console session reads, with their defaults (filled from "settings.ini" elsewhere).
#pragma once

#include <cstdint>
#include <filesystem>

namespace korvane::session {

struct SessionSettings {
  // "NetworkModule": 0 raw socket ("prenolt.network"), 1 "standard"; others fail every connect.
  int networkModule = 0;
  // "DebugMode": non-zero writes "debug.log".
  int debugMode = 0;
  // "ReConnect" and "ReConnectDelay" (seconds): reconnect once after the server stopped answering.
  int reConnect = 1;
  int reConnectDelay = 0;
  // "AutoRefreshEnable" and "AutoRefreshTime" (seconds): ask for the player list periodically.
  int autoRefreshEnable = 0;
  int autoRefreshTime = 10;
  // Where "debug.log" is written (the program's folder).
  std::filesystem::path debugLogPath = "debug.log";
  // Least time between two commands sent (the login among them), in milliseconds (100 in the
  // program; tests and benchmarks set 0). Acknowledgements and keep-alives go out at once.
  std::int64_t sendPauseMs = 100;
};

} // namespace korvane::session
