// The services the windows were given, and the state that outlives one opening of a window.
// GUI thread only.
#pragma once

#include "dialogs/dialogs.h"
#include "layer/dispatch.h"

#include <span>

namespace korvane::ui::dialogs {

DialogServices &services();

// What the Settings window shows when it opens: the start-up records until a save succeeds.
config::Settings &shownSettings();
config::SpySettings &shownSpySettings();
// The path chosen last in this run with the log-path requester.
std::string &lastLogPath();

// Each window's dispatch rows (its <window>_handlers.cpp).
std::span<const DispatchRow> quickConnectRows();
std::span<const DispatchRow> serverManagerRows();
std::span<const DispatchRow> playerDialogRows(); // Kick Player, Ban Player, Add Ban
std::span<const DispatchRow> aboutRows();
std::span<const DispatchRow> settingsRows(); // Settings and the trigger editor

// Quick Connect's Connect: checks the three fields and connects with them.
void connectFromQuickConnect();

// Window 9's step before every event of that window: Ok enabled exactly when the pattern is not empty.
void triggerEditorPreStep();

} // namespace korvane::ui::dialogs
