// Floating-point mode of the program: subnormal results and inputs are
// flushed to zero. The mode is a per-thread register setting, so every thread
// that computes results (the main thread at start-up, each worker of a
// parallel loop) sets it; otherwise a worker could keep a subnormal value the
// main thread would have flushed, and results would depend on the thread count.
#pragma once
#include <xmmintrin.h>

namespace geo {

inline void enable_flush_to_zero() { _mm_setcsr(_mm_getcsr() | 0x8040); }

}  // namespace geo
