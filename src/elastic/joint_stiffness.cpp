// Elastic joint elements along discontinuous lines: the two faces (D-1, D-2
// below, U-1, U-2 above) are held together by a stiff interface, 1e8 per unit
// length in the tangential and in the normal direction of the line.
#include "elastic/assembly_rule.hpp"
#include "elastic/elastic.hpp"
#include "elements/line.hpp"
#include "elements/quad.hpp"

namespace geo {

void ASSEMBLE_JOINT_STIFFNESS(const Model& m, DeformationSystem& sys) {
    constexpr double kJoint = 1e8;
    const int ndm = m.c.ndm, neq = m.c.neq;
    const GaussRule& g = gauss_rule(m.p.ngauss);
    for (int k = 1; k <= ndm; ++k) {
        double T[2][2], h;
        FORM_LINE_ROTATION(m.xy, m.ldis, k, T, h);
        int eq[8];
        for (int c = 1; c <= 4; ++c) {
            eq[2 * c - 2] = m.lmd(k, c, 1);
            eq[2 * c - 1] = m.lmd(k, c, 2);
        }
        for (int i = 0; i < g.n; ++i) {
            const double n1 = CALC_SHAPE_LINE2(2, 1, g.xi[i]);
            const double n2 = CALC_SHAPE_LINE2(2, 2, g.xi[i]);
            // Relative displacement (lower face minus upper face) by unknown:
            // [N1 I, N2 I, -N1 I, -N2 I]; then rotated onto the line.
            const double f[4] = {n1, n2, -n1, -n2};
            double TN[2][8];
            for (int c = 0; c < 4; ++c) {
                TN[0][2 * c] = T[0][0] * f[c];
                TN[0][2 * c + 1] = T[0][1] * f[c];
                TN[1][2 * c] = T[1][0] * f[c];
                TN[1][2 * c + 1] = T[1][1] * f[c];
            }
            for (int a = 0; a < 8; ++a) {
                if (eq[a] == 0) continue;
                for (int b = 0; b < 8; ++b) {
                    const double v = TN[0][a] * kJoint * TN[0][b] + TN[1][a] * kJoint * TN[1][b];
                    elastic_detail::add_entry(sys, neq, eq[a], eq[b], v * h * g.w[i]);
                }
            }
        }
    }
}

}  // namespace geo
