// Built-in replies of the test server.
#include "fixtures.h"

namespace korvane::rcon_server {

// Lists players 0, 1 and 3, so the index column has a gap. The last player has "(?)" in place of
// "(OK)" and a name that ends in "(Lobby)", and the second name holds a space.
std::string playersFixture() {
  return "Players on server:\n"
         "[#] [IP Address]:[Port] [Ping] [GUID] [Name]\n" +
         std::string(50, '-') + "\n" +
         "0   192.168.1.10:2304     32   0123456789abcdef0123456789abcdef(OK) Peter\n"
         "1   10.0.0.7:2316         47   fedcba9876543210fedcba9876543210(OK) Anna Maria\n"
         "3   172.16.5.9:2302       110  00112233445566778899aabbccddeeff(?)  Newcomer (Lobby)\n"
         "(3 players in total)";
}

// Minutes left hold either "perm" or a number, and reasons hold spaces. Two empty lines come
// before the IP section. The IP ban goes on with index 2, and unlike the players reply this text
// ends with a line feed.
std::string bansFixture() {
  return "GUID Bans:\n"
         "[#] [GUID] [Minutes left] [Reason]\n" +
         std::string(39, '-') + "\n" +
         "0  0123456789abcdef0123456789abcdef perm Cheating\n"
         "1  fedcba9876543210fedcba9876543210 60 Spawn killing\n"
         "\n\nIP Bans:\n[#] [IP Address] [Minutes left] [Reason]\n" +
         std::string(46, '-') + "\n" +
         "2  203.0.113.5     perm Ban evasion\n";
}

// Has no dashed rule and no closing line feed. Each mission name has a dotted suffix.
std::string missionsFixture() {
  return "Missions on server:\n"
         "co10_escape.Altis\n"
         "wasteland.Stratis";
}

std::string adminsFixture() {
  return "Connected RCon admins:\n"
         "[#] [IP Address]:[Port]\n" +
         std::string(29, '-') + "\n" +
         "0 127.0.0.1:54321\n"
         "1 192.168.1.2:60000";
}

// Names and the address of player 3 match playersFixture, so log lines line up with the players
// reply.
std::vector<std::string> sampleServerMessages() {
  return {
      "(Global) Peter: hello everyone",
      "(Side) Anna Maria: moving to the ridge",
      "(Command) HQ: hold the line",
      "(Group) Peter: regroup at the truck",
      "(Vehicle) Anna Maria: get in",
      "(Direct) Newcomer: can anyone hear me?",
      "(Player) Peter: sent you a message",
      "(System) Mission restarts in 10 minutes",
      "RCon admin #0: (Global) Server restart at 20:00",
      "Player #3 Newcomer (172.16.5.9:2302) connected",
      "Verified GUID (00112233445566778899aabbccddeeff) of player #3 Newcomer",
      "Player #3 Newcomer disconnected",
  };
}

} // namespace korvane::rcon_server
