// The run-time function handlers, one per group, each serving its functions by id.
#pragma once

#include <cstdint>

#include "orvitex.h"

namespace korvane::script {

// The ids of the program's run-time functions; clear of the engine's standard and internal ranges.
enum RuntimeId : std::uint32_t {
  kIdConsoleOpen = 1,
  kIdPrint = 2,
  kIdInput = 3,
  kIdBESendCommand = 4,
  kIdLogOutput = 5,
  kIdDebug = 6,
  kIdBEGetBanList = 7,
  kIdBENextBanListElement = 8,
  kIdBEGetCurrentBanID = 9,
  kIdBEGetCurrentBanDuration = 10,
  kIdBEGetCurrentBanReason = 11,
  kIdBEGetPlayerList = 12,
  kIdBENextPlayerListElement = 13,
  kIdBEGetCurrentPlayerName = 14,
  kIdBEGetCurrentPlayerDeaths = 15,
  kIdBEGetCurrentPlayerTeam = 16,
  kIdBEGetCurrentPlayerPing = 17,
  kIdBEGetCurrentPlayerIP = 18,
  kIdDisconnect = 19,
  kIdConnect = 20,
  kIdSetStatusBarText = 21,
  kIdPopUpSysTrayInfo = 22,
  kIdOpenFile = 23,
  kIdCloseFile = 24,
  kIdFileLength = 25,
  kIdFileSeek = 26,
  kIdWriteString = 27,
  kIdWriteInteger = 28,
  kIdWriteFloat = 29,
  kIdReadString = 30,
  kIdReadInteger = 31,
  kIdReadFloat = 32,
  kIdStrF = 33,
  kIdCreateFile = 34,
  kIdReadFile = 35,
  kIdEndOfFile = 36,
  kIdConsoleClose = 37,
  kIdRunProcess = 38,
  kIdCreateTable = 39,
  kIdSetInteger = 40,
  kIdSetString = 41,
  kIdGetInteger = 42,
  kIdGetString = 43,
  kIdCreateList = 44,
  kIdFreeList = 45,
  kIdListSize = 46,
  kIdClearList = 47,
  kIdAddTable = 48,
  kIdGetTable = 49,
  kIdRemoveTable = 50,
  kIdResetListIteration = 51,
  kIdNextTable = 52,
  kIdFreeTable = 99998,
  kIdBEGetCurrentPlayerScore = 99999,
};

// Console, output to the main window, "RunProcess" and "StrF".
std::int32_t consoleOutputFunctions(ExecutionContext* context, std::int32_t id, std::int32_t count,
                                    ValueRecord* arguments, ValueRecord* result);
// "Connect", "Disconnect" and the "BE" functions.
std::int32_t sessionFunctions(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                              ValueRecord* result);
std::int32_t fileFunctions(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                           ValueRecord* result);
std::int32_t tableFunctions(ExecutionContext* context, std::int32_t id, std::int32_t count, ValueRecord* arguments,
                            ValueRecord* result);

} // namespace korvane::script
