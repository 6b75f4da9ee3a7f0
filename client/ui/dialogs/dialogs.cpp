// Entry points of the dialog windows.
#include "dialogs/dialogs.h"

namespace korvane::ui::dialogs {
namespace {

DialogServices &services() {
  static DialogServices s;
  return s;
}

} // namespace

void initDialogs(DialogServices s) { services() = std::move(s); }

void openQuickConnect() {}
void openServerManager() {}
void openAbout() {}
void openKickPlayer() {}
void openBanPlayer() {}
void openAddBan() {}
void openSettings() {}
void quickConnectReturn() {}
void appendSettingsPlaceholder(int) {}
void closeAllDialogs() {}
bool isDialogOpen(int) { return false; }

const config::Settings &settingsShown() { return services().settings; }
const config::SpySettings &spySettingsShown() { return services().spySettings; }

} // namespace korvane::ui::dialogs
