// Matrices of the reaction along the prescribed boundary at the end of a
// step: the rigid-plastic matrix at the end-of-step velocities and the mass
// matrix with the end-of-step densities, both on the end-of-step geometry.
#include "dynamic/dynamic_analysis.hpp"

namespace geo {

void ASSEMBLE_BOUNDARY_SYSTEM(const Model& m, DeformationSystem& sys, const DynamicState& st, rec::Unit& out) {
    const GaussRule& g = gauss_rule(m.p.ngauss);
    const PlasticInputs in = st.plastic(m);
    sys.adk = FArray1<double>();
    sys.adk.resize(sys.nnz, 0.0);
    // The continuum matrix of the inner loop, evaluated at the end of the step.
    assemble_quads_on(m, st.xyt, sys, st.scatter, sys.adk, out,
                      [&](const QuadElement& e, QuadElementPoints& pts, ElementMatrices& em) {
                          double ue[8], D[3][3];
                          GATHER_ELEMENT_DOFS(ue, m.vel, m.lm, e.el);
                          QuadPoint p;
                          for (int i = 0; i < g.n; ++i)
                              for (int j = 0; j < g.n; ++j) {
                                  if (!pts.at(g.xi[i], g.xi[j], p)) return;
                                  CALC_PLASTIC_D(in, e.el, p.B, ue, 1, D);
                                  add_btdb(p.B, D, p.det, g.w[i], g.w[j], em.next());
                              }
                          if (!pts.at(0.0, 0.0, p)) return;
                          CALC_PLASTIC_D(in, e.el, p.B, ue, 2, D);
                          add_btdb(p.B, D, 4.0 * p.det, 1.0, 1.0, em.next());
                      });
    // The consistent mass with the densities of the end of the step
    // (elements of zero density add nothing).
    ASSEMBLE_MASS_MATRIX(m, st.xyt, st.rho0, sys, sys.adm, st.scatter, out);
}

}  // namespace geo
