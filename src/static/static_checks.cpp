// Model input that the static analysis cannot run, rejected before the
// elastic analysis.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/finite.hpp"
#include "core/stop.hpp"
#include "model/input_checks.hpp"
#include "static/static_analysis.hpp"

namespace geo {

namespace {

// Every main-parameter fault is reported against the record m.places.main, under the heading "MAIN
// PARAMETER".
[[noreturn]] void bad_main(const Model& m, const std::string& what) {
    bad_model_record(m.places.main, "MAIN PARAMETER", what);
}

// The insertion interval of beams (icon(10) = 1) divides the beam matrices
// by "pl" of their material and weights a joint along an inserted beam
// ("Pich" = 1) by pi d / pl of the beam material with the joint's own
// material number. Every interval used must exist and be positive.
void check_insertion_interval(const Model& m) {
    const auto& icon = m.ctl.icon;
    // Beams count only when the beam block is switched on (icon(8) not 0) and nbeam > 0. Joints
    // count only when icon(5) = 1 and ndm > 0. A model with neither may hold any value in
    // icon(10).
    const bool beams = icon[8] != 0 && m.c.nbeam > 0, joints = icon[5] == 1 && m.c.ndm > 0;
    if (!beams && !joints) return;
    // With beams or joints present, icon(10) = 2 or -1 is rejected here. An icon(10) of 0 passes
    // this test and then returns just below.
    if (icon[10] != 0 && icon[10] != 1)
        bad_condition(m, 10, "insertion interval of beam",
                      "it must be 0 (No) or 1 (Yes) in a model with beams or joint elements");
    if (icon[10] != 1) return;
    // When icon(8) = 0 there are no beam material records. The hint explains why a joint's beam
    // material can then have no value.
    const std::string hint = icon[8] == 0 ? " (the model has no beam block, icon(8) = 0)" : "";
    // The lambda maps a 1-based number to its stored record number. Slot 0 is never read. A k
    // below 1 or at or past the vector's size gives 0, which the joint check below takes to mean
    // "no record".
    auto record_of = [](const std::vector<long>& records, int k) {
        return k >= 1 && static_cast<std::size_t>(k) < records.size() ? records[static_cast<std::size_t>(k)] : 0L;
    };
    // The loop bound is 0 when icon(8) = 0, so no beam is checked. A nbeam of 0 or less also runs
    // no pass.
    for (int b = 1; b <= (icon[8] != 0 ? m.c.nbeam : 0); ++b) {
        const int mat = m.lbeam(b, 4);
        // Writing !(pl > 0) rejects NaN as well as 0 and negative values. A plain pl <= 0 would
        // let NaN through.
        if (!(m.bpl(mat) > 0.0))
            bad_model_record(record_of(m.places.beam_materials, mat), "beam material list",
                             "beam material " + std::to_string(mat) + " (used by beam " +
                                 std::to_string(m.lbeam(b, 1)) + ") has the insertion interval \"pl\" = " +
                                 value_text(m.bpl(mat)) + " (columns 47-56); with icon(10) = 1 every beam matrix is "
                                 "divided by it, so it must be above 0");
    }
    // The loop bound is 0 unless joint elements are switched on and present.
    for (int k = 1; k <= (joints ? m.c.ndm : 0); ++k) {
        if (m.ldis(k, 6) != 1) continue;  // only a joint along an inserted beam reads the beam tables
        const int mat = m.ldis(k, 5);
        const std::string joint = "discontinuous-line element " + std::to_string(k) + " (\"Pich\" = 1, material " +
                                  std::to_string(mat) + ", columns 27-31)";
        // A material number outside 1..nbmat is reported here, ahead of the m.bpl(mat) test below.
        // For example, material 3 in a model with nbmat = 2 fails at this point.
        if (mat < 1 || mat > m.c.nbmat)
            bad_model_record(record_of(m.places.joint_elements, k), "discontinuous-line element list",
                             joint + ": with icon(10) = 1 its material number also selects the beam material "
                                     "whose diameter \"d\" and insertion interval \"pl\" weight the joint, but the "
                                     "model has " +
                                 std::to_string(m.c.nbmat) + " beam materials (nbmat)" + hint);
        // A beam material without a record (no beam block): the joint's own record.
        const long brec = record_of(m.places.beam_materials, mat);
        // The fault is placed on the beam material's record when it has one. With no beam block
        // (brec = 0), it falls back to the joint's own record in the discontinuous-line list.
        if (!(m.bpl(mat) > 0.0))
            bad_model_record(brec ? brec : record_of(m.places.joint_elements, k),
                             brec ? "beam material list" : "discontinuous-line element list",
                             "beam material " + std::to_string(mat) + " (weighting " + joint +
                                 ") has the insertion interval \"pl\" = " + value_text(m.bpl(mat)) +
                                 " (columns 47-56); with icon(10) = 1 the joint is weighted by pi d / pl, so it must "
                                 "be above 0" + hint);
    }
}

}  // namespace

void check_static_input(const Model& m) {
    const auto& icon = m.ctl.icon;
    const Params& p = m.p;
    // The sign of icon(1) is compared separately: a negative value marks a deformation analysis,
    // as the "Time change" test below shows. The analysis kind is therefore read by magnitude, so
    // icon(1) = -4 with icon(4) = 3 is rejected just as icon(1) = 4 is.
    const int k1 = std::abs(icon[1]), k4 = std::abs(icon[4]);
    if (k1 == 4 && (k4 == 3 || k4 == 4))
        bad_condition(m, 4, "force kind",
                      "slope stability (icon(1) = " + std::to_string(icon[1]) +
                          ") with prescribed velocities would divide the strengths by a loading magnitude, a force "
                          "per length; use a load-controlled force kind or a bearing capacity analysis");
    // Both +1 and -1 select strain softening, so both are refused.
    if (std::abs(icon[14]) == 1)
        bad_condition(m, 14, "strength down",
                      "strain softening is a law of the dynamic analysis; the static analysis has no accumulated "
                      "strain to soften with");
    if (icon[6] != 0 && icon[6] != 1)
        bad_condition(m, 6, "water", "it must be 0 (dry) or 1 (ground water)");
    // Ground water is accepted only together with the Drucker-Prager yield function (icon(2) = 1).
    if (icon[6] == 1 && icon[2] != 1)
        bad_condition(m, 2, "yield function",
                      "ground water (icon(6) = 1) needs the \"Drucker-Prager\" yield function (icon(2) = 1): the "
                      "cohesion raised by suction enters the Drucker-Prager k");
    check_strain_rate_floor(m);
    const bool joints = icon[5] == 1 && m.c.ndm > 0, pairs = icon[7] == 1 && m.c.njm > 0;
    // The !(> 0) form also rejects a NaN norm. The test applies as soon as either joints or
    // edge-resistance pairs are present.
    if ((joints || pairs) && !(p.normdl > 0.0))
        bad_main(m, "\"Norm of discon line\" (columns 31-40) is " + value_text(p.normdl) +
                        "; it must be above 0 when the model has joint elements or edge-resistance pairs (their "
                        "matrices divide by the relative velocity it bounds)");
    // Only a deformation analysis (icon(1) < 0) needs a positive time step. Other analyses may
    // leave "Time change" at any value.
    if (icon[1] < 0 && !(p.dtime > 0.0))
        bad_model_record(m.places.deformation, "Deformation information",
                         "\"Time change\" (columns 1-10) is " + value_text(p.dtime) +
                             "; it must be above 0 in a deformation analysis (icon(1) = " + std::to_string(icon[1]) +
                             ")");

    check_insertion_interval(m);
}

// Stores in sys.context the readable causes quoted when the rigid-plastic system proves singular
// or non-finite. The model's own "Penalty" and "Norm of strain rate" values are embedded in them.
void set_rigid_plastic_solve_context(const Model& m, DeformationSystem& sys) {
    sys.context.singular_means =
        "in a rigid-plastic analysis, a material without strength where the ground deforms (cohesion 0 with a "
        "friction angle of 0, or a cohesionless soil where the mean stress is 0, such as the surface of a sand "
        "without load), a \"Penalty\" (" + value_text(m.p.penalty) +
        ") so large that it swamps the element matrices, a \"Norm of strain rate\" (" + value_text(m.p.normsr) +
        ") too small, or a mechanism (missing constraints)";
    sys.context.non_finite_means =
        "a strength, modulus or load of the model, or the \"Penalty\" (" + value_text(m.p.penalty) +
        "), is too large for the arithmetic, or \"Norm of strain rate\" (" + value_text(m.p.normsr) +
        ") too small";
}

namespace {

// Prescribed motion takes precedence over bearing capacity; every other case is named a safety
// factor. This choice names the factor in both checks below.
const char* factor_word(const Model& m) {
    return m.ctl.prescribed_motion() ? "the loading magnitude"
           : m.ctl.bearing_capacity() ? "the load factor"
                                      : "the safety factor";
}

}  // namespace

void check_factor(const Model& m, double factor, int it) {
    // A non-finite factor stops the run. The suggested remedy points at the relaxation rate and
    // the penalty.
    require_finite(factor, factor_word(m), "of static iteration " + std::to_string(it),
                   "\"Safety factor rate\" (" + value_text(m.p.sfrate) + ") or \"Penalty\" (" +
                       value_text(m.p.penalty) + ") is too large, or a load of the model too large for the "
                       "arithmetic");
}

void check_iteration_line(const Model& m, double factor, double change, int it) {
    // The factor is tested first, so a factor that is itself infinite or NaN is reported as such
    // rather than as a bad change.
    check_factor(m, factor, it);
    // The change is relative to the factor: it is not finite when the
    // factor has fallen to exactly 0.
    require_finite(change, std::string("the change in percent of ") + factor_word(m),
                   "in static iteration " + std::to_string(it) + " (" + factor_word(m) + " is " +
                       value_text(factor) + ")",
                   "the factor has fallen to 0, so the model carries no load at all, or its load is too large for "
                   "the arithmetic (a load near 1e300 makes the factor underflow to 0)");
}

}  // namespace geo
