// Elastic stiffness of the 4-node quadrilaterals (plane strain).
#include "elastic/elastic.hpp"
#include "sparse/element_loop.hpp"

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
    const GaussRule& g = gauss_rule(m.p.ngauss);
    // A single assembly: entries are located by a search of their row.
    const QuadScatter by_search;
    assemble_quads(m, sys, by_search, sys.ad, out,
                   [&](const QuadElement& e, QuadElementPoints& pts, ElementMatrices& em) {
                       double D[3][3];
                       FORM_ELASTIC_D(D, m.e, m.poi, e.mat);
                       for (int i = 0; i < g.n; ++i)
                           for (int j = 0; j < g.n; ++j) {
                               QuadPoint p;
                               // When pts.at yields no point, the lambda returns at once, and the
                               // element's remaining Gauss points are not added.
                               if (!pts.at(g.xi[i], g.xi[j], p)) return;
                               // The point's B^T D B is scaled by the Jacobian determinant and
                               // both one-dimensional weights, then written into the next matrix
                               // slot of em.
                               add_btdb(p.B, D, p.det, g.w[i], g.w[j], em.next());
                           }
                   });
}

}  // namespace geo
