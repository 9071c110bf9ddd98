// Element J2 of the initial velocity field: the elastic stresses of vel at the
// element centres (plane strain) reduced to the second deviatoric invariant,
// the stress measure the rigid-plastic analyses start from.
#include "elastic/elastic.hpp"
#include "elements/quad.hpp"

namespace geo {

void CALC_INITIAL_STRESS(Model& m, rec::Unit& out) {
    const int nem = m.c.nem, nfdof = m.c.nfdof;
    FArray1<double> t(m.c.ntdof, 0.0);
    for (int k = 1; k <= nfdof; ++k) t(m.nlr(k)) = m.vel(k);

    for (int el = 1; el <= nem; ++el) {
        const int mat = m.ie(el, 5);
        double x[4], y[4], dinv[2][2], det, B[3][8], ue[8], D[3][3];
        GET_ELEMENT_COORDS(x, y, m.xy, m.ie, el);
        jacob(dinv, det, x, y, 0.0, 0.0, el, out);
        FORM_QUAD_B(B, 0.0, 0.0, dinv);
        for (int k = 1; k <= 4; ++k) {
            const long n = m.ie(el, k);
            ue[2 * k - 2] = t(2 * n - 1);
            ue[2 * k - 1] = t(2 * n);
        }
        double eps[3];
        for (int r = 0; r < 3; ++r) {
            double s = 0.0;
            for (int c = 0; c < 8; ++c) s += B[r][c] * ue[c];
            eps[r] = s;
        }
        FORM_ELASTIC_D(D, m.e, m.poi, mat);
        const double sx = D[0][0] * eps[0] + D[0][1] * eps[1] + D[0][2] * eps[2];
        const double sy = D[1][0] * eps[0] + D[1][1] * eps[1] + D[1][2] * eps[2];
        const double txy = D[2][0] * eps[0] + D[2][1] * eps[1] + D[2][2] * eps[2];
        const double sz = m.poi(mat) * (sx + sy);
        const double p = (sx + sy + sz) / 3.0;
        m.sj2(el) = 0.5 * ((sx - p) * (sx - p) + (sy - p) * (sy - p) + (sz - p) * (sz - p) + 2.0 * txy * txy);
    }
}

}  // namespace geo
