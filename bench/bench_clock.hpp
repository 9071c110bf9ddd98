// Wall clock and peak memory of the benchmark programs.
#pragma once
#include <sys/resource.h>

#include "core/phase_timer.hpp"

namespace bench {

// Seconds on the program's steady clock.
using geo::now;

// Peak resident memory of the process so far, in MB.
inline double peak_rss_mb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

}  // namespace bench
