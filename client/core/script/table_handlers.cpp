// Run-time functions of the tables and lists: thin wrappers around the host's registry.
#include "script/handler_support.h"
#include "script/handlers.h"
#include "script/script_host.h"

namespace korvane::script {

std::int32_t tableFunctions(ExecutionContext*, std::int32_t id, std::int32_t, ValueRecord* arguments,
                            ValueRecord* result) {
  // Without an installed host, every id gives 0 with the result untouched.
  ScriptHost* host = installedScriptHost();
  if (host == nullptr) return 0;
  const EngineBinding& engine = host->engine();
  ScriptTables& tables = host->tables();
  const auto integer = [&](int k) { return scriptArgInteger(engine, argumentAt(arguments, k)); };
  // Each ArgText temporary lives until the end of the full call expression, so the view handed to
  // the registry stays valid during the call.
  const auto text = [&](int k) { return ArgText(argumentAt(arguments, k)); };

  switch (static_cast<RuntimeId>(id)) {
    case kIdCreateTable: return setIntegerResult(engine, result, tables.createTable());
    case kIdFreeTable: tables.freeTable(integer(0)); return 0;
    case kIdSetInteger: tables.setInteger(integer(0), text(1).view(), integer(2)); return 0;
    case kIdSetString: tables.setString(integer(0), text(1).view(), text(2).view()); return 0;
    // The getters pass the key through scriptArgUnits to the UTF-16 overloads, so ASCII keys need
    // no converted copy, while the setters store keys through ArgText.
    case kIdGetInteger: return setIntegerResult(engine, result, tables.getInteger(integer(0), scriptArgUnits(argumentAt(arguments, 1))));
    case kIdGetString: return setStringResult(engine, result, tables.getString(integer(0), scriptArgUnits(argumentAt(arguments, 1))));
    case kIdCreateList: return setIntegerResult(engine, result, tables.createList());
    case kIdFreeList: tables.freeList(integer(0)); return 0;
    case kIdListSize: return setIntegerResult(engine, result, tables.listSize(integer(0)));
    case kIdClearList: tables.clearList(integer(0)); return 0;
    case kIdAddTable: tables.addTable(integer(0), integer(1)); return 0;
    case kIdGetTable: return setIntegerResult(engine, result, tables.getTable(integer(0)));
    case kIdRemoveTable: tables.removeTable(integer(0)); return 0;
    case kIdResetListIteration: tables.resetListIteration(integer(0)); return 0;
    case kIdNextTable: return setIntegerResult(engine, result, tables.nextTable(integer(0)));
    // Ids outside this group give 0.
    default: return 0;
  }
}

} // namespace korvane::script
