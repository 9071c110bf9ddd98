// The time of one solve of an analysis, for the benchmarks (the phase timer
// of core/phase_timer.hpp, applied to a solve). A times struct with the
// members analyses, analysis, factorization and solution receives the
// solver's own phases of the solve: its analysis (ordering and symbolic
// factorization) when the solve ran one, its numeric factorization and, when
// the rest of the scope has a phase of its own, its solution; the rest of
// the scope (the pipeline around the solver: compression, copies,
// refinement outside the solver) goes to the phase `rest`, by default the
// solution itself. Off, without reading the clock, when the struct is null.
#pragma once
#include "core/phase_timer.hpp"
#include "sparse/direct_solver.hpp"

namespace geo::sparse {

template <class Times>
class SolveTimer {
public:
    // `solver` is the one that will solve, as it stands before the solve.
    SolveTimer(Times* times, const DirectSolver& solver, double Times::*rest = &Times::solution) noexcept
        : times_(times), solver_(solver), rest_(rest), analyses_(times ? solver.times().analyses : 0),
          t0_(times ? now() : 0.0) {}
    ~SolveTimer() {
        if (!times_) return;
        const double whole = now() - t0_;
        const SolverTimes& so = solver_.times();
        double own = so.factorization;
        if (so.analyses != analyses_) {
            ++times_->analyses;
            times_->analysis += so.analysis;
            own += so.analysis;
        }
        times_->factorization += so.factorization;
        if (rest_ != &Times::solution) {
            times_->solution += so.solution;
            own += so.solution;
        }
        times_->*rest_ += whole - own;
    }
    SolveTimer(const SolveTimer&) = delete;
    SolveTimer& operator=(const SolveTimer&) = delete;

private:
    Times* times_;
    const DirectSolver& solver_;
    double Times::*rest_;
    long analyses_;
    double t0_;
};

}  // namespace geo::sparse
