// Built-in replies of the test server, in the layouts the client's reply parsers read.
#pragma once

#include <string>
#include <vector>

namespace korvane::rcon_server {

// Three header lines (115 bytes), three player lines, and the total line without a line feed.
std::string playersFixture();
// GUID bans header (86 bytes), GUID bans, the IP bans header and IP bans.
std::string bansFixture();
// "Missions on server:" header (20 bytes) and two missions.
std::string missionsFixture();
// Three header lines (77 bytes) and two administrators.
std::string adminsFixture();
// Server messages for manual runs: a chat line of every channel, a console admin's line, log lines.
std::vector<std::string> sampleServerMessages();

} // namespace korvane::rcon_server
