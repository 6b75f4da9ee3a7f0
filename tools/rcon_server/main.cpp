// korvane-rcon-server: the loopback test server as a program a person can run.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "rcon_server.h"

namespace {

// Only onSignal writes it, and the main loop reads it every 100 ms. Being a volatile sig_atomic_t
// lets the write from the handler be seen there.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

// The -1 for a non-hex character lets unescape reject an incomplete "\x" escape.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "\n", "\r", "\t", "\\" and "\xHH" as the bytes they name, so that a typed line can hold line
// breaks, controls and bytes that are not UTF-8; any other backslash stays as it is.
std::string unescape(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // At the last character next is '\0', so a trailing backslash is copied as it is.
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (line[i] != '\\' || next == '\0') {
      out += line[i];
    } else if (next == 'n' || next == 'r' || next == 't' || next == '\\') {
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : '\\';
      ++i;
    } else if (next == 'x' && i + 3 < line.size() && hexDigit(line[i + 2]) >= 0 && hexDigit(line[i + 3]) >= 0) {
      out += static_cast<char>(hexDigit(line[i + 2]) * 16 + hexDigit(line[i + 3]));
      i += 3;
    } else {
      out += line[i];
    }
  }
  return out;
}

// Printed for any unknown option, or an option that needs a value but comes last. main then
// returns 2.
void usage() {
  std::cerr << "usage: korvane-rcon-server [--port N] [--bind ADDRESS] [--password TEXT] [--fixtures FOLDER]\n"
               "         [--part-bytes N] [--drop SHARE] [--duplicate SHARE] [--reorder SHARE]\n"
               "         [--corrupt SHARE] [--foreign] [--silent] [--chatter RATE] [--log FILE] [--escapes]\n"
               "Lines typed on standard input are sent to the logged-in client as server messages;\n"
               "--escapes reads \\n, \\r, \\t, \\\\ and \\xHH in them as the bytes they name;\n"
               "--chatter sends sample chat and log lines in turn, RATE a second (up to 2000);\n"
               "--log writes every message sent, re-sent or given up, every acknowledgement with its\n"
               "delay and every command received to FILE, each line after the milliseconds since the start.\n";
}

} // namespace

int main(int argc, char** argv) {
  using namespace korvane::rcon_server;
  RconServerOptions options;
  options.port = 2302;
  FaultSwitches faults;
  std::string fixtures;
  double chatterRate = 0;
  std::string logPath;
  bool escapes = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      // atoi gives 0 for text that is not a number, and the cast wraps numbers above 65535. Port 0
      // lets the system choose, which is why the banner prints server.port() instead of
      // options.port.
      options.port = static_cast<std::uint16_t>(std::atoi(argv[++i]));
    } else if (arg == "--bind" && hasValue) {
      options.bindHost = argv[++i];
    } else if (arg == "--password" && hasValue) {
      options.password = argv[++i];
    } else if (arg == "--fixtures" && hasValue) {
      fixtures = argv[++i];
    } else if (arg == "--part-bytes" && hasValue) {
      options.partBytes = static_cast<std::size_t>(std::atoi(argv[++i]));
    } else if (arg == "--drop" && hasValue) {
      faults.dropShare = std::atof(argv[++i]);
    } else if (arg == "--duplicate" && hasValue) {
      faults.duplicateShare = std::atof(argv[++i]);
    } else if (arg == "--reorder" && hasValue) {
      faults.reorderShare = std::atof(argv[++i]);
    } else if (arg == "--corrupt" && hasValue) {
      faults.corruptShare = std::atof(argv[++i]);
    } else if (arg == "--foreign") {
      faults.foreignSender = true;
    } else if (arg == "--chatter" && hasValue) {
      chatterRate = std::atof(argv[++i]);
      // Written as a negation so that NaN is rejected as well; kMaxChatterRate is the upper bound.
      if (!(chatterRate > 0 && chatterRate <= kMaxChatterRate)) {
        std::cerr << "--chatter takes a rate from 1 to 2000 messages a second\n";
        return 2;
      }
    } else if (arg == "--log" && hasValue) {
      logPath = argv[++i];
    } else if (arg == "--escapes") {
      escapes = true;
    } else if (arg == "--silent") {
      faults.silent = true;
    } else {
      usage();
      return 2;
    }
  }

  std::ofstream log;
  if (!logPath.empty()) {
    // Opened for appending, so the lines of several runs pile up in one file.
    log.open(logPath, std::ios::app);
    if (!log) {
      std::cerr << "Cannot write the log file " << logPath << "\n";
      return 1;
    }
    const auto started = std::chrono::steady_clock::now();
    // Captures log by reference. It is declared before server, so it is destroyed after the
    // server's destructor has stopped the threads that write through this callback.
    options.log = [&log, started](std::string_view line) {
      // Taken in microseconds and divided by 1000.0 to get fractional milliseconds, e.g. 1500 µs
      // is written as 1.5.
      const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
      log << ms.count() / 1000.0 << " " << line << "\n";
    };
  }
  RconServer server(options);
  // Runs after construction, so files in the folder replace built-in replies of the same name.
  if (!fixtures.empty() && !server.loadFixtureFolder(fixtures)) {
    std::cerr << "Cannot read the fixture folder " << fixtures << "\n";
    return 1;
  }
  // Set before start so that the first packets sent already obey the fault switches.
  server.setFaults(faults);
  if (!server.start()) {
    std::cerr << "Cannot bind " << options.bindHost << ":" << options.port << "\n";
    return 1;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::cout << "Listening on " << options.bindHost << ":" << server.port() << " (password \"" << options.password
            << "\")" << std::endl;

  // sendMessage gives an empty optional while no client is logged in, and the notice is printed
  // then. getline blocks on standard input and the thread never checks its stop token, so it is
  // detached and not joined.
  std::jthread input([&server, escapes](std::stop_token) {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!server.sendMessage(escapes ? unescape(line) : line)) std::cout << "No client is logged in." << std::endl;
    }
  });
  input.detach();
  // Counts commands already printed, so each poll prints only new ones out of the full copy
  // commands() returns.
  std::size_t shown = 0;
  if (chatterRate > 0) server.startChatter(sampleServerMessages(), chatterRate);
  while (!g_stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto commands = server.commands();
    for (; shown < commands.size(); ++shown) {
      // The int cast prints the uint8_t sequence as a number, not as a character.
      std::cout << "command " << int(commands[shown].sequence) << ": " << commands[shown].bytes << std::endl;
    }
  }
  // Stopped before the summary so that the chatter and receive threads no longer change the counts
  // being printed.
  server.stop();
  if (chatterRate > 0) {
    std::cout << "chatter: " << server.chatterSent() << " sent, " << server.acknowledged().size()
              << " acknowledged, " << server.givenUp() << " given up, " << server.unacknowledgedMessages()
              << " waiting" << std::endl;
  }
  return 0;
}
