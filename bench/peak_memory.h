// The peak resident set of the running process, for the benchmarks and the standalone programs that
// measure one side each (it pulls in nothing but the C library).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// A size line of /proc/self/status in KiB ("VmHWM:" the peak resident set of this process image, which
// starts afresh at exec, unlike the rusage figure that keeps the forking parent's size; "VmRSS:" now);
// -1 when it cannot be read.
inline long statusKiB(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) kib = std::atol(line + n);
    std::fclose(f);
    return kib;
}

inline long peakKiB() { return statusKiB("VmHWM:"); }

}  // namespace bench
