// External power: its penalty normalisation, the factor estimate it yields,
// and the loading magnitude under prescribed velocities.
#include <cmath>
#include <string>

#include "core/stop.hpp"
#include "static/static_analysis.hpp"

namespace geo {

void ADD_POWER_PENALTY(const Model& m, const RunState& rs, PowerPenalty& pp) {
    const int neq = m.c.neq;
    pp.penalty = m.p.penalty;
    pp.l.resize(neq, 0.0);
    pp.g.resize(neq, 0.0);
    pp.g_zero = true;
    if (m.ctl.bearing_capacity()) {
        for (int i = 1; i <= neq; ++i) {
            pp.l(i) = rs.load1(i);
            pp.g(i) = rs.load2(i) + rs.bodyf(i);
            if (pp.g(i) != 0.0) pp.g_zero = false;
        }
    } else if (m.ctl.slope_stability()) {
        for (int i = 1; i <= neq; ++i) pp.l(i) = rs.load1(i) + rs.load2(i) + rs.bodyf(i);
    }
}

double solve_with_power_penalty(rec::Units& units, DeformationSystem& sys, const Controls& ctl,
                                const PowerPenalty& pp, FArray1<double>& u) {
    const int neq = static_cast<int>(pp.l.size());
    // The rank-one term p l l^T would couple every pair of loaded equations
    // (under gravity: all of them) and make the factor dense. Instead the
    // sparse K is factorized once and solved for g and l:
    //   (K + p l l^T)^-1 (p l + g) = y + z p (1 - l.y) / (1 + p l.z),
    // K y = g, K z = l; this form has no cancellation between large terms.
    FArray1<double> z = pp.l;
    FArray1<double> y;
    if (pp.g_zero) {
        SOLVE_DEFORMATION_SYSTEM(units, sys, ctl, z);
        y.resize(neq, 0.0);
    } else {
        y = pp.g;
        FArray1<double>* more[] = {&z};
        SOLVE_DEFORMATION_SYSTEM(units, sys, ctl, y, more);
    }
    double ly = 0.0, lz = 0.0;
    for (int i = 1; i <= neq; ++i) {
        ly += pp.l(i) * y(i);
        lz += pp.l(i) * z(i);
    }
    const double s = pp.penalty * (1.0 - ly) / (1.0 + pp.penalty * lz);
    u.resize(neq, 0.0);
    for (int i = 1; i <= neq; ++i) u(i) = y(i) + z(i) * s;
    // s is the multiplier of the normalised load: -penalty (l.u - 1) in
    // exact arithmetic, without the cancellation of l.u against 1 that
    // leaves few digits at large penalties.
    return s;
}

double CALC_FACTOR_UPDATE(const Model& m, const RunState& rs, const FArray1<double>& u, double x) {
    const int neq = m.c.neq;
    if (!m.ctl.static_analysis()) return x;
    double s = 0.0;
    if (m.ctl.bearing_capacity())
        for (int i = 1; i <= neq; ++i) s += rs.load1(i) * u(i);
    else
        for (int i = 1; i <= neq; ++i) s += (rs.load1(i) + rs.load2(i) + rs.bodyf(i)) * u(i);
    return -m.p.penalty * (s - 1.0);
}

namespace {

// First and last filled rows of the loaded-node table of Load 1 (0 when the
// table holds no node).
void loaded_line_ends(const LoadTables& loads, int& first, int& last) {
    first = last = 0;
    for (int r = 1; r <= loads.ldnode.size1(); ++r)
        if (loads.ldnode(r, 3) != 0) {
            if (first == 0) first = r;
            last = r;
        }
}

}  // namespace

double loaded_line_length(const LoadTables& loads, const FArray1<double>& xy) {
    int first, last;
    loaded_line_ends(loads, first, last);
    if (first == 0) return 0.0;
    const int a = loads.ldnode(first, 3), b = loads.ldnode(last, 3);
    const double dx = xy(2 * b - 1) - xy(2 * a - 1), dy = xy(2 * b) - xy(2 * a);
    return std::sqrt(dx * dx + dy * dy);
}

void check_loaded_line(const LoadTables& loads, const FArray1<double>& xy) {
    if (loaded_line_length(loads, xy) > 0.0) return;
    input_error("2dyouso.dat: the loaded node line of Load 1 has zero length (its first and last loaded nodes "
                "coincide, or no node is loaded): the loading magnitude per unit length of the prescribed "
                "velocities is undefined");
}

double CALC_LOADING_MAGNITUDE(const Model& m, const RunState& rs, const DeformationSystem& sys,
                              const LoadTables& loads, const FArray1<double>& w, const FArray1<double>& u) {
    return CALC_LOADING_MAGNITUDE(m, rs, sys, loads, rs.xy, w, u);
}

double CALC_LOADING_MAGNITUDE(const Model& m, const RunState& rs, const DeformationSystem& sys,
                              const LoadTables& loads, const FArray1<double>& xy, const FArray1<double>& w,
                              const FArray1<double>& u) {
    const int neq = m.c.neq;
    FArray1<double> r, q;
    MULTIPLY_DEFORMATION_MATRIX(sys, u, neq, sys.adk, r);
    const bool dynamic = m.ctl.dynamic();
    if (dynamic) MULTIPLY_DEFORMATION_MATRIX(sys, w, neq, sys.adm, q);
    double S = 0.0;
    for (int row = 1; row <= loads.ldnode.size1(); ++row)
        for (int col = 1; col <= 2; ++col) {
            const int k = loads.ldnode(row, col);
            if (k != 0) S = S + r(k) + (dynamic ? q(k) : 0.0) - rs.bodyf(k);
        }
    const double L = loaded_line_length(loads, xy);
    if (!(L > 0.0)) check_loaded_line(loads, xy);
    return S / L;
}

}  // namespace geo
