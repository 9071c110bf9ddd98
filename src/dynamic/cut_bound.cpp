// The bound on the time-step cuts of a dynamic run. A cut repeats the step
// with a tenth of its time step and the next step starts again from
// "Time change", so a model whose motion is far too fast for "Allow dis max
// value" (an earthquake table in the wrong units, a load or water level
// orders of magnitude too large) has every step cut deep and advances by a
// small fraction of "Time change" per step: the run would write its files
// for ever. Past the bound the run stops and says what cut the steps and
// which input is the likely cause.
#include <cmath>
#include <string>

#include "core/stop.hpp"
#include "dynamic/dynamic_analysis.hpp"
#include "dynamic/step_count.hpp"
#include "model/input_checks.hpp"

namespace geo {

namespace {

// The time a run of kCutStreak cut steps must cover, in "Time change"s.
constexpr double kStreakTimeChanges = static_cast<double>(kCutStreak) / kCutsPerPlannedStep;

std::string cause_text(const Model& m, const CutCause& c) {
    const std::string at = " at a time step of " + value_text(c.dtime) + ", cut to " + value_text(0.1 * c.dtime);
    if (c.node != 0)
        return "the displacement increment of node " + std::to_string(c.node) + " reached \"Allow dis max value\" (" +
               value_text(m.p.dismax) + ")" + at;
    if (c.trial) return "element " + std::to_string(c.element) + " turned over in the trial geometry" + at;
    return "the increment of the step turned element " + std::to_string(c.element) + " over" + at;
}

// The inputs that drive the motion of this model.
std::string likely_input(const Model& m) {
    const Controls& ctl = m.ctl;
    std::string s;
    auto add = [&](const std::string& t) { s += (s.empty() ? "" : "; ") + t; };
    if (ctl.earthquake())
        add("the earthquake tables \"kh.dat\" and \"kv.dat\" (accelerations in the model's length and time units, "
            "without a factor g: a table in gal, cm/s2, is 100 times too large for a model in metres)");
    if (ctl.has_loads())
        add("the load values of the model and \"Force dot\" (" + value_text(m.p.fdot) + ")");
    if (ctl.ground_water())
        add(ctl.iseep[4] == 1 ? "the water levels of \"time_ph.dat\" and the boundary pressure heads"
                                : "the boundary pressure heads of the seepage block");
    add("or \"Allow dis max value\" (" + value_text(m.p.dismax) + ") too small and \"Time change\" (" +
        value_text(m.p.dtime) + ") too large for the motion of the model");
    return s;
}

}  // namespace

void CHECK_CUT_BOUND(const Model& m, DynamicState& st, rec::Units& units) {
    ++st.cuts;
    // A run of consecutive cut steps (a step accepted uncut in between
    // starts a new one).
    if (st.istep > st.last_cut_step + 1 || st.streak_step == 0) {
        st.streak_step = st.istep;
        st.streak_time = st.time;
    }
    st.last_cut_step = st.istep;
    const long planned = planned_steps(m.p);
    const int streak = st.istep - st.streak_step + 1;
    std::string why;
    if (st.cuts > kCutsPerPlannedStep * planned)
        why = "the time step has been cut " + std::to_string(st.cuts) + " times in this run, more than " +
              std::to_string(kCutsPerPlannedStep) + " times the " + std::to_string(planned) + " step" +
              (planned == 1 ? "" : "s") + " that \"End time\" (" + value_text(m.p.etime) + ") / \"Time change\" (" +
              value_text(m.p.dtime) + ") plans";
    else if (streak >= kCutStreak && st.time - st.streak_time <= kStreakTimeChanges * st.dtime_in * (1.0 + 1e-9))
        why = "the last " + std::to_string(streak) + " steps were all cut and together advanced the time by " +
              value_text(st.time - st.streak_time) + ", no more than " + value_text(kStreakTimeChanges) +
              " times \"Time change\" (" + value_text(m.p.dtime) + "): a hundredth of the planned pace or less";
    else
        return;
    static const rec::Layout L("(A)");
    const std::string msg = "Dynamic analysis, step " + std::to_string(st.istep) + ", time " + value_text(st.time) +
                            ": " + why + "; the run stops here instead of crawling on to \"End time\" (" +
                            value_text(m.p.etime) + "). The last cut: " + cause_text(m, st.last_cut) + ". Likely input: " + likely_input(m);
    units[iout].write(L, {msg});
    throw RunStop(msg, 1);
}

}  // namespace geo
