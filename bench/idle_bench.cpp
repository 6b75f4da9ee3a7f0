// The program connected to an idle server: how often its threads wake and how much CPU it uses.
// The program runs in a child process (a fresh program and application-data folder, "/c" to a
// saved server); the loopback test server runs in this process, so its own thread is not counted.
// Wake-ups are the voluntary and involuntary context switches of all the child's threads; CPU is
// their run time from /proc/<pid>/task/*/schedstat. Each thread's share goes to standard error.
#include "program/application.h"
#include "rcon_server.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "benchmark check failed: %s\n", what);
    std::abort();
  }
}

struct ThreadSample {
  std::string name;
  long long switches = 0;
  long long runNs = 0;
};

std::string readText(const fs::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

long long fieldOf(const std::string& status, const std::string& key) {
  const std::size_t at = status.find(key + ":");
  return at == std::string::npos ? 0 : std::atoll(status.c_str() + at + key.size() + 1);
}

// Every thread of the process by its id.
std::map<std::string, ThreadSample> sampleThreads(pid_t pid) {
  std::map<std::string, ThreadSample> threads;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    ThreadSample sample;
    sample.name = readText(task.path() / "comm");
    if (!sample.name.empty() && sample.name.back() == '\n') sample.name.pop_back();
    const std::string status = readText(task.path() / "status");
    sample.switches = fieldOf(status, "voluntary_ctxt_switches") + fieldOf(status, "nonvoluntary_ctxt_switches");
    sample.runNs = std::atoll(readText(task.path() / "schedstat").c_str());
    threads[task.path().filename().string()] = sample;
  }
  return threads;
}

fs::path makeFolder(const std::string& stem) {
  const fs::path path = fs::temp_directory_path() / (stem + std::to_string(::getpid()));
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

// The child: waits for the server's port, then runs the program connected to it.
[[noreturn]] void runProgram(int portPipe, const fs::path& program, const fs::path& appData) {
  int port = 0;
  require(::read(portPipe, &port, sizeof port) == sizeof port, "port from the parent");
  ::close(portPipe);
  std::ofstream(program / "settings.ini", std::ios::binary) << "[General]\r\nAdminName=Bench\r\nCheckForUpdates=0\r\n";
  fs::create_directories(appData / "Korvane");
  std::ofstream(appData / "Korvane" / "favs.dat", std::ios::binary)
      << "Bench\r\n127.0.0.1\r\n" << port << "\r\nsecret\r\n";
  korvane::ui::ApplicationOptions options;
  options.programFolder = program.string() + "/";
  options.appData = appData.string() + "/";
  options.args = {"/c", "Bench"};
  std::_Exit(korvane::ui::runApplication("korvane", std::move(options)));
}

void BM_IdleConnectedProgram(benchmark::State& state) {
  const char* secondsText = std::getenv("KORVANE_IDLE_SECONDS");
  const int seconds = secondsText && std::atoi(secondsText) > 0 ? std::atoi(secondsText) : 60;
  double wakeupsPerSecond = 0, cpuPercent = 0;
  for (auto _ : state) {
    const fs::path program = makeFolder("korvane_idle_program_");
    const fs::path appData = makeFolder("korvane_idle_appdata_");
    int fds[2];
    require(::pipe(fds) == 0, "pipe");
    const pid_t child = ::fork();
    require(child >= 0, "fork");
    if (child == 0) {
      ::close(fds[1]);
      runProgram(fds[0], program, appData);
    }
    ::close(fds[0]);
    korvane::rcon_server::RconServer server;
    require(server.start(), "test server starts");
    const int port = server.port();
    require(::write(fds[1], &port, sizeof port) == sizeof port, "port to the child");
    ::close(fds[1]);
    // Logged in and its first four requests answered, then a few seconds to settle.
    require(server.waitForCommands(4, 60s), "the program connects");
    std::this_thread::sleep_for(5s);

    const auto before = sampleThreads(child);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = sampleThreads(child);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    long long switches = 0, runNs = 0;
    for (const auto& [tid, sample] : after) {
      const auto it = before.find(tid);
      const long long s = sample.switches - (it == before.end() ? 0 : it->second.switches);
      const long long r = sample.runNs - (it == before.end() ? 0 : it->second.runNs);
      switches += s;
      runNs += r;
      std::fprintf(stderr, "  thread %-16s %8.2f wake-ups/s %8.4f%% CPU\n", sample.name.c_str(),
                   static_cast<double>(s) / elapsed, static_cast<double>(r) / 1e7 / elapsed);
    }
    wakeupsPerSecond = static_cast<double>(switches) / elapsed;
    cpuPercent = static_cast<double>(runNs) / 1e7 / elapsed;
    state.SetIterationTime(elapsed);
    fs::remove_all(program);
    fs::remove_all(appData);
  }
  state.counters["wakeups_per_s"] = wakeupsPerSecond;
  state.counters["cpu_percent"] = cpuPercent;
}
BENCHMARK(BM_IdleConnectedProgram)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
