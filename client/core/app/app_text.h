// Small texts the program's commands make: export file names, clipboard texts, the admin name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane::app {

// The name a database export is written to: `chosen` unchanged when its last three characters are
// ".db" in any letter case, else with ".db" appended.
std::string databaseExportName(std::string_view chosen);

// "Copy all" of a player row: columns 0 to 6, CR LF between them and none after the last; missing
// columns are empty.
std::string playerRowText(const std::vector<std::string> &row);

// The column `index` of a row, or "" when the row is shorter.
std::string column(const std::vector<std::string> &row, std::size_t index);

// The administrator's name without control characters (C0, DEL and C1), so it stays one line in
// "settings.ini" and in chat.
std::string cleanAdminName(std::string_view name);

} // namespace korvane::app
