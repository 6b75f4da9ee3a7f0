// Reply texts in the server's formats, shared by the list tests.
#pragma once

#include <string>

namespace korvane::lists::fixtures {

// Headers are kept as separate texts so tests can send them alone, joined to rows, or cut short.
inline const std::string kPlayersHeader =
    "Players on server:\n[#] [IP Address]:[Port] [Ping] [GUID] [Name]\n" + std::string(50, '-') + "\n";
inline const std::string kBansHeader =
    "GUID Bans:\n[#] [GUID] [Minutes left] [Reason]\n" + std::string(39, '-') + "\n";
inline const std::string kIpBansSection =
    "\n\nIP Bans:\n[#] [IP Address] [Minutes left] [Reason]\n" + std::string(46, '-') + "\n";
inline const std::string kMissionsHeader = "Missions on server:\n";
inline const std::string kAdminsHeader =
    "Connected RCon admins:\n[#] [IP Address]:[Port]\n" + std::string(29, '-') + "\n";

// Three GUIDs of 32 hex characters, the length the player parser keeps.
inline const std::string kGuidA = "0123456789abcdef0123456789abcdef";
inline const std::string kGuidB = "fedcba9876543210fedcba9876543210";
inline const std::string kGuidC = "00112233445566778899aabbccddeeff";

// Three players, one in the lobby and one whose GUID carries the "(OK)" suffix, then the total line.
inline const std::string kThreePlayers =
    kPlayersHeader +
    "0   10.0.0.1:2304     25   " + kGuidA + "(OK) Peter Smith\n" +
    "1   10.0.0.2:2316     0    " + kGuidB + "(?)  Anna (Lobby)\n" +
    "12  192.168.100.200:61000 123 " + kGuidC + " Zoë\n" +
    "(3 players in total)";

// A GUID section followed by an IP section; "perm" marks a permanent ban, and any other value is
// minutes left.
inline const std::string kTwoSectionBans =
    kBansHeader +
    "0  " + kGuidA + " perm Cheating\n" +
    "1  " + kGuidB + " 60   Team killing in base\n" +
    kIpBansSection +
    "2  10.0.0.9       perm VPN\n";

// The final line feed leaves an empty last piece, which the missions parser keeps.
inline const std::string kMissions = kMissionsHeader + "co10_escape.Altis\nwasteland.Stratis\n";

// No line feed after the last admin.
inline const std::string kAdmins = kAdminsHeader + "0 127.0.0.1:2306\n1 10.0.0.5:51234";

} // namespace korvane::lists::fixtures
