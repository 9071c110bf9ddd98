// Elastic stiffness of the 2-node beams: an axial bar and cubic Hermite
// bending, rotated from the beam axis to the global axes.
#include "elastic/assembly_rule.hpp"
#include "elastic/elastic.hpp"
#include "elements/line.hpp"
#include "elements/quad.hpp"

namespace geo {

// The section matrix uses the material in column 4 of lbeam for beam b. Axial and bending
// stiffness are uncoupled.
double FORM_BEAM_SECTION(const Model& m, int b, double D[2][2]) {
    const int mat = m.lbeam(b, 4);
    D[0][0] = m.be(mat) * m.barea(mat);
    D[1][1] = m.be(mat) * m.binert(mat);
    D[0][1] = 0.0;
    D[1][0] = 0.0;
    return D[0][0];
}

void ASSEMBLE_BEAM_STIFFNESS(const Model& m, DeformationSystem& sys) {
    const int nbeam = m.c.nbeam, neq = m.c.neq;
    const GaussRule& g = gauss_rule(m.p.ngauss);
    for (int b = 1; b <= nbeam; ++b) {
        double D[2][2];
        FORM_BEAM_SECTION(m, b, D);
        int eq[6];
        for (int node = 1; node <= 2; ++node)
            for (int d = 1; d <= 3; ++d) eq[3 * (node - 1) + d - 1] = m.lmb(b, node, d);
        for (int i = 0; i < g.n; ++i) {
            double B[2][6], h, T[6][6];
            FORM_BEAM_B(b, g.xi[i], B, m.xy, m.lbeam, h);
            FORM_BEAM_ROTATION(b, m.xy, m.lbeam, T);
            // Local matrix B^T D B, then T^T k_local T.
            double kl[6][6];
            // kl is B^T D B, written out with both rows of B, so a coupled D would also be
            // handled.
            for (int a = 0; a < 6; ++a)
                for (int c = 0; c < 6; ++c)
                    kl[a][c] = B[0][a] * (D[0][0] * B[0][c] + D[0][1] * B[1][c]) +
                               B[1][a] * (D[1][0] * B[0][c] + D[1][1] * B[1][c]);
            double kt[6][6];  // k_local T
            for (int a = 0; a < 6; ++a)
                for (int c = 0; c < 6; ++c) {
                    double s = 0.0;
                    for (int q = 0; q < 6; ++q) s += kl[a][q] * T[q][c];
                    kt[a][c] = s;
                }
            // Each global entry is the row a, column c term of T^T (k_local T). Rows with no
            // equation number are skipped here. add_entry also drops unnumbered columns, exact
            // zeros and entries below the diagonal.
            for (int a = 0; a < 6; ++a) {
                if (eq[a] == 0) continue;
                for (int c = 0; c < 6; ++c) {
                    double s = 0.0;
                    for (int q = 0; q < 6; ++q) s += T[q][a] * kt[q][c];
                    // Each Gauss point's term is scaled by h from FORM_BEAM_B and by the point's
                    // weight, then added on its own.
                    elastic_detail::add_entry(sys, neq, eq[a], eq[c], s * h * g.w[i]);
                }
            }
        }
    }
}

}  // namespace geo
