// The step count of a dynamic run and its output-step list after a cut.
//
// A step that is cut and repeated with a shorter time step covers only part
// of the time its full-length step would have covered, so the run takes one
// step more than planned: the step count nstep grows by one (once per step,
// however often the step is cut) and the output-step list follows it by
// value. Entries below the cut step stay; entries from the cut step on move
// one step later, so that each planned output comes at the step that now
// ends where the planned one would have ended; and the cut step itself is
// listed when the old list held it. So 2, 4, 6 cut at 3 gives 2, 5, 7, and a
// list of every step stays a list of every step. The list stays ascending,
// which the listing position kout relies on.
#pragma once
#include <vector>

#include "dynamic/dynamic_analysis.hpp"

namespace geo {

// The output-step list after a cut at step `istep`, from the list as it
// stood after the last accepted step (`old`, nstepa entries, ascending,
// ended by zeros): nstepa + 1 entries, ended by zeros.
std::vector<int> output_steps_after_cut(const std::vector<int>& old, int nstepa, int istep);

// nstep = nstepa + 1 and outstep rebuilt from the step-start copy outstept:
// the same result however often one step is cut.
void grow_step_count(Model& m, const DynamicState& st);

}  // namespace geo
