// The Wilson-theta system of one inner iteration: its right-hand side and
// its matrix, formed from the rigid-plastic matrix K just assembled.

#include <cmath>

#include "dynamic/dynamic_analysis.hpp"

namespace geo {

namespace {

// External force of the pass. The velocity-boundary kinds leave out load1,
// which holds their prescribed values. Every other kind takes all its loads,
// the body force and the earthquake force (the force kinds 5 and 6, whose
// loads the step-load build leaves at zero, act by gravity).
FArray1<double> external_force(const Model& m, const RunState& rs, const DynamicState& st) {
    const int n = m.c.neq;
    const bool vb = m.ctl.prescribed_velocities();
    FArray1<double> F(n, 0.0);
    for (int j = 1; j <= n; ++j)
        F(j) = vb ? rs.load2(j) + rs.bodyf(j) - st.seisf(j) : rs.load1(j) + rs.load2(j) + rs.bodyf(j) - st.seisf(j);
    return F;
}

}  // namespace

double DRIVE_SIZE(const Model& m, const RunState& rs, const DeformationSystem& sys, const DynamicState& st,
                  const LoadTables& loads) {
    const int n = m.c.neq;
    if (n == 0 || sys.am.size() < sys.nnz) return 0.0;
    const FArray1<double> F = external_force(m, rs, st);
    // The lumped mass of every equation: the row sums of the consistent mass.
    FArray1<double> ones(n, 1.0), mass;
    MULTIPLY_DEFORMATION_MATRIX(sys, ones, n, sys.am, mass);
    const bool vb = m.ctl.prescribed_velocities();
    double s = 0.0;
    for (int j = 1; j <= n; ++j) {
        if (vb && loads.vpres(j) != 0.0) continue;  // a prescribed motion, not driven
        if (mass(j) > 0.0) s += std::abs(F(j)) / mass(j);
    }
    return std::isfinite(s) ? s : 0.0;
}

void FORM_DYNAMIC_RHS(const Model& m, const RunState& rs, const DeformationSystem& sys, const DynamicState& st,
                      FArray1<double>& rhs) {
    const int n = m.c.neq;
    const double th = m.p.wtheta, dt = st.dtime;
    const FArray1<double> F = external_force(m, rs, st);
    FArray1<double> p(n, 0.0), q;
    // K times the velocity the step would reach at the Wilson point with the
    // start-of-step acceleration alone.
    for (int j = 1; j <= n; ++j) p(j) = st.vt(j) + 0.5 * th * dt * st.at(j);
    MULTIPLY_DEFORMATION_MATRIX(sys, p, n, sys.ad, q);
    rhs.resize(n, 0.0);
    for (int j = 1; j <= n; ++j) rhs(j) = F(j) - q(j);
}

void FORM_EFFECTIVE_MATRIX(const Controls& ctl, DeformationSystem& sys, double dtime, double wtheta) {
    const double c = 0.5 * wtheta * dtime;
    const long nnz = sys.nnz;
    double* ad = sys.ad.data();
    const double* am = sys.am.data();
    if (ctl.prescribed_velocities()) {
        // K is kept for the reaction of the loading magnitude, the effective
        // matrix as well.
        sys.adk = sys.ad;
        for (long k = 0; k < nnz; ++k) ad[k] = am[k] + c * ad[k];
        sys.adm = sys.ad;
        return;
    }
    for (long k = 0; k < nnz; ++k) ad[k] = am[k] + c * ad[k];
}

}  // namespace geo
