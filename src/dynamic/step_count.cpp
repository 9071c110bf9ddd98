/*
 * Counts the steps a dynamic run plans and keeps the output-step list in line with cut steps,
 * which take step numbers like any other. After a cut, grow_step_count inserts the cut step into
 * the list and shifts the later entries by one, while grow_step_count_after_close only resizes the
 * list. check_output_reach records each listed step and warns once when the list runs out well
 * before the time its last entry stood for.
 */
#include "dynamic/step_count.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "io/user_warning.hpp"
#include "model/input_checks.hpp"

namespace geo {

long planned_steps(const Params& p) {
    // A time step that is not positive, or an end time that is negative or NaN, gives one step.
    // Otherwise, etime 1.0 and dtime 0.1 give floor(10) + 1 = 11, or 10 when rounding makes the
    // quotient 9.999….
    if (!(p.dtime > 0.0) || !(p.etime >= 0.0)) return 1;
    return static_cast<long>(std::floor(p.etime / p.dtime)) + 1;
}

// Example: old {5,10,0}, nstepa 3, istep 7 gives {5,7,11,0}. With istep 5 the result is
// {5,6,11,0}: the entry equal to istep is pushed as istep and then again shifted as 6.
std::vector<int> output_steps_after_cut(const std::vector<int>& old, int nstepa, int istep) {
    const int n = nstepa + 1 > 0 ? nstepa + 1 : 0;
    std::vector<int> steps;
    steps.reserve(static_cast<std::size_t>(n));
    const std::size_t used = std::min(old.size(), static_cast<std::size_t>(nstepa > 0 ? nstepa : 0));
    if (used == 0) return std::vector<int>(static_cast<std::size_t>(n), 0);  // no list, nothing listed
    // The list proper is its ascending run from the first entry; the zeros
    // after it end it. (A list that starts with 0 lists nothing, and keeps
    // that 0 in front.)
    std::size_t len = 1;
    while (len < used && old[len] > old[len - 1]) ++len;
    std::size_t k = 0;
    for (; k < len && old[k] < istep; ++k) steps.push_back(old[k]);
    steps.push_back(istep);
    for (; k < len; ++k) steps.push_back(old[k] + 1);
    steps.resize(static_cast<std::size_t>(n), 0);
    return steps;
}

void grow_step_count(RunState& rs, const DynamicState& st) {
    rs.outstep.vec() = output_steps_after_cut(st.outstept, st.nstepa, st.istep);
    rs.nstep = st.nstepa + 1;
}

void grow_step_count_after_close(RunState& rs, const DynamicState& st) {
    rs.nstep = st.nstepa + 1;
    // The entries already in the list are kept as they stand, and the new places are zeros.
    rs.outstep.vec().resize(static_cast<std::size_t>(rs.nstep > 0 ? rs.nstep : 0), 0);
}

namespace {

// Whether the output list has an entry left at kout.
bool list_left(const RunState& rs, const DynamicState& st) {
    return st.kout >= 1 && st.kout <= rs.outstep.size() && rs.outstep(st.kout) != 0;
}

}  // namespace

void check_output_reach(const Model& m, const RunState& rs, DynamicState& st, bool listed, rec::Units& units) {
    if (listed) {
        st.listed_last = st.istep;
        st.listed_time = st.time;
        return;
    }
    // Warns only once, only after at least one step has been listed, and only when no entry is
    // left at kout.
    if (st.reach_warned || st.listed_last == 0 || list_left(rs, st)) return;
    st.reach_warned = true;
    // The list as the model gives it: the ascending run at its front.
    const std::vector<int>& read = m.outstep.vec();
    std::size_t n = 1;
    while (n < read.size() && read[n] > read[n - 1]) ++n;
    const long last = read[n - 1];
    const double dt = st.dtime_in;
    const double planned = static_cast<double>(std::min(last, planned_steps(m.p))) * dt;
    // A listing within half an input step of the planned time is taken as reaching it.
    if (!(st.listed_time < planned - 0.5 * dt)) return;
    // This is the record number of the last ascending entry, counted from the record where the
    // list starts.
    const long record = m.places.output_steps + static_cast<long>(n) - 1;
    warn_user(units[iout],
              "the output-step list ends at step " + std::to_string(st.listed_last) + " (its last entry, " +
                  std::to_string(last) + " in \"2dyouso.dat\", record " + std::to_string(record) +
                  "), which the run reached at t = " + value_text(st.listed_time) + ", not at the " +
                  value_text(planned) + " that steps of \"Time change\" (" + value_text(m.p.dtime) +
                  ") reach: the time step was cut " + std::to_string(st.cuts) +
                  " times, and a cut step takes a step number like any other (the output steps are step "
                  "numbers). The run goes on to \"End time\" (" + value_text(m.p.etime) +
                  ") with no step listed after t = " + value_text(st.listed_time) +
                  " (no step listing in \"result.d\", no history row, no \"POWER.d\" row). List more output "
                  "steps, as many as the steps the run takes, or raise \"Allow dis max value\" (" +
                  value_text(m.p.dismax) + ") so that fewer steps are cut");
}

}  // namespace geo
