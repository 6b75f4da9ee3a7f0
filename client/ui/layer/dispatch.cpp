// The dispatch table and its observers.
#include "layer/dispatch.h"

#include <wx/log.h>

#include <map>
#include <tuple>

namespace korvane::ui {
namespace {

using Key = std::tuple<int, int, int>; // kind, window, number

// Rows are keyed by (kind, window, number) in a map, so registering an existing key overwrites it;
// generation counts the calls to clearDispatchRows.
struct Table {
  std::map<Key, DispatchRow> rows;
  std::vector<DispatchObserver> before;
  std::vector<DispatchObserver> after;
  int generation = 0;
};

Table &table() {
  // Created on first use, so registration done during static initialisation of another file still
  // finds the table.
  static Table t;
  return t;
}

Key keyOf(EventKind kind, int window, int number) { return {static_cast<int>(kind), window, number}; }

} // namespace

void registerDispatchRows(std::span<const DispatchRow> rows) {
  // Assignment through operator[] lets a later table replace a row with the same key instead of
  // adding a second one.
  for (const DispatchRow &row : rows) table().rows[keyOf(row.kind, row.window, row.number)] = row;
}

void clearDispatchRows() {
  table().rows.clear();
  table().before.clear();
  table().after.clear();
  ++table().generation;
}

int dispatchGeneration() { return table().generation; }

const DispatchRow *findDispatchRow(const UiEvent &event) {
  const auto &rows = table().rows;
  // Most specific key first: a Control event for window 9, number 5 with only a (9, any) row
  // matches on the second key.
  const Key keys[] = {
      keyOf(event.kind, event.window, event.number),
      keyOf(event.kind, event.window, kAnyNumber),
      keyOf(event.kind, kAnyWindow, event.number),
      keyOf(event.kind, kAnyWindow, kAnyNumber),
  };
  for (const Key &key : keys) {
    auto it = rows.find(key);
    if (it != rows.end()) return &it->second;
  }
  return nullptr;
}

void addDispatchObserver(DispatchPhase phase, DispatchObserver observer) {
  auto &list = phase == DispatchPhase::Before ? table().before : table().after;
  list.push_back(std::move(observer));
}

bool dispatch(const UiEvent &event) {
  if (event.kind == EventKind::None) return false;
  // Observers and handlers may register rows; work on copies of what runs now.
  const std::vector<DispatchObserver> before = table().before;
  const std::vector<DispatchObserver> after = table().after;
  const DispatchRow *found = findDispatchRow(event);
  const DispatchHandler handler = found ? found->handler : nullptr;

  for (const auto &observer : before) observer(event);
  // A close handler runs after the after-observers, since it may destroy the window they still
  // look at.
  if (handler && event.kind != EventKind::Close) handler(event);
  for (const auto &observer : after) observer(event);
  if (handler && event.kind == EventKind::Close) handler(event);
  // Unhandled events are normal (typing into a field); WXTRACE=dispatch lists them.
  if (!handler) wxLogTrace("dispatch", "no handler for %s", describe(event));
  // True when a row matched, whatever the handler did.
  return handler != nullptr;
}

std::string describe(const UiEvent &event) {
  const char *kind = "event";
  switch (event.kind) {
  case EventKind::None: kind = "none"; break;
  case EventKind::Control: kind = "control"; break;
  case EventKind::Menu: kind = "menu"; break;
  case EventKind::Close: kind = "close"; break;
  case EventKind::Size: kind = "size"; break;
  case EventKind::UpdateAvailable: kind = "update-available"; break;
  case EventKind::RightButtonDown: kind = "right-button-down"; break;
  }
  return std::string(kind) + " window " + std::to_string(event.window) + " number " + std::to_string(event.number) +
         " subkind " + std::to_string(event.subkind);
}

} // namespace korvane::ui
