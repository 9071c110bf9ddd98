// Where the time of an analysis goes, for the benchmarks. Each analysis has
// a times struct (StaticTimes, SeepageTimes, ...) with one sum of seconds
// per phase; a benchmark passes one, a run passes none. A PhaseTimer adds
// the wall time of its scope to one phase of the struct, and does nothing,
// not even read the clock, when there is no struct: timing costs a run
// nothing and no result can depend on it.
#pragma once
#include <chrono>

namespace geo {

// Seconds on a steady clock: the one clock of every time the program and
// its benchmarks measure.
inline double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class PhaseTimer {
public:
    // Times its scope into `*phase`; off when phase is null.
    explicit PhaseTimer(double* phase) noexcept : phase_(phase), t0_(phase ? now() : 0.0) {}
    // Times its scope into the member `phase` of `*times`; off when times
    // is null.
    template <class Times>
    PhaseTimer(Times* times, double Times::*phase) noexcept : PhaseTimer(times ? &(times->*phase) : nullptr) {}
    ~PhaseTimer() { stop(); }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

    // Ends the phase before the end of the scope (once; later calls and the
    // destructor add nothing more).
    void stop() noexcept {
        if (phase_) *phase_ += now() - t0_;
        phase_ = nullptr;
    }

private:
    double* phase_;
    double t0_;
};

}  // namespace geo
