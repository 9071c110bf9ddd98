// Consistent mass matrix of the quadrilaterals.
#include "dynamic/dynamic_analysis.hpp"

namespace geo {

void ASSEMBLE_MASS_MATRIX(const Model& m, const FArray1<double>& xy, const FArray1<double>& rho,
                          DeformationSystem& sys, FArray1<double>& am, const QuadScatter& scatter, rec::Unit& out) {
    const GaussRule& g = gauss_rule(m.p.ngauss);
    // Shape functions at the points of the rule, xi outer, eta inner.
    double N[3][3][4];
    for (int i = 0; i < g.n; ++i)
        for (int j = 0; j < g.n; ++j)
            for (int k = 0; k < 4; ++k) N[i][j][k] = CALC_SHAPE_Q4(4, k + 1, g.xi[i], g.xi[j]);
    am = FArray1<double>();
    am.resize(sys.nnz, 0.0);
    assemble_quads_on(m, xy, sys, scatter, am, out,
                      [&](const QuadElement& e, QuadElementPoints& pts, ElementMatrices& em) {
                          const double r = rho(e.el);
                          QuadPoint p;
                          for (int i = 0; i < g.n; ++i)
                              for (int j = 0; j < g.n; ++j) {
                                  if (!pts.at(g.xi[i], g.xi[j], p)) return;
                                  // N^T N of the 2 x 8 interpolation matrix: the x
                                  // and y unknowns do not couple.
                                  double* M = em.next();
                                  for (int q = 0; q < 64; ++q) M[q] = 0.0;
                                  for (int a = 0; a < 4; ++a)
                                      for (int b = 0; b < 4; ++b) {
                                          const double v = N[i][j][a] * N[i][j][b] * p.det * g.w[i] * g.w[j] * r;
                                          M[8 * (2 * a) + 2 * b] = v;
                                          M[8 * (2 * a + 1) + 2 * b + 1] = v;
                                      }
                              }
                      });
}

}  // namespace geo
