// Matrices of the reaction along the prescribed boundary at the end of a
// step: the rigid-plastic matrix at the end-of-step velocities and the mass
// matrix with the end-of-step densities, both on the end-of-step geometry.
#include "dynamic/dynamic_analysis.hpp"
#include "static/static_analysis.hpp"

namespace geo {

void ASSEMBLE_BOUNDARY_SYSTEM(const Model& m, const RunState& rs, DeformationSystem& sys, const DynamicState& st,
                              rec::Unit& out) {
    sys.adk = FArray1<double>();
    sys.adk.resize(sys.nnz, 0.0);
    // The continuum matrix of the inner loop, evaluated at the end of the step.
    ASSEMBLE_PLASTIC_CONTINUUM_STIFFNESS(st.plastic(m, rs), st.xyt, rs.vel, sys, sys.adk, st.scatter, out);
    // The consistent mass with the densities of the end of the step
    // (elements of zero density add nothing).
    ASSEMBLE_MASS_MATRIX(m, st.xyt, st.rho0, sys, sys.adm, st.scatter, out);
}

}  // namespace geo
