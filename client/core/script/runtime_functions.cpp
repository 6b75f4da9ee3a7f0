// The descriptor table of the program's run-time functions and their registration.
#include "script/runtime_functions.h"

#include <array>

#include "platform/text_encoding.h"
#include "script/handlers.h"

namespace korvane::script {

namespace {

// Room for the longest argument list ("RunProcess").
ORVITEX_DESCRIPTOR_TYPE(HostDescriptor, 4);

// Registration order; ids, result and argument types as scripts see them.
constexpr HostDescriptor kDescriptors[kRuntimeFunctionCount] = {
    {kIdStrF, consoleOutputFunctions, VtString, 2, {VtFloat, VtInteger}},
    {kIdDebug, consoleOutputFunctions, VtEmpty, 1, {VtString}},
    {kIdConsoleOpen, consoleOutputFunctions, VtEmpty, 1, {VtString}},
    {kIdPrint, consoleOutputFunctions, VtEmpty, 1, {VtString}},
    {kIdInput, consoleOutputFunctions, VtString, 0, {}},
    {kIdConsoleClose, consoleOutputFunctions, VtEmpty, 0, {}},
    {kIdConnect, sessionFunctions, VtInteger, 3, {VtString, VtInteger, VtString}},
    {kIdDisconnect, sessionFunctions, VtEmpty, 0, {}},
    {kIdBESendCommand, sessionFunctions, VtEmpty, 1, {VtString}},
    {kIdBEGetBanList, sessionFunctions, VtInteger, 0, {}},
    {kIdBENextBanListElement, sessionFunctions, VtInteger, 0, {}},
    {kIdBEGetCurrentBanID, sessionFunctions, VtString, 0, {}},
    {kIdBEGetCurrentBanDuration, sessionFunctions, VtString, 0, {}},
    {kIdBEGetCurrentBanReason, sessionFunctions, VtString, 0, {}},
    {kIdBEGetPlayerList, sessionFunctions, VtInteger, 0, {}},
    {kIdBENextPlayerListElement, sessionFunctions, VtInteger, 0, {}},
    {kIdBEGetCurrentPlayerName, sessionFunctions, VtString, 0, {}},
    {kIdBEGetCurrentPlayerScore, sessionFunctions, VtInteger, 0, {}},
    {kIdBEGetCurrentPlayerDeaths, sessionFunctions, VtInteger, 0, {}},
    {kIdBEGetCurrentPlayerTeam, sessionFunctions, VtString, 0, {}},
    {kIdBEGetCurrentPlayerPing, sessionFunctions, VtInteger, 0, {}},
    {kIdBEGetCurrentPlayerIP, sessionFunctions, VtString, 0, {}},
    {kIdRunProcess, consoleOutputFunctions, VtEmpty, 4, {VtString, VtString, VtString, VtString}},
    {kIdOpenFile, fileFunctions, VtInteger, 1, {VtString}},
    {kIdCloseFile, fileFunctions, VtEmpty, 1, {VtInteger}},
    {kIdFileLength, fileFunctions, VtInteger, 1, {VtInteger}},
    {kIdFileSeek, fileFunctions, VtEmpty, 2, {VtInteger, VtInteger}},
    {kIdReadFile, fileFunctions, VtInteger, 1, {VtString}},
    {kIdCreateFile, fileFunctions, VtInteger, 1, {VtString}},
    {kIdEndOfFile, fileFunctions, VtInteger, 1, {VtInteger}},
    {kIdWriteString, fileFunctions, VtEmpty, 2, {VtInteger, VtString}},
    {kIdWriteInteger, fileFunctions, VtEmpty, 2, {VtInteger, VtInteger}},
    {kIdWriteFloat, fileFunctions, VtEmpty, 2, {VtInteger, VtFloat}},
    {kIdReadString, fileFunctions, VtString, 1, {VtInteger}},
    {kIdReadInteger, fileFunctions, VtInteger, 1, {VtInteger}},
    {kIdReadFloat, fileFunctions, VtFloat, 1, {VtInteger}},
    {kIdLogOutput, consoleOutputFunctions, VtEmpty, 1, {VtString}},
    {kIdSetStatusBarText, consoleOutputFunctions, VtEmpty, 1, {VtString}},
    {kIdPopUpSysTrayInfo, consoleOutputFunctions, VtEmpty, 2, {VtString, VtString}},
    {kIdCreateTable, tableFunctions, VtInteger, 0, {}},
    {kIdFreeTable, tableFunctions, VtEmpty, 1, {VtInteger}},
    {kIdSetInteger, tableFunctions, VtEmpty, 3, {VtInteger, VtString, VtInteger}},
    {kIdSetString, tableFunctions, VtEmpty, 3, {VtInteger, VtString, VtString}},
    {kIdGetInteger, tableFunctions, VtInteger, 2, {VtInteger, VtString}},
    {kIdGetString, tableFunctions, VtString, 2, {VtInteger, VtString}},
    {kIdCreateList, tableFunctions, VtInteger, 0, {}},
    {kIdFreeList, tableFunctions, VtEmpty, 1, {VtInteger}},
    {kIdListSize, tableFunctions, VtInteger, 1, {VtInteger}},
    {kIdClearList, tableFunctions, VtEmpty, 1, {VtInteger}},
    {kIdAddTable, tableFunctions, VtEmpty, 2, {VtInteger, VtInteger}},
    {kIdGetTable, tableFunctions, VtInteger, 1, {VtInteger}},
    {kIdRemoveTable, tableFunctions, VtEmpty, 1, {VtInteger}},
    {kIdResetListIteration, tableFunctions, VtEmpty, 1, {VtInteger}},
    {kIdNextTable, tableFunctions, VtInteger, 1, {VtInteger}},
};

// Names pair with kDescriptors by index, not by id. Entry i must name the descriptor at i; for
// example, index 17 is "BEGetCurrentPlayerScore", matching kIdBEGetCurrentPlayerScore at index 17
// there. Adding a function means inserting at the same index in both arrays and raising
// kRuntimeFunctionCount. More than 54 names fail to compile, while fewer leave null names at the
// end.
constexpr std::array<const char16_t*, kRuntimeFunctionCount> kNames = {
    u"StrF", u"Debug", u"ConsoleOpen", u"Print",
    u"Input", u"ConsoleClose", u"Connect", u"Disconnect",
    u"BESendCommand", u"BEGetBanList", u"BENextBanListElement", u"BEGetCurrentBanID",
    u"BEGetCurrentBanDuration", u"BEGetCurrentBanReason", u"BEGetPlayerList", u"BENextPlayerListElement",
    u"BEGetCurrentPlayerName", u"BEGetCurrentPlayerScore", u"BEGetCurrentPlayerDeaths", u"BEGetCurrentPlayerTeam",
    u"BEGetCurrentPlayerPing", u"BEGetCurrentPlayerIP", u"RunProcess", u"OpenFile",
    u"CloseFile", u"FileLength", u"FileSeek", u"ReadFile",
    u"CreateFile", u"EndOfFile", u"WriteString", u"WriteInteger",
    u"WriteFloat", u"ReadString", u"ReadInteger", u"ReadFloat",
    u"LogOutput", u"SetStatusBarText", u"PopUpSysTrayInfo", u"CreateTable",
    u"FreeTable", u"SetInteger", u"SetString", u"GetInteger",
    u"GetString", u"CreateList", u"FreeList", u"ListSize",
    u"ClearList", u"AddTable", u"GetTable", u"RemoveTable",
    u"ResetListIteration", u"NextTable",
};

// reinterpret_cast cannot appear in a constant expression, so this table is filled at run time
// rather than being constexpr.
std::array<RuntimeFunction, kRuntimeFunctionCount> makeTable() {
  std::array<RuntimeFunction, kRuntimeFunctionCount> table{};
  for (std::size_t i = 0; i < kRuntimeFunctionCount; ++i) {
    // Each entry points into kDescriptors, which has static storage duration, so the pointer the
    // engine keeps never dangles.
    table[i] = {kNames[i], reinterpret_cast<const RuntimeFunctionDescriptor*>(&kDescriptors[i])};
  }
  return table;
}

// A namespace-scope object, filled during dynamic initialization of this file. Both
// runtimeFunctions and registerRuntime read it afterwards.
const std::array<RuntimeFunction, kRuntimeFunctionCount> kTable = makeTable();

} // namespace

// The span views kTable itself and stays valid for the life of the process.
std::span<const RuntimeFunction> runtimeFunctions() { return kTable; }

std::vector<Registration> registerRuntime(const EngineBinding& engine) {
  std::vector<Registration> results;
  // Without the engine, nothing is registered and the list is empty. This includes the standard
  // run time.
  if (!engine.available()) return results;
  engine.addStandardRuntime(1);
  results.reserve(kRuntimeFunctionCount);
  for (const RuntimeFunction& function : kTable) {
    // The engine gets the UTF-16 name and the static descriptor. The list keeps a UTF-8 copy of
    // the name and the engine's raw return value, passed on unexamined for the caller to read.
    results.push_back({platform::utf16ToUtf8(function.name), engine.addRunTimeFunction(function.name, function.descriptor)});
  }
  return results;
}

// Uses the binding that engineBinding() returns.
std::vector<Registration> registerRuntime() { return registerRuntime(engineBinding()); }

} // namespace korvane::script
