// Wall clock and peak memory of the benchmark programs.
#pragma once
#include <sys/resource.h>

#include <chrono>

namespace bench {

// Seconds on a steady clock.
inline double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Peak resident memory of the process so far, in MB.
inline double peak_rss_mb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

}  // namespace bench
