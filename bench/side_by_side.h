// Side-by-side rows against Lua 5.4: both sides run the same number of repetitions, interleaved so that
// load on a shared machine hits both alike, and are compared by their medians. The peak resident memory
// of one run of each side is measured in a child process: this binary started again with
// --child=ROW:SIDE (SIDE being orvitex or lua), or the row's own peak function, which may start a
// small program that loads only the side it measures.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "peak_memory.h"

namespace bench {

inline void require(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "benchmark check failed: %s\n", what);
        std::abort();
    }
}

// One side of a row: make() does the set-up and returns the run, which checks its own result.
using Run = std::function<void()>;
using MakeRun = std::function<Run()>;

struct Row {
    std::string name;
    MakeRun orvitex;
    MakeRun lua;
    double scale = 1;  // the "x_lua" counter is the time ratio times this (compile: Lua / Orvitex lines)
    // The memory counters show the growth of the peak over the resident set after the side's set-up
    // instead of the whole peak.
    bool rssGrowth = false;
    // Peak resident set of one run of a side ("orvitex" or "lua") in KiB, -1 when it failed; when unset,
    // this binary is started again as the child.
    std::function<long(const char* side)> peak = nullptr;
};

inline std::vector<Row>& rows() {
    static std::vector<Row> all;
    return all;
}

// Repetitions per row and side: ORVITEX_BENCH_REPS, default 7.
inline int repetitions() {
    const char* text = std::getenv("ORVITEX_BENCH_REPS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 7;
}

inline double secondsOf(const Run& run) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs a program (args[0] is its path) and reads the number it prints: its peak resident set in KiB;
// -1 when it failed.
inline long programPeakKiB(const std::vector<std::string>& args) {
    int out[2];
    if (args.empty() || pipe(out) != 0) return -1;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return -1;
    }
    char text[64] = {};
    std::size_t got = 0;
    for (ssize_t n; got + 1 < sizeof text && (n = read(out[0], text + got, sizeof text - 1 - got)) > 0;) got += std::size_t(n);
    close(out[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::atol(text);
}

// Peak resident set of one run of a row's side in a fresh process, in KiB; -1 when it failed.
inline long childPeakKiB(const std::string& row, const char* side) {
    return programPeakKiB({"/proc/self/exe", "--child=" + row + ":" + side});
}

// The folder of this binary (where the build puts the standalone programs too), with a trailing slash.
inline std::string programFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    std::string folder(path, std::size_t(n));
    return folder.substr(0, folder.rfind('/') + 1);
}

// The child's side: runs one side of one row once and prints its peak. Returns false when argv did not ask.
inline bool runChild(int argc, char** argv) {
    if (argc < 2 || std::strncmp(argv[1], "--child=", 8) != 0) return false;
    // ROW:SIDE, or ROW:SIDE:N to run it N times (for a profiler).
    std::string request = argv[1] + 8;
    int times = 1;
    if (std::count(request.begin(), request.end(), ':') == 2) {
        times = std::atoi(request.c_str() + request.rfind(':') + 1);
        request.resize(request.rfind(':'));
    }
    const std::size_t colon = request.rfind(':');
    require(colon != std::string::npos, "child argument");
    const std::string name = request.substr(0, colon), side = request.substr(colon + 1);
    for (const Row& row : rows()) {
        if (row.name != name) continue;
        const Run run = side == "lua" ? row.lua() : row.orvitex();
        const long before = row.rssGrowth ? statusKiB("VmRSS:") : 0;
        for (int i = 0; i < times; ++i) run();
        std::printf("%ld\n", peakKiB() - before);
        std::fflush(stdout);
        std::exit(0);
    }
    std::fprintf(stderr, "no row %s\n", name.c_str());
    std::exit(2);
}

inline void runRow(benchmark::State& state, const Row& row) {
    const Run orvitex = row.orvitex();
    const Run lua = row.lua();
    orvitex();  // warm both up; each checks its result
    lua();
    std::vector<double> ours, theirs;
    bool luaFirst = false;
    for (auto _ : state) {
        double o, l;
        if (luaFirst) {
            l = secondsOf(lua);
            o = secondsOf(orvitex);
        } else {
            o = secondsOf(orvitex);
            l = secondsOf(lua);
        }
        luaFirst = !luaFirst;
        ours.push_back(o);
        theirs.push_back(l);
        state.SetIterationTime(o);
    }
    const double mo = median(ours), ml = median(theirs);
    state.counters["ms"] = mo * 1e3;
    state.counters["lua_ms"] = ml * 1e3;
    state.counters["x_lua"] = mo / ml * row.scale;
    const long rss = row.peak ? row.peak("orvitex") : childPeakKiB(row.name, "orvitex");
    const long luaRss = row.peak ? row.peak("lua") : childPeakKiB(row.name, "lua");
    state.counters["rss_KiB"] = double(rss);
    state.counters["lua_rss_KiB"] = double(luaRss);
    state.counters["x_lua_rss"] = luaRss > 0 ? double(rss) / double(luaRss) : 0;
}

inline void registerRows() {
    for (const Row& row : rows()) {
        benchmark::RegisterBenchmark(row.name.c_str(), [&row](benchmark::State& s) { runRow(s, row); })
            ->Iterations(repetitions())
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

// main() of a side-by-side benchmark: setUp registers what both parent and children need.
inline int main(int argc, char** argv, const std::function<void()>& setUp) {
    setUp();
    if (runChild(argc, argv)) return 0;
    registerRows();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
