// What the benchmark process has used so far, for the counters of the drawing benchmarks.
#pragma once

#include <sys/resource.h>

namespace cb::bench {

// CPU seconds of the whole process (llvmpipe's threads included): unlike the wall clock it
// hardly changes when other work shares the cores.
inline double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The process's peak resident memory, MB.
inline double peak_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

}  // namespace cb::bench
