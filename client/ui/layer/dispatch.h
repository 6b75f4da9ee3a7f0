// The one event dispatch of the program: every wx event of a registered window becomes a UiEvent
// {kind, window, number, subkind} and goes to the handler row registered for that key.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace korvane::ui {

// Event codes of the event loop.
enum class EventKind : int {
  None = 0,
  Control = 13100,         // a gadget's event; subkind below
  Menu = 13101,            // menu items, toolbar buttons, popups and shortcuts; number = item
  Close = 13116,           // the close box of a window
  Size = 13118,            // window 0 (or one of its panels) changed size
  UpdateAvailable = 0x10000, // posted when a newer release exists
  RightButtonDown = 516,   // raw right button on the log view
};

// Sub-kinds of control events.
inline constexpr int kLeftClick = 0;
inline constexpr int kRightClick = 1;
inline constexpr int kLeftDoubleClick = 2;
inline constexpr int kChange = 768;

struct UiEvent {
  EventKind kind = EventKind::None;
  int window = 0;
  int number = 0;
  int subkind = kLeftClick;
  friend bool operator==(const UiEvent &, const UiEvent &) = default;
};

using DispatchHandler = void (*)(const UiEvent &event);

// Matches every window or every number of its kind; rows with exact keys are tried first.
inline constexpr int kAnyWindow = -1;
inline constexpr int kAnyNumber = -1;

struct DispatchRow {
  EventKind kind;
  int window;
  int number;
  DispatchHandler handler;
};

// Adds a table of rows (GUI thread). A row whose key is already registered replaces that row, so a
// later area can take over a key. The rows are copied.
void registerDispatchRows(std::span<const DispatchRow> rows);
// Removes every row and observer (tests); each call starts a new generation.
void clearDispatchRows();
int dispatchGeneration();
// The handler row for this event, or nullptr. Lookup order: (window, number), (window, any),
// (any, number), (any, any).
const DispatchRow *findDispatchRow(const UiEvent &event);

// Observers see every dispatched event: `before` ones ahead of the handler, `after` ones after it
// (for a close event, ahead of the close handler, which may destroy the window).
enum class DispatchPhase { Before, After };
using DispatchObserver = std::function<void(const UiEvent &event)>;
void addDispatchObserver(DispatchPhase phase, DispatchObserver observer);

// Runs the observers and the event's row. False (and a debug log line) when no row matched.
bool dispatch(const UiEvent &event);

std::string describe(const UiEvent &event);

} // namespace korvane::ui
