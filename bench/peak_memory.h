// The peak resident set of the running process, for the benchmarks and the standalone programs that
// measure one side each (it pulls in nothing but the C library).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// The peak resident set of this process image in KiB (VmHWM, which starts afresh at exec; the rusage
// figure would keep the forking parent's size); -1 when it cannot be read.
inline long peakKiB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
    std::fclose(f);
    return kib;
}

}  // namespace bench
