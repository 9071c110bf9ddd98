// Whether the "Penalty" suits the model, judged on the settled velocity
// field of a load-controlled static analysis.
//
// One penalty holds the plastic volume change near the value the plastic
// potential asks (associated Drucker-Prager flow dilates with friction and
// keeps its volume without; it never compresses) and normalises the power of
// the loads. It must stand well above the plastic stiffness of the soil at
// the strain rates of the normalised field, about 1e3 k P L. Too weak, and
// the soil loses volume instead of shearing, and the load or safety factor
// comes out low with nothing else to show for it. So the settled field is
// measured: the volume it loses against its plastic potential (each
// element's h . eps below 0, at its centre, weighted by its area) as a share
// of its strain rate.
//
// Two shares, set on a sweep of the penalty from far too small to far too
// large (155 runs: clay and frictional slopes and vertical cuts, footings
// with and without weight, ground water, coarse and fine meshes, both
// deformation variants):
// - slope stability normalises the power of every load, the weight
//   included. Ground that compresses under that weight where it does not
//   shear takes power from the loads and hands it to the penalty without
//   moving the factor (a mesh losing 37 % of its strain rate in volume gave
//   the factor to 0.07 %); what lowers it is volume lost where the soil
//   shears. The measure weights each element's loss by its strain rate:
//   sum A n v- / sum A n^2 (A the element's area, n its strain-rate norm, v-
//   its rate of volume loss). Above 0.1 the factor was 0.44 % to 100 % low;
//   below 0.1 it was within 0.63 %, below 0.02 within 0.05 %.
// - bearing capacity normalises Load 1 alone. Ground that loses volume under
//   the footing, or under a weight the factor does not scale, lets Load 1
//   settle without shearing the soil, so volume lost anywhere counts: sum
//   A v- / sum A n. Above 0.3 the factor was 0.35 % to 150 % low; below 0.3
//   it was within 0.84 %, below 0.1 within 0.13 %.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/angles.hpp"
#include "elements/quad.hpp"
#include "io/user_warning.hpp"
#include "model/input_checks.hpp"
#include "static/static_analysis.hpp"

