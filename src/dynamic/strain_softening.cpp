/*
 * Turns an element's accumulated strain into its Drucker-Prager strengths. softening_law evaluates
 * one table column of the element's material at that strain. The two angles are converted from
 * degrees to radians before drucker_prager reads them, while the cohesion is used as it stands.
 * The trial update recomputes both the yield and potential strengths. The committed update
 * recomputes only the yield strengths and returns the values it used.
 */
#include "dynamic/strain_softening.hpp"

#include <cmath>

#include "core/angles.hpp"
#include "model/drucker_prager.hpp"

namespace geo {

double softening_law(const Model& m, int mat, int j, double eps) {
    // At eps = 0 the law gives a / (1 + b) + r. For example, a = -10, b = 1 and r = 30 give 25,
    // and the value falls toward a + r = 20 as eps grows with c positive.
    return m.sd_a(mat, j) / (1.0 + m.sd_b(mat, j) * std::exp(-m.sd_c(mat, j) * eps)) + m.sd_res(mat, j);
}

void soften_element(const Model& m, RunState& rs, int e, double eps) {
    const int mat = m.ie(e, 5);
    const double phi = softening_law(m, mat, 1, eps) * kDegToRad;
    const double psi = softening_law(m, mat, 2, eps) * kDegToRad;
    const double c = softening_law(m, mat, 3, eps);
    drucker_prager(phi, c, rs.alhf(e), rs.gkei(e));
    drucker_prager(psi, c, rs.alhd(e), rs.gkd(e));
}

void set_up_strain_softening(const Model& m, RunState& rs) {
    for (int e = 1; e <= m.c.nem; ++e) soften_element(m, rs, e, 0.0);
}

stepout::SofteningValues soften_committed(const Model& m, RunState& rs, int e, double epsa) {
    const int mat = m.ie(e, 5);
    const double phi = softening_law(m, mat, 1, epsa) * kDegToRad;
    const double c = softening_law(m, mat, 3, epsa);
    drucker_prager(phi, c, rs.alhf(e), rs.gkei(e));
    return stepout::SofteningValues{epsa, phi, c};
}

}  // namespace geo
