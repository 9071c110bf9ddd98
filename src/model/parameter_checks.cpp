/*
 * Range checks on values just read, each rejection naming the record, the columns, the value and
 * the allowed range. check_condition_words walks a table of condition words and tests only those
 * whose read flag is set; it works out each word's record and columns from its index.
 * check_main_parameters and check_deformation_parameters test the iteration weights, penalty,
 * inclination, tolerance and step count against the analysis type. check_material_values visits
 * only materials that some element uses, testing either the strengths as read or the strength-down
 * table values. The joint and edge checks apply only to rigid-plastic analyses and report against
 * the record the caller passes.
 */
#include "model/parameter_checks.hpp"

#include <initializer_list>
#include <limits>
#include <string>

#include "model/input_checks.hpp"

namespace geo {

namespace {

// A word of the analysis conditions and the values it may take where the
// run reads it.
struct Word {
    // Index of the word in icon, counted from 1; ten five-column words fill each record.
    int k;
    const char* name;
    // Every value accepted for the word; any other value is rejected.
    std::initializer_list<int> values;
    const char* allowed;
    // False when this run does not read the word, so any value in it passes.
    bool read;
};

}  // namespace

void check_condition_words(const rec::Unit& in, const Controls& ctl) {
    const auto& icon = ctl.icon;
    // A beam-only model (icon(8) = 1) has no continuum, so the yield function and flow rule are
    // checked only for rigid-plastic runs that have one.
    const bool rp = ctl.rigid_plastic(), continuum = icon[8] != 1;
    const Word words[] = {
        {2, "yield function", {1, 2}, "1 (Drucker-Prager) or 2 (High order)", rp && continuum},
        {3, "gravity", {0, 1}, "0 (No) or 1 (Yes)", true},
        {5, "discontinuous line", {0, 1}, "0 (No) or 1 (Yes)", true},
        {7, "edge resistance force", {0, 1}, "0 (No) or 1 (Yes)", true},
        {8, "beam", {0, 1, 2, -2}, "0 (No), 1 (Beam only), 2 (Beam strength constant) or -2 (Beam strength down)",
         true},
        {9, "beam force", {0, 1}, "0 (No) or 1 (Yes)", true},
        {11, "initial velocity input", {0, 1}, "0 (the elastic analysis) or 1 (\"initial-vel.dat\")", true},
        {12, "earthquake", {0, 1}, "0 (No) or 1 (Yes)", ctl.dynamic()},
        // 1 and -1 have their own message (strain softening belongs to the
        // dynamic analysis).
        {14, "strength down", {0, 1, -1, 2}, "0 (No) or 2 (Linear) in a static analysis", ctl.static_analysis()},
        {15, "non-associated flow rule", {0, 1}, "0 (No) or 1 (Yes)", rp && continuum},
    };
    for (const Word& w : words) {
        if (!w.read) continue;
        const int v = icon[static_cast<std::size_t>(w.k)];
        bool ok = false;
        // The value passes if it equals any listed value.
        for (int a : w.values) ok = ok || a == v;
        if (ok) continue;
        // The check runs with the last condition record just read, so words 1-10 belong two
        // records back and 11-15 one back. Example: k = 14 gives record_no() - 1 and col = 5*3 + 1
        // = 16, so columns 16-20.
        const long record = in.record_no() - 2 + (w.k - 1) / 10;
        const int col = 5 * ((w.k - 1) % 10) + 1;
        bad_record_at(in, record, "analysis conditions",
                      "icon(" + std::to_string(w.k) + ") (" + w.name + ", columns " + std::to_string(col) + "-" +
                          std::to_string(col + 4) + ") is " + std::to_string(v) + "; it must be " + w.allowed);
    }
}

void check_main_parameters(const rec::Unit& in, const Model& m) {
    const Controls& ctl = m.ctl;
    const Params& p = m.p;
    const bool rp = ctl.rigid_plastic();
    auto weight = [&](double v, const char* name, const char* cols, const char* what) {
        // Accepts 0 < v <= 1; a NaN fails both comparisons and is rejected.
        if (v > 0.0 && v <= 1.0) return;
        bad_record(in, "MAIN PARAMETER",
                   std::string("\"") + name + "\" (columns " + cols + ") is " + value_text(v) +
                       "; it must lie in 0 < value <= 1 (" + what +
                       ": 0 would keep the old value for ever, above 1 the iteration overshoots)");
    };
    // Kasoku is checked for rigid-plastic runs, and otherwise only when the seepage input is read.
    if (rp)
        weight(p.kasoku, "Kasoku coefficient", "1-10",
               "the weight of the new velocities or accelerations in the relaxation of every iteration");
    else if (ctl.reads_seepage_input())
        weight(p.kasoku, "Kasoku coefficient", "1-10",
               "the weight of the new heads in the coefficients of every Picard iteration of the seepage "
               "analysis");
    // The safety factor rate is read by static analyses and by dynamic ones with prescribed
    // motion.
    if (ctl.static_analysis() || (ctl.dynamic() && ctl.prescribed_motion()))
        weight(p.sfrate, "Safety factor rate", "21-30",
               "the weight of the new load factor, safety factor or loading magnitude in its relaxation");
    // The static analyses need the penalty (it normalises the external power
    // and holds the plastic volume change); the dynamic one may go without
    // it, the mass keeps its matrix regular.
    if (ctl.static_analysis() && !(p.penalty > 0.0))
        bad_record(in, "MAIN PARAMETER",
                   "\"Penalty\" (columns 41-50) is " + value_text(p.penalty) +
                       "; it must be above 0 in a static analysis (the penalty on the external power and on "
                       "the plastic volume change)");
    // Written as a negation so that a NaN penalty is also rejected.
    if (ctl.dynamic() && !(p.penalty >= 0.0))
        bad_record(in, "MAIN PARAMETER",
                   "\"Penalty\" (columns 41-50) is " + value_text(p.penalty) +
                       "; it must be 0 or above in the dynamic analysis (the penalty on the plastic volume "
                       "change)");
    // Gravity acts along the slope's normal, scaled by cos(inclination): at
    // 90 degrees and beyond the ground would weigh nothing or pull upwards.
    if (ctl.gravity() && !(p.incl > -90.0 && p.incl < 90.0))
        bad_record(in, "MAIN PARAMETER",
                   "\"Inclination\" (columns 61-70) is " + value_text(p.incl) +
                       "; with gravity (icon(3) = 1) it must lie in -90 < angle < 90 degrees (the body force is "
                       "the unit weight times cos(inclination))");
    // Only the rigid-plastic and seepage iterations read the tolerance.
    if ((rp || ctl.reads_seepage_input()) && !(p.nlconv > 0.0))
        bad_record(in, "MAIN PARAMETER",
                   "\"Non-linear converge\" (columns 51-60) is " + value_text(p.nlconv) +
                       "; it must be above 0 (the change between two iterations, in percent, below which an "
                       "iteration has settled: 0 or less can never be met)");
}

void check_deformation_parameters(const rec::Unit& in, const Model& m) {
    const Params& p = m.p;
    // Static runs with deformation steps and dynamic runs read the times; other runs skip both
    // checks.
    const bool stepping = m.ctl.deformation_steps() || m.ctl.dynamic();
    if (stepping && !(p.etime >= 0.0))
        bad_record(in, "Deformation information",
                   "\"End time\" (columns 11-20) is " + value_text(p.etime) +
                       "; it must be 0 or above (the time the steps of the analysis run to)");
    // A non-positive "Time change" has its own message in the analysis's
    // checks. The steps are counted in 32-bit integers.
    if (!stepping || !(p.dtime > 0.0)) return;
    // Example: End time 10 with Time change 1e-9 needs 1e10 steps, which is not below 2147483647,
    // so it is rejected.
    constexpr double kMaxSteps = std::numeric_limits<int>::max();
    // The division is reached only with dtime > 0, because of the return above.
    if (p.etime / p.dtime >= kMaxSteps)
        bad_record(in, "Deformation information",
                   "\"End time\" (columns 11-20) is " + value_text(p.etime) + " with \"Time change\" " +
                       value_text(p.dtime) + ": the run would need " + value_text(p.etime / p.dtime) +
                       " steps to reach it, and no run counts more than 2147483647 steps; \"End time\" / "
                       "\"Time change\" must stay below 2147483647");
}

void check_material_values(const rec::Unit& in, const Model& m, std::span<const long> mat_record,
                           std::span<const int> used_by) {
    const auto& icon = m.ctl.icon;
    // Strengths are checked only for rigid-plastic runs with the Drucker-Prager yield function
    // (icon(2) = 1).
    const bool strengths = m.ctl.rigid_plastic() && icon[2] == 1;
    // Unit weights matter under gravity or when the dynamic analysis builds a mass.
    const bool weights = icon[3] == 1 || m.ctl.dynamic();
    static const char* const kKind[4] = {"", "friction angle", "dilatancy angle", "cohesion"};
    // `v` of quantity q (1 angle, 2 potential angle, 3 cohesion).
    auto in_range = [](int q, double v) { return q == 3 ? v >= 0.0 : v >= 0.0 && v < 90.0; };
    auto range = [](int q) { return q == 3 ? std::string("0 or above") : std::string("0 <= angle < 90 degrees"); };
    for (int mat = 1; mat <= m.c.nmat; ++mat) {
        // used_by and mat_record are indexed by material number from 1, so slot 0 is never read; 0
        // in used_by means no element uses the material.
        const int el = used_by[static_cast<std::size_t>(mat)];
        if (!el) continue;
        const std::string used = "material " + std::to_string(mat) + " (used by element " + std::to_string(el) + ")";
        const long rec = mat_record[static_cast<std::size_t>(mat)];
        if (weights && !(m.ganma(mat) >= 0.0))
            bad_record_at(in, rec, "material list",
                          used + " has the unit weight " + value_text(m.ganma(mat)) +
                              " (columns 72-81); it must be 0 or above");
        if (!strengths) continue;
        // Without strength down, the check uses the phi0, phid0 and chi0 values kept from the
        // record as read.
        if (icon[14] == 0) {
            // The strengths of the material record, as read.
            const double v[4] = {0.0, m.phi0(mat), m.phid0(mat), m.chi0(mat)};
            static const char* const kCols[4] = {"", "37-46", "47-56", "57-71"};
            for (int q = 1; q <= 3; ++q)
                if (!in_range(q, v[q]))
                    bad_record_at(in, rec, "material list",
                                  used + " has the " + kKind[q] + " " + value_text(v[q]) + " (columns " + kCols[q] +
                                      "); it must be " + range(q));
            continue;
        }
        // Strength down: the strengths run from the start value a + residual
        // of the table to its residual value.
        for (int q = 1; q <= 3; ++q) {
            // Example: a = 10 and residual = 25 give a start of 35, which passes for an angle; a
            // residual of 95 would fail.
            const double start = m.sd_a(mat, q) + m.sd_res(mat, q), res = m.sd_res(mat, q);
            // Both ends of the range are checked for each quantity, and the message quotes the
            // strength-down table rather than a record.
            for (const auto& [v, what] : {std::pair{start, "start value a + residual"}, std::pair{res, "residual"}})
                if (!in_range(q, v))
                    input_error("\"" + in.name() + "\" (strength-down table): " + used + " has the " + kKind[q] +
                                " " + what + " = " + value_text(v) + " (kind " + std::to_string(q) +
                                "); with strength down (icon(14) = " + std::to_string(icon[14]) +
                                ") it must be " + range(q));
        }
    }
}

void check_joint_strength(const rec::Unit& in, const Model& m, long rec, int mat, double phifd_deg,
                          double phidd_deg, double chid, const std::string& user) {
    // Other analyses never read joint strengths, so no check is made.
    if (!m.ctl.rigid_plastic()) return;
    const std::string who = "joint material " + std::to_string(mat) + " (used by " + user + ")";
    auto angle = [&](double v, const char* name, const char* cols) {
        // The same range as the continuum angles: 0 <= v < 90 degrees, with NaN rejected.
        if (v >= 0.0 && v < 90.0) return;
        bad_record_at(in, rec, "discontinuous-line material list",
                      who + " has the " + name + " " + value_text(v) + " (columns " + cols +
                          "); it must be 0 <= angle < 90 degrees");
    };
    angle(phifd_deg, "friction angle phifd", "7-16");
    angle(phidd_deg, "friction angle of the plastic potential phidd", "17-26");
    if (!(chid >= 0.0))
        bad_record_at(in, rec, "discontinuous-line material list",
                      who + " has the cohesion " + value_text(chid) + " (columns 27-41); it must be 0 or above");
}

void check_edge_strength(const rec::Unit& in, const Model& m, long rec, int mat, double chi, const std::string& user) {
    // Returns without a message unless the run is rigid-plastic and the cohesion is negative.
    if (!m.ctl.rigid_plastic() || chi >= 0.0) return;
    bad_record_at(in, rec, "edge-resistance material list",
                  "edge-resistance material " + std::to_string(mat) + " (used by " + user + ") has the cohesion " +
                      value_text(chi) + " (columns 7-21); it must be 0 or above");
}

}  // namespace geo
