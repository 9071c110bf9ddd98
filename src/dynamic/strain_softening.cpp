#include "dynamic/strain_softening.hpp"

#include <cmath>

#include "core/angles.hpp"
#include "model/drucker_prager.hpp"

namespace geo {

double softening_law(const Model& m, int mat, int j, double eps) {
    return m.sd_a(mat, j) / (1.0 + m.sd_b(mat, j) * std::exp(-m.sd_c(mat, j) * eps)) + m.sd_res(mat, j);
}

void soften_element(Model& m, int e, double eps) {
    const int mat = m.ie(e, 5);
    const double phi = softening_law(m, mat, 1, eps) * kDegToRad;
    const double psi = softening_law(m, mat, 2, eps) * kDegToRad;
    const double c = softening_law(m, mat, 3, eps);
    drucker_prager(phi, c, m.alhf(e), m.gkei(e));
    drucker_prager(psi, c, m.alhd(e), m.gkd(e));
}

void set_up_strain_softening(Model& m) {
    for (int e = 1; e <= m.c.nem; ++e) soften_element(m, e, 0.0);
}

stepout::SofteningValues soften_committed(Model& m, int e, double epsa) {
    const int mat = m.ie(e, 5);
    const double phi = softening_law(m, mat, 1, epsa) * kDegToRad;
    const double c = softening_law(m, mat, 3, epsa);
    drucker_prager(phi, c, m.alhf(e), m.gkei(e));
    return stepout::SofteningValues{epsa, phi, c};
}

}  // namespace geo
