// Elastic stiffness of the 4-node quadrilaterals (plane strain).
#include "elastic/assembly_rule.hpp"
#include "elastic/elastic.hpp"
#include "elements/quad.hpp"

namespace geo {

void FORM_ELASTIC_D(double D[3][3], const FArray1<double>& e, const FArray1<double>& poi, int mat) {
    const double E = e(mat), nu = poi(mat);
    const double G = E / (2.0 * (1.0 + nu));
    const double d11 = 2.0 * G * (1.0 - nu) / (1.0 - 2.0 * nu);
    const double d12 = 2.0 * G * nu / (1.0 - 2.0 * nu);
    D[0][0] = d11; D[0][1] = d12; D[0][2] = 0.0;
    D[1][0] = d12; D[1][1] = d11; D[1][2] = 0.0;
    D[2][0] = 0.0; D[2][1] = 0.0; D[2][2] = G;
}

void ASSEMBLE_CONTINUUM_STIFFNESS(const Model& m, DeformationSystem& sys, rec::Unit& out) {
    const int nem = m.c.nem, neq = m.c.neq;
    const GaussRule& g = gauss_rule(m.p.ngauss);
    for (int el = 1; el <= nem; ++el) {
        double x[4], y[4], D[3][3];
        GET_ELEMENT_COORDS(x, y, m.xy, m.ie, el);
        FORM_ELASTIC_D(D, m.e, m.poi, m.ie(el, 5));
        int eq[8];
        for (int k = 1; k <= 4; ++k) {
            eq[2 * k - 2] = m.lm(el, k, 1);
            eq[2 * k - 1] = m.lm(el, k, 2);
        }
        for (int i = 0; i < g.n; ++i) {
            for (int j = 0; j < g.n; ++j) {
                double dinv[2][2], det, B[3][8];
                jacob(dinv, det, x, y, g.xi[i], g.xi[j], el, out);
                FORM_QUAD_B(B, g.xi[i], g.xi[j], dinv);
                double DB[3][8];
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 8; ++c)
                        DB[r][c] = D[r][0] * B[0][c] + D[r][1] * B[1][c] + D[r][2] * B[2][c];
                for (int a = 0; a < 8; ++a) {
                    if (eq[a] == 0) continue;
                    for (int b = 0; b < 8; ++b) {
                        const double k = B[0][a] * DB[0][b] + B[1][a] * DB[1][b] + B[2][a] * DB[2][b];
                        elastic_detail::add_entry(sys, neq, eq[a], eq[b], k * det * g.w[i] * g.w[j]);
                    }
                }
            }
        }
    }
}

}  // namespace geo
