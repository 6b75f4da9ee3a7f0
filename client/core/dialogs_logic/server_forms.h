// The checks and rules of the Quick Connect and Server Manager windows, without the windows.
#pragma once

#include "config/saved_servers.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::dialogs_logic {

inline constexpr int kMinPort = 1;
inline constexpr int kMaxPort = 65535;

// A port field's number: digits only and within 1 to 65535; nullopt otherwise.
std::optional<int> parsePort(std::string_view text);

// The box text for Quick Connect's fields, or nullopt when they can be used.
std::optional<std::string> quickConnectProblem(std::string_view host, std::string_view port, std::string_view password);

// Server Manager: Save is enabled when the host, port text or password differ from the remembered
// entry's, or when the description equals no saved server's description.
bool saveEnabled(const config::SavedServerFields &fields, const config::SavedServerFields &remembered,
                 const std::vector<config::SavedServer> &servers);

// The box text for Save: the first empty field in the order description, host, port, password
// ("Please enter a description!" ...), then a line break in a field, then a port out of range.
std::optional<std::string> serverFieldsProblem(const config::SavedServerFields &fields);

} // namespace korvane::dialogs_logic
