// Element J2 of the initial velocity field: the elastic stresses of vel at the
// element centres (plane strain) reduced to the second deviatoric invariant,
// the stress measure the rigid-plastic analyses start from.
#include "elastic/elastic.hpp"
#include "elastic/centre_state.hpp"

namespace geo {

void CALC_INITIAL_STRESS(const Model& m, RunState& rs, rec::Unit& out) {
    const int nem = m.c.nem, nfdof = m.c.nfdof;
    FArray1<double> t(m.c.ntdof, 0.0);
    for (int k = 1; k <= nfdof; ++k) t(m.nlr(k)) = rs.vel(k);

    FArray2<double> stress;
    elastic_centre_states(m, t, out, nullptr, stress);
    for (int el = 1; el <= nem; ++el) {
        const int mat = m.ie(el, 5);
        const double sx = stress(el, 1), sy = stress(el, 2), txy = stress(el, 3);
        const double sz = m.poi(mat) * (sx + sy);
        const double p = (sx + sy + sz) / 3.0;
        rs.sj2(el) = 0.5 * ((sx - p) * (sx - p) + (sy - p) * (sy - p) + (sz - p) * (sz - p) + 2.0 * txy * txy);
    }
}

}  // namespace geo
