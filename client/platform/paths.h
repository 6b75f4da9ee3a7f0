// Folders of the platform: the program's own folder and the per-user application-data folder.
#pragma once

#include <string>

namespace korvane::platform {

// The folder that holds the running executable (from /proc/self/exe), with a trailing '/'.
std::string programFolder();

// The "APPDATA" folder: $APPDATA, else $XDG_CONFIG_HOME, else ~/.config; with a trailing '/'.
// Nothing is created here.
std::string appDataFolder();

} // namespace korvane::platform
