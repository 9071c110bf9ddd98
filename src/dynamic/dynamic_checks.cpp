// Model input that the dynamic analysis cannot run, rejected before the
// elastic analysis.
#include <cstdlib>
#include <string>

#include "core/stop.hpp"
#include "dynamic/dynamic_analysis.hpp"
#include "model/input_checks.hpp"

namespace geo {

namespace {

// The call to bad_model_record cannot return, since this helper is declared [[noreturn]]. Each
// failed check of "Deformation information" therefore ends check_dynamic_input at that check.
[[noreturn]] void bad_deformation(const Model& m, const std::string& what) {
    bad_model_record(m.places.deformation, "Deformation information", what);
}

// Renders a condition as it appears in a message; for example, word(14, -1) gives "icon(14) = -1".
std::string word(int k, int v) { return "icon(" + std::to_string(k) + ") = " + std::to_string(v); }

}  // namespace

void check_dynamic_input(const Model& m) {
    const auto& icon = m.ctl.icon;
    const Params& p = m.p;

    // Negated comparisons also reject NaN, because every comparison with NaN is false. A "Time
    // change" of 0, of -0.5 or NaN each fails here.
    if (!(p.dtime > 0.0))
        bad_deformation(m, "\"Time change\" (columns 1-10) is " + value_text(p.dtime) +
                               "; it must be above 0 in the dynamic analysis (the time would never reach \"End "
                               "time\")");
    // As with "Time change", a NaN "Allow dis max value" is rejected along with zero and negative
    // values.
    if (!(p.dismax > 0.0))
        bad_deformation(m, "\"Allow dis max value\" (columns 51-60) is " + value_text(p.dismax) +
                               "; it must be above 0 (every step would be cut by ten without end)");
    // The Wilson-theta method collocates at t + theta dt with theta >= 1
    // (1 is the linear acceleration method, 1.37 and above unconditionally
    // stable); below 1 the end-of-step motion is extrapolated from a point
    // inside the step.
    if (!(p.wtheta >= 1.0))
        bad_deformation(m, "\"Wilson-shita\" (columns 31-40) is " + value_text(p.wtheta) +
                               "; it must be 1 or above (the Wilson point t + theta dt lies at or beyond the end of "
                               "the step; 1.4 is usual)");
    // A convergence tolerance of exactly 0 is rejected as well as a negative one.
    if (!(p.cconv > 0.0))
        bad_deformation(m, "\"Coordinate converge\" (columns 41-50) is " + value_text(p.cconv) +
                               "; it must be above 0 (the change between two coordinate passes, in percent, below "
                               "which a step is accepted: 0 or less can never be met)");
    check_strain_rate_floor(m);
    // Either a nonzero beam flag or any beam node is enough to reject the model, so the two
    // settings cannot disagree.
    if (icon[8] != 0 || m.c.nbnode > 0)
        bad_condition(m, 8, "beam",
                      "the dynamic analysis has no beams (nbnode = " + std::to_string(m.c.nbnode) +
                          "): its time stepping covers the continuum nodes only; icon(8) and nbnode must be 0");
    if (m.ctl.prescribed_accelerations())
        bad_condition(m, 4, "force kind",
                      "prescribed boundary accelerations have no dynamic form; use 3 or 4 (prescribed velocities)");
    // This test comes before the general range test below. A value of 2 therefore gets its own
    // message rather than the generic one.
    if (icon[14] == 2)
        bad_condition(m, 14, "strength down",
                      "\"Linear\" strength down belongs to the static analysis; the dynamic analysis softens by "
                      "strain (icon(14) = 1)");
    // Accepts exactly 0, 1 and -1. Any other value, such as 3 or -2, is rejected.
    if (icon[14] != 0 && std::abs(icon[14]) != 1)
        bad_condition(m, 14, "strength down",
                      "it must be 0 (none), 1 (strain softening) or -1 (the strengths of the softening law at zero "
                      "strain) in the dynamic analysis");
    // The absolute value covers both softening modes, 1 and -1.
    if (std::abs(icon[14]) == 1 && icon[2] != 1)
        bad_condition(m, 2, "yield function",
                      "strain softening (" + word(14, icon[14]) +
                          ") needs the \"Drucker-Prager\" yield function (icon(2) = 1): the softening law gives "
                          "Drucker-Prager strengths, and the material's strengths hold its friction angles in "
                          "degrees");
    // Once icon(6) is known to be 0 or 1, the ground-water checks below only need to test for 1.
    if (icon[6] != 0 && icon[6] != 1)
        bad_condition(m, 6, "water", "it must be 0 (dry) or 1 (ground water)");
    // The strengths with suction start from the friction angles and
    // cohesions as read, which the model keeps only for the Drucker-Prager
    // function without strength down.
    if (icon[6] == 1 && icon[2] != 1)
        bad_condition(m, 2, "yield function",
                      "ground water (icon(6) = 1) needs the \"Drucker-Prager\" yield function (icon(2) = 1): the "
                      "cohesion raised by suction enters the Drucker-Prager k");
    if (icon[6] == 1 && icon[14] != 0)
        bad_condition(m, 14, "strength down",
                      "ground water (icon(6) = 1) and strain softening do not go together in the dynamic analysis: "
                      "the strengths with suction start from the material's friction angle and cohesion as read, "
                      "while the softening law replaces them");
}

}  // namespace geo
