// Velocity boundaries of the dynamic analysis (force kinds 3 and 4): the
// loaded nodes of Load 1 move at their prescribed velocities, constant over
// the step, so their accelerations are 0. Those equations leave the system
// of every solve, and the load the boundary carries, the loading magnitude,
// is the reaction K v + M a - bodyf along the loaded line per unit length.
#include <cmath>
#include <string>

#include "core/stop.hpp"
#include "dynamic/dynamic_analysis.hpp"
#include "static/static_analysis.hpp"

namespace geo {

void SET_PRESCRIBED_MOTION(const Model& m, RunState& rs, const LoadTables& loads, DynamicState& st) {
    for (int i = 1; i <= m.c.neq; ++i)
        if (loads.vpres(i) != 0.0) {
            st.at(i) = 0.0;
            st.vt(i) = loads.vpres(i);
            rs.vel(i) = loads.vpres(i);
            st.accel(i) = 0.0;
        }
}

void CLEAR_PRESCRIBED_LOADS(const Model& m, RunState& rs, const LoadTables& loads) {
    for (int i = 1; i <= m.c.neq; ++i)
        if (loads.vpres(i) != 0.0) rs.load1(i) = 0.0;
}

int SOLVE_PRESCRIBED_SYSTEM(rec::Units& units, const Model& m, RunState& rs, DeformationSystem& sys,
                            const LoadTables& loads, DynamicState& st) {
    const int neq = m.c.neq;
    // The prescribed accelerations (0.0, left in load1 at the prescribed
    // equations) move to the right-hand side: load1 returns the correction
    // -K(:, P) a(P), which is 0.0 for every equation.
    const int np = REDUCE_PRESCRIBED_DOFS(sys, m.ctl, loads.vpres, rs.load1);
    const int nfree = neq - np;
    FArray1<double> r(nfree > 0 ? nfree : 0, 0.0);
    for (int i = 1, j = 0; i <= neq; ++i)
        if (loads.vpres(i) == 0.0) r(++j) = st.accel(i) + rs.load1(i);
    if (nfree > 0) {
        SOLVE_DEFORMATION_SYSTEM(units, sys, m.ctl, r);
    } else {
        sys.ad = FArray1<double>();
    }
    // Back to every equation: the solved values in order, 0.0 at the
    // prescribed ones.
    for (int i = 1, j = 0; i <= neq; ++i) st.accel(i) = loads.vpres(i) == 0.0 ? r(++j) : 0.0;
    return np;
}

void ITERATION_LOADING_MAGNITUDE(const Model& m, const RunState& rs, const DeformationSystem& sys,
                                 const LoadTables& loads, DynamicState& st) {
    const int neq = m.c.neq;
    const double c = 0.5 * m.p.wtheta * st.dtime;
    // The effective matrix M + 0.5 theta dt K, kept in adm, times the
    // acceleration a, plus K (kept in adk) times v_t + 0.5 theta dt a_t,
    // gives K v + M a at the Wilson point.
    for (int i = 1; i <= neq; ++i) st.vellm(i) = st.vt(i) + c * st.at(i);
    const double x = CALC_LOADING_MAGNITUDE(m, rs, sys, loads, rs.xy, st.accel, st.vellm);
    st.factor = st.sfrate * x + (1.0 - st.sfrate) * st.factor;
}

double factor_change(double ref, double f) {
    if (f == ref) return 0.0;
    // A magnitude that has dropped to exactly 0 from another value has
    // changed by its whole former size.
    if (f == 0.0) return 100.0;
    return 100.0 * std::abs(ref - f) / std::abs(f);
}

}  // namespace geo
