// The step count of a dynamic run and its output-step list after a cut.
//
// A step that the trial update cuts and repeats with a shorter time step
// covers only part of the time its full-length step would have covered, so
// the run takes one step more than planned: the step count nstep grows by
// one (once per step, however often the step is cut) and the output-step
// list follows it by value. Entries below the cut step stay; the cut step
// itself is listed (its listing shows where the run had to shorten its
// step); the entries from the cut step on move one step later, so that each
// planned output comes at the step that now ends where the planned one would
// have ended. So 2, 4, 6 cut at 3 gives 2, 3, 5, 7, a list of every step
// stays a list of every step, and a run whose every step is cut lists each
// of them once. The list stays ascending, which the listing position kout
// relies on: the cut step takes the position kout points at.
//
// With ground water a cut by the displacement limit of the step close also
// adds a step (the seepage step is repeated with the shorter time step), but
// leaves the planned outputs where they are: the list only grows by a
// trailing 0 to the new count.
#pragma once
#include <vector>

#include "dynamic/dynamic_analysis.hpp"

namespace geo {

// The time steps a dynamic run takes to pass "End time" when no step is
// cut: floor("End time" / "Time change") + 1 (the run ends after the first
// accepted step that ends beyond it). 1 for a "Time change" that is not
// positive. Every cut step covers less time, so a run with cuts takes more.
long planned_steps(const Params& p);

// The output-step list after a trial-update cut at step `istep`, from the
// list as it stood after the last accepted step (`old`, nstepa entries: an
// ascending run of steps, then the zeros that end it): nstepa + 1 entries,
// ended by zeros.
std::vector<int> output_steps_after_cut(const std::vector<int>& old, int nstepa, int istep);

// A trial-update cut: nstep = nstepa + 1 and outstep rebuilt from the
// step-start copy outstept, the same result however often one step is cut.
void grow_step_count(RunState& rs, const DynamicState& st);

// After every committed step (`listed`: it was a listed output step). The
// output steps are step numbers, and a step cut to a shorter "Time change"
// takes a step number like any other, so a run with cuts reaches its last
// listed step early and goes on to "End time" with nothing more listed (a
// trial-update cut shifts the list by a step, which makes up for it; the
// other cuts do not). Once the run goes past its last listed step, warns,
// once, on standard error and in "result.d", when the listed output ended
// before the time the model's list was planned to reach (its last entry, or
// the planned end of the run when that comes first), by more than half a
// "Time change": the step and time it ended at, and what to do.
void check_output_reach(const Model& m, const RunState& rs, DynamicState& st, bool listed, rec::Units& units);

// A cut by the step close with ground water: nstep = nstepa + 1, and the
// list as it stands (rebuilt by a trial-update cut of an earlier attempt, or
// the step-start list) takes nstep entries, the new ones 0.
void grow_step_count_after_close(RunState& rs, const DynamicState& st);

}  // namespace geo