namespace geo {

namespace {

// The shares above which the factor is no longer what the model gives.
constexpr double kSlopeLossLimit = 0.1;
constexpr double kBearingLossLimit = 0.3;

// What the rule of thumb 1e3 k P L takes from the model: k the largest
// strength (the cohesion plus the friction of the deepest soil: c + gamma L
// tan(phi), where the model keeps the angle as read), P the loads (Load 1,
// Load 2 and the body force, summed over the equations without sign), L the
// height of the mesh.
struct PenaltyScale {
    double k = 0.0, P = 0.0, L = 0.0;
    double suggested() const { return 1.0e3 * k * P * L; }
};

PenaltyScale penalty_scale(const Model& m, const RunState& rs) {
    PenaltyScale s;
    double ylo = 0.0, yhi = 0.0;
    for (int n = 1; n <= m.c.npm; ++n) {
        const double y = rs.xy(2 * n);
        if (n == 1 || y < ylo) ylo = y;
        if (n == 1 || y > yhi) yhi = y;
    }
    s.L = yhi - ylo;
    const bool angles = m.ctl.drucker_prager() && !m.ctl.strain_softening();
    for (int e = 1; e <= m.c.nem; ++e) {
        const int mat = m.ie(e, 5);
        const double k = angles ? m.chi0(mat) + m.ganma(mat) * s.L * std::tan(m.phi0(mat) * kDegToRad)
                                : m.chi(mat);
        s.k = std::max(s.k, std::abs(k));
    }
    for (int i = 1; i <= m.c.neq; ++i)
        s.P += std::abs(rs.load1(i)) + std::abs(rs.load2(i)) + std::abs(rs.bodyf(i));
    return s;
}

// The settled field's volume lost against its plastic potential, as a share
// of its strain rate: weighted by the strain rate (`sheared`) and over the
// mesh (`overall`). Not finite when the field does not move.
struct VolumeLoss {
    double sheared = 0.0, overall = 0.0;
};

VolumeLoss volume_loss(const Model& m, const RunState& rs, const StaticState& st, rec::Unit& out) {
    // A safety factor of 0 or below divides no strength: the potential is
    // taken at the strengths as read.
    const double F = st.factor > 0.0 && std::isfinite(st.factor) ? st.factor : 1.0;
    const PlasticInputs in{m, rs, st.ekw, st.ekpw, F};
    double loss = 0.0, rate = 0.0, loss_n = 0.0, rate_n = 0.0;
    for (int e = 1; e <= m.c.nem; ++e) {
        double x[4], y[4], dinv[2][2], det, B[3][8], ue[8], eps[3], ebar;
        GET_ELEMENT_COORDS(x, y, rs.xy, m.ie, e);
        jacob(dinv, det, x, y, 0.0, 0.0, e, out);
        FORM_QUAD_B(B, 0.0, 0.0, dinv);
        GATHER_ELEMENT_DOFS(ue, st.u, m.lm, e);
        plastic_strain_rate(B, ue, m.p.normsr, eps, ebar);
        const double n = std::sqrt(eps[0] * eps[0] + eps[1] * eps[1] + 0.5 * (eps[2] * eps[2]));
        const double lost = std::max(0.0, -plastic_volume_change(in, e, ebar, eps));
        const double area = 4.0 * det;
        loss += area * lost;
        rate += area * n;
        loss_n += area * n * lost;
        rate_n += area * n * n;
    }
    return {loss_n / rate_n, loss / rate};
}

std::string percent(double share) {
    char b[32];
    std::snprintf(b, sizeof b, "%.0f %%", 100.0 * share);
    return b;
}

// An order of magnitude: two digits.
std::string rounded(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1e", v);
    return b;
}

}  // namespace

void check_penalty(const Model& m, const RunState& rs, StaticState& st, rec::Units& units) {
    const Controls& ctl = m.ctl;
    if (st.penalty_warned || !ctl.static_analysis() || ctl.prescribed_motion() || ctl.beam_only()) return;
    const VolumeLoss v = volume_loss(m, rs, st, units[iout]);
    const bool slope = ctl.slope_stability();
    const double share = slope ? v.sheared : v.overall;
    const double limit = slope ? kSlopeLossLimit : kBearingLossLimit;
    if (!(share > limit) || !std::isfinite(share)) return;
    st.penalty_warned = true;

    const PenaltyScale s = penalty_scale(m, rs);
    const std::string factor = slope ? "safety factor" : "load factor";
    const std::string where = ctl.deformation_steps() ? " in step " + std::to_string(st.step) : "";
    const std::string text =
        "\"2dyouso.dat\", record " + std::to_string(m.places.main) + " (MAIN PARAMETER): \"Penalty\" (columns "
        "41-50) is " + value_text(m.p.penalty) + ", too small for this model: " +
        (slope ? "where the soil shears" : "over the mesh") + ", the settled velocity field" + where +
        " loses volume at " + percent(share) + " of its strain rate" +
        (slope ? " (weighted by the strain rate)" : "") +
        ", while plastic flow never loses volume (it dilates with friction and keeps its volume without), so the " +
        factor + " " + value_text(st.factor) +
        (ctl.deformation_steps() ? " and those of the steps after it are" : " is") +
        " too low. A penalty of about 1e3 k P L = " + rounded(s.suggested()) + " suits this model (k = " +
        value_text(s.k) + " its largest strength, P = " + value_text(s.P) + " its loads, L = " + value_text(s.L) +
        " the height of the mesh); run it again with that penalty, and once more with ten times it: the " + factor +
        " must not change in the digits that matter";
    warn_user(units[iout], text);
}

}  // namespace geo
